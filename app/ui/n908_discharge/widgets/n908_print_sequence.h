#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class N908DischargeViewModel;

namespace n908 {

inline const QString kPreparingText = QStringLiteral("Προετοιμάζεται το εκτυπωτικό. Περιμένετε.");
inline const QString kPrepareFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την προετοιμασία του εκτυπωτικού. Δοκιμάστε πάλι.");
inline const QString kLookupFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την εύρεση υπάρχοντος ψηφιακού εκτυπωτικού. Δοκιμάστε πάλι.");
inline const QString kStoreFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την αποθήκευση του ψηφιακού εκτυπωτικού. Δοκιμάστε πάλι.");

// Renders the certificate of the view model's note on the server with the
// room and the NPS attending doctor filled in (on a copy: the note on screen
// stays as it is), stores it among the hospitalization's medical images
// unless this is a reprint, and hands it to the print dialog. A new
// certificate is uploaded before the old one is retired, so a failed upload
// leaves the old one in place. Closing page stops only the printing (and a
// reprint altogether): the store of an active note's certificate finishes.
QCoro::Task<> printCertificate(std::shared_ptr<N908DischargeViewModel> vm, QPointer<QWidget> page, bool reprint);

// What follows a stored save of note code: the reload and, for an active
// note, the certificate. It holds the view model itself, so it finishes
// whatever page does meanwhile; page only decides whether the print dialog
// shows.
QCoro::Task<> finishSave(std::shared_ptr<N908DischargeViewModel> vm, QString code, QPointer<QWidget> page);

} // namespace n908
