#pragma once

#include "support/fixture_server.h"
#include "models/legacy/staff.h"
#include "utils/account_store.h"
#include "utils/clock.h"
#include "utils/config.h"
#include "utils/http_client.h"
#include "utils/result.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <QEventLoop>
#include <QTest>

#include <functional>
#include <optional>
#include <qcorotask.h>

#include <nlohmann/json.hpp>

// Optional texts are a column type of several tests' tables; declared once here
// because tests compiled in one batch share a single declaration.
Q_DECLARE_METATYPE(std::optional<QString>)

// Runs a task to completion on a nested event loop and returns its value (or
// rethrows its failure). Unlike QCoro::waitFor it needs no default-constructible
// value, so it works for Result<T>.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    std::optional<T> out;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            T value = co_await std::move(task);
            out.emplace(std::move(value));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*out);
}
inline void await(QCoro::Task<> &&task)
{
    await([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    }(std::move(task)));
}

// The open replies, and for each the loopback TCP sockets on its port as the
// kernel lists them (local, remote, state in hex: 01 established, 02 SYN sent,
// 06 time-wait, 0A listening): what a stuck wait names.
inline void reportOpenReplies()
{
    const QStringList open = OVHttpClient::openReplies();
    qWarning("still waiting for: %s", qPrintable(open.join(QStringLiteral(", "))));
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = tcp.readAll().split('\n');
    for (const QString &reply : open) {
        const int port = QUrl(reply.section(QLatin1Char(' '), 1, 1)).port();
        if (port <= 0)
            continue;
        const QByteArray hex = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 3 && (f[1].endsWith(hex) || f[2].endsWith(hex)))
                qWarning("  socket %s -> %s state %s", f[1].constData(), f[2].constData(), f[3].constData());
        }
    }
}

// Waits until every request of the shared client has had its reply (or its
// failure) handled by whoever sent it, and the events that handling posted
// have run (they may send more: those are waited for too). False when a
// request is still waiting after timeoutMs.
[[nodiscard]] inline bool networkSettled(int timeoutMs = 10000)
{
    // Open replies, and changes of what the client keeps on disk that its
    // work waits for between two requests.
    const auto busy = [] { return OVHttpClient::pending() > 0 || AccountStore::pending() > 0; };
    QDeadlineTimer deadline(timeoutMs);
    do {
        if (!QTest::qWaitFor([&busy] { return !busy(); }, int(qMax<qint64>(0, deadline.remainingTime())))) {
            reportOpenReplies();
            return false;
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (busy() && !deadline.hasExpired());
    if (busy())
        reportOpenReplies();
    return !busy();
}

// Fixes Clock::now() for as long as it lives, so that "today" is one day
// however long a test runs (and across midnight).
struct PinnedClock {
    static inline const QDateTime kNow = QDateTime(QDate(2026, 3, 5), QTime(10, 30));
    explicit PinnedClock(const QDateTime &at = kNow) { Clock::setOverride([at] { return at; }); }
    ~PinnedClock() { Clock::setOverride({}); }
    PinnedClock(const PinnedClock &) = delete;
    PinnedClock &operator=(const PinnedClock &) = delete;
};

// A short inactivity time-out of the shared client for as long as it lives:
// a reply the fixture withholds past it is one that never came.
struct ShortInactivityTimeout {
    const int saved = OVHttpClient::inactivityTimeoutMs();
    explicit ShortInactivityTimeout(int ms = 300) { OVHttpClient::setInactivityTimeoutMs(ms); }
    ~ShortInactivityTimeout() { OVHttpClient::setInactivityTimeoutMs(saved); }
    ShortInactivityTimeout(const ShortInactivityTimeout &) = delete;
    ShortInactivityTimeout &operator=(const ShortInactivityTimeout &) = delete;
};

// Signs a sample staff member in (or out, with an empty name) for the
// staff-name rules and the identity header.
inline void signInAs(const QString &staffName, const QString &email = QStringLiteral("doctor@example.org"),
                     const QString &realName = QString())
{
    if (staffName.isNull()) {
        StaffManager::instance().clear();
        return;
    }
    legacy::Staff s;
    s.staffName = staffName;
    s.staffRealName = realName.isEmpty() ? staffName : realName;
    s.staffeMail = email;
    StaffManager::instance().setStaff(s);
}

// The two ways a test ends the session the client works for, as a user does:
// "environment" points the client at another backend (otherHost), "account"
// signs out and signs in as another member of staff (kNextAccount) at the
// same backend, under the real name given if the test needs one.
inline const QStringList &sessionEnds()
{
    static const QStringList ends{QStringLiteral("environment"), QStringLiteral("account")};
    return ends;
}

inline const char *sessionEndText(const QString &how)
{
    return how == u"environment" ? "environment switched" : "signed out and in as another account";
}

// A data table of one column, "how", with a row for each way a session ends.
inline void sessionEndRows()
{
    QTest::addColumn<QString>("how");
    for (const QString &how : sessionEnds())
        QTest::newRow(sessionEndText(how)) << how;
}

inline const QString kNextAccount = QStringLiteral("m.papadaki@example.org");

inline void endSession(const QString &how, const QString &otherHost, const QString &nextRealName = QString())
{
    if (how == u"environment") {
        Config::overrideHost(otherHost);
        return;
    }
    signInAs(QString());
    signInAs(QStringLiteral("mpapadaki"), kNextAccount, nextRealName);
}

// Ends the session as endSession does, and gives what shown() read as it
// ended: at the switch, or at the sign-out before the next account signs in.
// Once that account has signed in, nothing may be on show: a failure is
// recorded when something is.
inline QString endSessionSaying(const QString &how, const QString &otherHost, const std::function<QString()> &shown,
                                const QString &nextRealName = QString())
{
    if (how == u"environment") {
        Config::overrideHost(otherHost);
        return shown();
    }
    signInAs(QString());
    const QString said = shown();
    signInAs(QStringLiteral("mpapadaki"), kNextAccount, nextRealName);
    [&shown] { QCOMPARE(shown(), QString()); }();
    return said;
}

// The body of a recorded request, parsed with its key order.
inline nlohmann::ordered_json bodyJson(const FixtureServer::Request &r)
{
    return nlohmann::ordered_json::parse(r.body.constData(), r.body.constData() + r.body.size());
}

// Whether a record reader accepts what it is given: false when it refuses it
// as malformed (a Format failure); any other failure is passed on.
inline bool reads(const std::function<void()> &read)
{
    try {
        read();
        return true;
    } catch (const OVFailure &f) {
        return f.kind() == FailureKind::Format ? false : throw;
    }
}

// Types text as key presses that carry it (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Types a script into w as a user would: "\b" is Backspace, "\n" is Enter,
// any other character a key press carrying it. Posted events run after every
// key, so a field that takes a value back after the current event is seen
// doing so.
inline void typeScript(QWidget *w, const QString &script)
{
    for (const QChar c : script) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (c == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCoreApplication::processEvents();
    }
}

// Words of Latin letters with no Greek among them: a programmer's or Qt's
// English text, which no failure the user reads may be.
inline bool latinOnly(const QString &text)
{
    bool latin = false;
    for (const QChar c : text) {
        if ((c >= QChar(0x0370) && c <= QChar(0x03FF)) || (c >= QChar(0x1F00) && c <= QChar(0x1FFF)))
            return false;
        latin = latin || (c.isLetter() && c.unicode() < 0x250);
    }
    return latin;
}
