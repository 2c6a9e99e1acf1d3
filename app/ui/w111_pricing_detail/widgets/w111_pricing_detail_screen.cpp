#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_screen.h"

#include "ui/core/ui/ov_section_heading.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w111_pricing_detail/widgets/detail/toolbar.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

enum W111FieldKind { w111Display, w111Text, w111Select, w111Date };

struct W111FieldRow {
    const char *section; // set on a section's first row
    const char *label;
    const char *key;
    W111FieldKind kind;
    const char *list;
};

const W111FieldRow kW111Fields[] = {
    {"Ταυτότητα", "PricingDetail", "pricingDetail", w111Display, nullptr},
    {nullptr, "Ημερομηνία εγγραφής", "pricingDetailDate", w111Display, nullptr},
    {nullptr, "Διαγραμμένο", "deleted", w111Display, nullptr},
    {"Χρέωση", "Hosp NPS Code", "hospNpsCode", w111Text, nullptr},
    {nullptr, "Παραλήπτης", "pricingDetailRecipient", w111Select, "Staff"},
    {nullptr, "Πραγματικός παραλήπτης", "pricingDetailRealRecipient", w111Select, "Staff"},
    {nullptr, "Χειριστής", "pricingDetailOperatorName", w111Display, nullptr},
    {nullptr, "Mailer", "pricingDetailMailer", w111Select, "Mailers"},
    {nullptr, "Κατάσταση", "pricingDetailStatus", w111Select, "PricingStatus"},
    {nullptr, "Μη έγκυρο", "pricingDetailNotValid", w111Select, "YesNo"},
    {nullptr, "Τρόπος πληρωμής", "pricingDetailTypeOfPay", w111Select, "TypeOfPay"},
    {nullptr, "Κατηγορία τιμής", "pricingDetailPriceCategory", w111Select, "PriceCategory"},
    {nullptr, "Ιατρική πράξη", "pricingDetailMedicalActionDescription", w111Display, nullptr},
    {nullptr, "Ποσότητα", "pricingDetailQuantity", w111Text, nullptr},
    {nullptr, "Τιμή", "pricingDetailPrice", w111Text, nullptr},
    {nullptr, "Σύνολο", "pricingDetailTotal", w111Text, nullptr},
    {nullptr, "Αριθμός απόδειξης", "pricingDetailReceiptNo", w111Text, nullptr},
    {nullptr, "Απόδειξη παραλήπτη", "pricingDetailRecipientReceiptNo", w111Text, nullptr},
    {nullptr, "Ημερομηνία είσπραξης", "pricingDetailCollectionDate", w111Date, nullptr},
    {nullptr, "Σχόλια", "pricingDetailComments", w111Text, nullptr},
    {nullptr, "Έκβαση διαιτησίας", "arbitrationOutcomeDescription", w111Display, nullptr},
    {"Σχετικές εγγραφές", "Pricing", "pricing", w111Display, nullptr},
    {nullptr, "Pricing Date", "pricingDate", w111Display, nullptr},
    {nullptr, "Hosp", "hosp", w111Display, nullptr},
    {nullptr, "Περιστατικό", "hospPatientName", w111Display, nullptr},
    {nullptr, "Υπηρεσία", "pricingDetailServiceDescription", w111Display, nullptr},
    {nullptr, "Ασφάλιση", "hospInsuranceName", w111Display, nullptr},
    {nullptr, "Θεράπων", "hospAttendingDoctorName", w111Display, nullptr},
    {nullptr, "2ος Θεράπων", "hospSecondAttendingDoctorName", w111Display, nullptr},
    {nullptr, "Οικογενειακός παιδίατρος", "hospFamilyDoctorName", w111Display, nullptr},
    {nullptr, "Κλινική", "pricingClinicName", w111Display, nullptr},
    {nullptr, "ER ασθενής", "pricingErPatientName", w111Display, nullptr},
    {"Σύνοψη", "Arbitration Count", "arbitrationCount", w111Display, nullptr},
    {nullptr, "Money Transfer Total", "moneyTransferTotal", w111Display, nullptr},
    {nullptr, "Pricing Total For Pricing", "pricingTotalForPricing", w111Display, nullptr},
    {nullptr, "Accounting Difference", "accountingDifference", w111Display, nullptr},
};

