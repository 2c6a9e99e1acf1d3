#pragma once

#include "utils/session.h"

#include <QString>

#include <functional>
#include <optional>

// A short message at the bottom of the window, from anywhere. Each message
// replaces the one on screen; nothing happens before the window exists.
class SnackbarService {
public:
    // Without a duration, a message stays as long as it takes to read
    // (readingMs), four seconds at least.
    static void show(const QString &text, std::optional<int> durationMs = std::nullopt);
    static constexpr int kDefaultDurationMs = 4000;
    static int readingMs(const QString &text);

    // A run's message (a late "saved", a step that failed): shown while the
    // session the run started under is current, or as that session ends (the
    // sign-out, the switch of environment itself); after that, nothing, so
    // that nothing of one account or backend is shown in the next session.
    static void showFor(const SessionScope &scope, const QString &text, std::optional<int> durationMs = std::nullopt);
    // What the end of a session says (what was on its way, what goes back to
    // the user): said with whatever else that end says, in one message, and
    // gone from the screen when the next session begins.
    static void showAtEnd(const QString &text, std::optional<int> durationMs = std::nullopt);
};

// A run on its way past its page, told of as its session ends: while it
// lives, the end of the session it was started under says its text (what the
// run stored, what it may have, what it will not send), once, with the other
// runs'. Its later messages go through SnackbarService::showFor, and so say
// nothing once that session has ended.
class RunOnItsWay {
public:
    // atEnd: the text as the run stands when its session ends; "" says nothing.
    RunOnItsWay(SessionScope scope, std::function<QString()> atEnd);
    ~RunOnItsWay();
    RunOnItsWay(const RunOnItsWay &) = delete;
    RunOnItsWay &operator=(const RunOnItsWay &) = delete;

    const SessionScope &scope() const { return _scope; }
    QString atEndText() const { return _atEnd ? _atEnd() : QString(); }

private:
    const SessionScope _scope;
    const std::function<QString()> _atEnd;
};
