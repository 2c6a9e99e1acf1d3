#pragma once

#include "utils/json.h"

#include <QWidget>

// The errors and notes of a sequence of server steps: the title, then one red
// card per record of "Errors" and one blue card per record of "Info". Each
// card shows the step's name ("StepName", "stepName", "Code", "code", else
// "Unknown Step/Code") over its message ("StepMessage", "stepMessage",
// "Message", "message", else ""). Other entries are not shown; entries that
// are not lists, and records that are not objects, are skipped.
class ExecutionResultSheet : public QWidget {
    Q_OBJECT
public:
    ExecutionResultSheet(const Json &result, const QString &title, QWidget *parent = nullptr);

    struct Line {
        bool isError;
        QString name;
        QString message;
    };
    // What the sheet shows, in order.
    const QList<Line> &lines() const { return _lines; }

    static QString stepName(const Json &record);
    static QString stepMessage(const Json &record);

private:
    QList<Line> _lines;
};

class BottomSheetService {
public:
    // A modal sheet over the current page with the title "Εισαγωγή". Does not wait for it.
    static void showExecutionResultSheet(const Json &result);
};
