/*
 * Reads a dataset's description from JSON into plain structs and answers a few questions about the
 * result. ScreenModel::fromJson is the entry: it hands "dataset" to DataSet::fromJson, which
 * builds relations and columns through a shared list reader, and then reads its two maps through
 * one helper. Some keys are read only for their check and their value is dropped. Nothing is kept
 * of the JSON itself, so it may go once the reading is done.
 */
#include "models/legacy/dataset/screen_model.h"

namespace legacy {

namespace {

// Keeps "not said" apart from false, so the caller picks the default. A 1 or a "true" is no
// boolean and fails.
std::optional<bool> screenModelFlag(const Json &obj, std::string_view key)
{
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_boolean())
        json::formatFailure(QStringLiteral("\"%1\" is not a flag").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return v->get<bool>();
}

// A list under key: empty when absent or null, else an array of T.
template <typename T>
QList<T> screenModelList(const Json &obj, std::string_view key)
{
    QList<T> out;
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return out;
    json::expectArray(*v);
    for (const Json &item : *v) {
        json::expectObject(item, QStringLiteral("A description element"));
        // An element is never skipped: one that cannot be read fails the whole list. T needs a
        // static fromJson taking an object.
        out.append(T::fromJson(item));
    }
    return out;
}

// Takes the value itself rather than a key, so it can serve both as the reader of a map's values
// and behind screenModelTextsAt().
QStringList screenModelTexts(const Json &v)
{
    QStringList out;
    if (v.is_null())
        return out;
    json::expectArray(v);
    for (const Json &item : v) {
        if (!item.is_string())
            json::formatFailure(QStringLiteral("A list of texts holds something else"));
        out << json::qs(item.get_ref<const std::string &>());
    }
    return out;
}

QStringList screenModelTextsAt(const Json &obj, std::string_view key)
{
    const Json *v = json::find(obj, key);
    return v ? screenModelTexts(*v) : QStringList();
}

// An object under key (absent or null: nothing), each value read by read.
template <typename T, typename F>
QHash<QString, T> screenModelMap(const Json &obj, std::string_view key, F read)
{
    QHash<QString, T> out;
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return out;
    json::expectObject(*v, QString::fromUtf8(key.data(), qsizetype(key.size())));
    for (auto it = v->begin(); it != v->end(); ++it)
        out.insert(json::qs(it.key()), read(it.value()));
    return out;
}

QList<Enum> screenModelEnumItems(const Json &items)
{
    QList<Enum> out;
    if (items.is_null())
        return out;
    json::expectArray(items);
    for (const Json &item : items) {
        json::expectObject(item, QStringLiteral("An enumeration item"));
        out << Enum::fromJson(item);
    }
    return out;
}

void screenModelEnumRecord(const Json &obj)
{
    // The texts are thrown away; the calls matter for their failure when one is missing.
    json::requiredText(obj, "Group");
    json::requiredText(obj, "FKey");
}

} // namespace

DataSetColumn DataSetColumn::fromJson(const Json &obj)
{
    DataSetColumn c;
    c.header = json::requiredText(obj, "Header");
    c.value = json::optText(obj, "Value");
    c.enumName = json::optText(obj, "Enum");
    json::optText(obj, "Subquery");
    // The flag is not kept, yet a "Readonly" that is neither a boolean nor null still fails the
    // column.
    screenModelFlag(obj, "Readonly");
    c.type = json::optText(obj, "Type");
    c.searchable = screenModelFlag(obj, "Searchable").value_or(false);
    c.fn = json::optText(obj, "Fn");
    c.additionalLabel = json::optText(obj, "AdditionalLabel");
    c.args = screenModelTextsAt(obj, "Args");
    return c;
}

QString DataSetColumn::label() const
{
    QString out = header;
    // remove() changes the string in place, so it works on a copy: the header must keep its "*"
    // because rows are keyed by it. "ICD10*" gives "ICD10".
    return out.remove(QLatin1Char('*'));
}

QString DataSetColumn::alias() const
{
    if (!value)
        return {};
    // "p.Name" gives "p"; a value without a dot, such as "Name", has no alias and gives "".
    const qsizetype dot = value->indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : value->left(dot);
}

DataSetRelation DataSetRelation::fromJson(const Json &obj)
{
    DataSetRelation r;
    r.dataTable = json::requiredText(obj, "DataTable");
    // These three must be present, but only the table's name is kept.
    json::requiredText(obj, "PKey");
    json::requiredText(obj, "FKey");
    json::requiredText(obj, "LookupKey");
    return r;
}

DataSet DataSet::fromJson(const Json &obj)
{
    json::expectObject(obj, QStringLiteral("\"dataset\""));
    DataSet d;
    json::requiredText(obj, "DataTable");
    d.pkey = json::requiredText(obj, "PKey");
    d.relations = screenModelList<DataSetRelation>(obj, "Relations");
    const Json *enums = json::find(obj, "Enums");
    if (enums && !enums->is_null()) {
        json::expectArray(*enums);
        for (const Json &e : *enums)
            screenModelEnumRecord(json::expectObject(e, QStringLiteral("An enumeration")));
    }
    screenModelTextsAt(obj, "CalcArray");
    screenModelTextsAt(obj, "Calc");
    // Checked apart because the list reader would turn a missing "Columns" into an empty list and
    // let the description through. An empty array is still accepted.
    const Json *columns = json::find(obj, "Columns");
    if (!columns || columns->is_null())
        json::formatFailure(QStringLiteral("\"Columns\" is missing"));
    d.columns = screenModelList<DataSetColumn>(obj, "Columns");
    d.relationsLookups = screenModelTextsAt(obj, "RelationsLookups");
    return d;
}

std::optional<DataSetColumn> DataSet::column(const QString &header) const
{
    // The comparison is exact, "*" included, so "ICD10" does not find "ICD10*". With a repeated
    // header the first column wins, and the caller gets a copy.
    for (const DataSetColumn &c : columns)
        if (c.header == header)
            return c;
    return std::nullopt;
}

QHash<QString, QString> DataSet::relationships() const
{
    static const QString as = QStringLiteral(" AS ");
    QHash<QString, QString> out;
    for (const DataSetRelation &r : relations) {
        // "Patients AS p" gives p → Patients. The match needs the capitals and both spaces, so
        // "Patients as p" maps to itself whole. When two relations share an alias, the later one
        // replaces the earlier.
        const qsizetype at = r.dataTable.indexOf(as);
        if (at >= 0)
            out.insert(r.dataTable.mid(at + as.size()), r.dataTable.left(at));
        else
            out.insert(r.dataTable, r.dataTable);
    }
    return out;
}

ScreenModel ScreenModel::fromJson(const Json &obj)
{
    json::expectObject(obj, QStringLiteral("The description"));
    const Json *dataset = json::find(obj, "dataset");
    if (!dataset)
        json::formatFailure(QStringLiteral("\"dataset\" is missing"));
    ScreenModel m;
    m.dataSet = DataSet::fromJson(*dataset);
    // Both maps may be absent or null, which gives an empty hash; only "dataset" has to be there.
    m.enums = screenModelMap<QList<Enum>>(obj, "enumsData", screenModelEnumItems);
    m.relations = screenModelMap<QStringList>(obj, "relationsData", screenModelTexts);
    return m;
}

} // namespace legacy
