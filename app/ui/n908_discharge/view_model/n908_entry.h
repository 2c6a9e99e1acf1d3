#pragma once

#include "models/discharge/discharge.h"
#include "models/medImage/get_med_image_response.h"
#include "utils/command.h"
#include "utils/session.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class N908DischargeViewModel;
struct N908Certificate;

// A server call of a run, made in the session scope it is given.
template <typename T>
using N908Call = std::function<QCoro::Task<Result<T>>(SessionScope)>;

// One opening of a discharge note: the note its page edits in place, read for
// one NPS code, with its load, and the print commands' texts. Each page of a
// note has its own, made when the page is opened; the page and every run it
// starts (a save's reload and certificate, a print) hold it. A run writes only
// into the entry it started under: once its page is left, what it reads lands
// where nobody looks, never in the note another page edits. What outlives a
// page and is shared by every opening (the lookup lists, the certificate
// turns and marks of a note) stays in the app-wide view model.
class N908Entry : public QObject, public std::enable_shared_from_this<N908Entry> {
    Q_OBJECT
public:
    N908Entry(std::shared_ptr<N908DischargeViewModel> vm, QString code);
    ~N908Entry() override;

    // An entry for code whose load has started, without waiting for it.
    static std::shared_ptr<N908Entry> open(std::shared_ptr<N908DischargeViewModel> vm, QString code);

    const std::shared_ptr<N908DischargeViewModel> &viewModel() const { return _vm; }
    const QString &code() const { return _code; }

    // The note's load: the opening's, a retry, F5 and the reload after a
    // save. A start while one runs joins it.
    Command<Discharge> *loadDischarge() const;
    QCoro::Task<> load();

    // The note the page's tabs change in place; replaced by each good load.
    Discharge &discharge() { return _discharge; }
    const Discharge &discharge() const { return _discharge; }
    // Whether the note is held: loaded by the latest load, which succeeded in
    // the session that is still current.
    bool holdsNote() const;
    // Whether the held note was changed since it was read: F5 asks before it
    // reads the stored one over it.
    bool hasUnsavedEdits() const;
    // The latest load succeeded, but in a session that has since ended: its
    // note is no longer shown or saved.
    bool noteOutlivedItsSession() const;
    // The note as stored now, read into this entry, for what follows its
    // save. Sent only while scope is current.
    QCoro::Task<Result<Discharge>> reloadSaved(SessionScope scope);

    // The print sequence's single steps as commands, each with what it read
    // kept here: the certificate rendered, the room, the certificate stored.
    Command1<Unit, Discharge> *const printDischarge;
    Command1<Unit, QString> *const loadRoom;
    // Finds the certificate stored for a hospitalization id.
    Command1<Unit, QString> *const loadMedImage;
    // Retires the stored certificate it is given.
    Command1<Unit, GetMedImageResponseData> *const deleteMedImage;
    Command1<QString, N908Certificate> *const storeMedImage;
    const QByteArray &pdfBytes() const { return _pdfBytes; }
    const QString &floorText() const { return _floorText; }
    const QString &roomText() const { return _roomText; }
    const std::optional<GetMedImageResponseData> &storedImage() const { return _storedImage; }
    // The one slot this entry's commands write; the latest to finish decides.
    const std::optional<Error> &lastError() const { return _lastError; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Discharge>> _loadDischarge(QString code, std::function<bool()> current);
    QCoro::Task<Result<Unit>> _loadRoom(QString hospId);
    QCoro::Task<Result<Unit>> _printDischarge(Discharge discharge);
    QCoro::Task<Result<Unit>> _loadMedImage(QString hospId);
    QCoro::Task<Result<Unit>> _deleteMedImage(GetMedImageResponseData image);
    QCoro::Task<Result<QString>> _storeMedImage(N908Certificate certificate);
    // One command's server call, made in the session the command starts in:
    // its reply given to read, its failure kept as the last error.
    template <typename T>
    QCoro::Task<Result<T>> _run(N908Call<T> call, std::function<void(const T &)> read);

    std::shared_ptr<N908DischargeViewModel> _vm;
    QString _code;
    LatestCommand1<Discharge, QString> *const _load;
    Discharge _discharge;
    // The held note as it was read, to tell an edit from it.
    Json _asRead;
    // The session the held note was read in: shown and saved only in it.
    std::optional<SessionScope> _heldScope;
    QByteArray _pdfBytes;
    QString _floorText, _roomText;
    std::optional<GetMedImageResponseData> _storedImage;
    std::optional<Error> _lastError;
};
