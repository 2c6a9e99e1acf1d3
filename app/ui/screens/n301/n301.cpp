/*
 * Lets staff enter or change the ward place of a patient through a form page. When the reference
 * data arrives, the constructor's callback stores it, builds the fields and fills in presets, in
 * that order. Fields and page share the text controllers: the presets write to them, body reads
 * them for the PUT, and clearAll empties them and applies the presets again. The building field
 * has two forms, depending on whether the data brings a list of buildings, and both buildForm and
 * applyPresets have to follow that choice.
 */
#include "ui/screens/n301/n301.h"

#include "models/legacy/navigation.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/form_page/token_form.h"
#include "utils/clock.h"

#include <QToolButton>
#include <QVBoxLayout>

const QString N301::kDuplicate = QStringLiteral("Υπάρχει ήδη ασθενής σε θάλαμο με αυτά τα στοιχεία.");
const QString N301::kDefaultBuilding = QStringLiteral("Κτήριο παιδιατρικής");

namespace {
constexpr int kN301PresetClinic = 6; // the seventh clinic of the list
}

N301Data N301Data::fromJson(const Json &entity)
{
    return N301Data{forms::readTexts(entity, "clinics"), forms::readPatients(entity), forms::readEnumMap(entity)};
}

N301::N301(QWidget *parent)
    : TokenFormPage(QStringLiteral("Ν301"), QStringLiteral("Εισαγωγή/Αλλαγή θαλάμου νοσηλευόμενου ασθενή"),
                    {"PUT", QStringLiteral("/screen/n301/update"), forms::SuccessStatus::Ok, kDuplicate}, parent),
      _room(new TextController(this)), _bed(new TextController(this)), _floor(new TextController(this)),
      _billing(new TextController(this)), _comments(new TextController(this)), _date(new TextController(this)),
      _time(new TextController(this)), _building(new TextController(this)), _clinic(new TextController(this))
{
    // The order matters: buildForm takes its choices from _data, and applyPresets asks
    // _buildingSelect for its mode, so the select must exist by then.
    loadReference(QStringLiteral("/screen/n301/data"), [this](const Json &entity) {
        _data = N301Data::fromJson(entity);
        buildForm();
        applyPresets();
    });
}

void N301::buildForm()
{
    QWidget *form = formContent();
    // An enumeration that is absent from the data yields an empty choice list here, as value()
    // then returns a default one; just the building has a fallback for that case.
    auto enumSelect = [this, form](TextController *c, const QString &label, const char *enumeration) {
        widgets::OVSelectOptions options;
        options.enums = _data.enums.value(QString::fromLatin1(enumeration));
        options.required = true;
        return new widgets::OVSelect(c, label, options, form);
    };
    _patients = new PatientPicker(_data.patients, true, form);
    auto *room = new widgets::OVText(_room, QStringLiteral("Θάλαμος"), false, true, 1, 1, form);
    auto *bed = enumSelect(_bed, QStringLiteral("Κρεβάτι"), "RoomBed");
    auto *floor = enumSelect(_floor, QStringLiteral("Όροφος"), "RoomFloor");
    auto *billing = enumSelect(_billing, QStringLiteral("Τύπος Χρέωσης"), "RoomAssigmentType");
    auto *comments = new widgets::OVText(_comments, QStringLiteral("Σχόλια"), false, false, 5, 5, form);
    widgets::OVDatePickerOptions day;
    day.firstDate = QDate(2000, 1, 1);
    day.lastDate = QDate(2100, 1, 1);
    day.initialDate = Clock::now().date();
    day.required = true;
    auto *date = new widgets::OVDatePicker(_date, QStringLiteral("Ημερομηνία Εισαγωγής"), day, form);
    auto *time = new OVTimePicker(_time, QStringLiteral("Ώρα Κράτησης"), true, form);
    if (_data.enums.value(QStringLiteral("RoomBuilding")).isEmpty()) {
        // Without buildings from the backend the one building is offered by
        // name, so the field shows what is sent and can be chosen again.
        widgets::OVSelectOptions fallback;
        // The same constant is the offered item and the preset text, so the preset matches an
        // entry of the list.
        fallback.items = {kDefaultBuilding};
        fallback.required = true;
        _buildingSelect = new widgets::OVSelect(_building, QStringLiteral("Κτήριο"), fallback, form);
    } else {
        _buildingSelect = enumSelect(_building, QStringLiteral("Κτήριο"), "RoomBuilding");
    }
    widgets::OVSelectOptions clinics;
    clinics.items = _data.clinics;
    clinics.required = true;
    _clinicSelect = new widgets::OVSelect(_clinic, QStringLiteral("Κλινική"), clinics, form);
    // The order of this list is the order on the page. The element type is spelled out because the
    // widgets have different pointer types, from which a common one can't be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{_patients, room, bed, floor, billing, comments, date, time,
                                                       _buildingSelect, _clinicSelect})
        formLayout()->addWidget(w);
    formLayout()->addStretch(1);
}

void N301::applyPresets()
{
    // One clock reading serves both fields, so date and time belong together even when the call
    // falls around midnight.
    const QDateTime now = Clock::now();
    _date->setText(now.date().toString(QStringLiteral("dd/MM/yyyy")));
    // The seconds are cut to zero, not rounded: 14:37:52 becomes 14:37:00.
    _time->setText(now.time().toString(QStringLiteral("HH:mm")) + QStringLiteral(":00"));
    // Index 6 needs at least seven clinics. With six or fewer the clinic is left as it is, which
    // is empty on a new or just cleared form, and the user has to choose.
    if (_data.clinics.size() > kN301PresetClinic)
        _clinic->setText(_data.clinics.at(kN301PresetClinic));
    // With an enumeration the preset is picked through the select by its item "1"; with the plain
    // list the name itself is written to the controller.
    if (_buildingSelect->mode() == widgets::OVSelect::Mode::Enum)
        _buildingSelect->setSelectedItem(QStringLiteral("1"));
    else
        _building->setText(kDefaultBuilding);
}

// Needs the form to be built, as the patient's code and name come from the picker's own
// controllers and not from the page's.
Json N301::body() const
{
    Json b = Json::object();
    b["npsCode"] = json::str(_patients->codeController()->text());
    b["patientName"] = json::str(_patients->nameController()->text());
    b["room"] = json::str(_room->text());
    b["bed"] = json::str(_bed->text());
    b["floor"] = json::str(_floor->text());
    b["building"] = json::str(_building->text());
    b["clinic"] = json::str(_clinic->text());
    b["billingType"] = json::str(_billing->text());
    b["comments"] = json::str(_comments->text());
    b["admissionDate"] = json::str(_date->text());
    b["admissionTime"] = json::str(_time->text());
    return b;
}

// Clearing must come before the presets, which would otherwise be wiped. It also removes an old
// clinic that applyPresets doesn't overwrite when the list is short. Date and time are taken
// afresh from the clock, not restored from the first opening.
void N301::clearAll()
{
    _patients->clear();
    for (TextController *c : {_room, _bed, _floor, _billing, _comments, _date, _time, _building, _clinic})
        c->clear();
    applyPresets();
    // Runs after the presets, so marks caused by emptying or refilling the fields don't stay on
    // the fresh form.
    OVForm::clearValidation(formContent());
}

// The lambda creates a new page on each call and ignores the optional number, so the form opens
// with presets and not with an existing record.
static const ScreenRoute n301Route(QStringLiteral("n301"), [](std::optional<qint64>) -> QWidget * { return new N301; });

#include "moc_n301.cpp"
