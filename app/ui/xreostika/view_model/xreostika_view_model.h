#pragma once

#include "repositories/hosp_repository.h"
#include "repositories/note_pdf_repository.h"
#include "ui/screens/n32/view_model/n32_save_record.h"
#include "ui/xreostika/model/xreostika_hosp_data.h"
#include "utils/command.h"
#include "utils/session.h"
#include "utils/writer_mark.h"

#include <QByteArray>
#include <QDate>
#include <QObject>

#include <memory>
#include <optional>

// The one flow that makes and prints a debit note for a hospitalization: look
// it up by NPS code, count its notes, ask before a note that is not needed yet,
// create the note and hand it to the print dialog. Every page that starts a
// note starts it here, so the rules hold for all: no note while a save of the
// stay's admission runs in any window of the account, and one note at a time
// per stay, claimed in the account's record of its admissions (another
// window is told, and nothing is sent). App-wide; callers start
// `createNewXreostiko` and return, and the flow reaches the window through the
// UI host, so it goes on when the calling page closes. A flow belongs to the
// session it started in: once the environment or the account changes it
// sends nothing more and says so.
class XreostikaViewModel : public QObject, public std::enable_shared_from_this<XreostikaViewModel> {
    Q_OBJECT
public:
    XreostikaViewModel(std::shared_ptr<HospRepository> hosps, std::shared_ptr<NotePdfRepository> notes);

    Command1<Json, QString> *const getHosp;
    Command1<qint64, QString> *const getNumberOfNotePdfs;
    Command1<QByteArray, CreateNotePdfRequest> *const createNotePdf;

    const xreostika::HospData &hospData() const { return _hospData; }
    qint64 numberOfNotePdfs() const { return _numberOfNotePdfs; }
    const std::optional<QByteArray> &pdf() const { return _pdf; }
    const std::optional<Error> &lastError() const { return _lastError; }

    // The whole flow. Reports every outcome itself and throws nothing. A start
    // while a flow runs does nothing: the flows share the hospitalization,
    // count and PDF above, so a second one could bill the first one's stay.
    QCoro::Task<> createNewXreostiko(QString npsCode);
    // A flow runs, from its start to its print dialog's answer.
    bool isRunning() const { return _running; }

    // Calendar days from the day of admission to today: a day is a date, not
    // 24 hours (a clock change would cut one), and no year makes it overflow.
    static qint64 daysOfStay(const QDate &admission, const QDate &today);
    // The confirmation's text for the days the last note still covers.
    static QString confirmationText(qint64 daysLeft);

