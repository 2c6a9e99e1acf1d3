/*
 * Turns a screen entry into a working list page by joining the widgets to ListScreenState, which
 * decides what to ask for. A user action changes the state and yields a Request; send redraws and
 * starts loadPage, whose reply comes back through showPage or fail and is drawn again by redraw.
 * The description has to arrive first, since the search column and the dialog's fields come from
 * it, and describe then leads to the first page. Replies carry the stamp of their request, so the
 * state can drop those that a newer request has overtaken. Both loaders are coroutines that hold
 * the page through a QPointer, because it may be gone when they resume.
 */
#include "ui/screens/list_screen.h"

#include "services/legacy/list_detail_service.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/windows/list/ov_viewport_overlay.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/list_filter_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace legacy {

namespace {

QToolButton *listScreenIconButton(const char *icon, const QString &tip, int size = 22)
{
    auto *b = new QToolButton;
    b->setIcon(OVIcons::icon(QString::fromLatin1(icon), QColor(0x45, 0x5A, 0x64), size));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

QLabel *listScreenCentredText(const QString &text)
{
    auto *label = new QLabel(text);
    // Plain text stops QLabel from reading a text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("DataSetNoRows"));
    return label;
}

// The tokens a screen starts with, or on the first tab.
ListScreenState::DefaultFilters listScreenDefaults(const DataSetScreenEntry &entry, const QString &me)
{
    // The function is copied into the closure, so the result does not refer back to the entry. An
    // entry without default filters gives an empty token list instead of calling an empty
    // std::function, which would throw.
    auto build = entry.defaultFilters;
    return [build, me] { return build ? build(me) : QList<DataSetFilter>(); };
}

} // namespace

// Members are initialised in the order the class declares them, and _state is built from _texts
// and _me, so those two must stay declared before it.
ListScreen::ListScreen(const DataSetScreenEntry &entry, QWidget *parent)
    : QWidget(parent), _entry(entry), _texts(entry.texts()), _me(entry.currentIdentity()),
      _state(int(entry.shownTabs().size()), _texts.searchColumn, listScreenDefaults(entry, _me))
{
    setObjectName(QStringLiteral("ListScreen:") + QString::fromUtf8(entry.route));
    auto *refreshAction = listScreenIconButton("refresh", QStringLiteral("Ανανέωση"));
    connect(refreshAction, &QToolButton::clicked, this, &ListScreen::refresh);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &ListScreen::refresh);

    OVScaffold::Parts parts;
    parts.code = _texts.code;
    parts.actions = {refreshAction};
    // buildTabs runs here and buildBody in the next statement; both must be done before redraw,
    // which uses the widgets they create without checking them.
    parts.bottomNavigationBar = buildTabs();
    _scaffold = new OVScaffold(_texts.title, buildBody(), parts);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaffold);
    // The state starts in Loading and there is no description yet, so this first draw shows the
    // loading ring and hides the search row and the tabs.
    redraw();
    loadDescription(QPointer<ListScreen>(this));
}

ListScreen::~ListScreen()
{
    // The dialog works on a reference to _state and lies over the window, not inside this page. It
    // is closed in the destructor's body because the members still exist here.
    if (_dialog)
        _dialog->close();
}

