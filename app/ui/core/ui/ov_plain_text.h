#pragma once

#include "utils/shown_text.h"

#include <QString>
#include <QTextDocument>

// Data is plain text: what came from the backend, a file or the user is shown
// as written, never as markup. Labels take Qt::PlainText; a tool tip has no
// such switch (Qt reads any tip that looks like markup as rich text), so a tip
// made from data goes through plainToolTip.
namespace ovplain {

// The longest tip, or card text, left as it is: one line that fits on a screen.
inline constexpr qsizetype kPlainTipChars = 160;

// A tool tip that shows text as written: a short plain text as it is; a text
// that looks like markup, or a long one, escaped inside markup of our own,
// which also makes the tip wrap (Qt wraps only a rich tip). A tip is laid out
// whole each time it shows, so a long text gives its head (shownHead).
inline QString toolTip(const QString &text)
{
    const QString head = shownHead(text);
    if (head.size() <= kPlainTipChars && !Qt::mightBeRichText(head))
        return head;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + wrappable(head).toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace ovplain
