#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// What the user is shown of a text that came from outside: a reply's body, a
// server's message, an exception's text. A label, a dialog or a tool tip lays
// out every character it is given, and a body of megabytes holds the window
// for seconds, so such a text is shown as its head: at most kShownTextChars
// characters in at most kShownTextLines lines, cut between two characters
// (never inside a surrogate pair or before a combining accent), ending in
// kShownTextCut when something was left out. A text within the bounds, and a
// head already cut, pass unchanged. Only the head is looked at.
inline constexpr qsizetype kShownTextChars = 4000;
inline constexpr qsizetype kShownTextLines = 100;
extern const QString kShownTextCut;

QString shownHead(QStringView text);
// The head of UTF-8 bytes (a reply's body), decoding only what is shown.
QString shownHead(QByteArrayView utf8);
// Lines shown one under another: their head together, as if joined by line
// breaks; the last line kept ends in the mark when lines were left out.
QStringList shownHeadLines(const QStringList &lines);
