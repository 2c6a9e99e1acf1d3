#include "id_ledger.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace devserver {

namespace {

using LedgerJson = nlohmann::json;

std::runtime_error ledgerFailure(const std::filesystem::path &path, const std::string &what)
{
    return std::runtime_error(path.string() + ": " + what);
}

// The ledger as stored; an empty object when there is none yet.
LedgerJson readLedger(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return LedgerJson::object();
    std::ostringstream text;
    text << in.rdbuf();
    LedgerJson ledger;
    try {
        ledger = LedgerJson::parse(text.str());
    } catch (const LedgerJson::exception &) {
        ledger = nullptr;
    }
    // Started afresh, it would give ids again: a damaged ledger stops the server.
    if (!ledger.is_object())
        throw ledgerFailure(file, "the ledger of ids handed out is not a JSON object; repair it or move it aside");
    return ledger;
}

// Written whole under another name and moved over the ledger, so that a
// server stopped mid-write leaves the ledger as it was.
void writeLedger(const std::filesystem::path &file, const LedgerJson &ledger)
{
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ledger.dump(1) << '\n';
        if (!out.flush())
            throw ledgerFailure(temporary, "cannot be written");
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error)
        throw ledgerFailure(file, error.message());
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

} // namespace

IdLedger::IdLedger(std::filesystem::path folder) : _folder(std::move(folder)), _file(_folder / "ids.json")
{
    std::error_code error;
    std::filesystem::create_directories(_folder, error);
    if (error)
        throw ledgerFailure(_folder, error.message());
    const std::filesystem::path lockFile = _folder / "ids.lock";
    _lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_lock < 0)
        throw ledgerFailure(lockFile, std::strerror(errno));
    // Read once at start, so that a damaged ledger stops the server before it serves.
    const LedgerLock held(_lock);
    writeLedger(_file, readLedger(_file));
}

IdLedger::~IdLedger()
{
    if (_lock >= 0)
        ::close(_lock);
}

long long IdLedger::issue(const std::string &kind, long long floor)
{
    const std::lock_guard inProcess(_mutex);
    const LedgerLock held(_lock);
    LedgerJson ledger = readLedger(_file);
    long long id = floor;
    if (const auto it = ledger.find(kind); it != ledger.end() && it->is_number_integer())
        id = std::max(id, it->get<long long>());
    ledger[kind] = id + 1;
    writeLedger(_file, ledger);
    return id;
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