QWidget *ListScreen::buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);

    _searchRow = new QWidget;
    auto *row = new QHBoxLayout(_searchRow);
    row->setContentsMargins(8, 8, 8, 0);
    _searchBox = new QLineEdit;
    _searchBox->setPlaceholderText(_texts.searchCaption);
    _searchBox->setObjectName(QStringLiteral("DataSetSearch"));
    _searchBox->addAction(OVIcons::icon(QStringLiteral("search"), QColor(0x45, 0x5A, 0x64), 20), QLineEdit::LeadingPosition);
    _searchBox->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #8a8a8a; border-radius: 16px; padding: 6px 10px; }"));
    _close = listScreenIconButton("close", QStringLiteral("Καθαρισμός αναζήτησης"), 20);
    _filter = listScreenIconButton("tune", QStringLiteral("Φίλτρα"));
    row->addWidget(_searchBox, 1);
    row->addWidget(_close);
    row->addWidget(_filter);
    column->addWidget(_searchRow);

    TextController *search = _state.search();
    // The box and the state's controller follow each other. Typing sets the controller, which
    // signals back with the same text, and the comparison below stops there; without it setText
    // would run again on the user's own typing and move the cursor to the end. A change made by
    // the state, such as clearing the search, differs from the box and is copied into it.
    connect(_searchBox, &QLineEdit::textChanged, search, &TextController::setText);
    connect(search, &TextController::textChanged, _searchBox, [this](const QString &text) {
        if (_searchBox->text() != text)
            _searchBox->setText(text);
    });
    connect(_searchBox, &QLineEdit::returnPressed, this, [this] { send(_state.submitSearch()); });
    connect(_close, &QToolButton::clicked, this, [this] {
        if (auto request = _state.closeSearch())
            send(*request);
    });
    connect(_filter, &QToolButton::clicked, this, &ListScreen::openFilterDialog);

    _count = new QLabel;
    _count->setTextFormat(Qt::PlainText);
    _count->setObjectName(QStringLiteral("DataSetCount"));
    _count->setContentsMargins(12, 2, 12, 2);
    column->addWidget(_count);

    DataSetCardList::CardContent content = _entry.card;
    // An identity card takes precedence over the plain one. Its closure holds copies of the
    // function and of the identity, so the card list needs nothing from this page to draw a row.
    if (_entry.identityCard)
        content = [card = _entry.identityCard, me = _me](const DataSetRow &row) { return card(row, me); };
    _cards = new DataSetCardList(std::move(content), _entry.detailDataSet != nullptr);
    _overlay = new OVViewportOverlay(_cards->viewport());
    connect(_cards, &DataSetCardList::rowTapped, this, &ListScreen::openRow);
    connect(_cards, &DataSetCardList::endReached, this, &ListScreen::nextPage);
    column->addWidget(_cards, 1);

    // The bar repaints only itself, only while a next page loads.
    _bar = new QProgressBar;
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(4);
    // One sweep takes 2000 ms over 1000 steps, so the bar stands at 250 after half a second. A
    // loop count of -1 repeats until stop is called, which redraw and hideEvent do.
    _barAnimation = new QVariantAnimation(this);
    _barAnimation->setStartValue(0);
    _barAnimation->setEndValue(1000);
    _barAnimation->setDuration(2000);
    _barAnimation->setLoopCount(-1);
    connect(_barAnimation, &QVariantAnimation::valueChanged, _bar, [this](const QVariant &v) { _bar->setValue(v.toInt()); });
    column->addWidget(_bar);
    return body;
}

QWidget *ListScreen::buildTabs()
{
    _tabsBar = new QWidget;
    _tabsBar->setObjectName(QStringLiteral("DataSetTabs"));
    auto *row = new QHBoxLayout(_tabsBar);
    _tabs = new QButtonGroup(this);
    _tabs->setExclusive(true);
    const auto tabs = _entry.shownTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        auto *b = new QToolButton;
        b->setText(QString::fromUtf8(tabs[i].label));
        b->setIcon(OVIcons::icon(QString::fromLatin1(tabs[i].icon), QColor(0x1B, 0x5B, 0xBB), 22));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        b->setAutoRaise(true);
        row->addWidget(b, 1);
        // The button's id is its position, so idClicked hands selectTab the tab index directly and
        // redraw can find the button by selectedIndex.
        _tabs->addButton(b, i);
    }
    // idClicked comes from clicks and not from setChecked, so redraw can mark the current tab
    // without sending a new request.
    connect(_tabs, &QButtonGroup::idClicked, this, &ListScreen::selectTab);
    return _tabsBar;
}

ListFilterDialog *ListScreen::filterDialog() const
{
    return _dialog.data();
}

