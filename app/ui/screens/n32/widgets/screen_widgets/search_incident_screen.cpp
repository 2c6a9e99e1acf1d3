/*
 * Builds the search step for pending admissions: three rows that pair a field with a guarded
 * search button, a heading with the count, and one painted card per admission found. A button
 * starts the matching search in the view model, which answers through two signals: isBusy swaps
 * the progress bar in and locks the inputs, and changed updates the count and the cards. The cards
 * are rebuilt as a whole, and only when the list differs from the one shown. A card's button sends
 * its own record on to goToTep.
 */
#include "ui/screens/n32/widgets/screen_widgets/search_incident_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"
#include "ui/screens/n32/widgets/form_widgets/ov_header.h"
#include "utils/clock.h"
#include "utils/greek_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How far back the date search's calendar reaches.
const int kN32SearchDays = 30;

// Fonts are kept by size and weight, built from the font of the first widget that asks for each
// pair. Use the returned reference at once, as setFont does: a later insert may move the entries.
const QFont &tempIncidentFont(const QWidget *w, int px, bool bold)
{
    static QHash<int, QFont> fonts;
    // Doubling the size leaves the lowest bit for the weight, so no two pairs collide: 14 plain is
    // 28, 14 bold is 29, 15 plain is 30.
    const int key = px * 2 + (bold ? 1 : 0);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        QFont f = w->font();
        f.setPixelSize(px);
        f.setBold(bold);
        it = fonts.insert(key, f);
    }
    return *it;
}

QLabel *tempIncidentText(const QString &text, int px, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    // Names and codes come from data: a "<" in one must show as itself, not start rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(tempIncidentFont(l, px, bold));
    return l;
}

// An icon beside a small caption over its value; the halves of a line share it
// evenly whatever their texts' lengths.
QGridLayout *tempIncidentField(QWidget *card, const QString &icon, const QString &title, const QString &value)
{
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    grid->addWidget(OVIcons::label(icon, OVColors::kitBlue(), 22, card), 0, 0, 2, 1);
    auto *caption = tempIncidentText(title, 11, card);
    // Worked out from the first caption and then reused by the captions of all later cards.
    static const QPalette captionColour = [caption] {
        QPalette pal = caption->palette();
        pal.setColor(QPalette::WindowText, OVColors::onSurfaceVariant());
        return pal;
    }();
    caption->setPalette(captionColour);
    auto *shown = tempIncidentText(value, 14, card, true);
    // Ignored drops the text's width from the layout's sums. Without it a long code would widen
    // its half, or the whole card.
    for (QLabel *l : {caption, shown})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(caption, 0, 1);
    grid->addWidget(shown, 1, 1);
    return grid;
}

} // namespace

TempIncident::TempIncident(const TempER &r, std::function<void(QString)> onContinue, QWidget *parent) : QFrame(parent)
{
    // The card and its head are painted: a search can show hundreds of cards.
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(4);
    col->addWidget(tempIncidentText(greekCapitals(r.patientName), 16, this, true));
    // paintEvent takes the end of the coloured head from this row, so it must stay the last one in
    // the head. The 12 px added below it leave room for the 8 px of colour that run past it.
    _head = legacy::cardIconTextRow(this, QStringLiteral("medical_services"), OVColors::onPrimaryContainer(), 18,
                                     greekCapitals(r.performingNps), 13);
    col->addLayout(_head);
    col->addSpacing(12);
    // Both a missing code and an empty one show kNotEntered; the value is dereferenced only once
    // it is known to exist and hold text.
    const QString instance = r.instanceCodeNps.value_or(QString()).isEmpty() ? kNotEntered : *r.instanceCodeNps;
    auto *halves = new QHBoxLayout;
    halves->setSpacing(8);
    halves->addLayout(tempIncidentField(this, QStringLiteral("numbers"), QStringLiteral("Κωδ. ΝΠΣ"), r.npsCode), 1);
    halves->addLayout(tempIncidentField(this, QStringLiteral("tag"), QStringLiteral("Κωδ. Περιστατικού"), instance), 1);
    col->addLayout(halves);
    // The divider above the date is painted: a style sheet on each of
    // hundreds of cards costs more than the rest of the card.
    col->addSpacing(9);
    _foot = legacy::cardIconTextRow(this, QStringLiteral("calendar_month"), OVColors::kitBlue(), 20, r.erDate, 14);
    _continue = new QPushButton(QStringLiteral("Συνέχεια"), this);
    static const QPalette filled = [this] {
        QPalette pal = _continue->palette();
        pal.setColor(QPalette::Button, OVColors::primary());
        pal.setColor(QPalette::ButtonText, OVColors::onPrimary());
        return pal;
    }();
    _continue->setPalette(filled);
    // The click may come long after the caller's record is gone, so the lambda keeps its own copy
    // of the code.
    const QString er = r.er;
    connect(_continue, &QPushButton::clicked, this, [onContinue, er] { onContinue(er); });
    auto *foot = new QHBoxLayout;
    foot->addLayout(_foot, 1);
    foot->addWidget(_continue);
    col->addLayout(foot);
}

