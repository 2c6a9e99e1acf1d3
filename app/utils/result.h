#pragma once

#include "utils/stack_trace.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

// The value of an operation that yields nothing. Its own type, not
// std::monostate: a coroutine task keeps its value in a variant that already
// holds std::monostate, and could not hold a second one.
struct Unit {
    friend constexpr bool operator==(Unit, Unit) { return true; }
};

// What went wrong, so that a screen can tell an outdated client (a status) from
// a broken reply or a lost connection without searching the text.
enum class FailureKind {
    Status,      // the backend answered with a status other than 200
    Format,      // the reply could not be decoded, parsed or read
    Transport,   // no reply: connection, name resolution, TLS, time-out
    NotSignedIn, // the operation needs a signed-in staff member
    Plain,       // any other failure with a message of its own
    Unexpected,  // a fault caught at a boundary
};

// Why a transport failure happened, where it matters to the user: a request
// that never reached the backend can simply be sent again, while one that
// timed out may already have been carried out.
enum class TransportCause {
    None,         // not a transport failure
    NoConnection, // refused, unreachable, name not resolved: nothing was sent
    TimedOut,     // the transfer went silent; the backend may have acted on it
    Other,        // dropped, TLS and the rest
    // A write (anything but GET) that left the client and got no reply that
    // tells: timed out, its connection lost after it was sent, a gateway's
    // 502 or 504, a body cut or unreadable. The backend may have stored it,
    // so it must not be sent again blindly.
    OutcomeUnknown,
};

// The exception every failing step throws; the boundary turns it into an Error.
class OVFailure : public std::runtime_error {
public:
    OVFailure(FailureKind kind, const QString &message, std::optional<int> status = std::nullopt)
        : std::runtime_error(message.toStdString()), _kind(kind), _message(message), _status(status) {}
    // A reply that came but left the request's outcome open (a gateway's 502)
    // keeps its status.
    OVFailure(TransportCause cause, const QString &message, std::optional<int> status = std::nullopt)
        : std::runtime_error(message.toStdString()), _kind(FailureKind::Transport), _message(message), _status(status),
          _cause(cause) {}

    FailureKind kind() const { return _kind; }
    const QString &message() const { return _message; }
    std::optional<int> status() const { return _status; }
    TransportCause cause() const { return _cause; }

private:
    FailureKind _kind;
    QString _message;
    std::optional<int> _status;
    TransportCause _cause = TransportCause::None;
};

// A failed call. Its text form is the failure's message, unchanged; what the
// user is told follows its kind and status, never words searched in the text.
// It carries the stack trace of where it was caught (fromCurrentException),
// or the one it was given.
class Error {
public:
    Error() = default;
    Error(FailureKind kind, QString message, std::optional<int> status = std::nullopt, QString stackTrace = {})
        : _kind(kind), _message(std::move(message)), _status(status), _stackTrace(std::move(stackTrace)) {}

    static Error fromFailure(const OVFailure &f)
    {
        Error e(f.kind(), f.message(), f.status());
        e._cause = f.cause();
        return e;
    }

    // Whatever is in flight right now, as an Error, with the stack of the
    // catch that called this. Call from a catch block only.
    static Error fromCurrentException()
    {
        Error e = caught();
        // Addresses only: the text is made if and when someone reads it.
        e._caughtAt = std::make_shared<const CapturedStack>(CapturedStack::here());
        return e;
    }

    FailureKind kind() const { return _kind; }
    const QString &message() const { return _message; }
    // The HTTP status when the failure was a reply with one.
    std::optional<int> status() const { return _status; }
    // One frame a line, innermost first; "" when none was taken.
    QString stackTrace() const { return _caughtAt ? _caughtAt->text() : _stackTrace; }
    QString toString() const { return _message; }
    // For a transport failure, why it happened.
    TransportCause cause() const { return _cause; }
    bool isNoConnection() const { return _cause == TransportCause::NoConnection; }
    // A write that may or may not have been carried out.
    bool outcomeUnknown() const { return _cause == TransportCause::OutcomeUnknown; }

private:
    static Error caught()
    {
        try {
            throw;
        } catch (const OVFailure &f) {
            return fromFailure(f);
        } catch (const std::exception &e) {
            return Error(FailureKind::Unexpected, QString::fromUtf8(e.what()));
        } catch (...) {
            return Error(FailureKind::Unexpected, QStringLiteral("Unknown error"));
        }
    }

    TransportCause _cause = TransportCause::None;
    FailureKind _kind = FailureKind::Plain;
    QString _message;
    std::optional<int> _status;
    QString _stackTrace;
    // Shared by the copies a Result makes on its way to the screen.
    std::shared_ptr<const CapturedStack> _caughtAt;
};

template <typename T>
struct Ok {
    T value;
};

template <typename T>
class Result {
public:
    using value_type = T;

    Result(Ok<T> ok) : _v(std::move(ok)) {}
    Result(Error error) : _v(std::move(error)) {}

    bool isOk() const { return std::holds_alternative<Ok<T>>(_v); }
    bool isError() const { return !isOk(); }

    const T &value() const { return std::get<Ok<T>>(_v).value; }
    T &value() { return std::get<Ok<T>>(_v).value; }
    const Error &error() const { return std::get<Error>(_v); }

    // The text a screen shows: the error's text, or nothing for Ok.
    QString errorText() const { return isOk() ? QString() : error().toString(); }

private:
    std::variant<Ok<T>, Error> _v;
};

template <typename T>
Result<std::decay_t<T>> makeOk(T &&value)
{
    return Result<std::decay_t<T>>(Ok<std::decay_t<T>>{std::forward<T>(value)});
}
