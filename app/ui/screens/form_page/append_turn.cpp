#include "ui/screens/form_page/append_turn.h"

#include "ui/core/widgets/ov_error.h"
#include "utils/account_store.h"

#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace forms {

namespace {

// The store holds a writer's mark per record, nothing else.
bool appendTurnsReadable(const Json &kept)
{
    for (const auto &[record, mark] : kept.items())
        if (!mark.is_object() || WriterMark::fromJson(&mark).isEmpty())
            return false;
    return true;
}

// The record's mark, when it is writer's.
bool appendTurnOwn(const Json &kept, const std::string &record, const QString &writer)
{
    const Json *mark = json::find(kept, record);
    return mark && WriterMark::fromJson(mark).writer == writer;
}

// One change of the store under its lock: marks that no longer hold go, and
// the record becomes writer's unless another's mark holds it. Whether it did.
QCoro::Task<Result<bool>> appendTurnClaim(SessionKey key, QString record, QString writer)
{
    auto taken = std::make_shared<bool>(false);
    const AccountStore::Change change = [record, writer, taken](Json &kept) {
        Json left = Json::object();
        for (const auto &[name, mark] : kept.items())
            if (appendTurnHeld(WriterMark::fromJson(&mark), writer))
                left[name] = mark;
        const std::string name = json::str(record);
        *taken = !left.contains(name);
        if (*taken)
            left[name] = WriterMark::now(writer).toJson();
        kept = std::move(left);
    };
    const AccountStore::Check check = appendTurnsReadable;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, AppendTurn::kStoreName, change, check);
    if (done.isError())
        co_return done.error();
    co_return Ok<bool>{*taken};
}

// Marked again now, while the record is still writer's and writer still
// runs: a renewal that comes after the turn was given back marks nothing.
QCoro::Task<> appendTurnRenew(SessionKey key, QString record, QString writer)
{
    const AccountStore::Change change = [record, writer](Json &kept) {
        const std::string name = json::str(record);
        if (!appendTurnOwn(kept, name, writer))
            return;
        // When its write left is kept: renewed, the write may still land.
        const WriterMark now = WriterMark::fromJson(json::find(kept, name)).refreshed();
        if (now.live())
            kept[name] = now.toJson();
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

// The record's mark says that writer's write leaves now. Whether it does:
// not while the record is no longer writer's, or the store cannot be written.
QCoro::Task<Result<bool>> appendTurnLeaving(SessionKey key, QString record, QString writer)
{
    auto marked = std::make_shared<bool>(false);
    const AccountStore::Change change = [record, writer, marked](Json &kept) {
        const std::string name = json::str(record);
        *marked = appendTurnOwn(kept, name, writer);
        if (*marked)
            kept[name] = WriterMark::fromJson(json::find(kept, name)).leaving().toJson();
    };
    const Result<Unit> done = co_await appendTurnsChange(key, change);
    if (done.isError())
        co_return done.error();
    co_return Ok<bool>{*marked};
}

// The record's mark goes, when it is writer's. Left on a busy store, it would
// keep other windows waiting while this process lives: tried again then.
QCoro::Task<> appendTurnRelease(SessionKey key, QString record, QString writer)
{
    const AccountStore::Change change = [record, writer](Json &kept) {
        const std::string name = json::str(record);
        if (appendTurnOwn(kept, name, writer))
            kept.erase(name);
    };
    (void)co_await appendTurnsChange(key, change);
}

} // namespace

bool appendTurnHeld(const WriterMark &mark, const QString &writer)
{
    return mark.writer != writer && (mark.live() || mark.mayStillLand());
}

WholeTextAppend AppendTurn::marked(std::shared_ptr<AppendTurn> turn, WholeTextAppend steps)
{
    if (!turn)
        return steps;
    steps.write = [turn, write = std::move(steps.write)](QString whole) -> QCoro::Task<FormReply> {
        const Result<bool> marked = co_await appendTurnLeaving(turn->_key, turn->_record, turn->_writer.id);
        if (marked.isError())
            throw OVFailure(FailureKind::Plain, notTakenText(marked.error()));
        if (!marked.value())
            throw OVFailure(FailureKind::Plain, notTakenText(Error(FailureKind::Plain, QString())));
        co_return co_await write(std::move(whole));
    };
    return steps;
}

AppendTurn::AppendTurn(SessionKey key, QString record) : _key(std::move(key)), _record(std::move(record)) {}

AppendTurn::~AppendTurn()
{
    if (_renew.isActive())
        appendTurnRelease(_key, _record, _writer.id);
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
    co_await appendTurnRelease(turn->_key, turn->_record, turn->_writer.id);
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
    bool told = false;
    int busy = 0;
    for (;;) {
        if (wait.wanted && !wait.wanted())
            co_return Taken(Ok<std::shared_ptr<AppendTurn>>{nullptr});
        const Result<bool> taken = co_await appendTurnClaim(key, record, turn->_writer.id);
        if (taken.isOk() && taken.value()) {
            turn->renewWhileHeld();
            co_return Taken(Ok<std::shared_ptr<AppendTurn>>{turn});
        }
        // A lock that stays busy is another window's change under way: waited for, a few times.
        if (taken.isError() && (taken.error().message() != AccountStore::kBusyText || ++busy >= kBusyLooks))
            co_return Taken(taken.error());
        if (!std::exchange(told, true) && wait.told)
            wait.told();
        co_await QCoro::sleepFor(std::chrono::milliseconds(kLookEveryMs));
    }
}

QString AppendTurn::waitText(const QString &doing, const QString &onto)
{
    return QStringLiteral("Άλλο παράθυρο της εφαρμογής %1 αυτή τη στιγμή. Η δική σας θα σταλεί μόλις τελειώσει εκείνο, "
                          "πάνω %2 όπως θα είναι τότε.")
        .arg(doing, onto);
}

QString AppendTurn::notTakenText(const Error &error)
{
    return QStringLiteral("Δεν στάλθηκε τίποτα: η εφαρμογή δεν μπόρεσε να ελέγξει αν άλλο παράθυρό της γράφει την ίδια "
                          "στιγμή στο ίδιο κείμενο. Δοκιμάστε ξανά.\n") +
           OVError::userText(error);
}

} // namespace forms
