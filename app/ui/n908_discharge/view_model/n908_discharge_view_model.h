#pragma once

#include "models/discharge/discharge.h"
#include "models/enums/enum.h"
#include "models/medImage/get_med_image_response.h"
#include "models/patient/hosp_case.h"
#include "ui/core/view_model/ov_step.h"
#include "utils/boot_clock.h"
#include "utils/command.h"
#include "utils/session.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class DischargeRepository;
class DoctorRepository;
class EnumsRepository;
class MedImageRepository;
class PatientsRepository;
class PrintRepository;
class RoomRepository;
class StaffRepository;

// A rendered certificate with the NPS code of the note it was rendered from.
// Printing takes both when it starts, so what it stores never depends on the
// note the view model holds by the time the upload runs.
struct N908Certificate {
    QString npsCode;
    QByteArray pdf;
};

// One note on one backend under one account: what is kept about its
// certificate beyond a page is kept under this, so it never shows, waits or
// acts on another environment's note of the same NPS code.
struct N908NoteKey {
    SessionKey session;
    QString code;

    friend bool operator==(const N908NoteKey &, const N908NoteKey &) = default;
};

inline size_t qHash(const N908NoteKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.session, key.code);
}

// Whether the backend holds a certificate of a note, as last read.
enum class N908Stored {
    Unknown, // not read since the note loaded or since a store of unknown outcome
    Unread,  // the read failed: asked again at the next load
    None,
    Some,
    // An upload of unknown outcome that the backend does not show yet (what
    // it shows, if anything, was there before) and that may still land.
    MayLand,
};

// How a store of a note's certificate ended.
enum class N908StoreEnd {
    Stored,
    MayBeStored, // the upload got no reply: the backend is asked again
    NotStored,
    Held,        // nothing sent: an earlier upload of unknown outcome may still land
};

// The floor and room texts a room lookup read.
struct N908RoomTexts {
    QString floor, room;
};

// The discharge module's app-wide state: the open cases without a note, the
// editor's lookup lists, the server calls of printing and storing a
// certificate, and what is kept of each note's certificate beyond a page (its
// turn, whether it is stored). The note a page edits is its own opening's
// (N908Entry), never kept here. The page runs the print sequence
// (n908_print_sequence.h) because only it knows whether it is still shown.
class N908DischargeViewModel : public QObject {
    Q_OBJECT
public:
    N908DischargeViewModel(std::shared_ptr<DischargeRepository> dischargeRepository,
                           std::shared_ptr<DoctorRepository> doctorRepository,
                           std::shared_ptr<EnumsRepository> enumsRepository,
                           std::shared_ptr<MedImageRepository> medImageRepository,
                           std::shared_ptr<PatientsRepository> patientsRepository,
                           std::shared_ptr<PrintRepository> printRepository,
                           std::shared_ptr<RoomRepository> roomRepository,
                           std::shared_ptr<StaffRepository> staffRepository, QObject *parent = nullptr);
    ~N908DischargeViewModel() override;

    Command0<QList<HospCase>> *const loadHospCases;

    const QList<HospCase> &hospCases() const { return _hospCases; }
    const QList<Enum> &dischargeStatuses() const { return _dischargeStatuses; }
    const QList<Enum> &genders() const { return _genders; }
    const QList<Enum> &attendingDoctors() const { return _attendingDoctors; }
    const QList<Enum> &doctors() const { return _doctors; }
    // The failure of the latest load of the cases or of a lookup list.
    const std::optional<Error> &lastError() const { return _lastError; }
    // Loads the lookup lists again when the session changed since they
    // loaded: a note read in a new session is edited with its backend's lists.
    void loadListsOfThisSession();

    // One run's own server calls. Each returns what it read and keeps nothing
    // in the view model, so the certificate of a note saved on a page since
    // left and a print on another page run side by side without taking each
    // other's results (a shared command would drop the second start); a note
    // opening's commands (N908Entry) are these calls with its state written.
    // Each call sends its request only while the run's scope is current
    // (checked as the request is built); otherwise it fails with the scope's
    // text and sends nothing.
    QCoro::Task<Result<N908RoomTexts>> fetchRoom(QString hospId, SessionScope scope);
    QCoro::Task<Result<QByteArray>> render(Discharge discharge, SessionScope scope);
    // Every certificate stored for a hospitalization id, first found first.
    QCoro::Task<Result<QList<GetMedImageResponseData>>> findCertificates(QString hospId, SessionScope scope);
    QCoro::Task<Result<Unit>> retireCertificate(GetMedImageResponseData image, SessionScope scope);
    // The new image's id. Only a whole PDF (isWholePdf) is sent.
    QCoro::Task<Result<QString>> uploadCertificate(N908Certificate certificate, SessionScope scope);
    // The note of code as stored now; nothing held changes.
    QCoro::Task<Result<Discharge>> fetchStored(QString code, SessionScope scope);