QLabel *w111SectionHeading(const char *text, QWidget *parent)
{
    auto *heading = ovPricingSectionHeading(QString::fromUtf8(text), parent);
    heading->setObjectName(QStringLiteral("w111Section"));
    return heading;
}

} // namespace

W111PricingDetailScreen::W111PricingDetailScreen(std::shared_ptr<W111PricingDetailDetailViewModel> viewModel,
                                                 QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel)), _toolbar(new w111::detail::Toolbar)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_toolbar);
    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("w111PricingDetailForm"));
    auto *formCol = new QVBoxLayout(_form);
    formCol->setContentsMargins(16, 8, 16, 16);
    formCol->setSpacing(4);
    const std::pair<const char *, QColor> cards[] = {
        {"Σφάλματα φόρτωσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις φόρτωσης", OVColors::tertiaryContainer()},
        {"Πληροφορίες φόρτωσης", OVColors::secondaryContainer()},
        {"Σφάλματα αποθήκευσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις αποθήκευσης", OVColors::tertiaryContainer()},
        {"Πληροφορίες αποθήκευσης", OVColors::secondaryContainer()},
    };
    for (const auto &[title, colour] : cards) {
        auto *card = new OVMessageCard(QString::fromUtf8(title), colour, _form);
        _cards << card;
        formCol->addWidget(card);
    }
    constexpr int kColumns = 3;
    QGridLayout *grid = nullptr;
    int at = 0;
    for (const W111FieldRow &row : kW111Fields) {
        if (row.section) {
            formCol->addWidget(w111SectionHeading(row.section, _form));
            grid = new QGridLayout;
            grid->setHorizontalSpacing(24);
            grid->setVerticalSpacing(4);
            for (int c = 0; c < kColumns; ++c)
                grid->setColumnStretch(c, 1);
            formCol->addLayout(grid);
            at = 0;
        }
        const QString key = QString::fromLatin1(row.key);
        QWidget *w = makeField(key, QString::fromUtf8(row.label), row.kind, QString::fromLatin1(row.list ? row.list : ""));
        w->setObjectName(QStringLiteral("field_") + key);
        // A field keeps its height: the content scrolls rather than squeezing it.
        w->setSizePolicy(w->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        _fields.insert(key, w);
        grid->addWidget(w, at / kColumns, at % kColumns, Qt::AlignTop);
        ++at;
    }
    formCol->addStretch(1);
    _scroll->setWidget(_form);
    _scroll->viewport()->setAutoFillBackground(false);
    _form->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);
    outer->addWidget(new OVScaffold(kTitle, body));

    connect(_toolbar->saveButton(), &QPushButton::clicked, this, &W111PricingDetailScreen::save);
    connect(_toolbar->reloadButton(), &QPushButton::clicked, this, [this] { _vm->loadPricingDetail->execute(); });
    connect(_toolbar->deleteButton(), &QPushButton::clicked, this, [this] { confirmDelete(); });
    connect(_toolbar->restoreButton(), &QPushButton::clicked, this, [this] { _vm->restorePricingDetail->execute(); });

    const QList<CommandBase *> commands{_vm->loadPricingDetail, _vm->savePricingDetail, _vm->softDeletePricingDetail,
                                        _vm->restorePricingDetail};
    // The toolbar stays above the veil.
    _veil = new OVFormVeil(_scroll, commands);
    connect(_vm.get(), &W111PricingDetailDetailViewModel::changed, this, &W111PricingDetailScreen::refresh);
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W111PricingDetailScreen::refresh);
    refresh();
}

W111PricingDetailScreen::~W111PricingDetailScreen() = default;

QWidget *W111PricingDetailScreen::veil() const { return _veil->veil(); }

QString W111PricingDetailScreen::shownDate(const QString &stored)
{
    if (stored.size() <= 9 || !stored.contains(QLatin1Char('-')))
        return stored;
    return Utils::toUIDate(stored.left(10));
}

