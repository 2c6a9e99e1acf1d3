#pragma once

// The ids the development backend has handed out, kept on disk across
// restarts: the store itself starts afresh from the sample data on every
// start, but a new record never gets an id that an earlier run gave another
// one (a client keeps records of its own by id). The ledger is one small
// JSON file, {"<kind>": next id, …}, in the server's state folder; each id is
// written there before it is handed out, under a lock that other servers on
// the same folder respect too. The folder is the user's own (made 0700, and
// refused when others may write to it), and the ledger is replaced by a new
// file, never written through a link.

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

class IdLedger {
public:
    // Opens (creating them) the folder and its ledger; throws a
    // std::runtime_error that names the file when either cannot be used, or
    // when a next id the ledger keeps is not a whole number from 1.
    explicit IdLedger(std::filesystem::path folder);
    ~IdLedger();
    IdLedger(const IdLedger &) = delete;
    IdLedger &operator=(const IdLedger &) = delete;

    // A new id of a kind ("Patient", "Hosp", …): at least floor, and above
    // every id of that kind handed out before, in this run or an earlier one.
    // Thread-safe. Throws a std::runtime_error when the ledger cannot be
    // written, or when its next id of the kind is no whole number.
    long long issue(const std::string &kind, long long floor);
    // Checked at start, once the sample records are in: the ledger's next id
    // of a kind is at least floor, one past the largest id the records hold.
    // A ledger below it has lost what it kept (or belongs to other sample
    // data): the server stops rather than trust it. Throws a
    // std::runtime_error that names the file.
    void expect(const std::string &kind, long long floor);
    // The same for several kinds, the ledger read once; checked in order.
    void expect(const std::vector<std::pair<std::string, long long>> &floors);

    const std::filesystem::path &file() const { return _file; }

private:
    std::filesystem::path _folder, _file;
    int _lock = -1; // the lock file, held with flock while the ledger is read and written
    std::mutex _mutex;
};

// The state folder when none is given: $XDG_STATE_HOME/orvanta-devserver, else
// ~/.local/state/orvanta-devserver; empty when neither can be told.
std::filesystem::path defaultStateFolder();

} // namespace devserver