// Paints from back to front: white card, head, border, divider. The head and divider positions are
// read from the laid-out rows at each paint, so they follow any change in the rows' heights.
void TempIncident::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1 px line is centred on its path, so half a pixel of inset puts it on whole pixels: a card
    // 300 px wide gets its edges at 0.5 and 299.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(box, 12, 12);
    p.fillPath(card, Qt::white);
    p.save();
    // The clip gives the head's square fill the card's rounded corners. It is lifted again before
    // the border, whose outer half would otherwise be cut off.
    p.setClipPath(card);
    // QRect's bottom is top + height - 1: a row at 32 with height 20 ends at 51, which makes the
    // head 59 px high.
    const qreal headBottom = _head->geometry().bottom() + 8;
    p.fillRect(QRectF(box.left(), box.top(), box.width(), headBottom), OVColors::primaryContainer());
    p.restore();
    p.setPen(OVColors::surfaceVariant());
    p.drawPath(card);
    // Falls in the 9 px of spacing added above the date's row: with that row at 120, the line is
    // drawn at 113.
    const qreal divider = _foot->geometry().top() - 7;
    p.drawLine(QPointF(box.left(), divider), QPointF(box.right(), divider));
}

// Icons are labels too, so those with a pixmap or in the icon font are left out. The order is that
// in which the labels were created, so a new label has to be created in its reading order.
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
    // An empty range makes the bar run without a percentage, as the length of a search is unknown.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    // As high as the bar it trades places with, so the page does not jump when a search starts or
    // ends.
    _gap = new QWidget(this);
    _gap->setFixedHeight(4);
    col->addWidget(_progress);
    col->addWidget(_gap);
    col->addWidget(new OVHeader(QStringLiteral("Αναζήτηση προσωρινής εισαγωγής"), this));

    using Field = n32::OVTextFormField;
    // Adds one field and its button to the column and lists the button in _searchButtons, through
    // which refreshBusy locks it.
    const auto searchRow = [this, col](Field *field, std::function<void()> run) {
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        QToolButton *button = ovIconButton(QStringLiteral("search"), OVColors::primary(), 24, this);
        // A double-click is one search: a fast reply comes between its clicks.
        ovGuardWrite(button, this, run)->followSessions()->setBusy([vm = _vm.get()] { return vm->isBusy->value(); });
        _searchButtons << button;
        row->addWidget(button);
        col->addLayout(row);
    };
    // The lambdas below may hold this bare pointer because the screen's own _vm keeps the view
    // model alive.
    auto *vmp = _vm.get();
    _amka = new Field(QStringLiteral("ΑΜΚΑ"), vmp->amkaSearchController, {.keyboard = Field::Keyboard::numeric}, this);
    searchRow(_amka, [vmp] { vmp->onSearchForPendingAdmissions(); });
    _nps = new Field(QStringLiteral("Κωδικό ΝΠΣ"), vmp->npsSearchController, {.keyboard = Field::Keyboard::numeric}, this);
    searchRow(_nps, [vmp] { vmp->onSearchForPendingAdmissionsByNps(); });
    _calendar = ovIconButton(QStringLiteral("calendar_today"), OVColors::kitBlue(), 22);
    _date = new Field(QStringLiteral("Ημ/νια Εισαγωγής"), vmp->dateSearchController, {.button = _calendar}, this);
    // The limit is counted from the moment of the click: on 31 March it is 1 March.
    connect(_calendar, &QToolButton::clicked, this, [this, vmp] {
        vmp->onSelectDate(this, vmp->dateSearchController, Clock::now().addDays(-kN32SearchDays));
    });
    searchRow(_date, [vmp] { vmp->onSearchForPendingAdmissionsByDate(); });

    col->addSpacing(32);
    _count = new OVHeader(QString(), this);
    col->addWidget(_count);
    _cardBox = new QWidget(this);
    // Kept so that refreshCards can swap the box of cards at its place in the column.
    _cardLayout = col;
    col->addWidget(_cardBox);
    col->addStretch(1);

    connect(_vm->isBusy, &N32FlagNotifier::changed, this, [this] { refreshBusy(); });
    connect(_vm.get(), &N32ViewModel::changed, this, [this] { refreshCards(); });
    // The first refresh needs every widget above to exist, as it touches the fields, the buttons,
    // the heading and the box of cards.
    refreshBusy();
    refreshCards();
}

