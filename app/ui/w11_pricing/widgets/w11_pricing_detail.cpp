#include "ui/w11_pricing/widgets/w11_pricing_detail.h"

#include "ui/core/ui/ov_section_heading.h"

#include "ui/core/themes/ov_theme.h"
#include "registry.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w11_pricing/view_model/w11_pricing_detail_view_model.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w11_pricing/widgets/detail/toolbar.h"
#include "utils/utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

const QList<W11PricingDetail::Section> &W11PricingDetail::sections()
{
    using K = FieldKind;
    static const QList<Section> table{
        {"Ταυτότητα",
         {{"Κωδικός τιμολόγησης", "Pricing", K::ReadOnly},
          {"Ημερομηνία τιμολόγησης", "PricingDate", K::Date},
          {"Κατάσταση", "PricingStatus", K::Select, "PricingStatus"},
          {"Κλινική", "PricingClinic", K::Select, "PricingClinic"},
          {"Ολοκλήρωση", "PricingCompleted", K::Select, "PricingCompleted"},
          {"Κωδικός νοσηλείας", "PricingHosp", K::Text},
          {"Κωδικός ΤΕΠ", "PricingER", K::Text}}},
        {"Πελάτης και Ασθενής",
         {{"Χρέωση", "BillingName", K::Text},
          {"Επωνυμία πελάτη", "PricingEponimiaPelati", K::Text},
          {"Ονοματεπώνυμο ασθενούς", "PatientName", K::Text},
          {"ΑΜΚΑ ασθενούς", "PatientAmka", K::Text},
          // The save does not carry it: an edit here would be lost.
          {"Κωδικός ΝΠΣ", "HospNpsCode", K::ReadOnly}}},
        {"Στοιχεία αιτήματος",
         {{"Ποσό αιτήματος", "PricingRequestTotalAmount", K::Text},
          {"Σχόλια αιτήματος", "PricingRequestComments", K::Text}}},
        {"Σύνοψη και σχόλια",
         {{"Χειριστής", "PricingOperatorName", K::ReadOnly},
          {"Τελευταία ενημέρωση", "PricingModified", K::ReadOnly},
          {"Συνολικό ποσό", "TotalAmount", K::ReadOnly},
          {"Συνολική έκπτωση", "DiscountAmount", K::ReadOnly},
          {"Συνολικές πληρωμές", "TotalPayments", K::ReadOnly},
          {"Σύνολο πιστωτικών", "PricingCreditNoteTotals", K::ReadOnly},
          {"Σχόλια", "PricingComments", K::Text}}},
    };
    return table;
}

QString W11PricingDetail::toUiDate(const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    if (stored.size() < 10 || !stored.contains(QLatin1Char('-')))
        return stored;
    return Utils::toUIDate(stored.left(10));
}

W11PricingDetail::W11PricingDetail(std::shared_ptr<W11PricingDetailViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _toolbar = new w11::detail::Toolbar(body);
    col->addWidget(_toolbar);

    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("w11PricingForm"));
    auto *formCol = new QVBoxLayout(_form);
    formCol->setContentsMargins(16, 8, 16, 16);
    formCol->setSpacing(4);
    // The failure cards in the error-container colour, the success card in
    // the secondary-container colour; each hidden while it has nothing to say.
    for (const auto &[title, colour] : {std::pair{"Αποτυχία φόρτωσης", OVColors::errorContainer()},
                                        std::pair{"Αποτυχία ενημέρωσης", OVColors::errorContainer()},
                                        std::pair{"Επιτυχία", OVColors::secondaryContainer()}}) {
        auto *card = new OVMessageCard(QString::fromUtf8(title), colour, _form);
        formCol->addWidget(card);
        _cards.append(card);
    }
    constexpr int kColumns = 3;
    for (const Section &section : sections()) {
        formCol->addWidget(ovPricingSectionHeading(QString::fromUtf8(section.title), _form));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(4);
        for (int c = 0; c < kColumns; ++c)
            grid->setColumnStretch(c, 1);
        for (int i = 0; i < section.fields.size(); ++i)
            grid->addWidget(makeField(section.fields[i]), i / kColumns, i % kColumns, Qt::AlignTop);
        formCol->addLayout(grid);
    }
    formCol->addStretch(1);
    _scroll->setWidget(_form);
    _scroll->viewport()->setAutoFillBackground(false);
    _form->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);
    outer->addWidget(new OVScaffold(kTitle, body));

    connect(_toolbar, &w11::detail::Toolbar::saveRequested, this, &W11PricingDetail::save);
    connect(_toolbar, &w11::detail::Toolbar::reloadRequested, this, &W11PricingDetail::reload);
    connect(_vm.get(), &W11PricingDetailViewModel::changed, this, &W11PricingDetail::refreshFields);
    const QList<CommandBase *> commands{_vm->loadPricing, _vm->storePricing};
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W11PricingDetail::refreshCards);
    // The toolbar stays above the veil and usable.
    _veil = new OVFormVeil(_scroll, commands);
    refreshFields();
    refreshCards();
}