    // Storing a note's certificate, one run at a time per note: a run that
    // stores waits for the turn, so two runs of one note (a second save, the
    // page's store action) never both upload and retire the same earlier
    // certificate. False, without the turn, once scope has ended: what
    // waited is given back instead of sent. Changes are notified.
    QCoro::Task<bool> takeCertificateTurn(N908NoteKey key, SessionScope scope);
    void endCertificateTurn(const N908NoteKey &key);
    bool storingCertificate(const N908NoteKey &key) const { return _certificateTurns.contains(key); }

    // Whether the note's certificate is stored, as the backend was last read
    // (the page reads it at each load of an active note), and whether the
    // latest store of this client failed; the page's line follows from both.
    N908Stored certificateStored(const N908NoteKey &key) const { return _marks.value(key).stored; }
    bool newCertificateNotStored(const N908NoteKey &key) const { return _marks.value(key).newNotStored; }
    // Reads whether the backend holds a certificate of the note (its
    // hospitalization hosp) and marks it. A read that a store of the note
    // overtook changes nothing: the store's outcome is newer. After an upload
    // of unknown outcome only a certificate that was not there before it
    // shows it stored; until then it may still land (MayLand), and once its
    // time has passed without it, it never did.
    QCoro::Task<> lookUpCertificate(N908NoteKey key, QString hosp);
    bool lookingUpCertificate(const N908NoteKey &key) const { return _marks.value(key).looking; }
    // A store of the note's certificate ended; earlier: the ids of the
    // certificates it found stored before its upload, when it looked.
    void endCertificateStore(const N908NoteKey &key, N908StoreEnd end, std::optional<QStringList> earlier);
    // Milliseconds until the note's upload of unknown outcome can no longer
    // land, found being what the backend shows now; 0 once it has landed
    // (found holds a certificate it did not find before it), has had its
    // time, or there is none. What it learns is marked.
    qint64 certificateLandsInMs(const N908NoteKey &key, const QList<GetMedImageResponseData> &found);
    // The same, as last read.
    qint64 certificateLandsInMs(const N908NoteKey &key) const;

    static inline const QString kEnumNames = QStringLiteral("Gender,ExitirioStatus");
    static inline const QString kCertificateType = QStringLiteral("Εξιτήριο");

Q_SIGNALS:
    void changed();
    // A certificate turn ended, or the session did: whoever waits looks again.
    void certificateTurnsChanged();

private:
    QCoro::Task<Result<Unit>> _loadEnumValues(QString names, std::function<bool()> current);
    QCoro::Task<Result<Unit>> _loadAttendingDoctors(std::function<bool()> current);
    QCoro::Task<Result<Unit>> _loadDoctors(std::function<bool()> current);
    // A lookup list read by call into read, unless a newer load replaced this
    // one (current) or the session it was asked in has ended.
    template <typename T, typename Call>
    QCoro::Task<Result<Unit>> _loadList(Call call, std::function<void(const T &)> read, std::function<bool()> current);
    QCoro::Task<Result<QList<HospCase>>> _loadHospCases();
    void _sessionEnded();
    // One server call of the view model's own loads: its reply read on
    // success, its failure kept as the last error.
    template <typename T, typename Call>
    QCoro::Task<Result<T>> _step(Call call, std::function<void(const T &)> read)
    {
        return ovStep<T>(std::move(call), std::move(read), [this](const Error &error) { _lastError = error; });
    }

    std::shared_ptr<DischargeRepository> _dischargeRepository;
    std::shared_ptr<DoctorRepository> _doctorRepository;
    std::shared_ptr<EnumsRepository> _enumsRepository;
    std::shared_ptr<MedImageRepository> _medImageRepository;
    std::shared_ptr<PatientsRepository> _patientsRepository;
    std::shared_ptr<PrintRepository> _printRepository;
    std::shared_ptr<RoomRepository> _roomRepository;
    std::shared_ptr<StaffRepository> _staffRepository;

    QList<HospCase> _hospCases;
    QList<Enum> _dischargeStatuses, _genders, _attendingDoctors, _doctors;
    QList<LatestCommand1<Unit, quint64> *> _listLoads;
    quint64 _listsEpoch = 0;
    std::optional<Error> _lastError;

    // An upload of unknown outcome: the certificates its store found before
    // it, and when it left, on the boot clock.
    struct Unconfirmed {
        QStringList before;
        BootTime left;
        qint64 landsInMs() const;
    };
    struct CertificateMark {
        N908Stored stored = N908Stored::Unknown;
        bool newNotStored = false;
        bool looking = false;
        // Grows with each store's end: a read started before it is stale.
        quint64 stores = 0;
        std::optional<Unconfirmed> unconfirmed;
        // What found shows of the unconfirmed upload: true while it may still land.
        bool stillLanding(const QList<GetMedImageResponseData> &found);
    };
    QSet<N908NoteKey> _certificateTurns;
    QHash<N908NoteKey, CertificateMark> _marks;
};
