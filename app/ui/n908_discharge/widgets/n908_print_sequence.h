#pragma once

#include "models/discharge/discharge.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class N908DischargeViewModel;

namespace n908 {

inline const QString kPreparingText = QStringLiteral("Προετοιμάζεται το εκτυπωτικό. Περιμένετε.");
inline const QString kPrepareFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την προετοιμασία του εκτυπωτικού. Δοκιμάστε πάλι.");
inline const QString kLookupFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την εύρεση υπάρχοντος ψηφιακού εκτυπωτικού. Δοκιμάστε πάλι.");
inline const QString kStoreFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την αποθήκευση του ψηφιακού εκτυπωτικού. Δοκιμάστε πάλι.");
// The page's action that stores an active note's certificate, and what a
// certificate that failed after a save tells the user to do with it.
inline const QString kStoreCertificateAction = QStringLiteral("Αποθήκευση ψηφιακού εκτυπωτικού");
inline const QString kNotStoredAfterSaveText = QStringLiteral(
    "Το εξιτήριο αποθηκεύτηκε ως Ενεργό, αλλά το ψηφιακό εκτυπωτικό του δεν αποθηκεύτηκε. Αποθηκεύστε το από τη σελίδα "
    "του εξιτηρίου με το κουμπί «Αποθήκευση ψηφιακού εκτυπωτικού».");
inline const QString kCertificateMissingLine = QStringLiteral("Το ψηφιακό εκτυπωτικό δεν έχει αποθηκευτεί.");
inline const QString kRetireFailedText = QStringLiteral(
    "Το νέο ψηφιακό εκτυπωτικό αποθηκεύτηκε, αλλά το προηγούμενο δεν ήταν δυνατό να αφαιρεθεί: υπάρχουν πλέον δύο.");
inline const QString kRetireUnknownText = QStringLiteral(
    "Το νέο ψηφιακό εκτυπωτικό αποθηκεύτηκε, αλλά δεν ήρθε απάντηση για την αφαίρεση του προηγούμενου: ίσως υπάρχουν δύο.");
inline const QString kStoredNoteUnreadText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την ανάγνωση του αποθηκευμένου εξιτηρίου. Δοκιμάστε πάλι.");
inline const QString kStoredNoteNotActiveText =
    QStringLiteral("Το αποθηκευμένο εξιτήριο δεν είναι Ενεργό: δεν αποθηκεύεται ψηφιακό εκτυπωτικό.");

// Renders the certificate of the view model's note on the server with the
// room and the NPS attending doctor filled in (on a copy: the note on screen
// stays as it is), stores it among the hospitalization's medical images
// unless this is a reprint, and hands it to the print dialog. A new
// certificate is uploaded before the earlier ones are retired, so a failed
// upload leaves the old one in place. Closing page stops only the printing
// (and a reprint altogether): the store of an active note's certificate
// finishes.
QCoro::Task<> printCertificate(std::shared_ptr<N908DischargeViewModel> vm, QPointer<QWidget> page, bool reprint);

// The page's store action: the note of code as stored now (not the edits on
// screen) gets its certificate rendered, stored and printed.
QCoro::Task<> storeCertificate(std::shared_ptr<N908DischargeViewModel> vm, QString code, QPointer<QWidget> page);

// What follows a stored save of note code: the reload and, for an active
// note, the certificate. When the reload fails, the certificate is made from
// saved, the note as the save sent it. It holds the view model itself, so it
// finishes whatever page does meanwhile; page only decides whether the print
// dialog shows. A certificate that could not be stored is said, and the page
// offers to store it.
QCoro::Task<> finishSave(std::shared_ptr<N908DischargeViewModel> vm, QString code, std::optional<Discharge> saved,
                         QPointer<QWidget> page);

} // namespace n908