W11PricingDetail::~W11PricingDetail() = default;

QWidget *W11PricingDetail::makeField(const FieldSpec &spec)
{
    const QString label = QString::fromUtf8(spec.label);
    const QString key = QString::fromLatin1(spec.key);
    QWidget *w = nullptr;
    switch (spec.kind) {
    case FieldKind::ReadOnly:
        w = new OVDisplayField(label, QString());
        break;
    case FieldKind::Date: {
        auto *picker = new ui::OVDatePicker(label, QString(), true);
        connect(picker, &ui::OVDatePicker::changed, this, [this, key](const QString &text) {
            // The field gives "dd/MM/yyyy"; the record keeps "yyyy-MM-dd".
            try {
                _vm->updateField(key, Utils::formatStringDate(text));
            } catch (const OVFailure &) {
            }
        });
        w = picker;
        break;
    }
    case FieldKind::Select: {
        auto *select = new ui::OVSelect(label, {});
        connect(select, &ui::OVSelect::changed, this, [this, key](const std::optional<Enum> &item) {
            _vm->updateField(key, item ? item->valueText() : QString());
        });
        w = select;
        break;
    }
    case FieldKind::Text: {
        auto *text = new OVTextFormField(label, QString());
        text->setNumeric(W11PricingDetailViewModel::isTypedNumberKey(key));
        connect(text, &OVTextFormField::changed, this, [this, key](const QString &t) { _vm->updateField(key, t); });
        w = text;
        break;
    }
    }
    w->setObjectName(QStringLiteral("field_") + key);
    w->setProperty("w11List", spec.list ? QString::fromLatin1(spec.list) : QString());
    _widgets.insert(key, w);
    return w;
}

void W11PricingDetail::refreshFields()
{
    for (auto it = _widgets.constBegin(); it != _widgets.constEnd(); ++it) {
        const QString value = _vm->getValue(it.key());
        QWidget *w = it.value();
        if (auto *display = qobject_cast<OVDisplayField *>(w)) {
            display->setValue(value);
        } else if (auto *picker = qobject_cast<ui::OVDatePicker *>(w)) {
            const QString shown = toUiDate(value);
            if (picker->value() != shown)
                picker->setValue(shown);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QString list = w->property("w11List").toString();
            const QList<Enum> items = _vm->getItems(list);
            if (_shownItems.value(it.key()) != items) {
                _shownItems.insert(it.key(), items);
                select->setItems(items);
            }
            select->setSelectedItem(_vm->getItemForValue(list, value));
        } else if (auto *edit = qobject_cast<OVTextFormField *>(w)) {
            if (edit->text() != value)
                edit->setValue(value);
        }
    }
}

QWidget *W11PricingDetail::messageCard(const QString &title) const
{
    for (OVMessageCard *card : _cards)
        if (card->title() == title && !card->lines().isEmpty())
            return card;
    return nullptr;
}

QWidget *W11PricingDetail::veil() const { return _veil->veil(); }

void W11PricingDetail::refreshCards()
{
    const std::optional<QString> loadFailure = _vm->errorMessageGreek();
    _cards[0]->setLines(loadFailure ? QStringList{*loadFailure} : QStringList());
    _cards[1]->setLines(_vm->saveErrors());
    _cards[2]->setLines(_vm->successMessages());
}

void W11PricingDetail::save()
{
    if (!OVForm::validate(_form))
        return;
    _vm->storePricing->execute();
}

void W11PricingDetail::reload() { _vm->loadPricing->execute(); }

QCoro::Task<> openW11PricingAndReload(QWidget *context, std::shared_ptr<W11PricingViewModel> list, QString pricing)
{
    auto vm = W11PricingDetailViewModel::fromRegistry(registry());
    vm->pricingId = pricing;
    vm->loadPricing->execute();
    bool isNumber = false;
    const qint64 id = pricing.toLongLong(&isNumber);
    list->focusPricing = isNumber ? std::optional<qint64>(id) : std::nullopt;
    std::function<void()> reload = [list] { list->refreshList(); };
    co_await ovOpenEditor(context, new W11PricingDetail(vm), std::move(reload));
}

#include "moc_w11_pricing_detail.cpp"
