#pragma once

// The ids the development backend has handed out, kept on disk across
// restarts: the store itself starts afresh from the sample data on every
// start, but a new record never gets an id that an earlier run gave another
// one (a client keeps records of its own by id). The ledger is one small
// JSON file, {"<kind>": next id, …}, in the server's state folder, written
// with every kind the first time; each id is written there before it is
// handed out, under a lock that other servers on the same folder respect
// too. The lock file keeps the same counts: a ledger set back by hand or
// deleted is counted on from them, never from below an id handed out. The
// folder is the user's own (made 0700, and refused when others may write to
// it), and the ledger is replaced by a new file, never written through a link.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

class IdLedger {
public:
    // Opens (creating them) the folder and the lock of its ledger; throws a
    // std::runtime_error that names the file when either cannot be used.
    explicit IdLedger(std::filesystem::path folder);
    ~IdLedger();
    IdLedger(const IdLedger &) = delete;
    IdLedger &operator=(const IdLedger &) = delete;

    // Declared at start, by whoever hands out ids of a kind: the least id of
    // the kind, one past the largest id the sample records hold. Read by
    // settle(); no id of an undeclared kind is ever handed out.
    void expect(const std::string &kind, long long floor);
    void expect(const std::vector<std::pair<std::string, long long>> &floors);
    // Once every kind is declared, before serving: a ledger that is not there
    // yet is written with every kind at its floor, or where the lock's counts
    // say the ids handed out end. One that is there must keep a next id of
    // every kind, a whole number at least its floor: a ledger that lacks a
    // kind (emptied, cut) or is below the records has lost what it kept, and
    // started on it the server would give ids again; one set back below the
    // lock's counts is raised to them. Throws a std::runtime_error that names
    // the file.
    void settle();

    // A new id of a kind: at least floor, and above every id of that kind
    // handed out before, in this run or an earlier one. Thread-safe. Throws a
    // std::runtime_error when the ledger cannot be read or written, or no
    // longer keeps the kind's next id as a whole number.
    long long issue(const std::string &kind, long long floor);

    // For tests of a write that fails part way: the nth id asked for from
    // now (1 the next) is refused as a full disk refuses the ledger's write;
    // the others are handed out.
    void refuseIssue(long long nth);

    const std::filesystem::path &file() const { return _file; }

private:
    std::filesystem::path _folder, _file, _lockFile;
    int _lock = -1; // the lock file, held with flock while the ledger is read and written; it keeps the counts too
    std::mutex _mutex;
    std::map<std::string, long long> _floors; // the kinds declared, each with its least id
    std::map<std::string, long long> _given;  // the largest id of each kind this run handed out
    long long _asked = 0, _refused = 0;       // ids asked for, and the one refused (0: none)
};

// The state folder when none is given: $XDG_STATE_HOME/orvanta-devserver, else
// ~/.local/state/orvanta-devserver; empty when neither can be told.
std::filesystem::path defaultStateFolder();

} // namespace devserver
