#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The four statuses of a discharge note: the code the backend keeps, the name
// the save dialog shows and sends, the page's colour for the code, and the
// statuses a note may move to from each.
namespace n908 {

struct Status {
    QString code;
    QString name;
    QColor color;
    QStringList targets; // offered by the save dialog, the first preselected
};

inline const QString kDraft = QStringLiteral("Προσχέδιο");
inline const QString kVoid = QStringLiteral("Ακυρο");
inline const QString kActive = QStringLiteral("Ενεργό");
inline const QString kReadmission = QStringLiteral("Επανεισαγωγή");

const QList<Status> &statuses();
// The status of a code; a code that is none of the four reads as a draft.
const Status &statusOfCode(const QString &code);
const Status &statusNamed(const QString &name);
// The page's colour of a code: black for any code that is none of the four.
QColor colorOfCode(const QString &code);
// Only an active note has a certificate to print and store.
inline bool canPrint(const QString &code) { return code == QLatin1String("3"); }

} // namespace n908
