/*
 * Turns date text into Qt values in two independent ways. The pattern reader walks the pattern one
 * run of equal letters at a time while a shared position moves through the text, gathers the
 * fields, and only then builds a date-time, either checking each range or letting excess carry
 * over. The typed-day reader matches one fixed shape, lets QDate judge the calendar, then applies
 * the bounds.
 */
#include "utils/date_reader.h"

#include <QLocale>
#include <QRegularExpression>

namespace DateReader {

namespace {

// A field the pattern lacks keeps its default, so "HH:mm" yields a time on 1 January 1970. The
// 64-bit type leaves room for the lenient sum of seconds: 999999999 hours times 3600 would
// overflow an int.
struct Fields {
    qint64 year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Takes up to nine ASCII digits however long the pattern's run is, so "d" and "dd" read alike and
// adjacent number fields need a literal between them. Nine digits still fit the later casts to
// int. On failure pos and out stay untouched.
bool readNumber(const QString &text, qsizetype &pos, qint64 &out)
{
    const qsizetype start = pos;
    qint64 v = 0;
    while (pos < text.size() && text.at(pos).unicode() >= '0' && text.at(pos).unicode() <= '9' && pos - start < 9) {
        v = v * 10 + (text.at(pos).unicode() - '0');
        ++pos;
    }
    if (pos == start)
        return false;
    out = v;
    return true;
}

bool readMonthName(const QString &text, qsizetype &pos, qint64 &out)
{
    const QLocale c = QLocale::c();
    for (int m = 1; m <= 12; ++m) {
        const QString name = c.monthName(m, QLocale::ShortFormat);
        if (text.mid(pos, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            pos += name.size();
            out = m;
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QDateTime> read(const QString &text, const QString &pattern, bool strict)
{
    Fields f;
    qsizetype pos = 0;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar ch = pattern.at(i);
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == ch)
            ++run;
        if (QStringLiteral("dMyHms").contains(ch)) {
            bool ok = false;
            if (ch == u'M' && run >= 3) {
                ok = readMonthName(text, pos, f.month);
            } else {
                qint64 v = 0;
                ok = readNumber(text, pos, v);
                if (ok) {
                    switch (ch.unicode()) {
                    case 'd': f.day = v; break;
                    case 'M': f.month = v; break;
                    // Under "yy", 18 becomes 2018, while a number of 100 or more is kept as read.
                    case 'y': f.year = (run == 2 && v < 100) ? 2000 + v : v; break;
                    case 'H': f.hour = v; break;
                    case 'm': f.minute = v; break;
                    case 's': f.second = v; break;
                    }
                }
            }
            if (!ok)
                return std::nullopt;
        } else {
            // Literal characters must be there as written.
            for (qsizetype k = 0; k < run; ++k) {
                if (pos >= text.size() || text.at(pos) != ch)
                    return std::nullopt;
                ++pos;
            }
        }
        i += run;
    }

    if (strict) {
        if (pos != text.size())
            return std::nullopt;
        if (f.month < 1 || f.month > 12 || f.year < 1 || f.year > 9999)
            return std::nullopt;
        // Relies on the month and year having passed above; 29 February 2023 fails here because
        // that month has 28 days.
        if (f.day < 1 || f.day > QDate(int(f.year), int(f.month), 1).daysInMonth())
            return std::nullopt;
        if (f.hour > 23 || f.minute > 59 || f.second > 59)
            return std::nullopt;
        return QDateTime(QDate(int(f.year), int(f.month), int(f.day)), QTime(int(f.hour), int(f.minute), int(f.second)));
    }

    // Lenient: out-of-range fields roll over into the next unit.
    if (f.year < 1 || f.year > 9999)
        return std::nullopt;
    // Starting from the first of January keeps addMonths from clamping the day. For 31/02/2024 it
    // reaches 1 February, then adds 30 days to give 2 March; month 13 lands in January of the next
    // year.
    QDate d = QDate(int(f.year), 1, 1).addMonths(int(f.month - 1)).addDays(f.day - 1);
    if (!d.isValid())
        return std::nullopt;
    QDateTime dt(d, QTime(0, 0));
    dt = dt.addSecs(f.hour * 3600 + f.minute * 60 + f.second);
    return dt;
}

TypedDay readTypedDay(const QString &text, QDate first, QDate last)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QString ui = QStringLiteral("dd/MM/yyyy");
    static const QRegularExpression parts(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch())
        return {std::nullopt, QStringLiteral("Γράψτε την ημερομηνία ως ηη/μμ/εεεε (π.χ. 05/12/2018).")};
    const QDate day(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!day.isValid())
        return {std::nullopt, QStringLiteral("Η ημερομηνία %1 δεν υπάρχει.").arg(t)};
    const bool early = first.isValid() && day < first;
    const bool late = last.isValid() && day > last;
    // With two valid bounds the message names the whole range, whichever side was passed; the
    // single-bound messages follow.
    if ((early || late) && first.isValid() && last.isValid())
        return {std::nullopt, QStringLiteral("Η ημερομηνία πρέπει να είναι από %1 έως %2.").arg(first.toString(ui), last.toString(ui))};
    if (late)
        return {std::nullopt, QStringLiteral("Η ημερομηνία δεν μπορεί να είναι μετά τις %1.").arg(last.toString(ui))};
    if (early)
        return {std::nullopt, QStringLiteral("Η ημερομηνία δεν μπορεί να είναι πριν τις %1.").arg(first.toString(ui))};
    return {day, QString()};
}

} // namespace DateReader
