/*
 * Builds the form that edits one billing line and keeps it in step with its view model. The
 * constructor turns the field table into form rows, wires the toolbar to the view model's commands
 * and subscribes to their changes. Those notifications carry nothing the page uses: they lead to
 * refresh(), which reads the whole state again. Saving first passes through the form's validation,
 * while deleting first asks the user.
 */
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_screen.h"

#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w111_pricing_detail/widgets/detail/toolbar.h"
#include "utils/command.h"

#include <QLayout>
#include <QPushButton>

namespace {

using W111Kind = OVEditorFieldKind;

// Row order is form order. The first value is a section title, given on the row that opens a
// section and nullptr on the rows that stay in it, so moving a titled row moves the section's
// boundary. A Select row ends with the name of its list. The kind is only an upper limit, since
// the constructor turns a field the line may not write into a Display.
const OVEditorRow kW111Fields[] = {
    {"Ταυτότητα", "PricingDetail", "pricingDetail", W111Kind::Display},
    {nullptr, "Ημερομηνία εγγραφής", "pricingDetailDate", W111Kind::Display},
    {nullptr, "Διαγραμμένο", "deleted", W111Kind::Display},
    {"Χρέωση", "Hosp NPS Code", "hospNpsCode", W111Kind::Text},
    {nullptr, "Παραλήπτης", "pricingDetailRecipient", W111Kind::Select, "Staff"},
    {nullptr, "Πραγματικός παραλήπτης", "pricingDetailRealRecipient", W111Kind::Select, "Staff"},
    {nullptr, "Χειριστής", "pricingDetailOperatorName", W111Kind::Display},
    {nullptr, "Mailer", "pricingDetailMailer", W111Kind::Select, "Mailers"},
    {nullptr, "Κατάσταση", "pricingDetailStatus", W111Kind::Select, "PricingStatus"},
    {nullptr, "Μη έγκυρο", "pricingDetailNotValid", W111Kind::Select, "YesNo"},
    {nullptr, "Τρόπος πληρωμής", "pricingDetailTypeOfPay", W111Kind::Select, "TypeOfPay"},
    {nullptr, "Κατηγορία τιμής", "pricingDetailPriceCategory", W111Kind::Select, "PriceCategory"},
    {nullptr, "Ιατρική πράξη", "pricingDetailMedicalActionDescription", W111Kind::Display},
    {nullptr, "Ποσότητα", "pricingDetailQuantity", W111Kind::Text},
    {nullptr, "Τιμή", "pricingDetailPrice", W111Kind::Text},
    {nullptr, "Σύνολο", "pricingDetailTotal", W111Kind::Text},
    {nullptr, "Αριθμός απόδειξης", "pricingDetailReceiptNo", W111Kind::Text},
    {nullptr, "Απόδειξη παραλήπτη", "pricingDetailRecipientReceiptNo", W111Kind::Text},
    {nullptr, "Ημερομηνία είσπραξης", "pricingDetailCollectionDate", W111Kind::IsoDate},
    {nullptr, "Σχόλια", "pricingDetailComments", W111Kind::Text},
    {nullptr, "Έκβαση διαιτησίας", "arbitrationOutcomeDescription", W111Kind::Display},
    {"Σχετικές εγγραφές", "Pricing", "pricing", W111Kind::Display},
    {nullptr, "Pricing Date", "pricingDate", W111Kind::Display},
    {nullptr, "Hosp", "hosp", W111Kind::Display},
    {nullptr, "Περιστατικό", "hospPatientName", W111Kind::Display},
    {nullptr, "Υπηρεσία", "pricingDetailServiceDescription", W111Kind::Display},
    {nullptr, "Ασφάλιση", "hospInsuranceName", W111Kind::Display},
    {nullptr, "Θεράπων", "hospAttendingDoctorName", W111Kind::Display},
    {nullptr, "2ος Θεράπων", "hospSecondAttendingDoctorName", W111Kind::Display},
    {nullptr, "Οικογενειακός παιδίατρος", "hospFamilyDoctorName", W111Kind::Display},
    {nullptr, "Κλινική", "pricingClinicName", W111Kind::Display},
    {nullptr, "ER ασθενής", "pricingErPatientName", W111Kind::Display},
    {"Σύνοψη", "Arbitration Count", "arbitrationCount", W111Kind::Display},
    {nullptr, "Money Transfer Total", "moneyTransferTotal", W111Kind::Display},
    {nullptr, "Pricing Total For Pricing", "pricingTotalForPricing", W111Kind::Display},
    {nullptr, "Accounting Difference", "accountingDifference", W111Kind::Display},
};

} // namespace

