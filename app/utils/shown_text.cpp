#include "utils/shown_text.h"

#include <QTextBoundaryFinder>

#include <optional>

const QString kShownTextCut = QStringLiteral("…\n(Εμφανίζεται μόνο η αρχή του κειμένου.)");

namespace {

// The last boundary between two characters at or before end.
qsizetype shownTextBoundary(QStringView text, qsizetype end)
{
    if (end <= 0 || end >= text.size())
        return end;
    // A few characters past the cut tell whether it falls inside one.
    const QString around = text.first(qMin(text.size(), end + 8)).toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around);
    finder.setPosition(end);
    if (finder.isAtBoundary())
        return end;
    return qMax<qsizetype>(0, finder.toPreviousBoundary());
}

// Where the head of text ends, or nothing when the whole text is shown.
// moreFollows: text is itself the start of something longer.
std::optional<qsizetype> shownTextCutAt(QStringView text, bool moreFollows)
{
    // Room for the mark (one line break of its own) within both bounds.
    const qsizetype room = kShownTextChars - kShownTextCut.size();
    const qsizetype scanned = qMin(text.size(), kShownTextChars + 1);
    qsizetype breaks = 0;
    qsizetype lastLineEnd = -1; // the break after the last line the head may keep
    for (qsizetype i = 0; i < scanned; ++i) {
        if (text[i] != QLatin1Char('\n'))
            continue;
        if (++breaks == kShownTextLines - 1)
            lastLineEnd = i;
    }
    const bool tooLong = text.size() > kShownTextChars;
    const bool tooManyLines = breaks >= kShownTextLines;
    if (!tooLong && !tooManyLines && !moreFollows)
        return std::nullopt;
    qsizetype end = qMin(text.size(), room);
    if (lastLineEnd >= 0 && lastLineEnd < end)
        end = lastLineEnd;
    return shownTextBoundary(text, end);
}

} // namespace

QString shownHead(QStringView text)
{
    const std::optional<qsizetype> cut = shownTextCutAt(text, false);
    return cut ? text.first(*cut).toString() + kShownTextCut : text.toString();
}

QString shownHead(QByteArrayView utf8)
{
    // Three bytes or more per character in the worst case: enough to show
    // and to know that there is more.
    const qsizetype most = 3 * kShownTextChars + 4;
    if (utf8.size() <= most)
        return shownHead(QString::fromUtf8(utf8));
    qsizetype n = most;
    while (n > 0 && (uchar(utf8[n]) & 0xC0) == 0x80) // not inside a character
        --n;
    const QString text = QString::fromUtf8(utf8.first(n));
    return text.first(*shownTextCutAt(text, true)) + kShownTextCut;
}

QStringList shownHeadLines(const QStringList &lines)
{
    // The lines as one text, as far as the bounds reach.
    QString joined;
    QList<qsizetype> starts;
    bool more = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (joined.size() > kShownTextChars || i >= kShownTextLines) {
            more = true;
            break;
        }
        if (i > 0)
            joined += QLatin1Char('\n');
        starts << joined.size();
        const qsizetype take = qMin(lines[i].size(), kShownTextChars + 1 - qMin(joined.size(), kShownTextChars));
        joined += QStringView(lines[i]).first(take);
        more = more || take < lines[i].size();
    }
    const std::optional<qsizetype> cut = shownTextCutAt(joined, more);
    if (!cut)
        return lines;
    QStringList out;
    for (qsizetype i = 0; i < starts.size() && (starts[i] < *cut || i == 0); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] - 1 : joined.size();
        out << joined.mid(starts[i], qMax<qsizetype>(0, qMin(end, *cut) - starts[i]));
    }
    out.last() += kShownTextCut;
    return out;
}

bool shownHeadIsCut(QStringView text)
{
    return shownTextCutAt(text, false).has_value();
}

namespace {

// Where breaks go into text: every kShownTextRun characters of a run longer
// than kShownTextLongRun, never inside a character.
QList<qsizetype> wrapBreaks(QStringView text)
{
    const auto breaks = [](QChar c) { return c.isSpace() || c == kShownTextBreak; };
    QList<qsizetype> out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (breaks(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !breaks(text[end]))
            ++end;
        if (end - i > kShownTextLongRun) {
            for (qsizetype at = i + kShownTextRun; at < end; at += kShownTextRun) {
                while (at < end && (text[at].isLowSurrogate() || text[at].isMark()))
                    ++at;
                if (at < end)
                    out << at;
            }
        }
        i = end;
    }
    return out;
}

QString withBreaks(QStringView text, const QList<qsizetype> &at)
{
    QString out;
    out.reserve(text.size() + at.size());
    qsizetype from = 0;
    for (const qsizetype b : at) {
        out += text.sliced(from, b - from);
        out += kShownTextBreak;
        from = b;
    }
    out += text.sliced(from);
    return out;
}

} // namespace

QString wrappable(const QString &text)
{
    const QList<qsizetype> at = wrapBreaks(text);
    return at.isEmpty() ? text : withBreaks(text, at);
}

QString wrappable(QStringView text)
{
    return withBreaks(text, wrapBreaks(text));
}

QString writtenBetween(QStringView text, qsizetype from, qsizetype to)
{
    // The k-th break stands before text[at[k]], at at[k] + k in what is shown.
    const QList<qsizetype> at = wrapBreaks(text);
    const auto written = [&](qsizetype shown) {
        qsizetype before = 0;
        while (before < at.size() && at[before] + before < shown)
            ++before;
        return qBound<qsizetype>(0, shown - before, text.size());
    };
    const qsizetype start = written(qMax<qsizetype>(0, from));
    return text.sliced(start, qMax<qsizetype>(0, written(to) - start)).toString();
}
