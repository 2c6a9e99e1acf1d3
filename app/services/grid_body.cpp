/*
 * Turns the text of grid fields into the JSON values of a request body. The field's key picks the
 * conversion: an integer where the text parses as one, a strict real number, or plain text.
 * Amounts already placed in a body as strings can be converted afterwards in place.
 */
#include "services/grid_body.h"

#include "models/grid/grid_envelope.h"
#include "utils/typed_number.h"

#include <cmath>

namespace gridbody {

// Never rejects the input: a text that does not parse as an integer goes on as text.
Json integerOrText(const QString &text)
{
    if (const auto v = grid::parseInteger(text))
        return Json(*v);
    return json::fromText(text);
}

// Blank text is sent as an empty text, not as zero. Anything else must read as a finite number, or
// a format failure names the field and quotes the trimmed text.
Json realNumber(const QString &field, const QString &text)
{
    const TypedNumberReading typed = readTypedNumber(text);
    if (typed.kind == TypedNumberReading::Kind::Blank)
        return json::fromText(QString());
    bool ok = false;
    // The 0.0 is never returned: for a text that is not a number ok stays false, and the check
    // below throws.
    const double v = typed.kind == TypedNumberReading::Kind::Number ? typed.plain.toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(v))
        json::formatFailure(QStringLiteral("%1 is not a number: \"%2\"").arg(field, text.trimmed()));
    return Json(v);
}

// The match is case-sensitive and the spellings differ: "medNotePriority" is in the list, while
// "mednotePriority" would be treated as text.
bool isMednoteIdField(const QString &key)
{
    static const QStringList ids{
        QStringLiteral("mednote"), QStringLiteral("mednoteHosp"), QStringLiteral("mednoteStatus"),
        QStringLiteral("mednoteWriter"), QStringLiteral("mednoteEditor"), QStringLiteral("mednoteEditSupervisor"),
        QStringLiteral("mednoteDraftOperator"), QStringLiteral("mednotePhysicalFileLocation"),
        QStringLiteral("medNotePriority"), QStringLiteral("mednoteClinic"), QStringLiteral("clinic"),
        QStringLiteral("patient"), QStringLiteral("hospCuratorDoctor"), QStringLiteral("hospAdmitionDoctor"),
        QStringLiteral("hospFamilyDoctor"), QStringLiteral("hospSecondAttendingDoctor"),
        QStringLiteral("hospAttendingDoctor"), QStringLiteral("hospInsurance"), QStringLiteral("medNoteGrade"),
    };
    return ids.contains(key);
}

Json mednoteValue(const QString &key, const QString &text)
{
    return isMednoteIdField(key) ? integerOrText(text) : json::fromText(text);
}

// An absent text is handled as an empty one. Only the quantity passes through typedNumberAsSent
// before the integer attempt; the id fields are parsed as they stand.
Json pricingDetailValue(const QString &key, const std::optional<QString> &text)
{
    const QString t = text.value_or(QString());
    if (key == QLatin1String("pricingDetailQuantity"))
        return integerOrText(typedNumberAsSent(t));
    if (key == QLatin1String("pricingDetail") || key == QLatin1String("pricing") || key == QLatin1String("hosp"))
        return integerOrText(t);
    if (key == QLatin1String("pricingDetailPrice") || key == QLatin1String("pricingDetailTotal"))
        return realNumber(key, t);
    return json::fromText(t);
}

void typePricingDetailAmounts(Json &body)
{
    for (const char *key : {"pricingDetailPrice", "pricingDetailTotal"}) {
        auto it = body.find(key);
        // A missing key or an amount that is already a number is left alone. If the second amount
        // throws, the first has already been replaced in the caller's body.
        if (it != body.end() && it->is_string())
            *it = realNumber(QString::fromLatin1(key), json::qs(it->get_ref<const std::string &>()));
    }
}

} // namespace gridbody
