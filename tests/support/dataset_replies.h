#pragma once

// Replies of the dataset protocol for fixture scripts. The rows travel as text
// inside "json"; building them here keeps escaped quotes out of raw string
// literals, which moc misreads.

#include <QByteArray>

#include <nlohmann/json.hpp>

// {"responseEntity": {fields…, "json": rowsText}}
inline QByteArray datasetRowsReply(const char *rowsText, const char *fields = "{}")
{
    nlohmann::ordered_json entity = nlohmann::ordered_json::parse(fields);
    entity["json"] = rowsText;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["responseEntity"] = entity;
    return QByteArray::fromStdString(body.dump());
}
