#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

// A user's double-click on w as the window system delivers it: two clicks
// whose event times lie within the double-click interval, so the second press
// reaches w as the platform's double-click. between runs after the first
// click, however long it takes (a fast backend's reply comes there): the
// events' own times, not the clock, make the double-click. w's window is shown.
inline void userDoubleClick(QWidget *w, const std::function<void()> &between = {})
{
    QWindow *window = w->window()->windowHandle();
    QTEST_ASSERT(window);
    const QPointF local = w->mapTo(w->window(), w->rect().center());
    const QPointF global = w->mapToGlobal(w->rect().center());
    const int start = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    int step = 0;
    const auto click = [&] {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            qt_handleMouseEvent(window, local, global, held, Qt::LeftButton, type, Qt::NoModifier, start + ++step);
            QCoreApplication::processEvents();
        }
    };
    click();
    if (between)
        between();
    click();
    // Whatever a test sends next is a click of its own.
    QTest::lastMouseTimestamp = start + step + QTest::mouseDoubleClickInterval;
}
