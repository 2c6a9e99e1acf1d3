#include "ui/w11_pricing/widgets/w11_pricing_detail.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/ov_veil.h"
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

namespace {

// A card of one title and one line per text, in a colour.
QFrame *w11MessageCard(const QString &title, const QStringList &lines, const QColor &background, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setAutoFillBackground(true);
    QPalette p = card->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, background.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black));
    card->setPalette(p);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 10, 16, 10);
    col->setSpacing(4);
    auto *heading = new QLabel(title, card);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    col->addWidget(heading);
    for (const QString &line : lines) {
        auto *text = new QLabel(line, card);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(text);
    }
    return card;
}

QLabel *w11SectionTitle(const char *title, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(title), parent);
    QFont f = label->font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setContentsMargins(0, 12, 0, 4);
    return label;
}

} // namespace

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
    _cards = new QWidget(_form);
    auto *cardsCol = new QVBoxLayout(_cards);
    cardsCol->setContentsMargins(0, 0, 0, 0);
    cardsCol->setSpacing(6);
    formCol->addWidget(_cards);
    constexpr int kColumns = 3;
    for (const Section &section : sections()) {
        formCol->addWidget(w11SectionTitle(section.title, _form));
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
    for (CommandBase *command : {static_cast<CommandBase *>(_vm->loadPricing), static_cast<CommandBase *>(_vm->storePricing)})
        connect(command, &CommandBase::changed, this, [this] {
            refreshCards();
            refreshVeil();
        });
    refreshFields();
    refreshCards();
    refreshVeil();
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

QWidget *W11PricingDetail::messageCard(const QString &title) const { return _cardByTitle.value(title); }

QWidget *W11PricingDetail::veil() const { return _veil; }

void W11PricingDetail::refreshCards()
{
    for (const QPointer<QWidget> &card : std::as_const(_cardByTitle))
        if (card) {
            card->hide();
            card->deleteLater();
        }
    _cardByTitle.clear();
    const std::optional<QString> loadFailure = _vm->errorMessageGreek();
    const QList<std::tuple<QString, QStringList, QColor>> cards{
        {QStringLiteral("Αποτυχία φόρτωσης"), loadFailure ? QStringList{*loadFailure} : QStringList(), OVColors::error()},
        {QStringLiteral("Αποτυχία ενημέρωσης"), _vm->saveErrors(), OVColors::error()},
        {QStringLiteral("Επιτυχία"), _vm->successMessages(), OVColors::secondaryContainer()},
    };
    for (const auto &[title, lines, colour] : cards) {
        if (lines.isEmpty())
            continue;
        QFrame *card = w11MessageCard(title, lines, colour, _cards);
        _cards->layout()->addWidget(card);
        card->show();
        _cardByTitle.insert(title, card);
    }
}

void W11PricingDetail::refreshVeil()
{
    const bool busy = _vm->loadPricing->running() || _vm->storePricing->running();
    if (busy && !_veil) {
        OVBusyOpacity *veil = OVBusyOpacity::cover(_scroll, 0.45);
        auto *lay = new QVBoxLayout(veil);
        lay->addWidget(new OVLoadingIndicator(veil));
        veil->show();
        veil->raise();
        _veil = veil;
    } else if (!busy && _veil) {
        _veil->hide();
        _veil->deleteLater();
        _veil = nullptr;
    }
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
    Navigator *nav = Navigator::of(context);
    if (!nav || !list)
        co_return;
    auto vm = std::make_shared<W11PricingDetailViewModel>(list->clinicRepository(), list->pricingRepository());
    vm->pricingId = pricing;
    vm->loadPricing->execute();
    bool isNumber = false;
    const qint64 id = pricing.toLongLong(&isNumber);
    list->focusPricing = isNumber ? std::optional<qint64>(id) : std::nullopt;
    auto *page = new W11PricingDetail(vm);
    nav->push(page);
    co_await nav->waitClosed(page);
    list->refreshList();
}

#include "moc_w11_pricing_detail.cpp"