QWidget *ListScreen::overlay() const
{
    return _overlay->current();
}

// The request was made by the state before this call, so the state is already in its new phase
// when redraw reads it. Page 1 starts the list over and drops the old rows; a later page keeps
// them, and its rows are added below.
void ListScreen::send(ListScreenState::Request request)
{
    if (request.page == 1)
        _cards->clearRows();
    redraw();
    loadPage(QPointer<ListScreen>(this), std::move(request));
}

// Before the description has been read (it failed), a refresh reads it again.
void ListScreen::refresh()
{
    if (_description) {
        send(_state.refresh());
        return;
    }
    // One read of the description at a time: a second F5 while it is under way does nothing.
    if (_describing)
        return;
    // The returned request is dropped on purpose, as no page can be asked for without a
    // description. The call is made for its effect on the phase, which goes from Error to Loading
    // so that redraw replaces the error with the ring.
    _state.refresh();
    redraw();
    loadDescription(QPointer<ListScreen>(this));
}

void ListScreen::selectTab(int index)
{
    if (!_description)
        return;
    // The state checks the index before it changes anything. A bad one has no request to blame, so
    // it is reported without a stamp and puts the whole page in the error phase.
    try {
        send(_state.selectTab(index));
    } catch (const std::out_of_range &e) {
        const QString text = QString::fromUtf8(e.what());
        fail(std::nullopt, text, Error(FailureKind::Plain, text));
    }
}

void ListScreen::nextPage()
{
    // The end of the list may be reached again while a page is loading or when no rows are left;
    // the state then returns nothing and no request goes out.
    if (auto request = _state.nextPage())
        send(*request);
}

void ListScreen::openRow(int index)
{
    if (_texts.detailKey.isEmpty() || index >= _cards->rowCount())
        return;
    Screens::navigateToScreen(this, _texts.detailKey, _cards->row(index).key());
}

void ListScreen::openFilterDialog()
{
    // The dialog's controls are made from the description, so it must be there. _dialog becomes
    // null when the dialog is deleted, which keeps a second one from opening over the first.
    if (!_description || _dialog || !window())
        return;
    // The callbacks belong to the dialog, whose life is not tied to this page, so they check a
    // QPointer instead of capturing this.
    QPointer<ListScreen> self(this);
    auto apply = [self] {
        if (self)
            self->send(self->_state.applyDialog());
    };
    auto clear = [self] {
        if (self)
            self->send(self->_state.clearDialog());
    };
    _dialog = new ListFilterDialog(_state, *_description, apply, clear);
    _dialog->showOver(window());
}

void ListScreen::describe(const ScreenModel &model)
{
    // The state comes first: if it throws, _description stays empty and the next refresh reads the
    // description again. Once _description is set, refresh no longer reloads it, so the field
    // holders with the user's text are not rebuilt.
    _state.setDescription(model.dataSet);
    _description = model;
    // The list and its filter dialog still work without the search column.
    const bool searchable = _state.searchAvailable();
    _searchBox->setEnabled(searchable);
    _close->setEnabled(searchable);
    _searchBox->setPlaceholderText(searchable ? _texts.searchCaption : kSearchUnavailableText);
    _searchBox->setToolTip(searchable ? QString() : kSearchUnavailableText);
}

void ListScreen::showPage(quint64 stamp, qint64 total, const QList<DataSetRow> &rows)
{
    // The state judges the stamp before a row is touched, so a late reply cannot mix its rows into
    // a newer list. It also updates the counts that redraw shows.
    if (!_state.pageArrived(stamp, total, int(rows.size())))
        return;
    _cards->appendRows(rows);
    redraw();
    Q_EMIT settled();
}

