/*
 * Registers the factories that build a dataset screen's list and detail pages on demand. The entry
 * is held as a function and called again when a page opens, not copied at load time.
 */
#include "ui/screens/data_set_routes.h"

#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

namespace legacy {

DataSetRoutes::DataSetRoutes(const DataSetScreenEntry &(*entry)(), DataSetPages pages)
{
    const QString route = QString::fromUtf8(entry().route);
    Screens::wire(route, [entry, list = pages.list](std::optional<qint64>) -> QWidget * {
        return list ? list() : new ListScreen(entry());
    });
    if (!entry().detailDataSet && !pages.detail)
        return;
    const QString detailRoute = route + QStringLiteral("_detail");
    // A route opened without an id asks for key 0, and a route without a title gets an empty one.
    Screens::wire(detailRoute, [entry, detail = pages.detail, detailRoute](std::optional<qint64> id) -> QWidget * {
        const QString title = Screens::detailTitle(detailRoute).value_or(QString());
        return detail ? detail(id.value_or(0), title) : new DetailScreen(entry(), id.value_or(0), title);
    });
}

} // namespace legacy
