/*
 * Shows the open cases as a scrolling list of cards, with loading, error and empty states in their
 * place when needed. The load command and the view model both signal into follow(), which picks
 * the state and remakes the rows when the cases differ from those in _shown. Rows start as bare
 * items of one size; showVisibleCards() gives them their cards as scrolling, resizing or a new
 * layout brings them into view. Building the widget loads nothing: the loads it asks for go
 * through refresh(), and a click goes through openCase().
 */
#include "ui/n908_discharge/widgets/n908_discharge_list.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_states.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "utils/greek_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Three pale tints taken in turn by the cards.
const QColor kN908CardTints[] = {QColor(0xE3, 0xF2, 0xFD), QColor(0xE8, 0xF5, 0xE9), QColor(0xFF, 0xF8, 0xE1)};
// A case's card: the patient's name over the NPS code, a chevron at the end.
QWidget *n908CaseCard(const HospCase &c, const QColor &tint)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("n908Card"));
    // The selector by object name keeps the background and the rounding to the frame; a bare rule
    // would reach the labels inside as well.
    card->setStyleSheet(QStringLiteral("#n908Card { background: %1; border-radius: 6px; }").arg(tint.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 12, 10);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(greekCapitals(c.patientName.value_or(QString())));
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPixelSize(16);
    title->setFont(f);
    texts->addWidget(title);
    auto *code = new QLabel(c.npsCode.value_or(QString()));
    code->setTextFormat(Qt::PlainText);
    texts->addWidget(code);
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(OVIcons::label(QStringLiteral("chevron_right"), Qt::gray, 24));
    // The labels take no mouse events, so a press on the text lands on the card like one beside it
    // and goes on to the list, whose itemClicked opens the case.
    for (QLabel *l : card->findChildren<QLabel *>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

bool n908SameCases(const QList<HospCase> &a, const QList<HospCase> &b)
{
    // Compared by position, so the same cases in another order count as a change. Beside hosp only
    // the two fields a card shows are looked at; a change elsewhere in a case does not remake the
    // rows.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].hosp != b[i].hosp || a[i].npsCode != b[i].npsCode || a[i].patientName != b[i].patientName)
            return false;
    return true;
}

} // namespace

N908DischargeList::N908DischargeList(std::shared_ptr<N908DischargeViewModel> vm, QWidget *parent)
    : QWidget(parent), _vm(std::move(vm)), _count(new QLabel), _list(new QListWidget)
{
    _count->setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("n908DischargeList"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    auto *intro = new QLabel(QStringLiteral("Επιλέξτε ασθενή για να ξεκινήσετε την διαδικασία του εξιτηρίου."));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    col->addWidget(intro);
    col->addWidget(_count);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);

    auto *empty = new QWidget;
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch(1);
    emptyCol->addWidget(new QLabel(QStringLiteral("Δεν βρέθηκαν εγγραφές")), 0, Qt::AlignCenter);
    auto *update = new QPushButton(QStringLiteral("Ενημέρωση"));
    connect(update, &QPushButton::clicked, this, &N908DischargeList::refresh);
    emptyCol->addWidget(update, 0, Qt::AlignCenter);
    emptyCol->addStretch(1);
    _list->setSpacing(4);
    _list->setUniformItemSizes(true);
    _list->setStyleSheet(QStringLiteral("QListWidget { border: none; }"));
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &N908DischargeList::showVisibleCards);
    // A new range means that rows were laid out anew, perhaps without the scroll value moving, so
    // the cards in view are looked for again.
    connect(_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &N908DischargeList::showVisibleCards);
    _list->viewport()->installEventFilter(this);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openCase(_list->row(item)); });
    _body = new OVStates(_list, [this] { refresh(); }, empty);
    _error = _body->errorView();
    col->addWidget(_body, 1);

    auto *reload = new QToolButton;
    reload->setIcon(OVIcons::icon(QStringLiteral("refresh"), Qt::black, 24));
    reload->setAutoRaise(true);
    reload->setToolTip(QStringLiteral("Ενημέρωση"));
    connect(reload, &QToolButton::clicked, this, &N908DischargeList::refresh);
    OVScaffold::Parts parts;
    parts.actions = {reload};
    auto *page = new OVScaffold(QStringLiteral("Εξιτήριο"), content, parts, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    setFocusPolicy(Qt::StrongFocus);
    connect(_vm->loadHospCases, &CommandBase::changed, this, &N908DischargeList::follow);
    connect(_vm.get(), &N908DischargeViewModel::changed, this, &N908DischargeList::follow);
    follow();
}

