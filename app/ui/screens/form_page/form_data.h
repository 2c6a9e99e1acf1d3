#pragma once

// Reading the form pages' reference data: the envelope by the legacy read
// rule, then strict readers of its four shapes. A key that a page reads and
// the reply lacks (or holds in another shape) fails the whole load.

#include "models/enums/enum.h"
#include "utils/http_client.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <qcorotask.h>

#include <string_view>

namespace forms {

// NPS code and patient name, in the reply's order.
using PatientList = QList<QPair<QString, QString>>;

// GET <host><encodedPathAndQuery>, read by the legacy read rule: its
// "responseEntity".
QCoro::Task<Json> getReference(QString encodedPathAndQuery);

// "enums": enumeration name → [{"description", "value"}], in reply order.
EnumMap readEnumMap(const Json &entity, std::string_view key = "enums");
// "relations": name → [text].
QHash<QString, QStringList> readRelations(const Json &entity, std::string_view key = "relations");
// "patients": NPS code → name, as pairs in reply order.
PatientList readPatients(const Json &entity, std::string_view key = "patients");
// "staff" and like lists: [text].
QStringList readTexts(const Json &entity, std::string_view key);

} // namespace forms
