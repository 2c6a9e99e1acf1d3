#pragma once

// What a test backend keeps of a value, when its reads lag its writes as a
// read replica's do: a read shows the value as it stood lag before, while the
// test sees the latest. Safe across the fixture server's threads.

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

template <typename T>
class LaggingStore {
public:
    using Clock = std::chrono::steady_clock;

    explicit LaggingStore(T value = T(), std::chrono::milliseconds lag = std::chrono::milliseconds(0)) : _lag(lag)
    {
        _writes.push_back({Clock::time_point::min(), std::move(value)});
    }

    void setLag(std::chrono::milliseconds lag)
    {
        const std::lock_guard lock(_mutex);
        _lag = lag;
    }
    // A write: the value from now on, for reads once the lag has passed.
    void set(T value)
    {
        const std::lock_guard lock(_mutex);
        const Clock::time_point now = Clock::now();
        // What no read can see any more goes.
        while (_writes.size() > 1 && _writes[1].first <= now - _lag)
            _writes.pop_front();
        _writes.push_back({now, std::move(value)});
    }
    // A value as if written long ago: every read shows it at once.
    void setSettled(T value)
    {
        const std::lock_guard lock(_mutex);
        _writes.clear();
        _writes.push_back({Clock::time_point::min(), std::move(value)});
    }
    // The value the last write left.
    T get() const
    {
        const std::lock_guard lock(_mutex);
        return _writes.back().second;
    }
    // What a read shows now: the last write made at least lag ago.
    T read() const
    {
        const std::lock_guard lock(_mutex);
        const Clock::time_point seen = Clock::now() - _lag;
        for (auto it = _writes.rbegin(); it != _writes.rend(); ++it)
            if (it->first <= seen)
                return it->second;
        return _writes.front().second;
    }

private:
    mutable std::mutex _mutex;
    std::chrono::milliseconds _lag;
    std::deque<std::pair<Clock::time_point, T>> _writes;
};

// How a backend may keep a text it is sent, other than as sent.
namespace keptForm {
// Every line end as CR LF, as a Windows backend writes them.
inline QString crLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}
// Every line end as LF.
inline QString lf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
// Each line without its trailing spaces, and the text trimmed, as a column
// that trims on save keeps it; its line ends as sent.
inline QString trimmedLines(QString text)
{
    static const QRegularExpression trailing(QStringLiteral("[ \t]+(?=\r\n|\r|\n|$)"));
    return text.remove(trailing).trimmed();
}
} // namespace keptForm
