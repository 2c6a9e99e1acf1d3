#pragma once

#include "models/detail_field.h"
#include "models/enums/enum.h"
#include "ui/core/view_model/ov_detail_card_state.h"
#include "ui/core/view_model/ov_lookup_lists.h"
#include "ui/w201_doctors/view_model/w201_repositories.h"
#include "utils/command.h"
#include "utils/json.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

// One opening of a doctor card (W201): the reference lists of its choices,
// the record being edited, its load and its store. Owned by its page through
// a shared pointer, so that a command still running when the page closes ends
// on a live object.
class W201DoctorViewModel : public QObject, public std::enable_shared_from_this<W201DoctorViewModel> {
    Q_OBJECT
public:
    explicit W201DoctorViewModel(W201Repositories repositories, QObject *parent = nullptr);
    ~W201DoctorViewModel() override;

    static std::shared_ptr<W201DoctorViewModel> fromRegistry(Registry &registry);

    // Reference lists, then the doctor when one is held.
    Command0<Unit> *const loadDoctor;
    // Stores the record; Ok carries the reply.
    Command0<Json> *const storeDoctor;

    // The doctor this card edits: the id it was opened with, or the one an
    // accepted store returned. "Match" names it; nothing else changes it but
    // clear().
    std::optional<qint64> doctor() const { return _doctor; }
    void setDoctor(std::optional<qint64> id) { _doctor = id; }
    // The record, a map of the backend's keys.
    const Json &data() const { return _data; }
    // The "Errors" of the last refused store.
    const QStringList &errors() const { return _errors; }
    // Why the last store did not happen or was not accepted, when the reply
    // had no "Errors" to show (shown in the error colour).
    const std::optional<QString> &storeFailure() const { return _storeFailure; }
    // Why "Save" is refused in this card, or nothing while it may save: a
    // doctor whose record has not loaded, or a new doctor stored without an
    // id or without a reply.
    std::optional<QString> saveRefusal() const { return _state.saveRefusal(_doctor.has_value()); }
    // Whether the record holds an edit the backend does not hold yet.
    bool hasUnsavedEdits() const { return _state.edited(_data); }
    // The failure of the last load, if it failed.
    const std::optional<Error> &loadError() const { return _state.loadError(); }
    // What the last failed load could not read: the drop-down lists or the
    // doctor's record.
    const QString &loadFailureLead() const { return _state.loadFailureLead(); }

    // Re-reads the lists and the record when a doctor is held.
    void refresh();
    // Reads again what the last load failed on: the lists, and the record
    // when a doctor is held (a new doctor's typed values stay).
    void retryLoad();
    // An empty record without an id; the lists are read again.
    void clear();
    void updateField(const QString &key, const Json &value);
    QString sanitizeField(const QString &text) const { return text; }
    // The choices of a reference key, the empty choice first; none before its
    // list has been read.
    QList<Enum> getItems(const QString &refDataKey) const;
    // Moves whenever the choices are replaced.
    int refDataRevision() const { return _lookups.revision(); }
    // The choice a record value stands for, across letter case and spaces.
    std::optional<Enum> getItemForValue(const QString &refDataKey, const QString &value) const;

    Json _defaultFilter() const;

    // The card's 31 fields, in order.
    static DetailFieldList fields();

    static inline const QString kEnumNames =
        QStringLiteral("Deleted,YesNo,DoctorState,DoctorActive,DoctorCooperation,DoctorLogistirioStatus");
    static inline const QString kNotLoadedText = QStringLiteral("Τα στοιχεία του ιατρού δεν φορτώθηκαν.");
    static inline const QString &kListsNotLoadedText = OVDetailCardState::kListsNotLoadedText;
    static inline const QString kNotSavedText = QStringLiteral("Η αποθήκευση δεν ολοκληρώθηκε.");
    static inline const QString &kNoIdText = OVDetailCardState::kNoIdText;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _loadDoctor();
    QCoro::Task<Result<Json>> _storeDoctor();
    // Reads an accepted or refused store; only a reply to the form shown
    // (apply) changes the record and the id.
    void _readStoreReply(const Json &reply, bool apply, bool inserted);

    std::shared_ptr<DoctorRepository> _doctors;
    OVLookupLists _lookups;
    // The choices by reference key, made from the lists at one revision.
    mutable QHash<QString, QList<Enum>> _items;
    mutable std::optional<int> _itemsRevision;
    std::optional<qint64> _doctor;
    Json _data = Json::object();
    QStringList _errors;
    std::optional<QString> _storeFailure;
    OVDetailCardState _state{kNotLoadedText, kNotLoadedText};
};
