/*
 * Builds, copies and prints the value records the admission wizard works on. Each record starts
 * from `empty`, or from a backend row through `from` where its type has one, and then changes only
 * by `copyWith`, which lays a patch over a copy and returns the result. An absent optional and an
 * empty text are different things throughout: absent in a patch means "keep", while empty text is
 * a value like any other. The document slots get their types and descriptions from the list of
 * image types the caller passes in, and the hospitalization's defaults come from the signed-in
 * staff member and the configuration.
 */
#include "ui/screens/n32/models/n32_records.h"

#include "models/er/get_er_response.h"
#include "models/hosp/get_hosp_response.h"
#include "models/legacy/staff.h"
#include "models/medImage/get_med_image_response.h"
#include "models/patient/patient_response.h"
#include "utils/config.h"
#include "utils/date_reader.h"

#include <QStringList>

namespace {

// The patch's value where it has one, else the record's.
template <typename T>
std::optional<T> n32Keep(const std::optional<T> &patch, const std::optional<T> &current)
{
    // The test is for presence, not content: a patch holding the empty text over "abc" gives the
    // empty text, so a user can clear a field.
    return patch ? patch : current;
}

// Keeps an absent field apart from an empty one in the printed form, where the empty one shows as
// nothing between the separators.
QString n32Text(const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); }

QString n32Fields(const QStringList &fields) { return QLatin1Char('[') + fields.join(QStringLiteral(" | ")) + QLatin1Char(']'); }

const QString kN32Empty = QString(QLatin1String(""));

// "2012-03-01" as "01/03/2012"; anything else as it came.
std::optional<QString> n32DobForForm(const std::optional<QString> &dob)
{
    // Absent stays absent and empty stays empty; neither reaches the date reader.
    if (!dob || dob->isEmpty())
        return dob;
    const auto read = DateReader::read(*dob, QStringLiteral("yyyy-MM-dd"), true);
    return read ? read->date().toString(QStringLiteral("dd/MM/yyyy")) : dob;
}

} // namespace

