#pragma once

#include "ui/core/view_model/list_view_model.h"

// A list view model that records what the frame asks of it.
class FakeListViewModel : public ListViewModel {
public:
    int refreshCount = 0;
    // The page each refreshList saw, in order.
    QList<qint64> refreshedPages;
    QList<FilterList> applied;

    Json getDefaultFilter() override
    {
        return Json{{"PageKey", pageStats().currentPage}, {"Filter", Json::object()}};
    }
    void refreshList() override
    {
        ++refreshCount;
        refreshedPages << pageStats().currentPage;
    }
    void applyFilter(const FilterList &filters) override { applied << filters; }
    QStringList getRefDataItems(const QString &key) override
    {
        if (key == u"Gender")
            return {QString(""), QStringLiteral("Άρρεν"), QStringLiteral("Θήλυ")};
        return {};
    }
    QString getRefDataDescription(const QString &key, const QString &code) override
    {
        if (key == u"Gender" || key == u"IncludeDeleted") {
            static const QHash<QString, QString> names{{"1", "Άρρεν"}, {"2", "Θήλυ"}, {"Y", "ΝΑΙ"}};
            return names.value(code);
        }
        return code;
    }

    // Stats of a finished load, as a module would set them.
    void loaded(qint64 page, qint64 pages, qint64 records, qint64 perPage = 50)
    {
        setPageStats(PageStats{page, pages, records, perPage});
    }
};
