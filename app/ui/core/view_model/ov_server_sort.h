#pragma once

#include "ui/core/ui/windows/list/ov_records_grid.h"

#include <QString>

#include <memory>

class ListViewModel;

// The server order of a list view model: "orderBy" and "orderDir" in its
// filter map, the default map's values when the filter has none. A column
// header's mark shows only while the user chose that order; clearing it
// goes back to the default order.
class OVServerSort {
public:
    using SortMark = OVRecordsGrid::SortMark;

    // defaultOrderBy stands where even the default filter map has no order.
    OVServerSort(ListViewModel *viewModel, const char *defaultOrderBy)
        : _vm(viewModel), _defaultOrderBy(defaultOrderBy) {}

    QString orderBy() const;
    QString orderDir() const;
    // Whether the user chose the order (a header shows a mark).
    bool active() const { return _active; }
    // The new order into the filter, then the first page.
    void apply(const QString &sortField, SortMark mark);
    bool isSortedBy(const QString &sortField, SortMark mark) const;

private:
    ListViewModel *_vm;
    const char *_defaultOrderBy;
    bool _active = false;
};

// Makes a grid's headers follow and change the view model's server order;
// the view model gives its OVServerSort through serverSort().
template <typename ViewModel>
void ovBindServerSort(OVRecordsGrid *grid, const std::shared_ptr<ViewModel> &viewModel)
{
    std::weak_ptr<ViewModel> weak = viewModel;
    grid->setServerSort([weak](const QString &field, OVRecordsGrid::SortMark mark) {
        const auto vm = weak.lock();
        return vm && vm->serverSort().isSortedBy(field, mark);
    });
    QObject::connect(grid, &OVRecordsGrid::sortRequested, grid,
                     [weak](const QString &field, OVRecordsGrid::SortMark mark) {
                         if (const auto vm = weak.lock())
                             vm->serverSort().apply(field, mark);
                     });
}
