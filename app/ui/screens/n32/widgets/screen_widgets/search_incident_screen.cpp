#include "ui/screens/n32/widgets/screen_widgets/search_incident_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"
#include "ui/screens/n32/widgets/form_widgets/ov_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How far back the date search's calendar reaches.
const int kN32SearchDays = 30;

QLabel *tempIncidentText(const QString &text, int px, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// An icon, a small title and a value.
QWidget *tempIncidentField(const QString &icon, const QString &title, const QString &value, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(OVIcons::label(icon, OVColors::kitBlue(), 22, box));
    auto *texts = new QVBoxLayout;
    auto *caption = tempIncidentText(title, 11, box);
    caption->setStyleSheet(QStringLiteral("color: #43474E;"));
    texts->addWidget(caption);
    texts->addWidget(tempIncidentText(value, 14, box, true));
    row->addLayout(texts, 1);
    return box;
}

} // namespace

TempIncident::TempIncident(const TempER &r, std::function<void(QString)> onContinue, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("tempIncident"));
    setStyleSheet(QStringLiteral("#tempIncident { background: white; border: 1px solid #DFE2EB; border-radius: 12px; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);

    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("tempIncidentHead"));
    head->setStyleSheet(QStringLiteral("#tempIncidentHead { background: #D1E4FF; border-top-left-radius: 12px; "
                                       "border-top-right-radius: 12px; }"));
    auto *headCol = new QVBoxLayout(head);
    headCol->addWidget(tempIncidentText(r.patientName, 16, head, true));
    auto *unit = new QHBoxLayout;
    unit->addWidget(OVIcons::label(QStringLiteral("medical_services"), OVColors::onPrimaryContainer(), 18, head));
    unit->addWidget(tempIncidentText(r.performingNps, 13, head), 1);
    headCol->addLayout(unit);
    col->addWidget(head);

    auto *codes = new QHBoxLayout;
    codes->setContentsMargins(12, 4, 12, 4);
    const QString instance = r.instanceCodeNps.value_or(QString()).isEmpty() ? kNotEntered : *r.instanceCodeNps;
    codes->addWidget(tempIncidentField(QStringLiteral("numbers"), QStringLiteral("Κωδ. ΝΠΣ"), r.npsCode, this), 1);
    codes->addWidget(tempIncidentField(QStringLiteral("tag"), QStringLiteral("Κωδ. Περιστατικού"), instance, this), 1);
    col->addLayout(codes);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #DFE2EB;"));
    col->addWidget(divider);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 0, 12, 0);
    bottom->addWidget(OVIcons::label(QStringLiteral("calendar_month"), OVColors::kitBlue(), 20, this));
    bottom->addWidget(tempIncidentText(r.erDate, 14, this), 1);
    _continue = new QPushButton(QStringLiteral("Συνέχεια"), this);
    _continue->setStyleSheet(QStringLiteral("QPushButton { background: #0061A4; color: white; border-radius: 16px; "
                                            "padding: 6px 16px; }"));
    const QString er = r.er;
    connect(_continue, &QPushButton::clicked, this, [onContinue, er] { onContinue(er); });
    bottom->addWidget(_continue);
    col->addLayout(bottom);
}

QStringList TempIncident::texts() const
{
    QStringList out;
    for (const QLabel *l : findChildren<QLabel *>())
        if (!l->text().isEmpty() && l->pixmap().isNull() && l->font().family() != OVIcons::family())
            out << l->text();
    return out;
}

