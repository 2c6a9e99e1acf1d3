/*
 * Reads one diagnosis entry from JSON under its Greek keys and renders it as text.
 */
#include "models/mdiagnosis/mdiagnosis.h"

MDiagnosis MDiagnosis::fromJson(const Json &obj)
{
    MDiagnosis d;
    d.pk = json::optText(obj, "Κωδικός");
    d.name = json::optText(obj, "Περιγραφή");
    // Set before the lookup, so a parsed entry has a definite flag; only one built elsewhere can
    // print "null" for it.
    d.primaryFlag = false;
    if (const Json *flag = json::find(obj, "PrimaryFlag"); flag && !flag->is_null()) {
        if (!flag->is_boolean())
            json::formatFailure(QStringLiteral("\"PrimaryFlag\" is not a boolean"));
        d.primaryFlag = flag->get<bool>();
    }
    return d;
}

QString MDiagnosis::toString() const
{
    return QStringLiteral("MDiagnosis(pk: %1, name: %2, primaryFlag: %3)")
        .arg(pk.value_or(QStringLiteral("null")), name.value_or(QStringLiteral("null")),
             primaryFlag ? (*primaryFlag ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null"));
}
