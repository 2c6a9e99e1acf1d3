/*
 * Builds the pricing editor from a table of rows and keeps its cards and number fields in step
 * with the view model. Toolbar signals lead to save and reload, which just start the view model's
 * commands; the results come back through the changed signals of the view model and of the
 * commands. The free function at the end opens the editor for a list row: it tells the list which
 * record to focus, then hands over the list to be reloaded on closing.
 */
#include "ui/w11_pricing/widgets/w11_pricing_detail.h"

#include "registry.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/w11_pricing/view_model/w11_pricing_detail_view_model.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w11_pricing/widgets/detail/toolbar.h"
#include "utils/command.h"

namespace {

using W11Kind = OVEditorFieldKind;

// A row holds a section heading, the label, the record key, the kind of control and, for a select,
// the name of its choice list. A null heading leaves the row in the section begun above it, so
// "Κωδικός ΤΕΠ" belongs to "Ταυτότητα", and moving a titled row moves the start of its section.
const OVEditorRow kW11Fields[] = {
    {"Ταυτότητα", "Κωδικός τιμολόγησης", "Pricing", W11Kind::Display},
    {nullptr, "Ημερομηνία τιμολόγησης", "PricingDate", W11Kind::IsoDate},
    {nullptr, "Κατάσταση", "PricingStatus", W11Kind::Select, "PricingStatus"},
    {nullptr, "Κλινική", "PricingClinic", W11Kind::Select, "PricingClinic"},
    {nullptr, "Ολοκλήρωση", "PricingCompleted", W11Kind::Select, "PricingCompleted"},
    {nullptr, "Κωδικός νοσηλείας", "PricingHosp", W11Kind::Text},
    {nullptr, "Κωδικός ΤΕΠ", "PricingER", W11Kind::Text},
    {"Πελάτης και Ασθενής", "Χρέωση", "BillingName", W11Kind::Text},
    {nullptr, "Επωνυμία πελάτη", "PricingEponimiaPelati", W11Kind::Text},
    {nullptr, "Ονοματεπώνυμο ασθενούς", "PatientName", W11Kind::Text},
    {nullptr, "ΑΜΚΑ ασθενούς", "PatientAmka", W11Kind::Text},
    // The save does not carry it: an edit here would be lost.
    {nullptr, "Κωδικός ΝΠΣ", "HospNpsCode", W11Kind::Display},
    {"Στοιχεία αιτήματος", "Ποσό αιτήματος", "PricingRequestTotalAmount", W11Kind::Text},
    {nullptr, "Σχόλια αιτήματος", "PricingRequestComments", W11Kind::Text},
    {"Σύνοψη και σχόλια", "Χειριστής", "PricingOperatorName", W11Kind::Display},
    {nullptr, "Τελευταία ενημέρωση", "PricingModified", W11Kind::Display},
    {nullptr, "Συνολικό ποσό", "TotalAmount", W11Kind::Display},
    {nullptr, "Συνολική έκπτωση", "DiscountAmount", W11Kind::Display},
    {nullptr, "Συνολικές πληρωμές", "TotalPayments", W11Kind::Display},
    {nullptr, "Σύνολο πιστωτικών", "PricingCreditNoteTotals", W11Kind::Display},
    {nullptr, "Σχόλια", "PricingComments", W11Kind::Text},
};

} // namespace

