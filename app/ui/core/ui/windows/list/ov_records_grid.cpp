/*
 * Turns a list view model's state into a read-only table: JSON rows are flattened into one array
 * of cell texts, and the view's cells are painted from that array. A change of state runs rebuild,
 * which empties or refills the model, sets the overlay and, when idle, emits loaded; reselect
 * hangs on that signal to make the last opened row current again. Sorting is held outside the
 * grid: a header click goes out as sortRequested, and the marks are read back through the
 * isSortedBy callback. Opening and reselecting identify a record by the text of its id cell, not
 * by its JSON value.
 */
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/ui/ov_plain_text.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/view_model/list_view_model.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/utils.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

const QString OVRecordsGrid::kNoResults = QStringLiteral("Δεν υπάρχουν αποτελέσματα");

// ---- OVRecordsModel --------------------------------------------------------------

OVRecordsModel::OVRecordsModel(QList<ListField> columns, QObject *parent)
    : QAbstractTableModel(parent), _columns(std::move(columns))
{
}

// A linear search in which the first column wins when two share a field. The -1 for an unknown
// field can go straight into cellText, which answers it with "".
int OVRecordsModel::columnOf(const QString &field) const
{
    for (int i = 0; i < _columns.size(); ++i)
        if (_columns[i].field == field)
            return i;
    return -1;
}

QString OVRecordsModel::cellTextOf(const Json &value)
{
    // Null is caught before dump(), which would otherwise show the word "null" in the cell.
    if (value.is_null())
        return QString();
    if (value.is_string())
        return json::qs(value.get_ref<const std::string &>());
    // Numbers, booleans and nested values show as compact JSON: 12 gives "12", true gives "true".
    // Strings are handled above because dump() would put quotes around them.
    return json::qs(value.dump());
}

void OVRecordsModel::setRows(const QList<Json> &rows)
{
    // The reset makes the view drop its current index and selection, so a row that should stay
    // current has to be selected again after the load.
    beginResetModel();
    const int cols = int(_columns.size());
    _rowCount = int(rows.size());
    _cells.clear();
    // After clear(), resize fills the array with empty strings. Fields a row lacks are therefore
    // already "" and the loop below can simply pass over them.
    _cells.resize(size_t(_rowCount) * size_t(cols));
    // The keys are converted once per column, not once per cell.
    std::vector<std::string> keys;
    keys.reserve(size_t(cols));
    for (const ListField &c : _columns)
        keys.push_back(c.field.toStdString());
    size_t at = 0;
    for (const Json &row : rows) {
        // The cell position advances in the loop header, so the continue for a row that is not an
        // object still uses up that row's slots and the following rows stay aligned.
        for (int c = 0; c < cols; ++c, ++at) {
            if (!row.is_object())
                continue;
            auto it = row.find(keys[size_t(c)]);
            if (it != row.end())
                _cells[at] = cellTextOf(*it);
        }
    }
    endResetModel();
}

void OVRecordsModel::clear()
{
    // Skips a needless reset when there are no rows, as when an error follows loading, which has
    // already emptied the model.
    if (_rowCount == 0)
        return;
    beginResetModel();
    _rowCount = 0;
    _cells.clear();
    endResetModel();
}

QString OVRecordsModel::cellText(int row, int column) const
{
    if (row < 0 || row >= _rowCount || column < 0 || column >= _columns.size())
        return QString();
    // Row-major position: with 5 columns, row 1 and column 2 give 1 * 5 + 2 = 7.
    return _cells[size_t(row) * size_t(_columns.size()) + size_t(column)];
}

QString OVRecordsModel::cellText(int row, const QString &field) const
{
    return cellText(row, columnOf(field));
}

int OVRecordsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent, which is a cell, reports none; columnCount
    // follows the same rule.
    return parent.isValid() ? 0 : _rowCount;
}

int OVRecordsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_columns.size());
}

QVariant OVRecordsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && _tooltips)) {
        const QString &t = _cells[size_t(index.row()) * size_t(_columns.size()) + size_t(index.column())];
        // An empty cell gives no tooltip at all. The tooltip is built from the stored text, not
        // from the shortened one the cell displays.
        if (role == Qt::ToolTipRole)
            return t.isEmpty() ? QVariant() : QVariant(ovplain::toolTip(t));
        // The view lays out a cell's whole text to elide it, at every paint.
        return shownHead(t);
    }
    return {};
}

QVariant OVRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < _columns.size()) {
        // A title is the backend's text too.
        if (role == Qt::DisplayRole)
            return shownHead(_columns[section].title);
        if (role == Qt::ToolTipRole)
            return ovplain::toolTip(_columns[section].title);
    }
    return {};
}

Qt::ItemFlags OVRecordsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- OVRecordsGrid ---------------------------------------------------------------