void ListScreen::fail(std::optional<quint64> stamp, const QString &text, const Error &error)
{
    // With a stamp, the failure belongs to one page request and is ignored when stale. Without
    // one, it comes from the description or a bad tab index; it always counts and outdates the
    // requests under way.
    if (stamp && !_state.failed(*stamp, text))
        return;
    if (!stamp)
        _state.failAll(text);
    // A failed next page also removes the rows already shown, since the error takes the place of
    // the whole list.
    _cards->clearRows();
    // The overlay shows the given text but keeps the kind and status of the original error. redraw
    // leaves the overlay alone in the error phase, so this one stays until the next load.
    _overlay->set(new OVError(Error(error.kind(), text, error.status())));
    redraw();
    Q_EMIT settled();
}

// Shows what the state says: the search row and tabs once loaded, the count
// line, the overlay over the list and the next-page bar.
void ListScreen::redraw()
{
    const auto phase = _state.phase();
    const bool error = phase == ListScreenState::Phase::Error;
    // Once the description is there, the search row stays visible while pages load and goes away
    // only on an error.
    _searchRow->setVisible(_description && !error);
    _tabsBar->setVisible(_description && !error && _tabs->buttons().size() > 0);
    if (auto *b = _tabs->button(_state.selectedIndex()))
        b->setChecked(true);
    // With 57 records and one page of 20 loaded the line ends in "20 / 57"; with no records it is
    // hidden and the empty text stands over the list.
    const bool counted = phase == ListScreenState::Phase::Loaded && _state.totalRecords() >= 1;
    _count->setVisible(counted);
    if (counted)
        _count->setText(QStringLiteral("Εγγραφές: %1 / %2").arg(_state.loadedRows()).arg(_state.totalRecords()));
    if (phase == ListScreenState::Phase::Loading)
        _overlay->set(new OVLoadingIndicator);
    else if (phase == ListScreenState::Phase::Loaded)
        _overlay->set(_state.loadedRows() == 0 ? listScreenCentredText(QStringLiteral("Δεν βρέθηκαν εγγραφές")) : nullptr);
    const bool loadingMore = _state.nextPageLoading();
    _bar->setVisible(loadingMore);
    // The animation runs only on a visible page. hideEvent stops it and showEvent calls redraw,
    // which starts it again if a page is still loading. Starting one that already runs has no
    // effect.
    if (loadingMore && isVisible())
        _barAnimation->start();
    else
        _barAnimation->stop();
}

void ListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    redraw();
}

void ListScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _barAnimation->stop();
}

QCoro::Task<> ListScreen::loadDescription(QPointer<ListScreen> self)
{
    const QString name = QString::fromUtf8(self->_entry.listDataSet);
    // Set before the wait and cleared right after it, for success and failure alike, so that a
    // refresh after a failure can try again.
    self->_describing = true;
    const Result<ScreenModel> model = co_await fetchDataSetDescription(name);
    if (!self)
        co_return;
    self->_describing = false;
    if (model.isError()) {
        self->fail(std::nullopt, dataSetFailureText(model.error()), model.error());
        co_return;
    }
    // Whatever describe throws becomes the same error view as a failed read, instead of being lost
    // in a task that no caller awaits.
    try {
        self->describe(model.value());
    } catch (...) {
        const Error error = Error::fromCurrentException();
        self->fail(std::nullopt, dataSetFailureText(error), error);
        co_return;
    }
    self->send(self->_state.refresh());
}

QCoro::Task<> ListScreen::loadPage(QPointer<ListScreen> self, ListScreenState::Request request)
{
    // All that the fetch needs from the page is read before the wait. The request is taken by
    // value and lives in the coroutine, and the stamp is kept apart for the reply, as the page may
    // have moved on to another request by then.
    const ListService list{self->_entry.listDataSet};
    const RowFieldTable *fields = self->_entry.fields;
    const quint64 stamp = request.stamp;
    const Result<ListEntity<DataSetRow>> page = co_await list.fetchRows(std::move(request.filters), request.page, *fields);
    if (!self)
        co_return;
    if (page.isError())
        self->fail(stamp, dataSetFailureText(page.error()), page.error());
    else
        self->showPage(stamp, page.value().totalRecords, page.value().entities);
}

} // namespace legacy

#include "moc_list_screen.cpp"
