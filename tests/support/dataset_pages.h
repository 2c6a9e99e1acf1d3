#pragma once

// Every row a dataset list gives for a token list, page after page, as a
// list screen reads them when the user scrolls to the end.

#include "services/legacy/list_detail_service.h"
#include "support/test_support.h"
#include "ui/screens/data_set_screen.h"

inline Result<QList<legacy::DataSetRow>> allDatasetRows(const char *listDataSet, const QList<legacy::DataSetFilter> &filters,
                                                       const legacy::RowFieldTable &fields)
{
    const legacy::ListService list{listDataSet};
    QList<legacy::DataSetRow> rows;
    // A bound, so that a backend that never ends its pages ends the test.
    for (int page = 1; page <= 200; ++page) {
        auto got = await(list.fetchRows(filters, page, fields));
        if (got.isError())
            return got.error();
        rows += got.value().entities;
        if (got.value().entities.isEmpty() || rows.size() >= got.value().totalRecords)
            break;
    }
    return makeOk(rows);
}

// The rows of a dataset screen's first tab, for the signed-in staff member.
inline Result<QList<legacy::DataSetRow>> defaultTabRows(const legacy::DataSetScreenEntry &entry)
{
    return allDatasetRows(entry.listDataSet, entry.defaultFilters(entry.currentIdentity()), *entry.fields);
}