OVRecordsGrid::OVRecordsGrid(ListViewModel *viewModel, QList<ListField> columns, std::function<QList<Json>()> rows,
                             QWidget *parent)
    : QWidget(parent), _vm(viewModel), _rows(std::move(rows)), _view(new QTableView(this)),
      _model(new OVRecordsModel(std::move(columns), this))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(_view);

    _view->setModel(_model);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setSelectionBehavior(QAbstractItemView::SelectRows);
    _view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view must not sort by itself: row numbers are used directly as model rows, and the order
    // is the one the rows arrive in.
    _view->setSortingEnabled(false);
    _view->setWordWrap(false);
    _view->setTextElideMode(Qt::ElideRight);
    _view->setContextMenuPolicy(Qt::NoContextMenu);
    _view->setAlternatingRowColors(true);
    _view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->verticalHeader()->hide();
    // Fixed row heights and column widths: laying out a page never measures cells.
    _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->verticalHeader()->setDefaultSectionSize(34);
    QHeaderView *h = _view->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    // Headers ignore clicks until setServerSort is given a callback.
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setStretchLastSection(false);
    h->setContextMenuPolicy(Qt::NoContextMenu);
    QFont hf = h->font();
    hf.setWeight(QFont::Medium);
    h->setFont(hf);
    // Widths come from the titles alone and are set once, after setModel has given the header its
    // sections. The user can still drag them, as the resize mode is Interactive.
    for (int c = 0; c < _model->columnCount(); ++c)
        h->resizeSection(c, int(std::ceil(Utils::calculateColumnWidth(shownHead(_model->columns()[c].title)))));
    _view->setStyleSheet(QStringLiteral(
        "QTableView { border: none; gridline-color: #E0E3EA; selection-background-color: %1; selection-color: %2; }"
        "QHeaderView::section { background: %3; border: none; border-bottom: 1px solid #C3C7CF;"
        " border-right: 1px solid #E0E3EA; padding: 6px 8px; color: %4; }")
                             .arg(OVColors::primaryContainer().name(), OVColors::onPrimaryContainer().name(),
                                  OVColors::surface().name(), OVColors::onSurface().name()));

    // Has to exist before the rebuild() at the end of the constructor, which already sets or
    // clears the overlay.
    _overlay = new OVViewportOverlay(_view->viewport());

    // Both click signals stay connected and _openOn is read at the moment of the click, so
    // setOpenOn can be called at any time after construction.
    connect(_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (_openOn == OpenOn::DoubleClick && index.isValid())
            Q_EMIT openRequested(index.row());
    });
    connect(_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (_openOn == OpenOn::SingleClick && index.isValid())
            Q_EMIT openRequested(index.row());
    });

    if (_vm)
        connect(_vm, &ListViewModel::listRecordsStateChanged, this, &OVRecordsGrid::rebuild);
    // Shows the state the view model is already in, since the signal reports only later changes. A
    // loaded emitted here reaches no outside listener, because none can be connected yet.
    rebuild();
}

void OVRecordsGrid::rebuild()
{
    // A missing or destroyed view model counts as idle, so the rows callback is still asked and
    // must cope with that.
    const ListRecordsState state = _vm ? _vm->listRecordsState() : ListRecordsState::idle;
    switch (state) {
    case ListRecordsState::loading:
        showSortMarks();
        _model->clear();
        setOverlay(new OVLoadingIndicator);
        break;
    case ListRecordsState::error: {
        showSortMarks();
        _model->clear();
        // The guarded pointer turns a retry after the view model's destruction into a no-op.
        // _onRetry is looked up on the click, so a handler set while the error is showing is used
        // too.
        QPointer<ListViewModel> vm = _vm;
        auto *err = _vm && _vm->lastError() ? new OVError(*_vm->lastError()) : new OVError(QString());
        err->setOnRetry([this, vm] {
            if (_onRetry)
                _onRetry();
            else if (vm)
                vm->refreshList();
        });
        setOverlay(err);
        break;
    }
    case ListRecordsState::idle: {
        showSortMarks();
        _model->setRows(_rows ? _rows() : QList<Json>());
        if (_model->rowCount() == 0) {
            auto *none = new QLabel(kNoResults);
            none->setTextFormat(Qt::PlainText);
            none->setAlignment(Qt::AlignCenter);
            // Lets the mouse reach the table underneath the text.
            none->setAttribute(Qt::WA_TransparentForMouseEvents);
            setOverlay(none);
        } else {
            setOverlay(nullptr);
        }
        // Emitted last, so listeners find the new rows in the model and the overlay settled. An
        // empty result emits it as well.
        Q_EMIT loaded();
        break;
    }
    }
}

void OVRecordsGrid::setOverlay(QWidget *overlay)
{
    // The rows' background shows through.
    if (overlay)
        overlay->setAutoFillBackground(false);
    _overlay->set(overlay);
}

void OVRecordsGrid::setServerSort(SortedBy isSortedBy)
{
    // An empty callback switches server sort off again: the headers stop being clickable and the
    // indicator is hidden.
    _isSortedBy = std::move(isSortedBy);
    QHeaderView *h = _view->horizontalHeader();
    h->setSectionsClickable(bool(_isSortedBy));
    h->setSortIndicatorShown(bool(_isSortedBy));
    h->setSortIndicatorClearable(true);
    // Connected once, whatever the number of calls.
    connect(h, &QHeaderView::sectionClicked, this, &OVRecordsGrid::headerClicked, Qt::UniqueConnection);
    showSortMarks();
}