QWidget *W111PricingDetailScreen::makeField(const QString &key, const QString &label, int kind, const QString &list)
{
    const std::weak_ptr<W111PricingDetailDetailViewModel> weak = _vm;
    auto send = [weak, key](const QString &value) {
        if (const auto vm = weak.lock())
            vm->updateField(key, value);
    };
    if (kind == w111Display || !_vm->isFieldEditable(key))
        return new OVDisplayField(label, QString());
    if (kind == w111Select) {
        _lists.insert(key, list);
        auto *select = new ui::OVSelect(label, {});
        connect(select, &ui::OVSelect::changed, this,
                [send](const std::optional<Enum> &item) { send(item ? item->valueText() : QString()); });
        return select;
    }
    if (kind == w111Date) {
        auto *picker = new ui::OVDatePicker(label, QString());
        connect(picker, &ui::OVDatePicker::changed, this, [send](const QString &text) {
            // The field gives "dd/MM/yyyy"; the line keeps "yyyy-MM-dd".
            try {
                send(Utils::formatStringDate(text));
            } catch (...) {
            }
        });
        return picker;
    }
    auto *text = new OVTextFormField(label, QString());
    text->setNumeric(W111PricingDetailDetailViewModel::isTypedNumberKey(key));
    connect(text, &OVTextFormField::changed, this, send);
    return text;
}

void W111PricingDetailScreen::refreshValues()
{
    // Only a new line needs its six fields.
    const bool newLine = !_vm->isExistingRecord();
    for (const QString &key : W111PricingDetailDetailViewModel::requiredKeys())
        if (auto *frame = qobject_cast<OVFieldFrame *>(_fields.value(key)))
            frame->setRequired(newLine);
    for (auto it = _fields.constBegin(); it != _fields.constEnd(); ++it) {
        const QString value = _vm->getValue(it.key());
        QWidget *w = it.value();
        if (auto *display = qobject_cast<OVDisplayField *>(w)) {
            display->setValue(value);
        } else if (auto *picker = qobject_cast<ui::OVDatePicker *>(w)) {
            const QString shown = shownDate(value);
            if (picker->value() != shown)
                picker->setValue(shown);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QString list = _lists.value(it.key());
            const QList<Enum> items = _vm->getItems(list);
            if (_shownItems.value(it.key()) != items) {
                _shownItems.insert(it.key(), items);
                select->setItems(items);
            }
            const std::optional<Enum> chosen = _vm->getItemForValue(list, value);
            if (select->selectedItem() != chosen)
                select->setSelectedItem(chosen);
        } else if (auto *edit = qobject_cast<OVTextFormField *>(w)) {
            if (edit->text() != value)
                edit->setValue(value);
        }
    }
}

void W111PricingDetailScreen::refresh()
{
    refreshValues();
    _cards[0]->setLines(_vm->loadErrors());
    _cards[1]->setLines(_vm->loadWarnings());
    _cards[2]->setLines(_vm->loadInfo());
    _cards[3]->setLines(_vm->saveErrors());
    _cards[4]->setLines(_vm->saveWarnings());
    _cards[5]->setLines(_vm->saveInfo());
    _toolbar->follow(*_vm);
    _toolbar->layout()->activate();
    if (_veil)
        _veil->refresh();
}

void W111PricingDetailScreen::save()
{
    if (_vm->isBusy() || !OVForm::validate(_form))
        return;
    _vm->savePricingDetail->execute();
}

QCoro::Task<> W111PricingDetailScreen::confirmDelete()
{
    const QPointer<W111PricingDetailScreen> self(this);
    const std::shared_ptr<W111PricingDetailDetailViewModel> vm = _vm;
    const bool yes = co_await OVConfirmDialog::ask(self.data(), QStringLiteral("Επιβεβαίωση διαγραφής"),
                                                   QStringLiteral("Θέλετε σίγουρα να διαγράψετε την εγγραφή;"));
    if (yes && self)
        vm->softDeletePricingDetail->execute();
}

#include "moc_w111_pricing_detail_screen.cpp"
