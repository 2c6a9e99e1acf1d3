/*
 * Shows the view model's list of cases one card at a time, with a header, three tabs and a body
 * that holds an error, an empty text or the pager. The view model holds the list, the mode and the
 * current index; its signals and those of its four commands lead to rebuild(), which redraws the
 * page from that state. Arrows and swipes move the index in the view model first and then have the
 * pager slide the matching card in. The pager asks the screen for a card when it needs one and
 * reports swipes back through a callback.
 */
#include "ui/screens/n314/n314_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/widgets/ov_elided_label.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/n314/n314_label.h"
#include "ui/screens/n314/n314_view_model.h"
#include "utils/greek_text.h"

#include <QApplication>
#include <cmath>
#include <QButtonGroup>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// One case at a time: the shown case's card is made when it is shown, and a
// horizontal drag (mouse or touch) over it steps to the next or previous one.
class N314Pager : public QWidget {
public:
    N314Pager(std::function<QWidget *(int)> makeCard, std::function<void(int)> onSwipe)
        : _makeCard(std::move(makeCard)), _onSwipe(std::move(onSwipe))
    {
        // The filter sits on the application because a drag usually starts on a widget inside the
        // card, whose mouse events the pager itself might not get.
        qApp->installEventFilter(this);
    }
    ~N314Pager() override { qApp->removeEventFilter(this); }

    QWidget *card() const { return _card; }
    int shownIndex() const { return _index; }
    // A drag just ended as a swipe: the release must not also tap a tile.
    bool swiping() const { return _swiped; }

    // Shows index's card; direction +1 slides it in from the right, -1 from the left.
    void showCase(int index, int direction)
    {
        // The old card goes first, so at most one exists. A negative index, or one makeCard has no
        // card for, leaves the pager empty.
        delete _card;
        _index = index;
        _card = index >= 0 ? _makeCard(index) : nullptr;
        if (!_card)
            return;
        _card->setParent(this);
        // The pager has no layout, so the card is sized by hand here and again in resizeEvent().
        _card->setGeometry(rect());
        _card->show();
        // Direction 0 swaps the card in place, and so does a pager that has no width yet and thus
        // no distance to slide over.
        if (direction == 0 || width() <= 0)
            return;
        // The card is the animation's parent, so replacing the card in mid-slide ends its
        // animation too. With a width of 600, direction +1 runs x from 600 to 0 and -1 from -600
        // to 0.
        auto *slide = new QPropertyAnimation(_card, "pos", _card);
        slide->setDuration(220);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPoint(direction * width(), 0));
        slide->setEndValue(QPoint(0, 0));
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }

    static constexpr int kSwipeDistance = 40;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (_card)
            _card->setGeometry(rect());
    }

    // Watches presses and releases over the pager and returns false in every case, so buttons and
    // scroll areas still receive their events.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        // The application filter sees the events of all widgets; those outside the pager, or
        // arriving while it is hidden, are passed by.
        if (!w || (w != this && !isAncestorOf(w)) || !isVisible())
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            _start = static_cast<QMouseEvent *>(event)->globalPosition();
            _pressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease && _pressed) {
            // A release that a child ignores comes through here again for its parent. Clearing the
            // flag makes one drag count once.
            _pressed = false;
            const QPointF d = static_cast<QMouseEvent *>(event)->globalPosition() - _start;
            // The drag must be long enough and more horizontal than vertical: (-60, 20) is a swipe
            // to the next case, while (50, 70) is left as a vertical scroll.
            if (std::abs(d.x()) >= kSwipeDistance && std::abs(d.x()) > std::abs(d.y())) {
                // Application filters run before the widget gets the event, so the flag is already
                // set when a tile reacts to this release. The zero timer clears it once control is
                // back in the event loop.
                _swiped = true;
                QTimer::singleShot(0, this, [this] { _swiped = false; });
                // Dragging to the left brings the next case.
                const int step = d.x() < 0 ? 1 : -1;
                // Deferred because the swipe deletes the card, and the release has yet to be
                // delivered to a widget that may be inside it.
                QTimer::singleShot(0, this, [this, step] { _onSwipe(step); });
            }
        }
        return false;
    }

private:
    std::function<QWidget *(int)> _makeCard;
    std::function<void(int)> _onSwipe;
    // Becomes null by itself when the card is deleted, so the checks on _card hold even if
    // something else deletes it.
    QPointer<QWidget> _card;
    // The index last asked for, -1 when no case is shown.
    int _index = -1;
    QPointF _start;
    bool _pressed = false;
    bool _swiped = false;
};

