/*
 * Builds the medical-act form and keeps two dependent fields filled: the patient's code fetches
 * the insurer, and the act with the insurer's position fetches the price. A settled patient
 * empties the insurer and starts lookUpInsurance, which ends in updatePrice; a changed act or a
 * picked insurer goes to updatePrice directly. The insurer is held twice, as a name in its field
 * and as a position in _insuranceCode, and the two must be set together. The _filling flags mark
 * the form's own writes, so that their signals are not taken for the user's edits.
 */
#include "ui/screens/n81/n81.h"

#include "models/legacy/navigation.h"
#include "services/core/service_core.h"
#include "services/legacy/legacy_read.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/view_model/ov_field_lookups.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/form_page/token_form.h"
#include "utils/clock.h"
#include "utils/http_client.h"
#include "utils/snackbar_service.h"

#include <QPointer>
#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

const QString N81::kDuplicate = QStringLiteral("Υπάρχει ήδη ιατρική πράξη με αυτά τα στοιχεία.");

namespace {

// What an insurance lookup found: the insurer's position in the list, nothing,
// or why it failed.
struct N81InsuranceAnswer {
    // Both stay empty when nothing was found: a 404, or a 200 whose body is no position in the
    // list. The user then gets no message and the insurer stays blank.
    std::optional<int> position;
    std::optional<Error> failure;
};

// Serves statuses other than 200 and 404, which the caller handles itself. The number travels in
// the error beside the text.
Error n81LookupFailure(int status)
{
    if (status == 400)
        return Error(FailureKind::Status, QStringLiteral("Λανθασμένο αίτημα για το ΑΜΚΑ/NPS."), status);
    if (status == 412)
        return Error(FailureKind::Status, QStringLiteral("API response: 412"), status);
    return Error(FailureKind::Status, legacy::communicationProblem(), status);
}

// A position: decimal digits only, inside the list.
std::optional<int> n81Position(const QString &text, int insurers)
{
    // Nine digits at most keep the value under the int limit, so toInt cannot overflow. With 40
    // insurers "12" gives 12, while "40", "-1" and "" give nothing.
    if (text.isEmpty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int position = text.toInt();
    return position < insurers ? std::optional<int>(position) : std::nullopt;
}

// The code is taken by value because the coroutine still needs its arguments after it suspends,
// when a caller's string may be gone. A thrown error becomes a failure in the answer, so the
// caller has one result to look at.
QCoro::Task<N81InsuranceAnswer> n81FetchInsurance(QString code, int insurers)
{
    N81InsuranceAnswer out;
    try {
        const QUrl url = service::address(QStringLiteral("/screen/n81/insurance/") + service::segment(code));
        const HttpResponse reply = co_await service::getUnchecked(url);
        if (reply.statusCode == 200)
            out.position = n81Position(service::textBody(reply).trimmed(), insurers);
        else if (reply.statusCode != 404)
            out.failure = n81LookupFailure(reply.statusCode);
    } catch (...) {
        out.failure = Error::fromCurrentException();
    }
    co_return out;
}

// The price of an act for an insurer; "" for 404 or any failure.
QCoro::Task<QString> n81FetchPrice(QString action, QString insurance)
{
    try {
        const QUrl url = service::address(QStringLiteral("/screen/n81/price?action=") + service::queryValue(action) +
                                          QStringLiteral("&insurance=") + service::queryValue(insurance));
        const HttpResponse reply = co_await service::getUnchecked(url);
        if (reply.statusCode == 200)
            co_return service::textBody(reply).trimmed();
    } catch (...) {
        // No price is shown rather than a wrong one.
    }
    co_return QString();
}

QString n81SnackText(const Error &error)
{
    if (OVError::isUpgradeRequired(error))
        return OVError::kUpgradeLine1 + QLatin1Char(' ') + OVError::kUpgradeLine2;
    return OVError::userText(error);
}

} // namespace

// The order of the insurers is data: a lookup answers a position in this list, so sorting it or
// dropping entries would tie positions to the wrong names.
N81Data N81Data::fromJson(const Json &entity)
{
    N81Data d;
    d.insurance = forms::readTexts(entity, "insurance");
    d.staff = forms::readTexts(entity, "staff");
    d.patients = forms::readPatients(entity);
    d.enums = forms::readEnumMap(entity);
    return d;
}

N81::N81(QWidget *parent)
    : TokenFormPage(QStringLiteral("Ν81"), QStringLiteral("Εισαγωγή ιατρικής πράξης"),
                    {"PUT", QStringLiteral("/screen/n81/update"), forms::SuccessStatus::Ok, kDuplicate}, parent),
      _staffName(service::staffName().value_or(QString())), _date(new TextController(this)),
      _action(new TextController(this)), _price(new TextController(this)), _outcome(new TextController(this)),
      _performing(new TextController(this)), _assigned(new TextController(this)), _insurance(new TextController(this)),
      _comments(new TextController(this))
{
    // These are connected before the reference data arrives, so a handler may run while the
    // widgets are still null; fillPrice and fillInsurer check for that. The lambda drops the task
    // it gets, which is fine as a QCoro task starts at once and runs on without being awaited.
    connect(_action, &TextController::textChanged, this, [this] { updatePrice(); });
    connect(_insurance, &TextController::textChanged, this, &N81::insurerPicked);
    connect(_price, &TextController::textChanged, this, &N81::priceChanged);
    // The order matters: buildForm takes its lists from _data, and applyPresets uses a select that
    // buildForm creates.
    loadReference(QStringLiteral("/screen/n81/data"), [this](const Json &entity) {
        _data = N81Data::fromJson(entity);
        buildForm();
        applyPresets();
    });
}

void N81::buildForm()
{
    QWidget *form = formContent();
    // The options come in by value, so marking them required changes a copy, and the staff options
    // can serve two selects.
    auto makeSelect = [form](TextController *c, const QString &label, widgets::OVSelectOptions options) {
        options.required = true;
        return new widgets::OVSelect(c, label, std::move(options), form);
    };
    widgets::OVSelectOptions staff;
    staff.items = _data.staff;
    widgets::OVSelectOptions actions;
    actions.enums = _data.enums.value(QStringLiteral("MedicalAction"));
    widgets::OVSelectOptions outcomes;
    outcomes.enums = _data.enums.value(QStringLiteral("MedProcedureOutcome"));
    widgets::OVSelectOptions insurers;
    insurers.items = _data.insurance;

    _patients = new PatientPicker(_data.patients, true, form);
    widgets::OVDatePickerOptions day;
    day.firstDate = QDate(2000, 1, 1);
    day.lastDate = QDate(2100, 1, 1);
    day.initialDate = Clock::now().date();
    day.required = true;
    auto *date = new widgets::OVDatePicker(_date, QStringLiteral("Ημερομηνία Εκτέλεσης"), day, form);
    _actionSelect = makeSelect(_action, QStringLiteral("Ιατρική πράξη"), actions);
    auto *price = new widgets::OVText(_price, QStringLiteral("Τιμή Πράξης"), false, false, 1, 1, form);
    // The field starts in the mode _priceOrigin holds; later changes of mode come from fillPrice
    // and priceChanged.
    price->setNumeric(_priceOrigin.isTyped());
    _priceField = price;
    _outcomeSelect = makeSelect(_outcome, QStringLiteral("Έκβαση πράξης"), outcomes);
    _performingSelect = makeSelect(_performing, QStringLiteral("Εκτελέσας ιατρός"), staff);
    _assignedSelect = makeSelect(_assigned, QStringLiteral("Χρέωση σε ιατρό"), staff);
    _insuranceSelect = makeSelect(_insurance, QStringLiteral("Υπόχρεη ασφαλιστική εταιρία"), insurers);
    auto *comments = new widgets::OVText(_comments, QStringLiteral("Σχόλια"), false, false, 5, 5, form);
    for (QWidget *w : std::initializer_list<QWidget *>{_patients, date, _actionSelect, price, _outcomeSelect,
                                                       _performingSelect, _assignedSelect, _insuranceSelect, comments})
        formLayout()->addWidget(w);
    formLayout()->addStretch(1);
    connect(_patients, &PatientPicker::patientChanged, this, &N81::onPatientSettled);
}

void N81::applyPresets()
{
    _date->setText(Clock::now().date().toString(QStringLiteral("dd/MM/yyyy")));
    _outcomeSelect->setSelectedItem(QStringLiteral("1"));
    if (!_data.staff.isEmpty()) {
        _performing->setText(_staffName);
        _assigned->setText(_staffName);
    }
}

// Without the flag, the text change would reach insurerPicked, which would work out the code anew
// and ask for a price. No price is asked for here: that is left to the caller.
void N81::fillInsurer(const QString &code, const QString &name)
{
    _fillingInsurer = true;
    _insuranceCode = code;
    if (name.isEmpty() && _insuranceSelect)
        _insuranceSelect->clear();
    else
        _insurance->setText(name);
    _fillingInsurer = false;
}

void N81::fillPrice(const QString &price)
{
    // The backend's own text is no typing: its grouping and its currency
    // are the backend's to read, and a guess at them would send another price.
    _fillingPrice = true;
    // The origin and the field's mode change before the text goes in, so a text like "140,00 €"
    // does not enter a field still set to numeric.
    _priceOrigin.backendWrote();
    if (_priceField)
        _priceField->setNumeric(false);
    _price->setText(price);
    _fillingPrice = false;
}

void N81::priceChanged()
{
    // Past this point comes only the user's first edit after a lookup's text; later edits find the
    // price already marked as typed.
    if (_fillingPrice || _priceOrigin.isTyped())
        return;
    _priceOrigin.userEdited();
    if (_priceField)
        _priceField->setNumeric(true);
}

void N81::insurerPicked(const QString &name)
{
    if (_fillingInsurer)
        return;
    // Pricing one insurer and billing another would be wrong: the act is
    // priced for the insurer the user picked.
    const qsizetype position = name.isEmpty() ? -1 : _data.insurance.indexOf(name);
    // An empty name and one not in the list both give an empty code, for which updatePrice empties
    // the price instead of asking. The third insurer in the list gives "2".
    _insuranceCode = position < 0 ? QString() : QString::number(position);
    updatePrice();
}

void N81::onPatientSettled(const QString &code)
{
    // The earlier patient's insurer and any lookup still running for it are
    // dropped before anything is asked for this one.
    lookups()->supersede({OVFieldLookups::field(_insurance)});
    fillInsurer(QString(), QString());
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        updatePrice();
        return;
    }
    // The old price is left standing for now; lookUpInsurance replaces or empties it once the
    // insurer's answer is in.
    lookUpInsurance(trimmed);
}