// The base class is initialised before _vm, so ovEditorSourceOf() still sees a filled viewModel;
// the move into _vm comes after it. The body uses _vm only, because the parameter is empty by
// then.
W111PricingDetailScreen::W111PricingDetailScreen(std::shared_ptr<W111PricingDetailDetailViewModel> viewModel,
                                                 QWidget *parent)
    : OVRegisterEditorPage(kTitle, QStringLiteral("w111PricingDetailForm"), new w111::detail::Toolbar,
                           ovEditorSourceOf(viewModel), parent),
      _vm(std::move(viewModel))
{
    using M = OVMessageKind;
    // refresh() hands over its six message lists in this same order, load errors first and save
    // information last, so a card added or moved here needs the same change there.
    for (const auto &[title, kind] : {std::pair{"Σφάλματα φόρτωσης", M::Errors}, std::pair{"Προειδοποιήσεις φόρτωσης", M::Warnings},
                                      std::pair{"Πληροφορίες φόρτωσης", M::Info}, std::pair{"Σφάλματα αποθήκευσης", M::Errors},
                                      std::pair{"Προειδοποιήσεις αποθήκευσης", M::Warnings},
                                      std::pair{"Πληροφορίες αποθήκευσης", M::Info}})
        addMessageCard(QString::fromUtf8(title), kind);
    for (const OVEditorRow &row : kW111Fields) {
        OVEditorField field = openRow(row, QStringLiteral("w111Section"));
        // An input only for a key the line may write.
        if (!_vm->isFieldEditable(field.key))
            field.kind = W111Kind::Display;
        // The cast gives null for any other widget type, so the numeric setting reaches text form
        // fields only.
        if (auto *text = qobject_cast<OVTextFormField *>(addField(field)))
            text->setNumeric(W111PricingDetailDetailViewModel::isTypedNumberKey(field.key));
    }

    connect(toolbar(), &OVEditorToolbar::saveRequested, this, &W111PricingDetailScreen::save);
    connect(toolbar(), &OVEditorToolbar::reloadRequested, this, [this] { _vm->loadPricingDetail->execute(); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    connect(toolbar(), &OVEditorToolbar::deleteRequested, this, [this] { confirmDelete(); });
    connect(toolbar(), &OVEditorToolbar::restoreRequested, this, [this] { _vm->restorePricingDetail->execute(); });

    const QList<CommandBase *> commands{_vm->loadPricingDetail, _vm->savePricingDetail, _vm->softDeletePricingDetail,
                                        _vm->restorePricingDetail};
    setBusyCommands(commands);
    // The load is left out because it writes nothing, though it does count among the busy commands
    // above.
    setWrites({ovPageWrite(_vm->savePricingDetail), ovPageWrite(_vm->softDeletePricingDetail, {}, OVWriteAct::Delete),
               ovPageWrite(_vm->restorePricingDetail, {}, OVWriteAct::Restore)});
    connect(_vm.get(), &W111PricingDetailDetailViewModel::changed, this, &W111PricingDetailScreen::refresh);
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W111PricingDetailScreen::refresh);
    // The first call shows the state the view model already has; without it the required marks,
    // cards and toolbar would wait for the first change signal.
    refresh();
}

W111PricingDetailScreen::~W111PricingDetailScreen() = default;

w111::detail::Toolbar *W111PricingDetailScreen::toolbar() const
{
    // The cast is unchecked and holds because the constructor gives the base class a
    // w111::detail::Toolbar; the two types must change together.
    return static_cast<w111::detail::Toolbar *>(toolbarWidget());
}

void W111PricingDetailScreen::refresh()
{
    // Only a new line needs its six fields.
    const bool newLine = !_vm->isExistingRecord();
    // The mark is set both ways, so it goes away once a new line has become an existing record. A
    // key whose widget is not a field frame is passed over.
    for (const QString &key : W111PricingDetailDetailViewModel::requiredKeys())
        if (auto *frame = qobject_cast<OVFieldFrame *>(fieldWidget(key)))
            frame->setRequired(newLine);
    refreshFields();
    showMessages({_vm->loadErrors(), _vm->loadWarnings(), _vm->loadInfo(), _vm->saveErrors(), _vm->saveWarnings(),
                  _vm->saveInfo()});
    toolbar()->follow(ovRecordStateOf(*_vm));
    // Applies a pending layout change now instead of when the event loop reaches it.
    toolbar()->layout()->activate();
}

void W111PricingDetailScreen::save()
{
    // The busy test comes first, so a second click during a running command neither validates the
    // form nor starts another save.
    if (_vm->isBusy() || !OVForm::validate(form()))
        return;
    _vm->savePricingDetail->execute();
}

QCoro::Task<> W111PricingDetailScreen::confirmDelete()
{
    // The callback holds its own shared pointer instead of this, so the view model is still there
    // if the answer comes after the page has gone.
    return confirmDeleteThen([vm = _vm] { vm->softDeletePricingDetail->execute(); });
}

#include "moc_w111_pricing_detail_screen.cpp"
