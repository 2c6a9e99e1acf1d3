#include "ui/w4_mednotes/view_model/w4_mednote_format.h"

#include "utils/utils.h"

#include <QDate>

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

// The number written by n ASCII digits from position from; -1 when one is not.
int w4DigitsAt(const QString &text, int from, int n)
{
    int value = 0;
    for (int i = from; i < from + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The first ten characters ("yyyy-MM-dd") as "dd/MM/yyyy". A real day is
// rearranged as it stands: reading it through a local date and time would
// consult the time zone for every value of a page. Anything else takes the
// lenient reading (days and months roll over).
QString w4UiDay(const QString &text)
{
    const int year = w4DigitsAt(text, 0, 4), month = w4DigitsAt(text, 5, 2), day = w4DigitsAt(text, 8, 2);
    if (year < 1 || !QDate::isValid(year, month, day))
        return Utils::toUIDate(text.left(10));
    QString out;
    out.reserve(10);
    out.append(QStringView(text).mid(8, 2)).append(QLatin1Char('/')).append(QStringView(text).mid(5, 2));
    out.append(QLatin1Char('/')).append(QStringView(text).left(4));
    return out;
}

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
    Json out = Json::object();
    if (!row.is_object())
        return out;
    for (const auto &[key, value] : row.items())
        out[key] = json::str(formatTemporal(&value));
    out["deleted"] = json::str(formatDeleted(json::find(row, "deleted")).value_or(QString()));
    return out;
}

} // namespace w4
