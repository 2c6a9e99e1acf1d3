#include "ui/w4_mednotes/view_model/w4_mednote_format.h"

#include "models/grid/grid_text_row.h"
#include "utils/utils.h"

#include <QDate>

#include <algorithm>
#include <string>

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

// formatTemporal's rule on a text in place, for the texts it can take without
// going through QString (every date of every row of a page): ASCII, and a day
// that needs no rolling over. False leaves the text to the general rule.
bool w4FormatAsciiTemporal(std::string &text)
{
    const std::size_t head = std::min<std::size_t>(text.size(), 11);
    for (std::size_t i = 0; i < head; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    const auto digit = [&text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return true;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!digit(i))
            return true;
    const auto number = [&text](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    const int year = number(0, 4);
    if (year < 1 || !QDate::isValid(year, number(5, 2), number(8, 2)))
        return false;
    std::string out{text[8], text[9], '/', text[5], text[6], '/', text[0], text[1], text[2], text[3]};
    if (text.size() > 10) {
        if (text[10] != 'T' && text[10] != ' ')
            return true;
        std::string time = text.substr(11);
        for (char c : time)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        const std::size_t t = time.find('T');
        if (t != std::string::npos)
            time.erase(t, 1);
        out += ' ';
        out += time;
        // The text ends trimmed, as QString::trimmed() trims ASCII.
        while (out.back() == ' ' || (out.back() >= '\t' && out.back() <= '\r'))
            out.pop_back();
    }
    text = std::move(out);
    return true;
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

Json normalizeRow(const Json &row) { return normalizeRow(Json(row)); }

Json normalizeRow(Json &&row)
{
    if (!row.is_object())
        return Json::object();
    const Json *deletedValue = json::find(row, "deleted");
    const QString deleted = formatDeleted(deletedValue).value_or(QString());
    Json out = grid::textRowInPlace(std::move(row), [](std::string &text) {
        if (grid::startsWithDigit(std::string_view(text)) && !w4FormatAsciiTemporal(text)) {
            const Json value(text);
            text = json::str(formatTemporal(&value));
        }
    });
    out["deleted"] = json::str(deleted);
    return out;
}

} // namespace w4
