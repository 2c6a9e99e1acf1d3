#include "ui/w4_mednotes/view_model/w4_mednote_format.h"

#include "models/grid/grid_text_row.h"
#include "utils/utils.h"

namespace {

// "dddd-dd-dd" at the start of text (any decimal digits, as a pattern's \d).
bool w4StartsWithIsoDate(const QString &text)
{
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!text[i].isDigit())
            return false;
    return true;
}

// The first ten characters ("yyyy-MM-dd") as "dd/MM/yyyy"; days and months
// out of range roll over.
QString w4UiDay(const QString &text) { return Utils::toUIDate(text.left(10)); }

} // namespace

namespace w4 {

QString formatTemporal(const Json *value)
{
    if (!value)
        return QString();
    const QString text = json::textForm(*value).value_or(QString());
    if (text.isEmpty() || !w4StartsWithIsoDate(text))
        return text;
    if (text.size() == 10)
        return w4UiDay(text);
    const QChar separator = text[10];
    if (separator != QLatin1Char('T') && separator != QLatin1Char(' '))
        return text;
    QString time;
    if (text.size() > 11) {
        time = text.mid(11);
        const qsizetype t = time.indexOf(QLatin1Char('T'));
        if (t >= 0)
            time.remove(t, 1);
    }
    return (w4UiDay(text) + QLatin1Char(' ') + time).trimmed();
}

std::optional<QString> formatDeleted(const Json *value)
{
    const QString text = value ? json::textForm(*value).value_or(QString()).trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    if (text == u"ΝΑΙ")
        return text;
    return QStringLiteral("Μη έγκυρο: ") + text;
}

Json normalizeRow(const Json &row)
{
    if (!row.is_object())
        return Json::object();
    Json out = grid::textRow(row, [](const Json &value) {
        return grid::startsWithDigit(value) ? json::str(formatTemporal(&value)) : grid::textOf(value);
    });
    out["deleted"] = json::str(formatDeleted(json::find(row, "deleted")).value_or(QString()));
    return out;
}

} // namespace w4
