/*
 * Collects a leave request and posts it as one JSON object. The constructor creates the text
 * holders and asks for the reference data; the reply becomes a DuttyOffModel, from which buildForm
 * lays out the fields. The holders belong to the page and are the link between the fields and
 * body, which reads them when save runs. The end date is checked against the start by a picker of
 * its own, DuttyOffEndPicker.
 */
#include "ui/screens/n904_dutty_off/dutty_off_form_page.h"

#include "models/legacy/navigation.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/form_data.h"
#include "services/core/service_core.h"
#include "ui/screens/form_page/form_submit.h"
#include "utils/clock.h"
#include "utils/config.h"
#include "utils/date_reader.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

const QString DuttyOffFormPage::kDefaultRequest = QStringLiteral("Παρακαλώ να μου χορηγήσετε άδεια");
const QString DuttyOffFormPage::kSaved = QStringLiteral("Καταχωρήθηκε!");
const QString DuttyOffFormPage::kEndBeforeStart = QStringLiteral("Το τέλος της αδείας είναι πριν από την αρχή της.");

namespace {

// The end of the leave: besides being required, it may not come before the start.
class DuttyOffEndPicker : public widgets::OVDatePicker {
public:
    DuttyOffEndPicker(TextController *end, TextController *start, widgets::OVDatePickerOptions options, QWidget *parent)
        : widgets::OVDatePicker(end, QStringLiteral("Τέλος αδείας"), std::move(options), parent), _start(start)
    {
        // A start moved back before the end mends this field too.
        if (start)
            connect(start, &TextController::textChanged, this, [this] { valueChanged(); });
    }

    // The base class speaks first, so an empty end reports the missing value and not the order of
    // the dates. With start 10/05/2025, an end of 09/05/2025 gives kEndBeforeStart, while
    // 10/05/2025 passes as a leave of one day.
    QString validationError() const override
    {
        const QString required = widgets::OVDatePicker::validationError();
        if (!required.isEmpty() || !_start)
            return required;
        const QString format = QStringLiteral("dd/MM/yyyy");
        // A date that cannot be read yields no value and so no error about the order; a missing
        // start is for the start field itself to report.
        const auto start = DateReader::read(_start->text(), format, false);
        const auto end = DateReader::read(holderText(), format, false);
        return start && end && end->date() < start->date() ? DuttyOffFormPage::kEndBeforeStart : QString();
    }

private:
    // A guarded pointer turns null if the holder is destroyed first, and the check above then
    // skips the comparison.
    QPointer<TextController> _start;
};

} // namespace

DuttyOffModel DuttyOffModel::fromJson(const Json &entity)
{
    return DuttyOffModel{forms::readTexts(entity, "staff"), forms::readEnumMap(entity)};
}

DuttyOffFormPage::DuttyOffFormPage(QWidget *parent)
    : FormPage(QStringLiteral("N904"), QStringLiteral("Αίτηση αδείας"), parent), _start(new TextController(this)),
      _end(new TextController(this)), _type(new TextController(this)), _reason(new TextController(this)),
      _severity(new TextController(this)), _substitute(new TextController(this)), _alternate(new TextController(this)),
      _approver(new TextController(this)), _request(new TextController(kDefaultRequest, this))
{
    // The task save returns is dropped here and the coroutine runs on by itself, which is why it
    // guards against the page going away.
    _save = addSaveButton([this] { save(); });
    loadReference(QStringLiteral("/screen/dutyoff/data"),
                  [this](const Json &entity) { buildForm(DuttyOffModel::fromJson(entity)); });
}