// Bases are initialised before members, so ovEditorSourceOf still sees a filled viewModel; the
// move into _vm comes after it.
W11PricingDetail::W11PricingDetail(std::shared_ptr<W11PricingDetailViewModel> viewModel, QWidget *parent)
    : OVRegisterEditorPage(kTitle, QStringLiteral("w11PricingForm"), new w11::detail::Toolbar, ovEditorSourceOf(viewModel),
                           parent),
      _vm(std::move(viewModel))
{
    // The order of the cards is fixed by refreshCards, which passes its messages by position: load
    // failure, save errors, success.
    addMessageCard(QStringLiteral("Αποτυχία φόρτωσης"), OVMessageKind::Errors);
    addMessageCard(QStringLiteral("Αποτυχία ενημέρωσης"), OVMessageKind::Errors);
    addMessageCard(QStringLiteral("Επιτυχία"), OVMessageKind::Info);
    for (const OVEditorRow &row : kW11Fields) {
        OVEditorField field = openRow(row, QStringLiteral("w11Section"));
        // The date is the one field a save cannot go without.
        field.required = field.kind == W11Kind::IsoDate;
        addField(field);
    }

    connect(toolbar(), &OVEditorToolbar::saveRequested, this, &W11PricingDetail::save);
    connect(toolbar(), &OVEditorToolbar::reloadRequested, this, &W11PricingDetail::reload);
    connect(_vm.get(), &W11PricingDetailViewModel::changed, this, &W11PricingDetail::refreshFields);
    connect(_vm.get(), &W11PricingDetailViewModel::changed, this, &W11PricingDetail::refreshCards);
    connect(_vm.get(), &W11PricingDetailViewModel::changed, this, &W11PricingDetail::refreshNumberFields);
    const QList<CommandBase *> commands{_vm->loadPricing, _vm->storePricing};
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W11PricingDetail::refreshCards);
    setBusyCommands(commands);
    // The backend's refusal comes as an Ok reply with errors.
    setWrites({ovPageWrite(_vm->storePricing, [this] { return _vm->saveErrors().isEmpty(); })});
    // The first fill is done by hand: openW11PricingAndReload starts the load before it builds
    // this page, so a changed signal may have gone out before the connections above existed.
    refreshFields();
    refreshCards();
    refreshNumberFields();
}

W11PricingDetail::~W11PricingDetail() = default;

// The cast relies on the constructor passing this toolbar type to the base class; another type
// there would make it undefined behaviour.
w11::detail::Toolbar *W11PricingDetail::toolbar() const { return static_cast<w11::detail::Toolbar *>(toolbarWidget()); }

QWidget *W11PricingDetail::shownMessageCard(const QString &title) const
{
    OVMessageCard *card = messageCard(title);
    return card && !card->lines().isEmpty() ? card : nullptr;
}

void W11PricingDetail::refreshCards()
{
    // No failure becomes an empty list rather than a list with one empty line, so the card has
    // nothing to say and shownMessageCard returns null for it.
    const std::optional<QString> loadFailure = _vm->errorMessageGreek();
    showMessages({loadFailure ? QStringList{*loadFailure} : QStringList(), _vm->saveErrors(), _vm->successMessages()});
}

void W11PricingDetail::refreshNumberFields()
{
    for (const QString &key : fieldKeys())
        if (W11PricingDetailViewModel::isTypedNumberKey(key))
            if (auto *text = qobject_cast<OVTextFormField *>(fieldWidget(key)))
                text->setNumeric(_vm->holdsTypedNumber(key));
}

// An invalid form ends here and the store command is not started, so the backend sees nothing of
// the attempt.
void W11PricingDetail::save()
{
    if (!OVForm::validate(form()))
        return;
    _vm->storePricing->execute();
}

void W11PricingDetail::reload() { _vm->loadPricing->execute(); }

QCoro::Task<> openW11PricingAndReload(QWidget *context, std::shared_ptr<W11PricingViewModel> list, QString pricing)
{
    bool isNumber = false;
    // Empty or non-numeric text leaves isNumber false and clears the focus, so an earlier one does
    // not linger: "123" focuses 123, "12a" focuses nothing. The editor still gets the text as it
    // was passed.
    const qint64 id = pricing.toLongLong(&isNumber);
    list->focusPricing = isNumber ? std::optional<qint64>(id) : std::nullopt;
    // The pricing code is set before the load starts, so the command has it from its first step.
    const std::function<QWidget *()> make = [pricing]() -> QWidget * {
        auto vm = W11PricingDetailViewModel::fromRegistry(registry());
        vm->pricingId = pricing;
        vm->loadPricing->execute();
        return new W11PricingDetail(vm);
    };
    // The list is moved away here, so anything that needs it, such as setting focusPricing, has to
    // come earlier.
    const std::function<void()> reload = ovRefreshListOnClose(std::move(list));
    co_await ovOpenEditor(context, QStringLiteral("w11"), make, reload);
}

#include "moc_w11_pricing_detail.cpp"
