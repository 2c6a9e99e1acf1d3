#include "ui/screens/form_page/append_turn.h"

#include "ui/core/widgets/ov_error.h"
#include "utils/account_store.h"
#include "utils/boot_clock.h"
#include "utils/clock.h"
#include "utils/store_fate.h"

#include <QDir>

#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace forms {

namespace {

// What the store keeps of a record's turn: the mark of the append holding
// it and, once a write of it left, the line that write carries and how many
// times the text held that line before it went: the stored text shows the
// write landed once it holds the line more often.
struct AppendTurnEntry {
    WriterMark mark;
    QString line;
    int heldBefore = 0;
};

AppendTurnEntry appendTurnEntryOf(const Json *value)
{
    AppendTurnEntry entry;
    entry.mark = WriterMark::fromJson(value);
    if (!value || !value->is_object())
        return entry;
    entry.line = json::text(*value, "line");
    const Json *before = json::find(*value, "heldBefore");
    if (before && !before->is_null() && !before->is_number_integer())
        json::formatFailure(QStringLiteral("heldBefore"));
    entry.heldBefore = before && before->is_number_integer() ? before->get<int>() : 0;
    return entry;
}

Json appendTurnJson(const AppendTurnEntry &entry)
{
    Json out = entry.mark.toJson();
    if (!entry.line.isEmpty()) {
        out["line"] = json::str(entry.line);
        out["heldBefore"] = entry.heldBefore;
    }
    return out;
}

// The turn as the one decision reads it: a write of it that may still land
// holds the record until its time has passed, unless the stored text shows
// it; an append is built on the newest text, so once nothing of it may land
// the record is free, whatever came of it.
StoreFacts appendTurnFacts(const AppendTurnEntry &entry, const QString &writer, bool canLook)
{
    StoreFacts f;
    f.mark = entry.mark;
    f.writer = writer;
    f.update = true;
    f.lookable = canLook && !entry.line.isEmpty();
    return f;
}

bool appendTurnHolds(StoreFate fate) { return fate == StoreFate::held || fate == StoreFate::mayLand || fate == StoreFate::lookUp; }

// The store holds an entry per record, nothing else.
bool appendTurnsReadable(const Json &kept)
{
    for (const auto &[record, mark] : kept.items())
        if (!mark.is_object() || appendTurnEntryOf(&mark).mark.isEmpty())
            return false;
    return true;
}

// The record's mark, when it is writer's and held by it.
bool appendTurnOwn(const Json &kept, const std::string &record, const QString &writer)
{
    const Json *mark = json::find(kept, record);
    if (!mark)
        return false;
    return StoreMarks::stillClaimed(WriterMark::fromJson(mark), writer);
}

} // namespace

QCoro::Task<Result<appendTurns::Says>> appendTurns::claim(SessionKey key, QString record, QString writer, Look look)
{
    auto says = std::make_shared<Says>();
    const AccountStore::Change change = [record, writer, look, says](Json &kept) {
        const std::string name = json::str(record);
        Json left = Json::object();
        for (const auto &[other, value] : kept.items()) {
            const AppendTurnEntry entry = appendTurnEntryOf(&value);
            if (other == name) {
                StoreFacts f = appendTurnFacts(entry, writer, look.canLook);
                says->mark = entry.mark;
                says->line = entry.line;
                says->heldBefore = entry.heldBefore;
                says->state = storeStateOf(f.recorded, f.mark);
                f.shown = !look.foundOn.isEmpty() && look.foundOn == says->state;
                f.notFoundOn = look.notFoundOn;
                says->fate = decideStore(f);
                if (appendTurnHolds(says->fate))
                    left[other] = value;
            } else if (appendTurnHolds(decideStore(appendTurnFacts(entry, writer, false)))) {
                left[other] = value;
            }
        }
        if (!left.contains(name)) {
            says->fate = StoreFate::send;
            left[name] = WriterMark::now(writer).toJson();
        }
        kept = std::move(left);
    };
    const AccountStore::Check check = appendTurnsReadable;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, AppendTurn::kStoreName, change, check);
    if (done.isError())
        co_return done.error();
    co_return Ok<Says>{*says};
}

namespace {

// Marked again now, while the record is still writer's and writer still
// runs: a renewal that comes after the turn was given back marks nothing.
QCoro::Task<> appendTurnRenew(SessionKey key, QString record, QString writer)
{
    const AccountStore::Change change = [record, writer](Json &kept) {
        const std::string name = json::str(record);
        if (!appendTurnOwn(kept, name, writer))
            return;
        // When its write left is kept: renewed, the write may still land.
        AppendTurnEntry entry = appendTurnEntryOf(json::find(kept, name));
        entry.mark = entry.mark.refreshed();
        if (entry.mark.live())
            kept[name] = appendTurnJson(entry);
    };
    const AccountStore::Check check = appendTurnsReadable;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, AppendTurn::kStoreName, change, check);
    Q_UNUSED(done); // the next renewal tries again
}