namespace {

QToolButton *n314IconButton(const char *icon, const QString &tip, int size = 24)
{
    auto *b = new QToolButton;
    b->setIcon(OVIcons::icon(QString::fromLatin1(icon), OVColors::onSurfaceVariant(), size));
    // The icon is drawn at the same size as the button shows it.
    b->setIconSize(QSize(size, size));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

QWidget *n314Chip(const QString &code)
{
    auto *chip = new QFrame;
    chip->setObjectName(QStringLiteral("N314Chip"));
    chip->setStyleSheet(QStringLiteral("#N314Chip { background: #D1E4FF; border-radius: 10px; }"));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 12, 4);
    row->addWidget(OVIcons::label(QStringLiteral("confirmation_number"), OVColors::onPrimaryContainer(), 18));
    row->addWidget(n314Label(code, 11, true, OVColors::onPrimaryContainer()));
    return chip;
}

} // namespace

// The header, the body and the tabs must all exist before the first rebuild(), which writes to
// each of them.
N314Screen::N314Screen(std::shared_ptr<N314ViewModel> viewModel, QWidget *parent) : QWidget(parent), _vm(std::move(viewModel))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildHeader());
    column->addWidget(buildBody(), 1);

    OVScaffold::Parts parts;
    parts.bottomNavigationBar = buildTabs();
    auto *scaffold = new OVScaffold(QStringLiteral("N314 Περιστατικά"), content, parts);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // The veil is given the body alone, not the whole page, and the same four commands that
    // trigger rebuild() below.
    new OVFormVeil(_bodyStack, {_vm->loadMine, _vm->loadAll, _vm->searchCases, _vm->quickSearchCases});
    connect(_vm.get(), &N314ViewModel::changed, this, &N314Screen::rebuild);
    for (CommandBase *c : {static_cast<CommandBase *>(_vm->loadMine), static_cast<CommandBase *>(_vm->loadAll),
                           static_cast<CommandBase *>(_vm->searchCases), static_cast<CommandBase *>(_vm->quickSearchCases)})
        connect(c, &CommandBase::changed, this, &N314Screen::rebuild);
    // The signals report later changes only, so what the view model already holds is drawn here.
    rebuild();
}

N314Screen::~N314Screen() = default;

QWidget *N314Screen::buildHeader()
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(12, 8, 12, 4);

    // The row is a widget rather than a bare layout so that rebuild() can hide the field and its
    // button together outside the search mode.
    _quickRow = new QWidget;
    auto *quick = new QHBoxLayout(_quickRow);
    quick->setContentsMargins(0, 0, 0, 0);
    _quickField = new QLineEdit;
    _quickField->setPlaceholderText(QStringLiteral("ΝΠΣ ή ασθενής"));
    _quickField->setToolTip(QStringLiteral("ΝΠΣ ή ασθενής"));
    _quickField->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #8a8a8a; border-radius: 16px; padding: 6px 10px; }"));
    auto *searchButton = n314IconButton("search", QStringLiteral("Αναζήτηση"));
    quick->addWidget(_quickField, 1);
    quick->addWidget(searchButton);
    connect(_quickField, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(searchButton, &QToolButton::clicked, this, [this] { search(); });
    column->addWidget(_quickRow);

    auto *titleRow = new QHBoxLayout;
    _refreshButton = n314IconButton("refresh", QStringLiteral("Ανανέωση"));
    connect(_refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
    _title = n314Label<OVElidedLabel>(QString(), 14, true, OVColors::onSurface());
    _count = n314Label(QString(), 11, false, OVColors::secondary());
    titleRow->addWidget(_refreshButton);
    titleRow->addWidget(_title, 1);
    titleRow->addWidget(_count);
    column->addLayout(titleRow);

    _warnings = n314Label<OVElidedLabel>(QString(), 10, false, OVColors::onSurface());
    _warnings->setMaxLines(3);
    _warnings->setContentsMargins(8, 4, 8, 4);
    _warnings->setStyleSheet(QStringLiteral("QLabel { background: #F2DAFF; border-radius: 8px; }"));
    column->addWidget(_warnings);
    return header;
}

// Stacks three pages, of which rebuild() picks one: the error with its retry, the empty text, and
// the pager between its arrows.
QWidget *N314Screen::buildBody()
{
    _bodyStack = new QStackedWidget;
    _error = new OVError(QString(), [this] { refresh(); });
    _bodyStack->addWidget(_error);
    _empty = n314Label(QString(), 13, false, OVColors::onSurfaceVariant());
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _bodyStack->addWidget(_empty);

    _pagerPage = new QWidget;
    auto *row = new QHBoxLayout(_pagerPage);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _previous = n314IconButton("chevron_left", QString(), 40);
    _next = n314IconButton("chevron_right", QString(), 40);
    for (QToolButton *arrow : {_previous, _next})
        arrow->setFixedWidth(56);
    connect(_previous, &QToolButton::clicked, this, &N314Screen::previousCase);
    connect(_next, &QToolButton::clicked, this, &N314Screen::nextCase);
    // The pager knows nothing of cases: it gets a function that makes the card for an index and
    // one that takes a step of +1 or -1.
    _pager = new N314Pager([this](int index) { return makeCard(index); },
                           [this](int step) { swipe(step); });
    row->addWidget(_previous);
    row->addWidget(_pager, 1);
    row->addWidget(_next);
    _bodyStack->addWidget(_pagerPage);
    // Whether the arrows fit depends on the body's width, so its resizes are watched.
    _bodyStack->installEventFilter(this);
    return _bodyStack;
}

// The button ids 0, 1 and 2 are the tab indexes that onNavigationTapped() and rebuild() work with,
// so the order of the array must match them.
QWidget *N314Screen::buildTabs()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("N314Tabs"));
    auto *row = new QHBoxLayout(bar);
    _tabs = new QButtonGroup(this);
    _tabs->setExclusive(true);
    const std::pair<const char *, const char *> tabs[] = {
        {"Με αφορούν", "person_pin_circle"}, {"Περιστατικά", "list"}, {"Αναζήτηση περιστατικού", "search"}};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QToolButton;
        b->setText(QString::fromUtf8(tabs[i].first));
        b->setIcon(OVIcons::icon(QString::fromLatin1(tabs[i].second), OVColors::kitBlue(), 22));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        b->setAutoRaise(true);
        QFont f = b->font();
        f.setPointSize(10);
        b->setFont(f);
        row->addWidget(b, 1);
        _tabs->addButton(b, i);
    }
    // idClicked comes from clicks, not from setChecked(), so rebuild() can check a tab without
    // starting a load.
    connect(_tabs, &QButtonGroup::idClicked, this, &N314Screen::onNavigationTapped);
    return bar;
}

