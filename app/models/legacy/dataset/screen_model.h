#pragma once

// The description of a dataset as the screens use it: its columns with their
// headers, types, enumerations and relations. Read strictly: a required text
// missing or of the wrong kind fails the whole description.

#include "models/enums/enum.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace legacy {

struct DataSetColumn {
    // The display name, and the key under which rows carry the column's value.
    QString header;
    // The source: a relation's alias, ".", a field name.
    std::optional<QString> value;
    std::optional<QString> enumName;
    // "Date", "DateTime", "Int", "Time", "Image", "Link"; nothing is text.
    std::optional<QString> type;
    bool searchable = false;
    std::optional<QString> fn;
    std::optional<QString> additionalLabel;
    QStringList args;

    static DataSetColumn fromJson(const Json &obj);
    // The header as the screens show it: without its "*".
    QString label() const;
    // The relation alias in front of the first "." of `value`, or "".
    QString alias() const;
    QString typeName() const { return type.value_or(QString()); }
};

struct DataSetRelation {
    // A table name, or "Table AS alias".
    QString dataTable;

    static DataSetRelation fromJson(const Json &obj);
};

struct DataSet {
    QString pkey;
    QList<DataSetRelation> relations;
    QList<DataSetColumn> columns;
    QStringList relationsLookups;

    static DataSet fromJson(const Json &obj);
    // The column of a header, if the description lists it.
    std::optional<DataSetColumn> column(const QString &header) const;
    // Alias → table: "Table AS alias" gives alias → Table, a bare table maps
    // to itself.
    QHash<QString, QString> relationships() const;
};

struct ScreenModel {
    DataSet dataSet;
    QHash<QString, QList<Enum>> enums;
    QHash<QString, QStringList> relations;

    static ScreenModel fromJson(const Json &obj);
};

} // namespace legacy