OVRecordsGrid::SortMark OVRecordsGrid::sortMark(int column) const
{
    if (!_isSortedBy || column < 0 || column >= _model->columns().size())
        return SortMark::None;
    // Ascending is asked first, so it wins if the callback says yes to both directions.
    const QString &field = _model->columns()[column].sortField;
    if (_isSortedBy(field, SortMark::Ascending))
        return SortMark::Ascending;
    if (_isSortedBy(field, SortMark::Descending))
        return SortMark::Descending;
    return SortMark::None;
}

void OVRecordsGrid::showSortMarks()
{
    if (!_isSortedBy)
        return;
    QHeaderView *h = _view->horizontalHeader();
    // The header has a single indicator, so the first column with a mark gets it, even if several
    // columns share the sort field.
    for (int c = 0; c < _model->columnCount(); ++c) {
        const SortMark mark = sortMark(c);
        if (mark != SortMark::None) {
            h->setSortIndicator(c, mark == SortMark::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            return;
        }
    }
    // Section -1 removes the indicator when no column is sorted.
    h->setSortIndicator(-1, Qt::AscendingOrder);
}

void OVRecordsGrid::headerClicked(int column)
{
    if (!_isSortedBy || column < 0 || column >= _model->columns().size())
        return;
    SortMark next = SortMark::Ascending;
    // The next mark is worked out from what the module holds, not from the header's indicator,
    // which the click has already changed. A column sorted descending thus asks for None.
    switch (sortMark(column)) {
    case SortMark::None: next = SortMark::Ascending; break;
    case SortMark::Ascending: next = SortMark::Descending; break;
    case SortMark::Descending: next = SortMark::None; break;
    }
    // The header flipped its own indicator on the click: until the module
    // answers, it shows what the module holds.
    showSortMarks();
    Q_EMIT sortRequested(_model->columns()[column].sortField, next);
    // A listener may have changed the order during the signal, so the marks are read once more.
    showSortMarks();
}

bool OVRecordsGrid::selectRow(const QString &field, const QString &value)
{
    // The match is exact, on the cell's text, and the first of several equal rows wins. Making a
    // row current this way does not open it, since opening listens to clicks.
    const int column = _model->columnOf(field);
    if (column < 0)
        return false;
    for (int r = 0; r < _model->rowCount(); ++r) {
        if (_model->cellText(r, column) == value) {
            const QModelIndex index = _model->index(r, column);
            _view->setCurrentIndex(index);
            _view->scrollTo(index, QAbstractItemView::PositionAtCenter);
            return true;
        }
    }
    return false;
}

void OVRecordsGrid::setReopen(Reopen reopen)
{
    // Read before the move below overwrites it. Later calls only swap the callbacks: openRow and
    // reselect read _reopen when they run, and connecting again would open a row twice per click.
    const bool first = !_reopen.open;
    _reopen = std::move(reopen);
    if (!first)
        return;
    connect(this, &OVRecordsGrid::openRequested, this, &OVRecordsGrid::openRow);
    connect(this, &OVRecordsGrid::loaded, this, &OVRecordsGrid::reselect);
}

bool OVRecordsGrid::openRow(int row)
{
    // A row out of range or an unknown idField passes "" to open, so the callback has to refuse an
    // empty id.
    return _reopen.open && _reopen.open(_model->cellText(row, _reopen.idField));
}

std::optional<QString> OVRecordsGrid::currentCell(const QString &field) const
{
    const QModelIndex current = _view->currentIndex();
    // Nothing is returned only when no row is current; an unknown field on a current row gives ""
    // instead.
    if (!current.isValid() || current.row() >= _model->rowCount())
        return std::nullopt;
    return _model->cellText(current.row(), field);
}

void OVRecordsGrid::reselect()
{
    // Clearing comes before the last id is looked up, or it would undo the selection made below.
    if (_reopen.clearCurrent)
        _view->setCurrentIndex(QModelIndex());
    if (!_reopen.takeLast)
        return;
    // Found or not, the next load selects nothing of its own.
    const std::optional<QString> last = _reopen.takeLast();
    // An empty id is skipped because it would match the first row whose id cell is blank.
    if (last && !last->isEmpty())
        selectRow(_reopen.idField, *last);
}

void OVRecordsGrid::nameStates(const QString &prefix)
{
    // The prefix is captured by value, as the lambda lives on in the connection after this call
    // returns.
    const auto name = [this, prefix] {
        const ListRecordsState state = _vm ? _vm->listRecordsState() : ListRecordsState::idle;
        const char *suffix = state == ListRecordsState::loading ? "_list_loading"
                             : state == ListRecordsState::error ? "_list_error"
                                                                : "_list_loaded";
        setObjectName(prefix + QLatin1String(suffix));
    };
    // Connected after the constructor's rebuild, so it runs after it: by the time the name ends in
    // "_list_loaded", the rows are already in place.
    if (_vm)
        connect(_vm, &ListViewModel::listRecordsStateChanged, this, name);
    name();
}

#include "moc_ov_records_grid.cpp"
