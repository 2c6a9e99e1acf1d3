#include "id_ledger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devserver {

namespace {

using LedgerJson = nlohmann::json;

std::runtime_error ledgerFailure(const std::filesystem::path &path, const std::string &what)
{
    return std::runtime_error(path.string() + ": " + what);
}

// A value as a message shows it: a short text or number, else its kind.
std::string shownValue(const LedgerJson &value)
{
    if (value.is_structured())
        return value.is_array() ? "a list" : "an object";
    const std::string text = value.dump();
    return text.size() > 40 ? text.substr(0, 40) + "…" : text;
}

// The next id a ledger keeps for a kind: a whole number from 1 that a count
// can go on from; nothing otherwise.
std::optional<long long> nextIdOf(const LedgerJson &value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<long long>::max())
                   ? std::optional(value.get<long long>())
                   : std::nullopt;
    const long long n = value.get<long long>();
    return n >= 1 ? std::optional(n) : std::nullopt;
}

std::runtime_error wrongNextId(const std::filesystem::path &file, const std::string &kind, const LedgerJson &value,
                               long long floor = 1)
{
    return ledgerFailure(file, "the next " + kind + " id in the ledger of ids handed out is " + shownValue(value) +
                                   ", not a whole number from " + std::to_string(floor) +
                                   "; started on it the server could give ids again: repair it or move it aside");
}

// The ledger as stored; nothing when there is none yet. A link in its place
// is not followed.
std::optional<LedgerJson> readLedger(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw ledgerFailure(file, errno == ELOOP ? "is a symbolic link; the ledger must be a file of its own" : std::strerror(errno));
    }
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, std::size_t(got));
    const int readError = got < 0 ? errno : 0;
    ::close(fd);
    if (readError)
        throw ledgerFailure(file, std::strerror(readError));
    LedgerJson ledger;
    try {
        ledger = LedgerJson::parse(text);
    } catch (const LedgerJson::exception &) {
        ledger = nullptr;
    }
    // Started afresh, it would give ids again: a damaged ledger stops the server.
    if (!ledger.is_object())
        throw ledgerFailure(file, "the ledger of ids handed out is not a JSON object; repair it or move it aside");
    for (const auto &[kind, value] : ledger.items())
        if (!nextIdOf(value))
            throw wrongNextId(file, kind, value);
    return ledger;
}

// The ledger keeps every kind from its first write: one without a kind has
// lost it, and what it had handed out of that kind is not known.
std::runtime_error lostKind(const std::filesystem::path &file, const std::string &kind)
{
    return ledgerFailure(file, "the ledger of ids handed out has no next " + kind +
                                   " id, which it keeps from its first write: it has lost what it kept, and started on it the "
                                   "server could give ids again; repair it or move it aside");
}

// Written whole under another name and moved over the ledger, so that a
// server stopped mid-write leaves the ledger as it was. The new file is made
// afresh: whatever stood under its name (a link included) is removed, not
// written through.
void writeLedger(const std::filesystem::path &file, const LedgerJson &ledger)
{
    std::filesystem::path temporary = file;
    temporary += ".new";
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
        throw ledgerFailure(temporary, std::strerror(errno));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ledgerFailure(temporary, std::strerror(errno));
    const std::string text = ledger.dump(1) + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int writeError = errno;
            ::close(fd);
            throw ledgerFailure(temporary, std::string("cannot be written: ") + std::strerror(writeError));
        }
        written += std::size_t(n);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        throw ledgerFailure(file, std::strerror(errno));
}

// The counts the lock file keeps beside the ledger, {"<kind>": next id}: a
// second record of every id handed out, written before the ledger, that a
// ledger set back by hand or deleted does not take with it. Nothing when the
// lock holds none yet (a lock made by a server before this record).
std::map<std::string, long long> readCounts(int fd, const std::filesystem::path &lockFile)
{
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ledgerFailure(lockFile, std::strerror(errno));
        if (got == 0)
            break;
        text.append(buffer, std::size_t(got));
        at += got;
    }
    std::map<std::string, long long> counts;
    if (text.find_first_not_of(" \n") == std::string::npos)
        return counts;
    const LedgerJson kept = LedgerJson::parse(text, nullptr, false);
    if (!kept.is_object())
        throw ledgerFailure(lockFile, "the lock of the ledger of ids keeps a copy of its counts that is not a JSON object; "
                                      "repair it or move both files aside");
    for (const auto &[kind, value] : kept.items()) {
        const std::optional<long long> next = nextIdOf(value);
        if (!next)
            throw ledgerFailure(lockFile, "the lock of the ledger of ids keeps the next " + kind + " id as " + shownValue(value) +
                                              ", not a whole number from 1; repair it or move both files aside");
        counts[kind] = *next;
    }
    return counts;
}

// Written over the lock's text in one write at its start, padded to the
// length it had: its counts only grow, so the text never shrinks, and one
// write of less than a page is never left half done by a server killed
// meanwhile.
void writeCounts(int fd, const std::filesystem::path &lockFile, const std::map<std::string, long long> &counts)
{
    LedgerJson kept = LedgerJson::object();
    for (const auto &[kind, next] : counts)
        kept[kind] = next;
    std::string text = kept.dump() + "\n";
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw ledgerFailure(lockFile, std::strerror(errno));
    if (std::size_t(info.st_size) > text.size())
        text.insert(text.size() - 1, std::size_t(info.st_size) - text.size(), ' ');
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written, off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ledgerFailure(lockFile, std::string("cannot be written: ") + std::strerror(n < 0 ? errno : ENOSPC));
        written += std::size_t(n);
    }
}

