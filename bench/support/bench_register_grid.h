#pragma once

// The timed pair of a register's list: a page from the loopback fixture
// through the register's view model into its grid, laid out offscreen,
// against a bare QStandardItemModel in a QTableView filled with the grid's
// final strings.
#include "support/test_support.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <benchmark/benchmark.h>

#include <QStandardItemModel>
#include <QTableView>

#include <memory>
#include <vector>

inline void benchLayOutTable(QTableView *view)
{
    view->doItemsLayout();
    benchmark::DoNotOptimize(view->grab());
}

// Each pass loads the page anew (the reference lists were loaded once
// before) and lays the grid out.
template <typename ViewModel>
void benchRegisterGridFromFixture(benchmark::State &state, const std::shared_ptr<ViewModel> &vm,
                                  const QList<ListField> &columns, int rows)
{
    const std::weak_ptr<ViewModel> weak = vm;
    OVRecordsGrid grid(vm.get(), columns, [weak] { return weak.lock()->rows(); });
    grid.resize(1280, 800);
    for (auto _ : state) {
        await(vm->loadList->execute());
        if (vm->rows().size() != rows || grid.model()->rowCount() != rows) {
            state.SkipWithError("the page did not load");
            break;
        }
        benchLayOutTable(grid.view());
    }
}

// The strings a grid shows for rows, row by row, already at hand.
template <typename Rows>
std::vector<QString> benchGridCells(const Rows &rows, const QList<ListField> &columns)
{
    std::vector<QString> cells;
    for (const Json &row : rows)
        for (const ListField &c : columns)
            cells.push_back(json::textFormOf(row, c.field.toStdString()));
    return cells;
}

// The baseline: cells (row by row) put into a bare QStandardItemModel in a
// QTableView of the given size, laid out, each pass.
inline void benchBareTable(benchmark::State &state, const std::vector<QString> &cells, int rows, int columns,
                           QSize size = QSize(1280, 800))
{
    QTableView view;
    view.resize(size);
    for (auto _ : state) {
        QStandardItemModel model(rows, columns);
        size_t at = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                model.setItem(r, c, new QStandardItem(cells[at++]));
        view.setModel(&model);
        benchLayOutTable(&view);
        view.setModel(nullptr);
    }
}

// The baseline of a register: the grid's final strings in a bare model.
template <typename ViewModel>
void benchBareStandardItemModel(benchmark::State &state, const ViewModel &vm, const QList<ListField> &columns, int rows)
{
    benchBareTable(state, benchGridCells(vm.rows(), columns), rows, int(columns.size()));
}
