#pragma once

// A dataset screen as data: what the list and detail frames need from one
// N-coded screen. The texts (code, title, search column and caption, detail
// route and title) stay in the route table of Screens; an entry adds the
// datasets, the row's field table, the default filter, the card and the
// detail card's own parts.

#include "models/legacy/dataset/data_set_filter.h"
#include "models/legacy/dataset/data_set_row.h"
#include "models/legacy/navigation.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace legacy {

// The identity a screen's default filter names, copied when its page is made.
enum class ScreenIdentity { None, StaffEmail, StaffName, AccountName };

struct DataSetTab {
    const char *icon;
    const char *label;
};

// A column function of a detail card: the row values named by the column's
// "Args", in order (null where the row lacks one), to the text shown.
using ColumnFunction = std::function<QString(const QList<Json> &args)>;

struct DataSetScreenEntry {
    // The list's route key: Screens::datasetList gives its texts.
    const char *route = nullptr;
    const char *listDataSet = nullptr;
    // Nothing for a list without detail cards.
    const char *detailDataSet = nullptr;
    // The rows' field table; its Key field is the detail card's key.
    const RowFieldTable *fields = nullptr;
    // The column the detail card asks for with its key.
    std::optional<FilterColumn> keyColumn = std::nullopt;
    ScreenIdentity identity = ScreenIdentity::None;
    // The default tokens, built anew on every call, for the copied identity.
    QList<DataSetFilter> (*defaultFilters)(const QString &me) = nullptr;
    // The card's content for a row.
    QWidget *(*card)(const DataSetRow &row) = nullptr;
    // The bottom tabs; "Λίστα εγγραφών" and "Με φίλτρο" when empty. Three
    // tabs make the middle one list every row.
    QList<DataSetTab> tabs = {};
    // The detail card's column functions and the elements under its lines.
    QHash<QString, ColumnFunction> (*columnFunctions)() = nullptr;
    QList<QWidget *> (*additionalWidgets)(const Json &row) = nullptr;
    // A card that names the copied identity (a role line); used instead of
    // card when set.
    QWidget *(*identityCard)(const DataSetRow &row, const QString &me) = nullptr;
    // The texts of a list that the route table does not hold (the lists
    // built anew for the signed-in user).
    DatasetListTexts (*ownTexts)() = nullptr;

    QList<DataSetTab> shownTabs() const;
    DatasetListTexts texts() const;
    // The identity the default filter names, read now.
    QString currentIdentity() const;
};

} // namespace legacy