// Null for an index without a tab.
QAbstractButton *N314Screen::tab(int index) const
{
    return _tabs->button(index);
}

// The id of the checked tab, or -1 if none is checked.
int N314Screen::selectedTab() const
{
    return _tabs->checkedId();
}

QWidget *N314Screen::currentCard() const
{
    return _pager->card();
}

QWidget *N314Screen::body() const
{
    return _bodyStack;
}

// Builds the card for one case, or returns null if the index is outside the list. The card has no
// parent yet; the pager adopts it in showCase().
QWidget *N314Screen::makeCard(int index)
{
    const QList<N314Case> cases = _vm->cases();
    if (index < 0 || index >= cases.size())
        return nullptr;
    // The case is copied, and the tile handler below captures its own copy, so a tap acts on the
    // case the card shows even if the list has changed since.
    const N314Case c = cases[index];
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("N314CaseCard"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    auto *titleRow = new QHBoxLayout;
    const QString name = c.patientName().isEmpty() ? QStringLiteral("Άγνωστος ασθενής") : greekCapitals(c.patientName());
    auto *title = n314Label(name, 15, true, OVColors::onSurface());
    title->setObjectName(QStringLiteral("N314CaseTitle"));
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    // Counts from 1: index 0 of 5 cases reads "1 / 5".
    auto *position = n314Label(QString::number(index + 1) + QStringLiteral(" / ") + QString::number(cases.size()), 11, false,
                               OVColors::secondary());
    position->setObjectName(QStringLiteral("N314CasePosition"));
    titleRow->addWidget(position, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    if (!c.npsCode().isEmpty())
        column->addWidget(n314Chip(c.npsCode()), 0, Qt::AlignLeft);
    auto *section = n314Label(QStringLiteral("Ενέργειες"), 12, true, OVColors::primary());
    section->setContentsMargins(0, 12, 0, 4);
    column->addWidget(section);
    auto *grid = new N314ActionGrid;
    connect(grid, &N314ActionGrid::triggered, this, [this, c](N314Action action) {
        // The release that ends a swipe can also trigger the tile under it, so an action is not
        // opened while the pager reports a swipe.
        if (!_pager->swiping())
            openAction(action, c);
    });
    column->addWidget(grid);
    if (cases.size() > 1) {
        auto *hint = n314Label(QStringLiteral("Σύρετε ←/→ για άλλο περιστατικό"), 10, false, OVColors::outline());
        hint->setObjectName(QStringLiteral("N314SwipeHint"));
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Redraws the page from the view model alone, so it may be called at any time and any number of
// times. The card is made anew even for the same index, so its scroll position is not kept.
void N314Screen::rebuild()
{
    const N314Mode mode = _vm->mode();
    const QList<N314Case> cases = _vm->cases();
    _quickRow->setVisible(mode == N314Mode::search);
    _title->setText(n314ModeTitle(mode));
    _title->setToolTip(n314ModeTitle(mode));
    _count->setText(QString::number(cases.size()) + QStringLiteral(" εγγραφές"));
    const QStringList warnings = _vm->warnings();
    _warnings->setText(warnings.join(QLatin1Char('\n')));
    _warnings->setVisible(!warnings.isEmpty());
    // The all and filtered modes share the middle tab.
    const int tabIndex = mode == N314Mode::mine ? 0 : mode == N314Mode::search ? 2 : 1;
    if (QAbstractButton *b = _tabs->button(tabIndex))
        b->setChecked(true);

    // An error takes over the body only when there are no cases; a list that is still held stays
    // on show.
    if (_vm->lastError() && cases.isEmpty()) {
        _error->setError(*_vm->lastError());
        _bodyStack->setCurrentWidget(_error);
        // Drops the card, so currentCard() is null whenever the pager page is not the one shown.
        _pager->showCase(-1, 0);
    } else if (cases.isEmpty()) {
        _empty->setText(n314ModeEmptyText(mode));
        _bodyStack->setCurrentWidget(_empty);
        _pager->showCase(-1, 0);
    } else {
        _bodyStack->setCurrentWidget(_pagerPage);
        // A new list or a moved index: the shown card follows the view model.
        _pager->showCase(_vm->currentIndex(), 0);
    }
    updateArrows();
}

// The arrows need more than one case and a body at least kArrowsMinWidth wide: at 719 pixels they
// are hidden, at 720 shown. Swiping works at either width.
void N314Screen::updateArrows()
{
    const bool show = _vm->cases().size() > 1 && _bodyStack->width() >= kArrowsMinWidth;
    _previous->setVisible(show);
    _next->setVisible(show);
}

bool N314Screen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _bodyStack && event->type() == QEvent::Resize)
        updateArrows();
    return QWidget::eventFilter(watched, event);
}

// Moves the index in the view model and slides the new card in from the right, also when the step
// wraps from the last case to the first.
void N314Screen::nextCase()
{
    const int before = _vm->currentIndex();
    // With its signals blocked, the view model's change does not run rebuild(), which would put
    // the new card in without a slide and build it a second time.
    QSignalBlocker quiet(_vm.get());
    _vm->nextCase();
    quiet.unblock();
    // An unchanged index keeps the present card and shows no slide.
    if (_vm->currentIndex() != before)
        _pager->showCase(_vm->currentIndex(), 1);
}

// Mirrors nextCase(), with the card coming in from the left.
void N314Screen::previousCase()
{
    const int before = _vm->currentIndex();
    QSignalBlocker quiet(_vm.get());
    _vm->previousCase();
    quiet.unblock();
    if (_vm->currentIndex() != before)
        _pager->showCase(_vm->currentIndex(), -1);
}

void N314Screen::swipe(int step)
{
    // A swipe stops at the first and the last case; only the arrows wrap.
    const int target = _vm->currentIndex() + step;
    // With 5 cases, a step of +1 from index 4 gives 5, and a step of -1 from index 0 gives -1;
    // both are ignored.
    if (target < 0 || target >= _vm->cases().size())
        return;
    step > 0 ? nextCase() : previousCase();
}

void N314Screen::onNavigationTapped(int index)
{
    if (index == 0) {
        _vm->loadMine->execute();
    } else if (index == 1) {
        // The main list is restored if the view model can do so, and loaded only otherwise.
        if (!_vm->restoreMainCases())
            _vm->loadAll->execute();
    } else {
        _vm->showQuickSearch();
    }
    // The tab shows the mode, never the tap itself.
    rebuild();
}

QCoro::Task<> N314Screen::search()
{
    const QString text = _quickField->text();
    // The local pointer keeps the view model alive if the page is deleted during the await.
    // Nothing after it touches this.
    std::shared_ptr<N314ViewModel> vm = _vm;
    co_await vm->quickSearchCases->execute(text);
}

// Runs the load of the current mode again, with the cache cleared beforehand. The mode is read
// once, at the start.
QCoro::Task<> N314Screen::refresh()
{
    std::shared_ptr<N314ViewModel> vm = _vm;
    vm->clearCache();
    switch (vm->mode()) {
    case N314Mode::mine:
        co_await vm->loadMine->execute();
        break;
    case N314Mode::all:
        co_await vm->loadAll->execute();
        break;
    case N314Mode::filtered:
        // Without criteria there is nothing to repeat, and the shown list stays. Otherwise they
        // are copied, so a change in the view model during the await does not affect this search.
        if (vm->criteria()) {
            const N314SearchCriteria criteria = *vm->criteria();
            co_await vm->searchCases->execute(criteria);
        }
        break;
    case N314Mode::search: {
        // Searches for what the field holds now, which may differ from the text of the last
        // search.
        const QString text = _quickField->text();
        co_await vm->quickSearchCases->execute(text);
        break;
    }
    }
}

void N314Screen::openAction(N314Action action, const N314Case &c)
{
    n314OpenAction(this, action, c);
}

#include "moc_n314_screen.cpp"
