#pragma once

#include <QDate>
#include <QWidget>

class QLabel;

// The strip a page shows between its app bar and its content: today's date in
// Greek ("E dd MMM yyyy", 18 pixels) at the left, the application's version at
// the right. The dashboard and the upgrade page both pass it as their
// scaffold's header.
class OVDateStrip : public QWidget {
    Q_OBJECT
public:
    explicit OVDateStrip(QWidget *parent = nullptr);

    // Shows day (the pages pass today when they are built).
    void showDay(const QDate &day);

    QLabel *dateLabel() const { return _date; }
    QLabel *versionLabel() const { return _version; }

    // A day in the strip's pattern, short Greek weekday and month names.
    static QString format(const QDate &day);

private:
    QLabel *_date;
    QLabel *_version;
};
