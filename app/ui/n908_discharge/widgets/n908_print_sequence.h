#pragma once

#include "models/discharge/discharge.h"
#include "utils/session.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class N908Entry;

namespace n908 {

inline const QString kPreparingText = QStringLiteral("Προετοιμάζεται το εκτυπωτικό. Περιμένετε.");
inline const QString kPrepareFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την προετοιμασία του εκτυπωτικού. Δοκιμάστε πάλι.");
inline const QString kLookupFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την εύρεση υπάρχοντος ψηφιακού εκτυπωτικού. Δοκιμάστε πάλι.");
inline const QString kStoreFailedText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την αποθήκευση του ψηφιακού εκτυπωτικού. Δοκιμάστε πάλι.");
// The upload of the certificate of note %1 got no reply: it may be stored, and
// the page reads whether it is.
inline const QString kStoreUnknownText = QStringLiteral(
    "Δεν ήρθε απάντηση από τον server για το ψηφιακό εκτυπωτικό του εξιτηρίου %1: μπορεί να έχει αποθηκευτεί. "
    "Αποθηκεύστε το ξανά μόνο αν η σελίδα του εξιτηρίου δείχνει ότι λείπει.");
// A store of note %1's certificate that sent nothing: the upload before it got
// no reply and the backend does not show it yet; it may still land until %2.
inline const QString kStoreHeldText = QStringLiteral(
    "Το ψηφιακό εκτυπωτικό του εξιτηρίου %1 που στάλθηκε πριν χωρίς απάντηση μπορεί ακόμη να αποθηκευτεί: δεν "
    "στάλθηκε δεύτερο. Δοκιμάστε ξανά μετά τις %2.");
// The page's line while such an upload may still land (until %1).
inline const QString kCertificateMayLandLine = QStringLiteral(
    "Δεν ήρθε απάντηση για το νέο ψηφιακό εκτυπωτικό: μπορεί να έχει αποθηκευτεί ή να αποθηκευτεί έως τις %1, αν "
    "και δεν φαίνεται ακόμη. Πατήστε F5 μετά τις %1 για να ελεγχθεί ξανά· αποθηκεύστε το ξανά μόνο αν τότε λείπει.");
// The wall-clock minute (HH:mm) by which something that may land for
// landsInMs more can no longer land.
QString landsAtText(qint64 landsInMs);
// The page's action that stores an active note's certificate, and what a
// certificate that failed after a save tells the user to do with it.
inline const QString kStoreCertificateAction = QStringLiteral("Αποθήκευση ψηφιακού εκτυπωτικού");
inline const QString kNotStoredAfterSaveText = QStringLiteral(
    "Το εξιτήριο αποθηκεύτηκε ως Ενεργό, αλλά το ψηφιακό εκτυπωτικό του δεν αποθηκεύτηκε. Αποθηκεύστε το από τη σελίδα "
    "του εξιτηρίου με το κουμπί «Αποθήκευση ψηφιακού εκτυπωτικού».");
inline const QString kCertificateMissingLine = QStringLiteral("Το ψηφιακό εκτυπωτικό δεν έχει αποθηκευτεί.");
// A store failed while an earlier certificate is still stored.
inline const QString kNewCertificateNotStoredLine =
    QStringLiteral("Το νέο ψηφιακό εκτυπωτικό δεν αποθηκεύτηκε· παραμένει αποθηκευμένο το προηγούμενο.");
// A run stopped because the environment or the account changed (the note's NPS code is filled in).
inline const QString kStoppedText = QStringLiteral(
    "Η σύνδεση ή το περιβάλλον εργασίας άλλαξε: το ψηφιακό εκτυπωτικό του εξιτηρίου %1 δεν αποθηκεύτηκε. Αποθηκεύστε το "
    "από τη σελίδα του εξιτηρίου, στο ίδιο περιβάλλον και με τον ίδιο λογαριασμό, με το κουμπί «Αποθήκευση ψηφιακού "
    "εκτυπωτικού».");
// The session ended while the certificate of note %1 was on its way to the backend.
inline const QString kStoppedWhileStoringText = QStringLiteral(
    "Η σύνδεση ή το περιβάλλον εργασίας άλλαξε ενώ αποθηκευόταν το ψηφιακό εκτυπωτικό του εξιτηρίου %1: μπορεί να "
    "έχει αποθηκευτεί. Αποθηκεύστε το ξανά, στο ίδιο περιβάλλον και με τον ίδιο λογαριασμό, μόνο αν η σελίδα του "
    "εξιτηρίου δείχνει ότι λείπει.");
// The session ended while the save of note %1 was on its way to the backend.
inline const QString kSaveOnItsWayText = QStringLiteral(
    "Η σύνδεση ή το περιβάλλον εργασίας άλλαξε ενώ αποθηκευόταν το εξιτήριο %1: δεν είναι γνωστό αν αποθηκεύτηκε. Αν "
    "αποθηκεύτηκε ως Ενεργό, το ψηφιακό εκτυπωτικό του δεν αποθηκεύτηκε: αποθηκεύστε το από τη σελίδα του εξιτηρίου, "
    "στο ίδιο περιβάλλον και με τον ίδιο λογαριασμό, με το κουμπί «Αποθήκευση ψηφιακού εκτυπωτικού».");
inline const QString kStoppedBeforeRetireText = QStringLiteral(
    "Η σύνδεση ή το περιβάλλον εργασίας άλλαξε: το νέο ψηφιακό εκτυπωτικό του εξιτηρίου %1 αποθηκεύτηκε, αλλά το "
    "προηγούμενο δεν αφαιρέθηκε. Αφαιρείται με την επόμενη αποθήκευση από τη σελίδα του εξιτηρίου.");
inline const QString kRetireFailedText = QStringLiteral(
    "Το νέο ψηφιακό εκτυπωτικό αποθηκεύτηκε, αλλά το προηγούμενο δεν ήταν δυνατό να αφαιρεθεί: υπάρχουν πλέον δύο.");
inline const QString kRetireUnknownText = QStringLiteral(
    "Το νέο ψηφιακό εκτυπωτικό αποθηκεύτηκε, αλλά δεν ήρθε απάντηση για την αφαίρεση του προηγούμενου: ίσως υπάρχουν δύο.");
inline const QString kStoredNoteUnreadText =
    QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την ανάγνωση του αποθηκευμένου εξιτηρίου. Δοκιμάστε πάλι.");
inline const QString kStoredNoteNotActiveText =
    QStringLiteral("Το αποθηκευμένο εξιτήριο δεν είναι Ενεργό: δεν αποθηκεύεται ψηφιακό εκτυπωτικό.");
// A message of a note's run said while another page shows: the note's NPS
// code, then the message.
inline const QString kOfNoteText = QStringLiteral("Εξιτήριο (ΝΠΣ %1): %2");

// Says message of the note of code, for a run of scope's session (nothing
// once that has ended): as it is while page (the note's page) is the page
// shown, else naming the note, so that a run whose page was left is not read
// as speaking of the note shown now.
void sayOf(const SessionScope &scope, const QString &code, const QPointer<QWidget> &page, const QString &message,
           std::optional<int> durationMs = std::nullopt);

// Renders the certificate of the entry's note on the server with the
// room and the NPS attending doctor filled in (on a copy: the note on screen
// stays as it is), stores it among the hospitalization's medical images
// unless this is a reprint, and hands it to the print dialog. A new
// certificate is uploaded before the earlier ones are retired, so a failed
// upload leaves the old one in place. Closing page stops only the printing
// (and a reprint altogether): the store of an active note's certificate
// finishes. Every request goes to the backend, and under the account, that
// were current when it started; once they change the run stops, and leaves
// the store to the page: the end of that session says where it stood.
QCoro::Task<> printCertificate(std::shared_ptr<N908Entry> entry, QPointer<QWidget> page, bool reprint);

// The page's store action: the entry's note as stored now (not the edits on
// screen) gets its certificate rendered, stored and printed.
QCoro::Task<> storeCertificate(std::shared_ptr<N908Entry> entry, QPointer<QWidget> page);

// What follows a stored save of the entry's note, in the session scope the
// save was made in: the reload into the entry and, for an active note, the
// certificate, rendered only from the note as the backend stores it (the exit
// date and time are the backend's). When savedActive and the note cannot be
// read back after a few tries, nothing is stored and the user is told to
// store it from the page. It holds the entry itself, so it finishes whatever
// page does meanwhile, and what it reads lands in that entry only; page only
// decides whether the print dialog shows and how its messages are said.
QCoro::Task<> finishSave(std::shared_ptr<N908Entry> entry, bool savedActive, QPointer<QWidget> page, SessionScope scope);

// How often, and how far apart, the note is read back after an active save.
inline constexpr int kReadBackTries = 3;
inline constexpr int kReadBackPauseMs = 500;

} // namespace n908