QCoro::Task<> N81::lookUpInsurance(QString code)
{
    OVFieldLookups::Lookup lookup = lookups()->start({OVFieldLookups::field(_insurance)});
    // The page may be destroyed while the reply is on its way. The pointer then turns null, and it
    // has to be tested first after the wait, before any member is touched.
    QPointer<N81> self(this);
    // The position is checked against this size but used on the list after the wait, so the
    // insurers must not be replaced while a lookup runs.
    const int insurers = int(_data.insurance.size());
    const N81InsuranceAnswer answer = co_await n81FetchInsurance(code, insurers);
    // A newer patient's lookup, or an insurer picked meanwhile, outranks it.
    if (!self || !Navigator::isMounted(this) || !lookup.mayApply())
        co_return;
    if (answer.position) {
        fillInsurer(QString::number(*answer.position), _data.insurance.at(*answer.position));
    } else if (answer.failure) {
        // The insurer stays empty after a failure, so the updatePrice below clears the price
        // without a request.
        SnackbarService::show(n81SnackText(*answer.failure));
    }
    // The price's lookup starts before this one ends: a save waiting for
    // both never sees the new insurer with the old price.
    co_await updatePrice();
}

QCoro::Task<> N81::updatePrice()
{
    const OVFieldLookups::Field field = OVFieldLookups::field(_price);
    const QString action = _action->text().trimmed();
    const QString insurance = _insuranceCode.trimmed();
    if (action.isEmpty() || insurance.isEmpty()) {
        // Superseding comes first, so that a price still on its way cannot land in the field after
        // it has been emptied.
        lookups()->supersede({field});
        fillPrice(QString());
        co_return;
    }
    OVFieldLookups::Lookup lookup = lookups()->start({field});
    QPointer<N81> self(this);
    const QString price = co_await n81FetchPrice(action, insurance);
    if (!self || !Navigator::isMounted(this) || !lookup.mayApply())
        co_return;
    // An empty answer is written too, so the price of an earlier act or insurer does not stay
    // beside the new one.
    fillPrice(price);
}