int n32NameMatch(const QStringList &names, const QString &text)
{
    // The exact pass runs over the whole list first, so an exact entry wins even behind one that
    // differs in case: "Anna" in {"ANNA", "Anna"} gives 1, not 0.
    const int exact = int(names.indexOf(text));
    if (exact >= 0)
        return exact;
    // Only case is ignored here; accents and spaces still count. Of several such entries the first
    // is taken.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

MedImage MedImage::copyWith(const Patch &patch) const
{
    // The copy carries `typeDescription` along, so patching `type` alone leaves the old
    // description in place. To drop an image from a slot, build a new slot instead, since no patch
    // can clear one.
    MedImage next = *this;
    next.medImage = n32Keep(patch.medImage, medImage);
    next.googleLink = n32Keep(patch.googleLink, googleLink);
    next.image = n32Keep(patch.image, image);
    next.rawImage = n32Keep(patch.rawImage, rawImage);
    next.state = patch.state.value_or(state);
    next.type = n32Keep(patch.type, type);
    return next;
}

MedImage MedImage::empty(const QString &type, const QList<Enum> &imageTypes)
{
    MedImage slot;
    slot.type = type;
    slot.typeDescription = kN32Empty;
    for (const Enum &e : imageTypes)
        if (e.valueText() == type) {
            // The first entry with the code settles it, even when it has no description; a later
            // duplicate is not looked at.
            slot.typeDescription = e.description.value_or(kN32Empty);
            break;
        }
    return slot;
}

MedImage MedImage::from(const GetMedImageResponseData &row, const QList<Enum> &imageTypes)
{
    MedImage slot;
    slot.medImage = row.medImage;
    slot.googleLink = row.link;
    slot.typeDescription = row.typeDescription;
    // The row's type is found through its description here, and stays absent when no entry carries
    // that description. `_loadMedImage` therefore patches in the type it asked for, together with
    // the raw bytes, which are not set here either.
    for (const Enum &e : imageTypes)
        if (e.description == row.typeDescription) {
            slot.type = e.valueText();
            break;
        }
    return slot;
}

QString MedImage::toString() const
{
    // The raw image prints as its size and the picked one as its file name, never their bytes. The
    // status prints as its number in the enum, so accepted is 2.
    return n32Fields({n32Text(medImage), n32Text(googleLink),
                      rawImage ? QStringLiteral("%1 bytes").arg(rawImage->size()) : QStringLiteral("null"),
                      image ? image->fileName : QStringLiteral("null"),
                      QString::number(int(state)), n32Text(type), n32Text(typeDescription)});
}

PatientData PatientData::copyWith(const Patch &p) const
{
    PatientData next = *this;
    next.patient = n32Keep(p.patient, patient);
    next.amka = n32Keep(p.amka, amka);
    next.firstName = n32Keep(p.firstName, firstName);
    next.lastName = n32Keep(p.lastName, lastName);
    next.fatherName = n32Keep(p.fatherName, fatherName);
    next.dob = n32Keep(p.dob, dob);
    next.phone = n32Keep(p.phone, phone);
    next.address = n32Keep(p.address, address);
    next.familyDoctor = n32Keep(p.familyDoctor, familyDoctor);
    return next;
}

PatientData PatientData::empty()
{
    PatientData d;
    d.amka = d.firstName = d.lastName = d.fatherName = d.motherName = kN32Empty;
    d.dob = d.phone = d.address = d.familyDoctor = kN32Empty;
    return d;
}

PatientData::SplitName PatientData::splitName(const std::optional<QString> &name, const std::optional<QString> &fatherName,
                                              const std::optional<QString> &motherName)
{
    // Splitting always yields at least one word, even for an empty name, so `last()` below has
    // something to read. Double spaces yield empty words that count towards the size.
    QStringList words = name.value_or(kN32Empty).split(QLatin1Char(' '));
    // The mother's name stands last, so it has to go before the father's can be seen at the end.
    // "A B C D" with mother D and father C loses D, then C, and ends as last name A, first name B.
    // Each is compared with one word, so a parent's name containing a space never matches.
    if (motherName && words.last() == *motherName)
        words.removeLast();
    // Removing the mother's name may have emptied the list, and `last()` must not be called on an
    // empty one.
    if (fatherName && !words.isEmpty() && words.last() == *fatherName)
        words.removeLast();
    const auto pair = [&words](int from) { return words[from] + QLatin1Char(' ') + words[from + 1]; };
    // What remains is shared out by count: "A B C D" gives last name "A B" and first name "C D",
    // while "A B C" gives "A" and "B C".
    switch (words.size()) {
    case 4:
        return {pair(0), pair(2)};
    case 3:
        return {words[0], pair(1)};
    case 2:
        return {words[0], words[1]};
    // Reached only when the removals took every word, as with the name "X" and the mother's name
    // "X".
    case 0:
        return {kN32Empty, std::nullopt};
    default:
        return {words[0], std::nullopt};
    }
}

PatientData PatientData::from(const PatientRow &row)
{
    PatientData d;
    d.patient = row.patient;
    d.amka = row.amka;
    d.fatherName = row.fatherName;
    d.motherName = row.motherName;
    d.phone = row.phone;
    d.address = row.address;
    d.familyDoctor = row.familyDoctor;
    d.dob = n32DobForForm(row.dob);
    // The row holds the whole name as one text, so the split relies on the row's own parents'
    // names to know which words to drop.
    const SplitName split = splitName(row.name, row.fatherName, row.motherName);
    d.lastName = split.lastName;
    d.firstName = split.firstName;
    return d;
}

QString PatientData::toString() const
{
    return n32Fields({n32Text(patient), n32Text(amka), n32Text(firstName), n32Text(lastName), n32Text(fatherName),
                      n32Text(motherName), n32Text(dob), n32Text(phone), n32Text(address), n32Text(familyDoctor)});
}

namespace n32 {

namespace {
// The record's texts in field order, for the patch, the text form and the empty record.
using HospText = std::optional<QString> HospData::*;
// `copyWith`, `empty` and `toString` all walk this table. A field missing from it would ignore
// patches, start absent instead of empty and not be printed. `from` does not use it and needs its
// own line for a new field.
const HospText kHospDataTexts[] = {
    &HospData::hosp,           &HospData::nps,           &HospData::admissionDoctor,     &HospData::attendingDoctor,
    &HospData::clinic,         &HospData::coAttendingDoctor, &HospData::communicationDoctor, &HospData::curatorDoctor,
    &HospData::familyDoctor,   &HospData::insurance,     &HospData::insurer,             &HospData::realReferral,
    &HospData::referralDoctor, &HospData::secondaryInsurance, &HospData::supervisorDoctor, &HospData::typeOfReferral,
    &HospData::comments,
};
} // namespace

HospData HospData::copyWith(const Patch &patch) const
{
    HospData next = *this;
    for (HospText field : kHospDataTexts)
        next.*field = n32Keep(patch.*field, this->*field);
    return next;
}

QString HospData::admittingDoctor(const QStringList &staffNames)
{
    const auto &staff = StaffManager::instance().staff();
    if (!staff)
        return {};
    // A list that names its doctors by their user names finds the signed-in
    // one by the staff record's; one that names them in full, by the full name.
    const QString user = staff->staffName;
    // Returns the staff record's spelling, not the list's: user "anna" against the entry "ANNA"
    // gives "anna", which `n32NameMatch` finds again later. With an empty list nothing matches and
    // the full name is used.
    if (!user.isEmpty() && n32NameMatch(staffNames, user) >= 0)
        return user;
    return staff->staffRealName;
}

HospData HospData::empty(const QStringList &staffNames)
{
    HospData d;
    for (HospText field : kHospDataTexts)
        d.*field = kN32Empty;
    // The loop has just filled the id as well, so this reset must come after it, as must the two
    // defaults below, which it would otherwise overwrite.
    d.hosp.reset();
    d.admissionDoctor = admittingDoctor(staffNames);
    d.clinic = Config::clinicName();
    return d;
}

HospData HospData::from(const GetHospResponseData &row)
{
    // Starts from a bare record, not from `empty`, so the signed-in doctor and the configured
    // clinic never stand in for what the row lacks.
    HospData d;
    d.hosp = row.hosp;
    d.nps = row.npsCode;
    d.admissionDoctor = row.admissionDoctor;
    d.attendingDoctor = row.attendingDoctor;
    d.clinic = row.clinic;
    d.coAttendingDoctor = row.coAttendingDoctor;
    d.communicationDoctor = row.communicationDoctor;
    d.curatorDoctor = row.curatorDoctor;
    d.familyDoctor = row.familyDoctor;
    d.insurance = row.insurance;
    d.insurer = row.insurer;
    d.realReferral = row.realReferral;
    d.referralDoctor = row.referralDoctor;
    d.secondaryInsurance = row.secondaryInsurance;
    d.supervisorDoctor = row.supervisorDoctor;
    d.typeOfReferral = row.typeOfReferral;
    d.comments = row.comments;
    return d;
}

QString HospData::toString() const
{
    QStringList fields;
    for (HospText field : kHospDataTexts)
        fields << n32Text(this->*field);
    return n32Fields(fields);
}

} // namespace n32

ERData ERData::copyWith(const Patch &p) const
{
    ERData next = *this;
    next.er = n32Keep(p.er, er);
    next.date = n32Keep(p.date, date);
    // A slot is replaced whole. To change one part of it, make the new slot with
    // `MedImage::copyWith` first and patch that in.
    next.erImage1 = p.erImage1.value_or(erImage1);
    next.erImage2 = p.erImage2.value_or(erImage2);
    return next;
}

ERData ERData::empty(const QList<Enum> &imageTypes)
{
    ERData d;
    d.date = kN32Empty;
    // These two codes must agree with the first two entries of `slotTable`, by which the documents
    // are loaded into the slots.
    d.erImage1 = MedImage::empty(QStringLiteral("50"), imageTypes);
    d.erImage2 = MedImage::empty(QStringLiteral("51"), imageTypes);
    return d;
}

ERData ERData::from(const GetERResponseData &row, const QList<Enum> &imageTypes)
{
    // Starting from `empty` gives both slots their type and description; the row itself fills only
    // the id and the date.
    ERData d = empty(imageTypes);
    d.er = row.er;
    d.date = row.erDate;
    return d;
}

QString ERData::toString() const
{
    return n32Fields({n32Text(er), n32Text(date), erImage1.toString(), erImage2.toString()});
}

AdmissionData AdmissionData::copyWith(const Patch &p) const
{
    AdmissionData next = *this;
    next.admissionImage1 = p.admissionImage1.value_or(admissionImage1);
    next.admissionImage2 = p.admissionImage2.value_or(admissionImage2);
    next.admissionImage3 = p.admissionImage3.value_or(admissionImage3);
    next.admissionImage4 = p.admissionImage4.value_or(admissionImage4);
    next.admissionImage5 = p.admissionImage5.value_or(admissionImage5);
    next.admissionImage6 = p.admissionImage6.value_or(admissionImage6);
    next.admissionImage8 = p.admissionImage8.value_or(admissionImage8);
    next.admissionImage9 = p.admissionImage9.value_or(admissionImage9);
    return next;
}

AdmissionData AdmissionData::empty(const QList<Enum> &imageTypes)
{
    const auto slot = [&imageTypes](const char *type) { return MedImage::empty(QString::fromLatin1(type), imageTypes); };
    // Filled by position, so the codes must follow the order of the members: "57" goes to
    // `admissionImage6` and "59" to `admissionImage8`. The same order is assumed by `slotTable`.
    return AdmissionData{slot("52"), slot("53"), slot("54"), slot("55"), slot("56"), slot("57"), slot("59"), slot("60")};
}

QString AdmissionData::toString() const
{
    return n32Fields({admissionImage1.toString(), admissionImage2.toString(), admissionImage3.toString(),
                      admissionImage4.toString(), admissionImage5.toString(), admissionImage6.toString(),
                      admissionImage8.toString(), admissionImage9.toString()});
}
