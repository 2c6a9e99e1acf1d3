#pragma once

#include <QString>
#include <QTextDocument>

// Data is plain text: what came from the backend, a file or the user is shown
// as written, never as markup. Labels take Qt::PlainText; a tool tip has no
// such switch (Qt reads any tip that looks like markup as rich text), so a tip
// made from data goes through plainToolTip.
namespace ovplain {

// A tool tip that shows text as written: a text that looks like markup is
// escaped inside markup of our own, anything else is left as it is.
inline QString toolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace ovplain
