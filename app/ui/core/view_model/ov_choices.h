#pragma once

#include "models/dropdown_record.h"
#include "models/enums/enum.h"

#include <QList>
#include <QString>

#include <optional>

// What a record with a missing name or pk becomes in a list of choices.
enum class OVChoiceGaps {
    Kept,      // the description or value stays missing
    EmptyName, // a missing name is shown as ""; a missing pk has no value
};
// (Both missing as "": ovNameIdItems in ov_choice_items.h.)

// Lookup records ({pk, name}) as drop-down choices: the name shown, the pk as
// text for the value.
template <typename Record>
QList<Enum> ovChoices(const QList<Record> &records, OVChoiceGaps gaps = OVChoiceGaps::Kept)
{
    QList<Enum> out;
    out.reserve(records.size());
    for (const Record &r : records) {
        const std::optional<QString> name = gaps == OVChoiceGaps::Kept ? r.name : r.name.value_or(QString());
        std::optional<Json> value;
        if (r.pk)
            value = json::fromText(QString::number(*r.pk));
        out.append(Enum(name, value));
    }
    return out;
}
