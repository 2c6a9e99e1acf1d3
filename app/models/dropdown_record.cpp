/*
 * Reads the {pk, name} lookup records in a strict and a lenient way, both sharing one integer
 * parser that fails on overflow.
 */
#include "models/dropdown_record.h"

std::optional<qint64> DropdownRecord::parseInteger(const QString &text)
{
    qint64 v = 0;
    return json::readWholeText(text, v) == json::WholeText::Exact ? std::optional<qint64>(v) : std::nullopt;
}

DropdownRecord DropdownRecord::readStrict(const Json &obj)
{
    const Json *pk = json::find(obj, "pk");
    if (!pk || !pk->is_string())
        json::formatFailure(QStringLiteral("\"pk\" is not a text"));
    DropdownRecord r;
    // A text such as "abc" gives pk 0 here, but no pk in readLenient; a missing or null pk has
    // already failed above.
    r.pk = json::exactIntegerText(json::qs(pk->get_ref<const std::string &>()), "pk").value_or(0);
    r.name = json::optText(obj, "name");
    return r;
}

DropdownRecord DropdownRecord::readLenient(const Json &obj)
{
    DropdownRecord r;
    if (const Json *pk = json::find(obj, "pk"))
        if (auto text = json::textForm(*pk))
            r.pk = json::exactIntegerText(*text, "pk");
    // A number is accepted as a name too: 5 becomes "5".
    if (const Json *name = json::find(obj, "name"))
        r.name = json::textForm(*name);
    return r;
}

QString DropdownRecord::describe(const char *className) const
{
    return QStringLiteral("%1(pk: %2, name: %3)")
        .arg(QString::fromUtf8(className), pk ? QString::number(*pk) : QStringLiteral("null"),
             name ? *name : QStringLiteral("null"));
}
