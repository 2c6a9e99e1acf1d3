#pragma once

#include "ui/core/ui/windows/list/ov_viewport_overlay.h"

#include "models/list_field.h"
#include "utils/json.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ListViewModel;
class QTableView;

// The rows of a records grid as the texts its cells show: one text per column,
// taken from each row map by the column's field (null and missing give "").
class OVRecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit OVRecordsModel(QList<ListField> columns, QObject *parent = nullptr);

    const QList<ListField> &columns() const { return _columns; }
    int columnOf(const QString &field) const;

    // Replaces every row.
    void setRows(const QList<Json> &rows);
    void clear();
    void setTooltips(bool on) { _tooltips = on; }

    QString cellText(int row, int column) const;
    // The text a row shows under field, "" when there is no such column or row.
    QString cellText(int row, const QString &field) const;

    // How a row value becomes a cell's text.
    static QString cellTextOf(const Json &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<ListField> _columns;
    std::vector<QString> _cells; // row-major, rows × columns
    int _rowCount = 0;
    bool _tooltips = true;
};

// The records grid of a list page: the module's columns, read-only, each cell
// one line cut with an ellipsis and its whole text as tooltip. It follows the
// view model's row state: a spinner while loading, the error view (with a
// retry) after a failure, otherwise the rows of the last load or "Δεν
// υπάρχουν αποτελέσματα".
class OVRecordsGrid : public QWidget {
    Q_OBJECT
public:
    enum class OpenOn { DoubleClick, SingleClick };
    // A column header's sort mark.
    enum class SortMark { None, Ascending, Descending };
    Q_ENUM(SortMark)
    // Whether the server's order is that sort field in that direction.
    using SortedBy = std::function<bool(const QString &sortField, SortMark mark)>;

    // rows gives the view model's rows of the last load when they are shown.
    OVRecordsGrid(ListViewModel *viewModel, QList<ListField> columns, std::function<QList<Json>()> rows,
                  QWidget *parent = nullptr);

    void setOpenOn(OpenOn openOn) { _openOn = openOn; }
    void setTooltips(bool on) { _model->setTooltips(on); }
    // What the error view's retry does; the view model's refreshList by default.
    void setOnRetry(std::function<void()> onRetry) { _onRetry = std::move(onRetry); }

    // Makes the first row whose field shows value the current one and scrolls
    // to it. Returns whether there was one.
    bool selectRow(const QString &field, const QString &value);

    // Server sort: the headers become clickable and show the marks isSortedBy
    // gives for each column's sort field. A click moves that column's mark
    // none -> ascending -> descending -> none and reports it through
    // sortRequested; the rows are never reordered here, the marks follow
    // isSortedBy again once the module has loaded in the new order.
    void setServerSort(SortedBy isSortedBy);
    // The mark a column's header shows (None without server sort).
    SortMark sortMark(int column) const;

    // How a register's rows open and come back: a row opens through open
    // with the text of its idField cell (false: not a record the register
    // opens); after each load, the id takeLast gives (the record opened last,
    // which the register then forgets) makes its row current again.
    struct Reopen {
        QString idField;
        std::function<bool(const QString &cellText)> open;
        std::function<std::optional<QString>()> takeLast;
        // A load also leaves no current row of its own.
        bool clearCurrent = false;
    };
    // The user's open (openRequested) goes through reopen.open from now on.
    void setReopen(Reopen reopen);
    // Opens a row as the user's open does; false when it did not open.
    bool openRow(int row);
    // The current row's value of a field, untrimmed; nothing without a current row.
    std::optional<QString> currentCell(const QString &field) const;

    // The grid's object name follows the rows' state: prefix + "_list_loading",
    // "_list_error" or "_list_loaded" (what a test or a screenshot looks for).
    void nameStates(const QString &prefix);

    QTableView *view() const { return _view; }
    OVRecordsModel *model() const { return _model; }
    // What lies where the rows would be (spinner, error view or the
    // "no results" text), or null while rows are shown.
    QWidget *stateOverlay() const { return _overlay->current(); }

    static const QString kNoResults;

Q_SIGNALS:
    // The rows of a load are shown.
    void loaded();
    // The user opened a row (by double click, or single click where set).
    void openRequested(int row);
    // The user asked for the order of a column's sort field (server sort only).
    void sortRequested(const QString &sortField, OVRecordsGrid::SortMark mark);

private:
    void rebuild();
    void reselect();
    void setOverlay(QWidget *overlay);
    void showSortMarks();
    void headerClicked(int column);

    QPointer<ListViewModel> _vm;
    std::function<QList<Json>()> _rows;
    std::function<void()> _onRetry;
    Reopen _reopen;
    SortedBy _isSortedBy;
    OpenOn _openOn = OpenOn::DoubleClick;
    QTableView *_view;
    OVRecordsModel *_model;
    OVViewportOverlay *_overlay = nullptr;
};

// The rows of a grid's view model as OVRecordsGrid asks for them; none once
// the view model is gone.
template <typename ViewModel>
std::function<QList<Json>()> ovRowsOf(const std::shared_ptr<ViewModel> &viewModel)
{
    std::weak_ptr<ViewModel> weak = viewModel;
    return [weak] {
        const auto vm = weak.lock();
        return vm ? vm->rows() : QList<Json>();
    };
}

// Reopening by a text id the view model keeps in slot (trimmed when trim).
template <typename ViewModel>
OVRecordsGrid::Reopen ovReopenByText(const std::shared_ptr<ViewModel> &viewModel, const char *idField,
                                     std::optional<QString> ViewModel::*slot, std::function<void(const QString &id)> open,
                                     bool trim = false)
{
    std::weak_ptr<ViewModel> weak = viewModel;
    return {QString::fromLatin1(idField),
            [weak, slot, open = std::move(open), trim](const QString &cell) {
                const auto vm = weak.lock();
                const QString id = trim ? cell.trimmed() : cell;
                if (!vm || id.isEmpty())
                    return false;
                (*vm).*slot = id;
                open(id);
                return true;
            },
            [weak, slot]() -> std::optional<QString> {
                const auto vm = weak.lock();
                return vm ? std::exchange((*vm).*slot, std::nullopt) : std::nullopt;
            }};
}

// The number the view model keeps in slot, taken, as the text a row shows.
template <typename ViewModel>
std::function<std::optional<QString>()> ovTakeNumber(const std::shared_ptr<ViewModel> &viewModel,
                                                     std::optional<qint64> ViewModel::*slot)
{
    std::weak_ptr<ViewModel> weak = viewModel;
    return [weak, slot]() -> std::optional<QString> {
        const auto vm = weak.lock();
        if (!vm)
            return std::nullopt;
        const std::optional<qint64> last = std::exchange((*vm).*slot, std::nullopt);
        return last ? std::optional<QString>(QString::number(*last)) : std::nullopt;
    };
}

// Reopening by a whole-number id (the trimmed cell) the view model keeps in slot.
template <typename ViewModel>
OVRecordsGrid::Reopen ovReopenByNumber(const std::shared_ptr<ViewModel> &viewModel, const char *idField,
                                       std::optional<qint64> ViewModel::*slot, std::function<void(qint64 id)> open)
{
    std::weak_ptr<ViewModel> weak = viewModel;
    return {QString::fromLatin1(idField),
            [weak, slot, open = std::move(open)](const QString &cell) {
                bool ok = false;
                const qint64 id = cell.trimmed().toLongLong(&ok);
                const auto vm = weak.lock();
                if (!ok || !vm)
                    return false;
                (*vm).*slot = id;
                open(id);
                return true;
            },
            ovTakeNumber(viewModel, slot)};
}