void SearchIncidentScreen::refreshBusy()
{
    const bool busy = _vm->isBusy->value();
    _progress->setVisible(busy);
    _gap->setVisible(!busy);
    // The list's type is spelled out because the pointers are of different classes.
    for (QWidget *w : std::initializer_list<QWidget *>{_amka, _nps, _date, _calendar})
        w->setEnabled(!busy);
    for (QToolButton *b : std::as_const(_searchButtons))
        b->setEnabled(!busy);
    _count->setVisible(!busy);
    // Costs little when the rows are the same, since refreshCards then stops after the count.
    refreshCards();
}

// Sets the count, then compares the rows with those shown and keeps the present cards if they are
// equal. _shownOnce lets the first call through even when both lists are empty.
void SearchIncidentScreen::refreshCards()
{
    _count->setText(QStringLiteral("Προσωρινές εισαγωγές (%1)").arg(_vm->tempER().size()));
    if (_shownOnce && _shown == _vm->tempER())
        return;
    _shownOnce = true;
    _shown = _vm->tempER();
    // The cards are built in a box nobody shows yet, which is then put in
    // place of the old one at once. The old box may hold the sender of the
    // click that got here: it goes later.
    auto *box = new QWidget;
    auto *cards = new QVBoxLayout(box);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    auto vm = _vm;
    // Each card's lambda holds its own copy of the record and a share of the view model; the code
    // it is handed goes unused, as goToTep takes the whole record.
    for (const TempER &row : std::as_const(_shown))
        cards->addWidget(new TempIncident(row, [vm, row](QString) { vm->goToTep(row); }, box));
    QWidget *old = _cardBox;
    // The layout hands back the old box's item: it is ours to free.
    delete _cardLayout->replaceWidget(old, box);
    box->setParent(this);
    // A widget added to a parent that is already visible stays hidden until it is shown.
    box->show();
    old->hide();
    // Leaves the screen now, so a search through the screen's children no longer meets the old
    // cards while their deletion is pending.
    old->setParent(nullptr);
    old->deleteLater();
    _cardBox = box;
}

// Defined here because the header only declares OVHeader, and turning it into a QLabel needs the
// full class.
QLabel *SearchIncidentScreen::countHeading() const { return _count; }

// The cards come in the order of the rows. The pointers hold only until the next rebuild, which
// replaces them all.
QList<TempIncident *> SearchIncidentScreen::cards() const
{
    return _cardBox->findChildren<TempIncident *>(QString(), Qt::FindDirectChildrenOnly);
}

#include "moc_search_incident_screen.cpp"