// One change of the store, tried again while its lock is busy, a few times.
QCoro::Task<Result<Unit>> appendTurnsChange(SessionKey key, AccountStore::Change change)
{
    Result<Unit> done = Error(FailureKind::Plain, AccountStore::kBusyText);
    for (int tries = 0; tries < AppendTurn::kBusyLooks && done.isError() && done.error().message() == AccountStore::kBusyText; ++tries)
        done = co_await AccountStore::updateOffThread(key, AppendTurn::kStoreName, change, appendTurnsReadable);
    co_return done;
}

} // namespace

QCoro::Task<Result<bool>> appendTurns::leaving(SessionKey key, QString record, QString writer, QString line, int heldBefore)
{
    auto marked = std::make_shared<bool>(false);
    const AccountStore::Change change = [record, writer, line, heldBefore, marked](Json &kept) {
        const std::string name = json::str(record);
        *marked = appendTurnOwn(kept, name, writer);
        if (*marked)
            kept[name] = appendTurnJson({WriterMark::fromJson(json::find(kept, name)).leaving(), line, heldBefore});
    };
    const Result<Unit> done = co_await appendTurnsChange(key, change);
    if (done.isError())
        co_return done.error();
    co_return Ok<bool>{*marked};
}

QCoro::Task<> appendTurns::release(SessionKey key, QString record, QString writer, bool landing)
{
    const AccountStore::Change change = [record, writer, landing](Json &kept) {
        const std::string name = json::str(record);
        if (!appendTurnOwn(kept, name, writer))
            return;
        AppendTurnEntry entry = appendTurnEntryOf(json::find(kept, name));
        entry.mark = StoreMarks::endedMark(entry.mark, landing ? StoreOutcome::unknown : StoreOutcome::stored);
        if (entry.mark.isEmpty())
            kept.erase(name);
        else
            kept[name] = appendTurnJson(entry);
    };
    (void)co_await appendTurnsChange(key, change);
}

namespace {

const QString kAppendTurnsSetAsideText = QStringLiteral(
    "Το αρχείο όπου η εφαρμογή σημειώνει ποιο παράθυρό της γράφει σε παρατηρήσεις και αναφορές δεν διαβάστηκε και "
    "αφαιρέθηκε (%1). Η εφαρμογή συνεχίζει με νέο.");

} // namespace

bool appendTurns::shows(const QString &stored, const Says &says)
{
    return !says.line.isEmpty() && linesHeld(stored, says.line) > says.heldBefore;
}

bool appendTurnHeld(const WriterMark &mark, const QString &writer)
{
    return appendTurnHolds(decideStore(appendTurnFacts({mark, {}, 0}, writer, false)));
}

WholeTextAppend AppendTurn::marked(std::shared_ptr<AppendTurn> turn, WholeTextAppend steps)
{
    if (!turn || turn->_unguarded)
        return steps;
    steps.write = [turn, write = std::move(steps.write), line = steps.line,
                   heldBefore = steps.heldBefore](QString whole) -> QCoro::Task<FormReply> {
        const Result<bool> marked = co_await appendTurns::leaving(turn->_key, turn->_record, turn->_writer.id, line, heldBefore);
        if (marked.isError())
            throw OVFailure(FailureKind::Plain, notTakenText(marked.error()));
        if (!marked.value())
            throw OVFailure(FailureKind::Plain, notTakenText(Error(FailureKind::Plain, QString())));
        // Left: until a reply says how it ended, it may land at any time.
        turn->_landing = true;
        try {
            FormReply reply = co_await write(std::move(whole));
            turn->_landing = false;
            co_return reply;
        } catch (...) {
            turn->_landing = Error::fromCurrentException().outcomeUnknown();
            throw;
        }
    };
    return steps;
}

AppendTurn::AppendTurn(SessionKey key, QString record) : _key(std::move(key)), _record(std::move(record)) {}

AppendTurn::~AppendTurn()
{
    if (_renew.isActive())
        appendTurns::release(_key, _record, _writer.id, _landing);
}

int AppendTurn::renewEveryMs()
{
    // A renewal that waits for a busy store still comes in time.
    return int(std::clamp<qint64>(WriterMark::lifeMs() / 4, 50, 1000));
}

QCoro::Task<> AppendTurn::end(std::shared_ptr<AppendTurn> turn)
{
    if (!turn || !turn->_renew.isActive())
        co_return;
    turn->_renew.stop();
    co_await appendTurns::release(turn->_key, turn->_record, turn->_writer.id, turn->_landing);
}

void AppendTurn::renewWhileHeld()
{
    _renew.setInterval(renewEveryMs());
    QObject::connect(&_renew, &QTimer::timeout, &_renew,
                     [key = _key, record = _record, writer = _writer.id] { appendTurnRenew(key, record, writer); });
    _renew.start();
}

