/*
 * Carries out the dataset queries: a GET for a dataset's description and a POST for its rows. Both
 * replies pass through readLegacy, which throws on a refusal, and service::guarded around the
 * public fetches turns that into a failed Result. Row lists go through fetchDataSetPage, details
 * straight through execDataSet.
 */
#include "services/legacy/list_detail_service.h"

namespace legacy {

namespace {

QUrl dataSetExecAddress()
{
    return service::address(QStringLiteral("/db/dataset/exec"));
}

// The page number goes out unchanged as "pageKey". The third page of a list is sent as pageKey 3,
// pageSize 20.
Json dataSetRequestBody(const QString &name, const QList<DataSetFilter> &filters, int page, int pageSize)
{
    Json body = Json::object();
    body["datasetId"] = json::str(name);
    body["filters"] = filtersJson(filters);
    Json paging = Json::object();
    paging["pageKey"] = page;
    paging["pageSize"] = pageSize;
    body["paging"] = std::move(paging);
    return body;
}

} // namespace

QString dataSetFailureText(const Error &error)
{
    return error.toString();
}

QCoro::Task<Result<ScreenModel>> fetchDataSetDescription(QString name)
{
    auto operation = [name]() -> QCoro::Task<ScreenModel> {
        try {
            const QUrl url = service::address(QStringLiteral("/db/dataset/") + service::segment(name));
            const HttpResponse reply = co_await httpClient().get(url);
            const LegacyReply read = readLegacy(LegacyShape::Data, reply);
            co_return ScreenModel::fromJson(read.data);
        } catch (...) {
            // Covers the model's own parsing too, so a malformed description also shows the
            // communication text. It has to stay inside the catch block, since it rethrows the
            // failure in flight.
            rethrowAsCommunicationProblem();
        }
    };
    Result<ScreenModel> result = co_await service::guarded<ScreenModel>(std::move(operation));
    co_return result;
}

// Throws instead of returning a Result, so callers wrap it in service::guarded. Failures keep
// their own text here, unlike those of a description.
QCoro::Task<LegacyReply> execDataSet(QString name, QList<DataSetFilter> filters, int page, int pageSize, LegacyShape shape)
{
    const QByteArray body = QByteArray::fromStdString(dataSetRequestBody(name, filters, page, pageSize).dump());
    const HttpResponse reply = co_await httpClient().postQuery(dataSetExecAddress(), service::jsonContentType, body);
    co_return readLegacy(shape, reply);
}

QCoro::Task<Result<ListEntity<DataSetRow>>> ListDetailService::fetchRows(QList<DataSetFilter> filters, int page, const RowFieldTable &table) const
{
    // Only the table's address enters the reader, which runs after the reply arrives, so the table
    // must live until the task ends.
    const RowFieldTable *fields = &table;
    auto readRow = [fields](const LegacyRows &row) { return DataSetRow::read(*fields, row); };
    Result<ListEntity<DataSetRow>> result = co_await fetchDataSetPage(listDataSet(), std::move(filters), page, readRow);
    co_return result;
}

QCoro::Task<Result<QList<Json>>> ListDetailService::fetchDetail(QList<DataSetFilter> filters) const
{
    const QString name = detailDataSet();
    auto operation = [name, filters]() -> QCoro::Task<QList<Json>> {
        // Page 1 with a page size of 1 asks for a single row.
        const LegacyReply reply = co_await execDataSet(name, filters, 1, 1, LegacyShape::Detail);
        QList<Json> rows;
        // The rows were parsed without key order, so these objects have their keys sorted, not in
        // the reply's order.
        for (const LegacyRows &row : reply.rows)
            rows.append(Json(row));
        co_return rows;
    };
    Result<QList<Json>> result = co_await service::guarded<QList<Json>>(std::move(operation));
    co_return result;
}

QCoro::Task<Result<ListEntity<DataSetRow>>> ListService::fetchRows(QList<DataSetFilter> filters, int page, const RowFieldTable &table) const
{
    const RowFieldTable *fields = &table;
    auto readRow = [fields](const LegacyRows &row) { return DataSetRow::read(*fields, row); };
    Result<ListEntity<DataSetRow>> result = co_await fetchDataSetPage(listDataSet(), std::move(filters), page, readRow);
    co_return result;
}

} // namespace legacy
