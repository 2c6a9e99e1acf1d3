#pragma once

#include <QLabel>
#include <QTest>
#include <QWidget>

// Every section heading called name on page stands at the title size, above
// the body text.
inline void verifySectionHeadings(QWidget *page, const QString &name)
{
    const auto headings = page->findChildren<QLabel *>(name);
    QVERIFY(!headings.isEmpty());
    const int body = page->font().pixelSize();
    for (QLabel *heading : headings) {
        QCOMPARE(heading->font().pixelSize(), 16);
        QVERIFY2(heading->font().pixelSize() > body, qPrintable(heading->text()));
    }
}