class LedgerLock {
public:
    explicit LedgerLock(int fd) : _fd(fd)
    {
        while (flock(_fd, LOCK_EX) != 0)
            if (errno != EINTR)
                throw std::runtime_error(std::string("cannot lock the ledger of ids: ") + std::strerror(errno));
    }
    ~LedgerLock() { flock(_fd, LOCK_UN); }
    LedgerLock(const LedgerLock &) = delete;
    LedgerLock &operator=(const LedgerLock &) = delete;

private:
    int _fd;
};

// The state folder, the user's own: made 0700 when it is not there; one that
// is there must be a folder that no one else may write to, since whoever can
// replace the ledger can make the server give ids again.
void ownFolder(const std::filesystem::path &folder)
{
    std::error_code error;
    if (!folder.parent_path().empty())
        std::filesystem::create_directories(folder.parent_path(), error);
    if (error)
        throw ledgerFailure(folder.parent_path(), error.message());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw ledgerFailure(folder, std::strerror(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        throw ledgerFailure(folder, std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        throw ledgerFailure(folder, "the state folder is not a folder (a link is not followed)");
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)))
        throw ledgerFailure(folder, "the state folder is another user's or others may write to it; give a folder of your own with --state");
}

} // namespace

IdLedger::IdLedger(std::filesystem::path folder)
    : _folder(std::move(folder)), _file(_folder / "ids.json"), _lockFile(_folder / "ids.lock")
{
    ownFolder(_folder);
    _lock = ::open(_lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_lock < 0)
        throw ledgerFailure(_lockFile, std::strerror(errno));
}

IdLedger::~IdLedger()
{
    if (_lock >= 0)
        ::close(_lock);
}

void IdLedger::expect(const std::string &kind, long long floor)
{
    expect({{kind, floor}});
}

void IdLedger::expect(const std::vector<std::pair<std::string, long long>> &floors)
{
    const std::lock_guard inProcess(_mutex);
    for (const auto &[kind, floor] : floors)
        _floors[kind] = std::max(_floors[kind], floor);
}

void IdLedger::settle()
{
    const std::lock_guard inProcess(_mutex);
    const LedgerLock held(_lock);
    std::map<std::string, long long> counts = readCounts(_lock, _lockFile);
    std::optional<LedgerJson> ledger = readLedger(_file);
    // The first write holds every kind, so that a kind missing later is
    // damage; a ledger deleted beside its lock starts where the lock's
    // counts say the ids handed out end.
    if (!ledger) {
        ledger = LedgerJson::object();
        for (const auto &[kind, floor] : _floors)
            (*ledger)[kind] = floor;
        for (const auto &[kind, next] : counts)
            (*ledger)[kind] = next;
    }
    for (const auto &[kind, floor] : _floors) {
        const auto it = ledger->find(kind);
        if (it == ledger->end())
            throw lostKind(_file, kind);
        if (*nextIdOf(*it) < floor)
            throw wrongNextId(_file, kind, *it, floor);
    }
    // A next id set back by hand below ids handed out is counted on from them.
    for (auto it = ledger->begin(); it != ledger->end(); ++it) {
        long long &kept = counts[it.key()];
        kept = std::max(kept, *nextIdOf(it.value()));
        it.value() = kept;
    }
    // Written back now, so that a ledger the server cannot write stops it before it serves.
    writeCounts(_lock, _lockFile, counts);
    writeLedger(_file, *ledger);
}

long long IdLedger::issue(const std::string &kind, long long floor)
{
    const std::lock_guard inProcess(_mutex);
    if (!_floors.count(kind))
        throw std::logic_error("ids of the kind " + kind + " are handed out but were not declared at start");
    const LedgerLock held(_lock);
    std::optional<LedgerJson> ledger = readLedger(_file);
    if (!ledger || !ledger->contains(kind))
        throw lostKind(_file, kind);
    // Never below what this run gave, whatever the file says now.
    std::map<std::string, long long> counts = readCounts(_lock, _lockFile);
    long long id = std::max({floor, _floors[kind], *nextIdOf(ledger->at(kind)), counts[kind]});
    if (const auto given = _given.find(kind); given != _given.end())
        id = std::max(id, given->second + 1);
    if (id == std::numeric_limits<long long>::max())
        throw ledgerFailure(_file, "no " + kind + " id is left to hand out");
    if (++_asked == _refused)
        throw ledgerFailure(_file, std::string("cannot be written: ") + std::strerror(ENOSPC));
    // The lock's count first: stopped between the two writes, the server
    // skips an id rather than give one again.
    counts[kind] = id + 1;
    writeCounts(_lock, _lockFile, counts);
    (*ledger)[kind] = id + 1;
    writeLedger(_file, *ledger);
    _given[kind] = id;
    return id;
}

void IdLedger::refuseIssue(long long nth)
{
    const std::lock_guard inProcess(_mutex);
    _refused = nth > 0 ? _asked + nth : 0;
}

std::filesystem::path defaultStateFolder()
{
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::filesystem::path(state) / "orvanta-devserver";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "orvanta-devserver";
    return {};
}

} // namespace devserver
