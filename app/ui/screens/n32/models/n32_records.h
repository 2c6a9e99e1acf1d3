#pragma once

#include "models/enums/enum.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct PatientRow;
struct GetHospResponseData;
struct GetERResponseData;
struct GetMedImageResponseData;

// The working records of the admission wizard. Each is an immutable value: the
// view model replaces a record by a copy, never edits it. copyWith takes a
// patch of optionals where an absent value keeps the current one, so a copy
// can never make a field absent.

// A patch that sets one field: record.copyWith(n32Patch(&Record::Patch::field, value)).
template <typename Patch, typename T, typename V>
Patch n32Patch(std::optional<T> Patch::*field, V &&value)
{
    Patch patch;
    patch.*field = T(std::forward<V>(value));
    return patch;
}

// The one rule by which a drop-down field's text names an entry of its list,
// for what the field shows and for the key the save sends: the first entry
// written exactly so, else the first equal to it ignoring case; -1 for none.
int n32NameMatch(const QStringList &names, const QString &text);

// The status of a document slot, in this order.
enum class OVStatusValue { unknown, processing, accepted, warning };

// An image the user picked, as the slot keeps it: the bytes to upload (scaled
// when it was wide) and the file's name. The user's file is never written.
struct N32PickedFile {
    QByteArray bytes;
    QString fileName;
    bool operator==(const N32PickedFile &) const = default;
};

// What the backend gave a stored image: its id and document link.
struct N32StoredImage {
    QString medImage;
    QString link;
};

// The wizard's steps, in the order the page chooses its body by.
enum class ActiveStep { search, admission, error };

// One document slot.
struct MedImage {
    std::optional<QString> medImage;
    std::optional<QString> googleLink;
    std::optional<QByteArray> rawImage;
    // The image the user picked.
    std::optional<N32PickedFile> image;
    OVStatusValue state = OVStatusValue::unknown;
    std::optional<QString> type;
    std::optional<QString> typeDescription;

    // The description is always copied.
    struct Patch {
        std::optional<QString> medImage;
        std::optional<QString> googleLink;
        std::optional<N32PickedFile> image;
        std::optional<QByteArray> rawImage;
        std::optional<OVStatusValue> state;
        std::optional<QString> type;
    };
    MedImage copyWith(const Patch &patch) const;

    // Only the type, its description (empty when the list lacks the code) and
    // the status unknown.
    static MedImage empty(const QString &type, const QList<Enum> &imageTypes);
    static MedImage from(const GetMedImageResponseData &row, const QList<Enum> &imageTypes);
    QString toString() const;
};

struct PatientData {
    std::optional<QString> patient;
    std::optional<QString> amka;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> fatherName;
    std::optional<QString> motherName;
    std::optional<QString> dob;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> familyDoctor;

    // The mother's name is not among them: it comes only from a backend row.
    struct Patch {
        std::optional<QString> patient;
        std::optional<QString> amka;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> fatherName;
        std::optional<QString> dob;
        std::optional<QString> phone;
        std::optional<QString> address;
        std::optional<QString> familyDoctor;
    };
    PatientData copyWith(const Patch &patch) const;

    // No id; every other field the empty text.
    static PatientData empty();
    static PatientData from(const PatientRow &row);
    QString toString() const;

    struct SplitName {
        std::optional<QString> lastName;
        std::optional<QString> firstName;
    };
    // "Last First Father Mother" as the patient store writes it, taken apart:
    // the parents' names are dropped from the end when they are there.
    static SplitName splitName(const std::optional<QString> &name, const std::optional<QString> &fatherName,
                               const std::optional<QString> &motherName);
};

namespace n32 {

struct HospData {
    std::optional<QString> hosp;
    std::optional<QString> nps;
    std::optional<QString> admissionDoctor;
    std::optional<QString> attendingDoctor;
    std::optional<QString> clinic;
    std::optional<QString> coAttendingDoctor;
    std::optional<QString> communicationDoctor;
    std::optional<QString> curatorDoctor;
    std::optional<QString> familyDoctor;
    std::optional<QString> insurance;
    std::optional<QString> insurer;
    std::optional<QString> realReferral;
    std::optional<QString> referralDoctor;
    std::optional<QString> secondaryInsurance;
    std::optional<QString> supervisorDoctor;
    std::optional<QString> typeOfReferral;
    std::optional<QString> comments;

    // Every field can be replaced: the patch has the record's own shape.
    using Patch = HospData;
    HospData copyWith(const Patch &patch) const;

    // The signed-in staff member as admitting doctor and the clinic's own name
    // as clinic; every other text empty, the id absent. `staffNames`: the
    // names of the staff list the admitting doctor is chosen from, when known.
    static HospData empty(const QStringList &staffNames = {});
    // The signed-in staff member as that list names them: the staff record's
    // user name when the list has an entry of that name, else the full name;
    // empty when nobody is signed in.
    static QString admittingDoctor(const QStringList &staffNames);
    static HospData from(const GetHospResponseData &row);
    QString toString() const;
};

} // namespace n32

struct ERData {
    std::optional<QString> er;
    std::optional<QString> date;
    MedImage erImage1;
    MedImage erImage2;

    struct Patch {
        std::optional<QString> er;
        std::optional<QString> date;
        std::optional<MedImage> erImage1;
        std::optional<MedImage> erImage2;
    };
    ERData copyWith(const Patch &patch) const;

    static ERData empty(const QList<Enum> &imageTypes);
    // The date as the backend sent it; the search step rewrites it for the form.
    static ERData from(const GetERResponseData &row, const QList<Enum> &imageTypes);
    QString toString() const;
};

// The eight admission slots; there is no seventh slot and no type "58".
struct AdmissionData {
    MedImage admissionImage1;
    MedImage admissionImage2;
    MedImage admissionImage3;
    MedImage admissionImage4;
    MedImage admissionImage5;
    MedImage admissionImage6;
    MedImage admissionImage8;
    MedImage admissionImage9;

    struct Patch {
        std::optional<MedImage> admissionImage1;
        std::optional<MedImage> admissionImage2;
        std::optional<MedImage> admissionImage3;
        std::optional<MedImage> admissionImage4;
        std::optional<MedImage> admissionImage5;
        std::optional<MedImage> admissionImage6;
        std::optional<MedImage> admissionImage8;
        std::optional<MedImage> admissionImage9;
    };
    AdmissionData copyWith(const Patch &patch) const;

    static AdmissionData empty(const QList<Enum> &imageTypes);
    QString toString() const;
};

// One pending admission of the search step: one card.
struct TempER {
    QString er;
    QString patientName;
    QString performingNps;
    // "dd/MM/yyyy HH:mm:ss"; empty when the row's date did not read.
    QString erDate;
    // The hospitalization code as an integer in decimal, "0" when not one.
    QString npsCode;
    std::optional<QString> instanceCodeNps;
    // Set for a stored hospitalization whose ER step the backend does not
    // show stored (it names no visit, or its visit does not name it back):
    // its code, by which it loads. `er` is then its visit, or empty.
    std::optional<QString> hospNps;

    bool operator==(const TempER &) const = default;
};