// The insurer is sent by name; its position serves only to ask for the price. The form must have
// been built, since the patient's code and name come from the picker.
Json N81::body() const
{
    Json b = Json::object();
    b["npsCode"] = json::str(_patients->codeController()->text());
    b["patientName"] = json::str(_patients->nameController()->text());
    b["enteredBy"] = json::str(forms::staffEmail());
    b["medProcedure"] = json::str(_action->text());
    // A typed price goes without thousands dots, which a backend may read as
    // a decimal point; the lookup's goes as the backend wrote it.
    b["procedurePrice"] = json::str(_priceOrigin.asSent(_price->text()));
    b["executionDate"] = json::str(_date->text());
    b["performingDoctor"] = json::str(_performing->text());
    b["assignedDoctor"] = json::str(_assigned->text());
    b["medOutcome"] = json::str(_outcome->text());
    b["insurance"] = json::str(_insurance->text());
    b["comments"] = json::str(_comments->text());
    return b;
}

void N81::clearAll()
{
    _patients->clear(); // empties the insurer and its code through the picker
    fillInsurer(QString(), QString());
    // The insurer's code is already empty here, so the updatePrice set off by clearing _action
    // sends no request.
    for (TextController *c : {_date, _action, _price, _outcome, _performing, _assigned, _insurance, _comments})
        c->clear();
    // The presets go in after the clearing, which would wipe them, and the validation marks are
    // removed last, once the required fields have stopped changing.
    applyPresets();
    OVForm::clearValidation(formContent());
}

// The id a route may carry is ignored: the page opens as a blank entry form.
static const ScreenRoute n81Route(QStringLiteral("n81"), [](std::optional<qint64>) -> QWidget * { return new N81; });

#include "moc_n81.cpp"