QCoro::Task<Result<std::shared_ptr<AppendTurn>>> AppendTurn::take(SessionKey key, QString record, Wait wait)
{
    using Taken = Result<std::shared_ptr<AppendTurn>>;
    const std::shared_ptr<AppendTurn> turn(new AppendTurn(key, record));
    // What the wait was last said as: nothing yet, another append now (""),
    // or a write that may land until a minute.
    std::optional<QString> told;
    int busy = 0;
    appendTurns::Look look;
    look.canLook = bool(wait.stored);
    qint64 lookedAt = 0;
    for (;;) {
        if (wait.wanted && !wait.wanted())
            co_return Taken(Ok<std::shared_ptr<AppendTurn>>{nullptr});
        const Result<appendTurns::Says> said = co_await appendTurns::claim(key, record, turn->_writer.id, look);
        if (said.isOk() && !appendTurnHolds(said.value().fate)) {
            turn->renewWhileHeld();
            QStringList copies;
            for (const AccountStore::SetAside &copy : AccountStore::takeSetAside(key, kStoreName))
                copies << QDir::toNativeSeparators(copy.path);
            if (!copies.isEmpty())
                turn->_notice = kAppendTurnsSetAsideText.arg(copies.join(QStringLiteral(", ")));
            co_return Taken(Ok<std::shared_ptr<AppendTurn>>{turn});
        }
        if (said.isError() && AccountStore::cannotWrite(said.error())) {
            turn->_unguarded = true;
            turn->_notice = AccountStore::unguardedText(wait.unguardedWhat);
            co_return Taken(Ok<std::shared_ptr<AppendTurn>>{turn});
        }
        // A lock that stays busy is another window's change under way: waited for, a few times.
        if (said.isError() && (said.error().message() != AccountStore::kBusyText || ++busy >= kBusyLooks))
            co_return Taken(said.error());
        std::optional<QDateTime> until;
        if (said.isOk() && said.value().fate != StoreFate::held)
            until = Clock::now().addMSecs(said.value().mark.landsInMs());
        // A write that may still land has landed once the stored text shows
        // its line; looked at again now and then while it may.
        if (said.isOk() && said.value().fate == StoreFate::lookUp) {
            const std::optional<QString> stored = co_await wait.stored();
            if (stored && appendTurns::shows(*stored, said.value())) {
                look.foundOn = said.value().state;
                continue;
            }
            look.notFoundOn = said.value().state;
            lookedAt = BootClock::now().ms;
        }
        const QString now = until ? Clock::minuteBy(*until) : QString();
        if (told != now && wait.told)
            wait.told(until);
        told = now;
        co_await QCoro::sleepFor(std::chrono::milliseconds(kLookEveryMs));
        if (!look.notFoundOn.isEmpty() && BootClock::now().ms - lookedAt >= kLookStoredEveryMs)
            look.notFoundOn.clear();
    }
}

QString AppendTurn::waitText(const QString &doing, const QString &onto)
{
    return QStringLiteral("Άλλο παράθυρο της εφαρμογής %1 αυτή τη στιγμή. Η δική σας θα σταλεί μόλις τελειώσει εκείνο, "
                          "πάνω %2 όπως θα είναι τότε.")
        .arg(doing, onto);
}

QString AppendTurn::withNotice(const std::shared_ptr<AppendTurn> &turn, const QString &text)
{
    if (!turn || turn->_notice.isEmpty())
        return text;
    return text.isEmpty() ? turn->_notice : text + QLatin1Char('\n') + turn->_notice;
}

QString AppendTurn::landingText(const QString &onto, const QDateTime &until)
{
    return QStringLiteral("Μια προηγούμενη αποθήκευση στο ίδιο κείμενο, από αυτό ή άλλο παράθυρο της εφαρμογής, δεν "
                          "πήρε απάντηση και μπορεί ακόμη να φτάσει στον server, έως τις %1. Η δική σας θα σταλεί μόλις "
                          "φανεί αποθηκευμένη ή μετά από τότε, πάνω %2 όπως θα είναι τότε.")
        .arg(Clock::minuteBy(until), onto);
}

QString AppendTurn::waitingText(const QString &waiting, const QString &onto, const std::optional<QDateTime> &until)
{
    return until ? landingText(onto, *until) : waiting;
}

QString AppendTurn::notTakenText(const Error &error)
{
    return QStringLiteral("Δεν στάλθηκε τίποτα: η εφαρμογή δεν μπόρεσε να ελέγξει αν άλλο παράθυρό της γράφει την ίδια "
                          "στιγμή στο ίδιο κείμενο. Δοκιμάστε ξανά.\n") +
           OVError::userText(error);
}

} // namespace forms
