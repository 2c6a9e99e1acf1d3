#pragma once

#include "ui/screens/form_page/form_page.h"
#include "utils/json.h"

#include <QList>
#include <QStringList>
#include <qcorotask.h>

class QToolButton;

// One attendance-register entry, with its figures for the month and the year.
struct N60Data {
    QString entry;
    qint64 yearValue = 0;
    qint64 monthValue = 0;
    QString notes;
    qint64 balance = 0;
};

// The entries of a reply and the month they were read for ("" with none).
struct N60Result {
    QList<N60Data> rows;
    QString month;

    // The rows of a reply's array for a year: the month is the first one, in
    // calendar order, that the first row names; every figure must be a JSON
    // integer in 64 bits, and a missing text reads as "".
    static N60Result fromJson(const Json &rows, int year);
};

// "N60", the signed-in doctor's attendance register for this month and year.
// It only reads; the floating button asks again, after a failure as well.
class N60 : public FormPage {
    Q_OBJECT
public:
    explicit N60(QWidget *parent = nullptr);

    int year() const { return _year; }
    QString staffName() const { return _staffName; }
    const N60Result &result() const { return _result; }
    QToolButton *refreshButton() const { return _refresh; }
    // The shown list (heading and card), null until a reply has been read.
    QWidget *content() const { return _content; }

    // Reads the attendance again; a newer load makes an older one's answer moot.
    void load();

    static const QStringList kMonths;
    static const QString kNoMonth;
    static const QString kNoData;

private:
    void showResult();

    const int _year;
    const QString _staffName;
    N60Result _result;
    QWidget *_content = nullptr;
    QToolButton *_refresh = nullptr;
};
