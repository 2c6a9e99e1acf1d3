// The dataset protocol: a dataset's description, its pages and detail rows
// read through the screens' field tables, and the filters built from a
// description's columns.

#include "fuzz_support.h"

#include "models/legacy/dataset/data_set_filter.h"
#include "models/legacy/dataset/data_set_row.h"
#include "models/legacy/dataset/screen_model.h"
#include "services/legacy/legacy_read.h"
#include "ui/screens/n26/n26_fields.h"
#include "ui/screens/n34/n34_fields.h"
#include "ui/screens/n80/n80_fields.h"
#include "ui/screens/n82/n82_fields.h"

namespace fuzz_datasets {

using namespace legacy;

// One field of every kind, optional and required, with and without a second key.
const RowFieldTable &everyKind()
{
    static const RowFieldTable table{
        {"key", "Id", nullptr, RowKind::Key},
        {"text", "Text", "Text2", RowKind::Text, "-"},
        {"required", "Required", nullptr, RowKind::Text, "", true},
        {"integer", "Integer", nullptr, RowKind::Integer, "7"},
        {"real", "Real", nullptr, RowKind::Real, "0"},
        {"any", "Any", nullptr, RowKind::AnyText},
        {"digits", "Digits", "Digits2", RowKind::Digits},
    };
    return table;
}

// The synthetic table goes first, so each kind it lists is tried whatever the screens' own tables
// hold. The list carries pointers only, so the tables behind it have to outlive it.
QList<const RowFieldTable *> tables()
{
    return {&everyKind(), &n26Fields(), &n34Fields(), &n80Fields(), &n82Fields()};
}

// A template because the two callers pass different containers: the page reading passes the
// reply's rows as they come, the detail reading a QList<Json> it has filled.
template <typename J>
void readRows(const J &rows)
{
    for (const RowFieldTable *table : tables()) {
        for (const auto &row : rows) {
            // The guard sits inside both loops, so a refusal ends one pairing of table and row and
            // the next still runs. With these five tables, three rows make fifteen attempts.
            fuzz::refusable([&] {
                DataSetRow read = DataSetRow::read(*table, row);
                // Each field is read as text, integer and real whatever its declared kind, so the
                // mismatched conversions run too. A refusal here also skips the key and the write
                // below.
                for (const RowField &field : table->fields()) {
                    const QString name = QString::fromLatin1(field.name);
                    read.text(name);
                    read.integer(name);
                    read.real(name);
                }
                read.key();
                // The write comes last, so the reads above see the row as it arrived. It targets
                // the table's first field, which in everyKind() is the one of kind Key, and
                // front() needs a table with at least one field.
                read.setText(QString::fromLatin1(table->fields().front().name), QStringLiteral("σημείωση"));
            });
        }
    }
}

void description(const HttpResponse &reply)
{
    fuzz::refusable([&] {
        const ScreenModel model = ScreenModel::fromJson(readLegacy(LegacyShape::Data, reply).data);
        model.dataSet.relationships();
        QList<DataSetFilter> filters;
        for (const DataSetColumn &column : model.dataSet.columns) {
            column.label();
            column.alias();
            model.dataSet.column(column.header);
            const FilterColumn named(column);
            // Each column adds six entries, so two columns make twelve, and the list ends on a
            // connective with nothing after it. The values are fixed; only the columns come from
            // the input.
            filters << DataSetFilter::field(named, QStringLiteral("τιμή")) << DataSetFilter::like(named, QStringLiteral("%"))
                    << DataSetFilter::compare(named, Comparison::AtLeast, QStringLiteral("1"))
                    << DataSetFilter::isNull(named)
                    << DataSetFilter::dateExpression(named, Comparison::AtMost, DataSetDateExpression::GreekDayEnd)
                    << DataSetFilter::connective(Connective::And);
        }
        const Json sent = filtersJson(filters);
        // A description without columns must still give an array, of size 0. A mismatch aborts
        // instead of throwing, so the guard around this cannot hide it.
        fuzz::check(sent.is_array() && sent.size() == size_t(filters.size()), "every filter is sent");
    });
}

} // namespace fuzz_datasets

ORV_FUZZ_TARGET(datasets)
{
    using namespace fuzz_datasets;
    const fuzz::Choice in = fuzz::choose(data, size);
    // The low bits choose the reading, the next ones the status it came with.
    static const int statuses[] = {200, 200, 200, 412, 404, 500};
    // Dividing by 3 first keeps the status independent of the reading: selector 10 gives 10 % 3 =
    // 1, the page, and 10 / 3 = 3, status 412.
    const HttpResponse reply = fuzz::reply(in.rest, statuses[(in.selector / 3) % 6]);
    switch (in.selector % 3) {
    case 0: description(reply); break;
    // This outer guard is for readLegacy, which runs before readRows has set up its own guards.
    case 1: fuzz::refusable([&] { readRows(readLegacy(LegacyShape::Page, reply).rows); }); break;
    case 2:
        fuzz::refusable([&] {
            QList<Json> rows;
            for (const LegacyRows &row : readLegacy(LegacyShape::Detail, reply).rows)
                rows.append(Json(row));
            readRows(rows);
        });
        break;
    }
    return 0;
}
