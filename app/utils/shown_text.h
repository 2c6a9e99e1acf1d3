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
// Whether shownHead leaves something out of text.
bool shownHeadIsCut(QStringView text);

// A label that wraps breaks lines only between words, so a run of thousands
// of characters without a space (a token, a base64 body, a path) is laid out
// as one line wider than the window, and the window scrolls sideways. A run
// longer than kShownTextLongRun gets an invisible break opportunity (a
// zero-width space) after every kShownTextRun characters. Words, addresses
// and codes are shorter: they keep breaking at their spaces, and are copied
// as they are.
inline constexpr qsizetype kShownTextRun = 40;
inline constexpr qsizetype kShownTextLongRun = 200;
inline constexpr QChar kShownTextBreak{0x200B};
QString wrappable(QStringView text);
// The same, handing back text itself (shared) when it needs no break.
QString wrappable(const QString &text);
// What shown[from, to) shows of text, where shown is wrappable(text): text as
// written, without the breaks, for what the user copies.
QString writtenBetween(QStringView text, qsizetype from, qsizetype to);