void N908DischargeList::refresh()
{
    _vm->loadHospCases->clearResult();
    _vm->loadHospCases->execute();
}

void N908DischargeList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void N908DischargeList::follow()
{
    const auto *load = _vm->loadHospCases;
    const bool failed = load->result() && load->result()->isError();
    const auto &cases = _vm->hospCases();
    // While a load runs or after it failed the line says 0, even if the view model still holds the
    // cases of an earlier load.
    _count->setText(QStringLiteral("Σύνολο ασθενών: %1").arg(load->running() || failed ? 0 : cases.size()));
    if (load->running()) {
        _body->showLoading();
        return;
    }
    if (failed) {
        _body->showError(load->result()->error());
        return;
    }
    // Every change of the view model (a note loaded, a lookup answered) comes
    // here: the rows are made again only when the cases are not the ones
    // shown, so the list keeps its place.
    if (!n908SameCases(cases, _shown)) {
        QScrollBar *bar = _list->verticalScrollBar();
        const int at = bar->value();
        _list->clear();
        // Every card has the first one's size; a card is made when its row
        // comes into view, so a list of many thousands shows at once.
        QSize cardSize;
        if (!cases.isEmpty()) {
            // Built only to be measured and freed with this block; row 0 gets a card of its own
            // from showVisibleCards().
            const std::unique_ptr<QWidget> first(n908CaseCard(cases.first(), kN908CardTints[0]));
            cardSize = first->sizeHint();
        }
        for (int i = 0; i < cases.size(); ++i) {
            const HospCase &c = cases.at(i);
            auto *item = new QListWidgetItem(c.patientName.value_or(QString()) + QLatin1Char('\n') + c.npsCode.value_or(QString()), _list);
            item->setSizeHint(cardSize);
            // The text stays in the item, where the list's type-ahead search finds it, but is
            // drawn transparent so that it does not show under the card.
            item->setForeground(Qt::transparent);
        }
        _shown = cases;
        bar->setValue(at);
    }
    if (cases.isEmpty())
        _body->showEmpty();
    else
        _body->showContent();
    showVisibleCards();
}

bool N908DischargeList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        showVisibleCards();
    return QWidget::eventFilter(watched, event);
}

void N908DischargeList::showVisibleCards()
{
    const auto &cases = _vm->hospCases();
    const QRect view = _list->viewport()->rect();
    // The top pixel may fall in the spacing between two rows: then the rows
    // above the view are passed over until the first one in it.
    const QModelIndex top = _list->indexAt(QPoint(view.left() + 1, view.top() + 1));
    // Rows and cases can differ in number while a new load is not yet shown, so both bound the
    // loop. Rows lie in order from top to bottom: the first one below the view ends the search.
    for (int row = top.isValid() ? top.row() : 0; row < _list->count() && row < cases.size(); ++row) {
        QListWidgetItem *item = _list->item(row);
        const QRect at = _list->visualItemRect(item);
        if (at.bottom() < view.top())
            continue;
        if (at.top() > view.bottom())
            break;
        // A row keeps its card until the list is cleared, so scrolling back makes none. The tint
        // follows from the row number: row 4 takes 4 % 3 = 1, the second tint, whatever order the
        // cards are made in.
        if (!_list->itemWidget(item))
            _list->setItemWidget(item, n908CaseCard(cases.at(row), kN908CardTints[row % 3]));
    }
}

void N908DischargeList::openCase(int row)
{
    if (row < 0 || row >= _vm->hospCases().size())
        return;
    N908DischargeScreen::open(this, _vm->hospCases().at(row).npsCode.value_or(QString()), _vm);
}

#include "moc_n908_discharge_list.cpp"
