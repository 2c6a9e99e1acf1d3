#pragma once

// The dataset query protocol: a dataset's description, its pages of 20 rows
// and one detail row, each read by the legacy read rule. A service is a
// stateless value naming its two datasets; screens and the case search share
// the named values below.

#include "models/legacy/dataset/data_set_filter.h"
#include "models/legacy/dataset/data_set_row.h"
#include "models/legacy/dataset/screen_model.h"
#include "services/core/service_core.h"
#include "services/legacy/legacy_read.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <type_traits>

namespace legacy {

// One page of a list query.
template <typename T>
struct ListEntity {
    qint64 totalRecords = 0;
    QList<T> entities;
};

inline constexpr int kDataSetPageSize = 20;

// The text a dataset screen shows for a failure.
QString dataSetFailureText(const Error &error);

// GET /db/dataset/<name>. Any failure but 412 and the backend's own text reads
// "Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.".
QCoro::Task<Result<ScreenModel>> fetchDataSetDescription(QString name);
// POST /db/dataset/exec for one page (pageSize rows) of a dataset.
QCoro::Task<LegacyReply> execDataSet(QString name, QList<DataSetFilter> filters, int page, int pageSize, LegacyShape shape);

// A page's rows turned into T by fromJson (given a const LegacyRows &), in the
// reply's order.
template <typename F>
auto fetchDataSetPage(QString name, QList<DataSetFilter> filters, int page, F fromJson)
    -> QCoro::Task<Result<ListEntity<std::invoke_result_t<F, const LegacyRows &>>>>
{
    using Row = std::invoke_result_t<F, const LegacyRows &>;
    auto operation = [name, filters, page, fromJson]() -> QCoro::Task<ListEntity<Row>> {
        const LegacyReply reply = co_await execDataSet(name, filters, page, kDataSetPageSize, LegacyShape::Page);
        ListEntity<Row> out;
        out.totalRecords = reply.totalRecords;
        out.entities.reserve(qsizetype(reply.rows.size()));
        for (const LegacyRows &row : reply.rows)
            out.entities.append(fromJson(row));
        co_return out;
    };
    Result<ListEntity<Row>> result = co_await service::guarded<ListEntity<Row>>(std::move(operation));
    co_return result;
}

class ListDetailService {
public:
    constexpr ListDetailService(const char *listName, const char *detailName) : _list(listName), _detail(detailName) {}

    QString listDataSet() const { return QString::fromUtf8(_list); }
    QString detailDataSet() const { return QString::fromUtf8(_detail); }

    static QCoro::Task<Result<ScreenModel>> fetchData(QString name) { return fetchDataSetDescription(std::move(name)); }

    template <typename F>
    auto fetchList(QList<DataSetFilter> filters, int page, F fromJson) const
    {
        return fetchDataSetPage(listDataSet(), std::move(filters), page, std::move(fromJson));
    }
    // The list's rows read through a screen's field table (which must outlive them).
    QCoro::Task<Result<ListEntity<DataSetRow>>> fetchRows(QList<DataSetFilter> filters, int page, const RowFieldTable &table) const;
    // The detail dataset's rows for the tokens, one row per page.
    QCoro::Task<Result<QList<Json>>> fetchDetail(QList<DataSetFilter> filters) const;

private:
    const char *_list;
    const char *_detail;
};

// The attendance list, which has no detail dataset.
class ListService {
public:
    constexpr explicit ListService(const char *listName) : _list(listName) {}

    QString listDataSet() const { return QString::fromUtf8(_list); }
    QCoro::Task<Result<ScreenModel>> fetchData() const { return fetchDataSetDescription(listDataSet()); }
    QCoro::Task<Result<ListEntity<DataSetRow>>> fetchRows(QList<DataSetFilter> filters, int page, const RowFieldTable &table) const;

private:
    const char *_list;
};

// The services other code names. The names are Latin, whatever the screen's code.
inline constexpr ListDetailService N7Service{"N7List", "N7Detail"};
inline constexpr ListDetailService N26Service{"N26List", "N26Detail"};
inline constexpr ListDetailService N34Service{"N34List", "N34Detail"};
inline constexpr ListDetailService N56Service{"N56List", "N56Detail"};
inline constexpr ListDetailService N80Service{"N80List", "N80Detail"};
inline constexpr ListDetailService N82Service{"N82List", "N82Detail"};
inline constexpr ListService N61Service{"N61List"};

} // namespace legacy