    static inline const QString kNoNpsCode = QStringLiteral("Δεν υπάρχει ΝΠΣ για το χρεωστικό.");
    static inline const QString kBadAdmissionDate =
        QStringLiteral("Η νοσηλεία δεν έχει έγκυρη ημερομηνία εισαγωγής.");
    // More notes than any stay could need (three days each) is no count.
    static constexpr qint64 kMaxNotes = 10'000;
    static inline const QString kBadNoteCount =
        QStringLiteral("Ο server έστειλε μη αποδεκτό πλήθος χρεωστικών για τη νοσηλεία.");
    static QString notFoundText(const QString &npsCode);
    static inline const QString kAdmissionSavingText =
        QStringLiteral("Η αποθήκευση της εισαγωγής αυτής της νοσηλείας δεν έχει ολοκληρωθεί ακόμη, σε αυτό ή σε άλλο "
                       "παράθυρο της εφαρμογής. Δημιουργήστε το χρεωστικό όταν ολοκληρωθεί.");
    static inline const QString kMakingText =
        QStringLiteral("Χρεωστικό για αυτή τη νοσηλεία δημιουργείται αυτή τη στιγμή σε άλλο παράθυρο της εφαρμογής· "
                       "δεν στάλθηκε δεύτερο.");
    static inline const QString kMadeText =
        QStringLiteral("Χρεωστικό για αυτή τη νοσηλεία μόλις δημιουργήθηκε, σε αυτό ή σε άλλο παράθυρο της εφαρμογής, "
                       "και δεν μετρήθηκε ακόμη· δεν στάλθηκε δεύτερο.");
    // Said as the session ends while the note's create is on its way: made
    // under that session, it is known there only.
    static inline const QString kMakingAtSessionEndText =
        QStringLiteral("Το χρεωστικό για τη νοσηλεία με ΝΠΣ %1 στάλθηκε για δημιουργία και η απάντηση δεν ήρθε πριν "
                       "κλείσει η σύνδεση· μπορεί να έχει δημιουργηθεί. Ελέγξτε τα χρεωστικά της νοσηλείας πριν "
                       "δημιουργήσετε νέο.");
    static inline const QString kRecordTroubleText =
        QStringLiteral("Η δημιουργία του χρεωστικού δεν σημειώθηκε στο αρχείο της εφαρμογής: %1");
    // The record could not be read: no claim, so no note.
    static inline const QString kNotCheckedText = QStringLiteral(
        "Δεν ελέγχθηκε αν χρεωστικό για αυτή τη νοσηλεία δημιουργείται σε άλλο παράθυρο της εφαρμογής, γιατί δεν "
        "διαβάστηκε το αρχείο της εφαρμογής, και δεν στάλθηκε. %1 Δοκιμάστε ξανά.");
    // A create sent earlier without an answer (by this window or another,
    // one still open or one that closed) may still arrive.
    static inline const QString kMayLandText = QStringLiteral(
        "Χρεωστικό για αυτή τη νοσηλεία στάλθηκε νωρίτερα για δημιουργία και δεν ήρθε απάντηση· το αίτημα μπορεί ακόμη "
        "να φτάσει στον server. Δεν στάλθηκε δεύτερο. Δοκιμάστε ξανά μετά τις %1.");
    // The claim was taken over by another window while this one was held up
    // between its claim and its send.
    static inline const QString kTakenOverText = QStringLiteral(
        "Δεν στάλθηκε χρεωστικό: όσο αυτό το παράθυρο καθυστερούσε, τη δημιουργία του ανέλαβε άλλο παράθυρο της "
        "εφαρμογής. Ελέγξτε τα χρεωστικά της νοσηλείας πριν δημιουργήσετε νέο.");
    // Asked before another: another window's create got no answer, or one
    // stored a while ago is still not counted.
    static inline const QString kOtherMayExistText = QStringLiteral(
        "Χρεωστικό για αυτή τη νοσηλεία στάλθηκε για δημιουργία από άλλο παράθυρο της εφαρμογής και δεν έγινε γνωστό "
        "αν δημιουργήθηκε: μπορεί να υπάρχει. Ελέγξτε τα χρεωστικά της νοσηλείας πριν δημιουργήσετε νέο.");
    static inline const QString kUnguardedWhat = QStringLiteral("το χρεωστικό");
    static inline const QString kMadeNotCountedText = QStringLiteral(
        "Χρεωστικό για αυτή τη νοσηλεία δημιουργήθηκε στις %1, σε αυτό ή σε άλλο παράθυρο της εφαρμογής, αλλά ο server "
        "δεν το μετρά ακόμη. Ελέγξτε τα χρεωστικά της νοσηλείας πριν δημιουργήσετε νέο.");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Json>> _getHosp(QString npsCode);
    QCoro::Task<Result<qint64>> _getNumberOfNotePdfs(QString hospId);
    QCoro::Task<Result<QByteArray>> _createNotePdf(CreateNotePdfRequest request);
    QCoro::Task<> _runFlow(SessionScope session, QString npsCode);
    void _updateError(const Error &error);
    void _failureEnding(const SessionScope &session, const QString &text);
    // What the record says of a note for the stay now; `ask` says whether it
    // is claimed. What stops the flow is told here; one that asks the user
    // is told by the question. A record that cannot be read is no claim: the
    // note does not go, said.
    QCoro::Task<N32NoteAnswer> _claimNote(SessionScope session, N32NoteAsk ask);
    // Records how this window's claimed note ended; a record that cannot be
    // written is said.
    QCoro::Task<> _endNote(SessionScope session, QString hospId, N32NoteEnd end);

    std::shared_ptr<HospRepository> _hosps;
    std::shared_ptr<NotePdfRepository> _notes;
    xreostika::HospData _hospData;
    qint64 _numberOfNotePdfs = -1;
    std::optional<QByteArray> _pdf;
    std::optional<Error> _lastError;
    // The stay's patient, as the lookup named them.
    QString _hospPatient;
    // This view model's mark on the notes it claims in the account's record,
    // known as running while it lives.
    const LiveWriter _writer;
    bool _running = false;
    // The account's record cannot be written at all: this flow's note goes
    // once without it, and says so.
    bool _unguarded = false;
};