SearchIncidentScreen::SearchIncidentScreen(std::shared_ptr<N32ViewModel> vm, QWidget *parent)
    : QWidget(parent), _vm(std::move(vm))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 16, 16);
    _progress = new QProgressBar(this);
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    _gap = new QWidget(this);
    _gap->setFixedHeight(4);
    col->addWidget(_progress);
    col->addWidget(_gap);
    col->addWidget(new OVHeader(QStringLiteral("Αναζήτηση προσωρινής εισαγωγής"), this));

    using Field = n32::OVTextFormField;
    const auto searchRow = [this, col](Field *field, std::function<void()> run) {
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        QToolButton *button = ovIconButton(QStringLiteral("search"), OVColors::primary(), 24, this);
        connect(button, &QToolButton::clicked, this, run);
        _searchButtons << button;
        row->addWidget(button);
        col->addLayout(row);
    };
    auto *vmp = _vm.get();
    _amka = new Field(QStringLiteral("ΑΜΚΑ"), vmp->amkaSearchController, {.keyboard = Field::Keyboard::numeric}, this);
    searchRow(_amka, [vmp] { vmp->onSearchForPendingAdmissions(); });
    _nps = new Field(QStringLiteral("Κωδικό ΝΠΣ"), vmp->npsSearchController, {.keyboard = Field::Keyboard::numeric}, this);
    searchRow(_nps, [vmp] { vmp->onSearchForPendingAdmissionsByNps(); });
    _calendar = ovIconButton(QStringLiteral("calendar_today"), OVColors::kitBlue(), 22);
    _date = new Field(QStringLiteral("Ημ/νια Εισαγωγής"), vmp->dateSearchController, {.button = _calendar}, this);
    connect(_calendar, &QToolButton::clicked, this, [this, vmp] {
        vmp->onSelectDate(this, vmp->dateSearchController, QDateTime::currentDateTime().addDays(-kN32SearchDays));
    });
    searchRow(_date, [vmp] { vmp->onSearchForPendingAdmissionsByDate(); });

    col->addSpacing(32);
    _count = new OVHeader(QString(), this);
    col->addWidget(_count);
    _cardBox = new QWidget(this);
    _cardLayout = new QVBoxLayout(_cardBox);
    _cardLayout->setContentsMargins(0, 0, 0, 0);
    _cardLayout->setSpacing(12);
    col->addWidget(_cardBox);
    col->addStretch(1);

    connect(_vm->isBusy, &N32FlagNotifier::changed, this, [this] { refreshBusy(); });
    connect(_vm.get(), &N32ViewModel::changed, this, [this] { refreshCards(); });
    refreshBusy();
    refreshCards();
}

void SearchIncidentScreen::refreshBusy()
{
    const bool busy = _vm->isBusy->value();
    _progress->setVisible(busy);
    _gap->setVisible(!busy);
    for (QWidget *w : std::initializer_list<QWidget *>{_amka, _nps, _date, _calendar})
        w->setEnabled(!busy);
    for (QToolButton *b : std::as_const(_searchButtons))
        b->setEnabled(!busy);
    _count->setVisible(!busy);
    refreshCards();
}

void SearchIncidentScreen::refreshCards()
{
    _count->setText(QStringLiteral("Προσωρινές εισαγωγές (%1)").arg(_vm->tempER().size()));
    if (_shownOnce && _shown == _vm->tempER())
        return;
    _shownOnce = true;
    _shown = _vm->tempER();
    _cardBox->setUpdatesEnabled(false);
    // A card may be the sender of the click that got here: it goes later.
    while (QLayoutItem *item = _cardLayout->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            card->hide();
            card->setParent(nullptr);
            card->deleteLater();
        }
        delete item;
    }
    auto vm = _vm;
    auto onContinue = [vm](QString er) { vm->goToTep(er); };
    for (const TempER &row : std::as_const(_shown))
        _cardLayout->addWidget(new TempIncident(row, onContinue, _cardBox));
    _cardBox->setUpdatesEnabled(true);
}

QLabel *SearchIncidentScreen::countHeading() const { return _count; }

QList<TempIncident *> SearchIncidentScreen::cards() const
{
    return _cardBox->findChildren<TempIncident *>(QString(), Qt::FindDirectChildrenOnly);
}

#include "moc_search_incident_screen.cpp"