void DuttyOffFormPage::buildForm(const DuttyOffModel &model)
{
    QWidget *form = formContent();
    auto *note = new QLabel(QStringLiteral("Συμπληρώστε την παρακάτω αίτηση και το αίτημά σας θα προωθηθεί στους "
                                           "υπεύθυνους για την έγκριση της άδειας σας."),
                            form);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setContentsMargins(4, 4, 4, 8);
    const QDate today = Clock::now().date();
    widgets::OVDatePickerOptions day;
    // Both pickers share these limits: from the day the form is built to 365 days on, so a form
    // built on 01/03/2025 ends at 01/03/2026.
    day.firstDate = today;
    day.initialDate = today;
    day.lastDate = today.addDays(365);
    day.required = true;
    // Captures the model by reference, which holds because it is called only while buildForm runs.
    auto enumSelect = [&model, form](TextController *c, const QString &label, const char *enumeration) {
        widgets::OVSelectOptions options;
        options.enums = model.enums.value(QString::fromLatin1(enumeration));
        options.required = true;
        return new widgets::OVSelect(c, label, options, form);
    };
    auto textSelect = [form](TextController *c, const QString &label, const QStringList &items, bool required) {
        widgets::OVSelectOptions options;
        options.items = items;
        options.required = required;
        return new widgets::OVSelect(c, label, options, form);
    };
    formLayout()->addWidget(note);
    formLayout()->addWidget(new widgets::OVDatePicker(_start, QStringLiteral("Αρχή αδείας"), day, form));
    formLayout()->addWidget(new DuttyOffEndPicker(_end, _start, day, form));
    formLayout()->addWidget(enumSelect(_type, QStringLiteral("Τύπος αδείας"), "DutyOffTypeOfAbsence"));
    formLayout()->addWidget(enumSelect(_reason, QStringLiteral("Λόγος αδείας"), "DutyOffReason"));
    formLayout()->addWidget(enumSelect(_severity, QStringLiteral("Βαρύτητα αίτησης"), "DutyOffApplicationSeverity"));
    // Both substitutes are optional, unlike the approver below.
    formLayout()->addWidget(textSelect(_substitute, QStringLiteral("Αντικαταστάτης"), model.staff, false));
    formLayout()->addWidget(textSelect(_alternate, QStringLiteral("Εναλλακτικός αντικαταστάτης"), model.staff, false));
    formLayout()->addWidget(textSelect(_approver, QStringLiteral("Υπεύθυνος έγκρισης"), Config::leaveApprovers(), true));
    formLayout()->addWidget(new widgets::OVText(_request, QStringLiteral("Κείμενο αίτησης"), false, true, 1, 1, form));
    formLayout()->addStretch(1);
}

// Reads the holders as they are at the moment of the call, so save calls it after validation and
// before its wait.
Json DuttyOffFormPage::body(const QString &timestamp) const
{
    // One value fills both staff and operator; the form has no field for either.
    const std::string email = json::str(forms::staffEmail());
    Json b = Json::object();
    b["applicationCreatedDateTime"] = json::str(timestamp);
    b["staff"] = email;
    b["reason"] = json::str(_reason->text());
    b["typeOfAbsence"] = json::str(_type->text());
    b["applicationSeverity"] = json::str(_severity->text());
    b["startApplied"] = json::str(Utils::formatStringDate(_start->text()));
    b["finishApplied"] = json::str(Utils::formatStringDate(_end->text()));
    b["approvalBy"] = json::str(_approver->text());
    b["substitutePerson1"] = json::str(_substitute->text());
    b["substitutePerson2"] = json::str(_alternate->text());
    b["operator"] = email;
    b["modified"] = json::str(timestamp);
    b["comments"] = json::str(_request->text());
    return b;
}

QCoro::Task<> DuttyOffFormPage::save()
{
    if (!readyToSave())
        co_return;
    // The page may be closed during the wait. self shows whether it still exists and must be
    // tested before isMounted, which is given the raw pointer.
    QPointer<DuttyOffFormPage> self(this);
    // Taken before the wait, so the request is tied to the session in which save was pressed.
    const SessionScope session;
    setBusy(true);
    try {
        // One reading of the clock serves both time stamps.
        const QString timestamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        Json payload = body(timestamp);
        const QUrl url = service::address(QStringLiteral("/screen/dutyoff/create"));
        const forms::FormReply reply = co_await forms::sendJson(session, "POST", url, std::move(payload), forms::SuccessStatus::Created);
        if (!self || !Navigator::isMounted(this))
            co_return;
        setBusy(false);
        if (reply.done) {
            if (Navigator *nav = Navigator::of(this))
                nav->close(this);
            // No member is used after close, as the page may be on its way out: kSaved is static.
            SnackbarService::show(kSaved);
            co_return;
        }
        // The page stays open with its fields untouched, so the request can be corrected and sent
        // again.
        showFailureDialog(this, forms::failureText(reply, false));
    } catch (...) {
        const Error error = Error::fromCurrentException();
        // An exception can also come after the page is gone; then nothing is shown.
        if (self && Navigator::isMounted(this))
            showRequestFailure(error, Write::Insert);
    }
}

static const ScreenRoute n904DuttyOffRoute(QStringLiteral("dutty_off"),
                                           [](std::optional<qint64>) -> QWidget * { return new DuttyOffFormPage; });

#include "moc_dutty_off_form_page.cpp"
