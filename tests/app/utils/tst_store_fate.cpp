// What a write made once allows (decideStore), and the client's records of
// such writes (an admission's stores and picture slots, a stay's debit note,
// a text kept whole with a line appended) under many writers, replies and
// schedules: a deterministic simulation drives the records as the windows do
// (claim, leave, end, look up, ask), over a backend that applies a request
// at any later moment or never and whose reads lag, on a stepped boot clock.
// Each schedule checks that no request of a store is sent while an earlier
// one may still land over it or the backend already shows it, that a store
// said stored is stored, that a line said kept stays, and that once every
// request's time has passed the admission can be completed. A failing
// schedule prints its seed and what happened.

#include "ui/screens/form_page/append_turn.h"
#include "ui/screens/form_page/whole_text_append.h"
#include "ui/screens/n32/view_model/n32_save_record.h"
#include "utils/account_store.h"
#include "utils/boot_clock.h"
#include "utils/clock.h"
#include "utils/store_fate.h"
#include "utils/writer_mark.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <optional>

namespace {

constexpr qint64 kSecond = 1000;

// ---- the decision ----------------------------------------------------------

struct FateRow {
    const char *name;
    std::function<void(StoreFacts &)> facts;
    StoreFate fate;
};

// A request of this writer, or another's, that left `ago` milliseconds ago.
WriterMark leftAgo(const QString &writer, qint64 ago, bool released)
{
    WriterMark mark = WriterMark::now(writer).leaving();
    mark.at -= ago;
    mark.left -= ago;
    mark.released = released;
    return mark;
}

const QList<FateRow> &fateRows()
{
    const qint64 life = WriterMark::lifeMs();
    static const QString me = QStringLiteral("this window");
    static const QString other = QStringLiteral("another window");
    const auto state = [](const StoreFacts &f) { return storeStateOf(f.recorded, f.mark, f.version); };
    static const QList<FateRow> rows{
        {"nothing sent yet", [](StoreFacts &) {}, StoreFate::send},
        {"failed before", [](StoreFacts &f) { f.recorded = StoreOutcome::failed; }, StoreFate::send},
        {"stored", [](StoreFacts &f) { f.recorded = StoreOutcome::stored; }, StoreFate::done},
        {"claimed by another window that runs", [](StoreFacts &f) { f.mark = WriterMark::now(other); }, StoreFate::held},
        {"claimed by a window gone before it sent", [](StoreFacts &f) {
             f.mark = WriterMark::now(other);
             f.mark.pid = 0;
         }, StoreFate::send},
        // A request whose reply failed may still land, for its own window too.
        {"this window's request, its reply failed a moment ago",
         [](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(me, 2 * kSecond, true);
         },
         StoreFate::lookUp},
        {"this window's request landing, not found", [state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(me, 2 * kSecond, true);
             f.notFoundOn = state(f);
         }, StoreFate::mayLand},
        {"another window's request landing, not lookable", [](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, 2 * kSecond, true);
             f.lookable = false;
         }, StoreFate::mayLand},
        {"an update landing", [](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, 2 * kSecond, true);
             f.update = true;
             f.lookable = false;
         }, StoreFate::mayLand},
        {"landing, and the backend shows it", [](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, 2 * kSecond, true);
             f.shown = true;
         }, StoreFate::done},
        {"past its time, not looked at", [life](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + kSecond, true);
         }, StoreFate::lookUp},
        {"past its time, not found while it was landing", [life, state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + kSecond, true);
             f.notFoundOn = state(f);
         }, StoreFate::lookUp},
        {"past its time, not found since", [life, state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + kSecond, true);
             f.notFoundOn = state(f);
             f.notFoundPastLanding = true;
         }, StoreFate::send},
        {"past its time, an update", [life](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + kSecond, true);
             f.update = true;
         }, StoreFate::send},
        {"past its time, asked of the user", [life, state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + kSecond, true);
             f.asks = true;
             f.notFoundOn = state(f);
             f.notFoundPastLanding = true;
         }, StoreFate::ask},
        {"the user said to make another on it as it stands", [life, state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + kSecond, true);
             f.asks = true;
             f.notFoundOn = state(f);
             f.notFoundPastLanding = true;
             f.anotherOn = state(f);
         }, StoreFate::send},
        {"the user said so on a request sent before this one", [life, state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + 2 * kSecond, true);
             f.asks = true;
             f.anotherOn = state(f);
             f.mark = leftAgo(other, life + kSecond, true);
             f.notFoundOn = state(f);
             f.notFoundPastLanding = true;
         }, StoreFate::ask},
        {"the user said so, and it was stored since", [life, state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, life + kSecond, true);
             f.asks = true;
             f.anotherOn = state(f);
             f.recorded = StoreOutcome::stored;
             f.mark = WriterMark{};
         }, StoreFate::done},
        {"the user said so while it was landing", [state](StoreFacts &f) {
             f.recorded = StoreOutcome::unknown;
             f.mark = leftAgo(other, 2 * kSecond, true);
             f.asks = true;
             f.lookable = false;
             f.anotherOn = state(f);
         }, StoreFate::mayLand},
        {"stored, not counted past a read's lag", [](StoreFacts &f) {
             f.recorded = StoreOutcome::stored;
             f.asks = true;
             f.storedUnshown = true;
         }, StoreFate::ask},
    };
    return rows;
}

// ---- the simulation --------------------------------------------------------

// The kinds of store a schedule writes.
enum class Kind { visit, picture, link, initial, note, debit, append };
constexpr Kind kKinds[] = {Kind::visit, Kind::picture, Kind::link, Kind::initial, Kind::note, Kind::debit, Kind::append};

const char *kindName(Kind k)
{
    static const char *const names[] = {"visit", "picture", "link", "initial staff", "note document", "debit note", "report line"};
    return names[int(k)];
}

bool isUpdate(Kind k) { return k == Kind::link || k == Kind::initial; }

N32Store n32StoreOf(Kind k)
{
    switch (k) {
    case Kind::visit:
        return {kN32StepER, {}};
    case Kind::picture:
        return {-1, QStringLiteral("52")};
    case Kind::link:
        return {kN32StepLink, {}};
    case Kind::initial:
        return {kN32StepInitial, {}};
    case Kind::note:
        return {kN32StepNote, {}};
    default:
        break;
    }
    return {};
}

// One request as the backend will take it: when it lands (never: -1), and
// whether it has.
struct SimRequest {
    int id = 0;
    QString writer;
    qint64 sentAt = 0;
    qint64 landsAt = -1;
    bool applied = false;
    // For a report: the whole text it carries.
    QString text;
};

// The backend: what each store holds, with when each copy was applied, and
// the report's text through time; reads may lag.
struct SimBackend {
    std::map<Kind, QList<SimRequest>> requests;
    std::map<Kind, QList<qint64>> applied;
    QList<std::pair<qint64, QString>> report{{0, QString()}};

    int count(Kind k, qint64 seenAt) const
    {
        int n = 0;
        const auto it = applied.find(k);
        if (it != applied.end())
            for (qint64 at : it->second)
                n += at <= seenAt;
        return n;
    }
    QString reportAt(qint64 seenAt) const
    {
        QString text;
        for (const auto &[at, t] : report)
            if (at <= seenAt)
                text = t;
        return text;
    }
    void land(qint64 now)
    {
        for (auto &[kind, list] : requests)
            for (SimRequest &r : list)
                if (!r.applied && r.landsAt >= 0 && r.landsAt <= now) {
                    r.applied = true;
                    applied[kind] << r.landsAt;
                    if (kind == Kind::append)
                        report << std::pair{r.landsAt, r.text};
                }
    }
};

// Where a writer's job for a store stands.
enum class Phase { decide, claimed, sent, lookUp, asked, done };

struct SimJob {
    explicit SimJob(Kind k) : kind(k) {}
    Kind kind;
    Phase phase = Phase::decide;
    qint64 readyAt = 0;
    QString notFoundOn;
    bool notFoundPastLanding = false;
    QString anotherOn;
    // The state the last decision named, and whether it was landing then.
    QString state;
    bool landing = false;
    // The request on its way and when its reply comes; how it ends.
    int request = -1;
    qint64 replyAt = 0;
    StoreOutcome replied = StoreOutcome::unknown;
    // For a report line: the text held it that many times before it went.
    int heldBefore = 0;
    int decisions = 0;
};

struct SimWriter {
    QString id;
    bool alive = true;
    bool signedOut = false;
    qint64 stalledUntil = 0;
    QList<SimJob> jobs;
    QString line;
};

class Simulation {
public:
    explicit Simulation(quint32 seed) : _seed(seed), _random(seed)
    {
        _key = SessionKey{QStringLiteral("http://sim.test/%1").arg(seed), QStringLiteral("sim@orvanta.test")};
    }
    ~Simulation()
    {
        for (const SimWriter &w : _writers)
            WriterMarks::leave(w.id);
    }

    // Runs the schedule; an empty text when every check held.
    QString run();

private:
    qint64 life() const { return WriterMark::lifeMs(); }
    // Requests land within this of leaving, reads lag by up to this: a look
    // once a request's life has passed sees whatever it stored.
    qint64 landMax() const { return life() - 90 * kSecond; }
    static constexpr qint64 kLagMax = 30 * kSecond;

    int pick(int n) { return int(_random.bounded(quint32(n))); }
    bool chance(int percent) { return pick(100) < percent; }
    qint64 lag() { return chance(50) ? 0 : qint64(_random.bounded(quint32(kLagMax))); }

    void say(const QString &what) { _log << QStringLiteral("%1 s: %2").arg(double(_now) / kSecond, 0, 'f', 1).arg(what); }
    void fault(const QString &what)
    {
        if (_fault.isEmpty())
            _fault = what;
        say(QStringLiteral("FAULT: ") + what);
    }

    void setUp();
    void step(SimWriter &w);
    void act(SimWriter &w, SimJob &job);
    void decideN32(SimWriter &w, SimJob &job);
    void decideDebit(SimWriter &w, SimJob &job);
    void decideAppend(SimWriter &w, SimJob &job);
    void leave(SimWriter &w, SimJob &job);
    void reply(SimWriter &w, SimJob &job);
    void lookUp(SimWriter &w, SimJob &job);
    void sent(SimWriter &w, SimJob &job);
    void said(Kind kind, const QString &how);
    void changeN32(const QString &writer, const N32SaveRecord::Change &change);
    void finish();

    QString recordId() const { return QStringLiteral("admission"); }
    QString appendRecord() const { return QStringLiteral("n905/1"); }

    const quint32 _seed;
    QRandomGenerator _random;
    SessionKey _key;
    qint64 _now = 0;
    int _requests = 0;
    SimBackend _backend;
    QList<SimWriter> _writers;
    QStringList _log;
    QString _fault;
    QStringList _kept;
    QSet<Kind> _saidStored;
    // The backend answers every request at once: the completion's.
    bool _healthy = false;
};

void Simulation::setUp()
{
    BootClock::setOverride([this] { return BootTime{QStringLiteral("simulated start"), 1000 * kSecond + _now}; });
    Clock::setOverride([this] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC).addMSecs(_now); });
    // The admission whose stay is stored; what it still owes is the schedule's.
    N32RecordedSave save;
    save.id = recordId();
    save.patient = QStringLiteral("10077");
    save.hosp = QStringLiteral("4001");
    save.nps = QStringLiteral("452999");
    save.steps[kN32StepPatient] = N32StepOutcome::stored;
    save.steps[kN32StepHosp] = N32StepOutcome::stored;
    N32SaveRecord::put(_key, save);
    const int writers = 2 + pick(2);
    for (int i = 0; i < writers; ++i) {
        SimWriter w;
        w.id = QStringLiteral("w%1-%2").arg(i).arg(_seed);
        w.line = QStringLiteral("γραμμή του %1").arg(i);
        WriterMarks::enter(w.id);
        for (Kind k : kKinds)
            if (chance(70))
                w.jobs << SimJob(k);
        _writers << w;
    }
    say(QStringLiteral("%1 writers").arg(writers));
}

void Simulation::changeN32(const QString &writer, const N32SaveRecord::Change &change)
{
    const Result<N32RecordedSave> done = await(N32SaveRecord::change(_key, recordId(), writer, change));
    if (done.isError())
        fault(QStringLiteral("the record could not be changed: ") + done.error().message());
}

// What the backend is said to hold must be there, by whichever window says it.
void Simulation::said(Kind kind, const QString &how)
{
    _saidStored.insert(kind);
    say(QStringLiteral("%1 said stored (%2)").arg(kindName(kind), how));
    if (_backend.count(kind, _now) == 0)
        fault(QStringLiteral("%1 said stored, the backend holds none").arg(kindName(kind)));
}

void Simulation::decideN32(SimWriter &w, SimJob &job)
{
    N32ClaimAsk ask;
    ask.store = n32StoreOf(job.kind);
    ask.writer = w.id;
    ask.notFoundOn = job.notFoundOn;
    ask.notFoundPastLanding = job.notFoundPastLanding;
    ask.anotherOn = job.anotherOn;
    ask.er = QStringLiteral("1400");
    const Result<N32ClaimAnswer> answer = await(N32SaveRecord::claim(_key, recordId(), ask, [](N32RecordedSave &) {}));
    if (answer.isError()) {
        fault(QStringLiteral("a claim could not read the record: ") + answer.error().message());
        return;
    }
    job.state = answer.value().state;
    job.landing = answer.value().landing;
    switch (answer.value().claim) {
    case N32Claim::send:
        job.phase = Phase::claimed;
        say(QStringLiteral("%1 claims the %2").arg(w.id, kindName(job.kind)));
        // Held up between its claim and its send, past a request's life.
        if (chance(8)) {
            w.stalledUntil = _now + life() + pick(60) * kSecond;
            say(QStringLiteral("%1 stalls").arg(w.id));
        }
        break;
    case N32Claim::done:
        job.phase = Phase::done;
        said(job.kind, QStringLiteral("the record, to %1").arg(w.id));
        break;
    case N32Claim::lookUp:
        job.phase = Phase::lookUp;
        break;
    case N32Claim::ask:
        job.phase = Phase::asked;
        job.readyAt = _now + pick(120) * kSecond;
        break;
    case N32Claim::held:
    case N32Claim::mayLand:
    case N32Claim::unchecked:
        job.readyAt = _now + (chance(50) ? 5 : 60) * kSecond;
        break;
    }
}

void Simulation::decideDebit(SimWriter &w, SimJob &job)
{
    // One note is wanted: one counted is it.
    const qint64 seenAt = _now - lag();
    const int counted = _backend.count(Kind::debit, seenAt);
    if (counted > 0) {
        job.phase = Phase::done;
        say(QStringLiteral("%1 sees the debit note counted").arg(w.id));
        return;
    }
    N32NoteAsk ask;
    ask.hosp = QStringLiteral("4001");
    ask.patient = QStringLiteral("10077");
    ask.nps = QStringLiteral("452999");
    ask.count = counted;
    ask.countAsked = BootClock::now();
    ask.countAsked.ms -= _now - seenAt;
    ask.writer = w.id;
    ask.anotherOn = job.anotherOn;
    const Result<N32NoteAnswer> answer = await(N32SaveRecord::claimDebitNote(_key, ask));
    if (answer.isError()) {
        fault(QStringLiteral("a note's claim could not read the record: ") + answer.error().message());
        return;
    }
    job.state = answer.value().state;
    switch (answer.value().claim) {
    case N32NoteClaim::send:
        job.phase = Phase::claimed;
        say(QStringLiteral("%1 claims the debit note").arg(w.id));
        if (chance(8)) {
            w.stalledUntil = _now + life() + pick(60) * kSecond;
            say(QStringLiteral("%1 stalls").arg(w.id));
        }
        break;
    case N32NoteClaim::made:
        job.phase = Phase::done;
        said(Kind::debit, QStringLiteral("made, to %1").arg(w.id));
        break;
    case N32NoteClaim::mayExist:
    case N32NoteClaim::mayExistHere:
    case N32NoteClaim::unconfirmedHere:
    case N32NoteClaim::madeNotCounted:
        job.phase = Phase::asked;
        job.readyAt = _now + pick(120) * kSecond;
        break;
    default:
        job.readyAt = _now + (chance(50) ? 5 : 60) * kSecond;
        break;
    }
}

void Simulation::decideAppend(SimWriter &w, SimJob &job)
{
    // A line already in the report is kept: not written again.
    const QString now = _backend.reportAt(_now);
    if (forms::holdsLine(now, w.line)) {
        job.phase = Phase::done;
        _kept << w.line;
        say(QStringLiteral("%1 finds its line in the report").arg(w.id));
        return;
    }
    forms::appendTurns::Look look;
    look.canLook = true;
    look.notFoundOn = job.notFoundOn;
    look.foundOn = job.anotherOn;
    const Result<forms::appendTurns::Says> says = await(forms::appendTurns::claim(_key, appendRecord(), w.id, look));
    if (says.isError()) {
        fault(QStringLiteral("a turn could not read the record: ") + says.error().message());
        return;
    }
    switch (says.value().fate) {
    case StoreFate::send:
    case StoreFate::done:
        job.phase = Phase::claimed;
        job.notFoundOn.clear();
        job.anotherOn.clear();
        say(QStringLiteral("%1 takes the report's turn").arg(w.id));
        if (chance(8)) {
            w.stalledUntil = _now + life() + pick(60) * kSecond;
            say(QStringLiteral("%1 stalls").arg(w.id));
        }
        break;
    case StoreFate::lookUp: {
        // The report read, as late as reads may be.
        if (forms::appendTurns::shows(_backend.reportAt(_now - lag()), says.value()))
            job.anotherOn = says.value().state;
        else
            job.notFoundOn = says.value().state;
        break;
    }
    default:
        job.notFoundOn.clear();
        job.readyAt = _now + (chance(50) ? 5 : 60) * kSecond;
        break;
    }
}

void Simulation::sent(SimWriter &w, SimJob &job)
{
    QList<SimRequest> &earlier = _backend.requests[job.kind];
    for (const SimRequest &r : earlier)
        if (!r.applied && r.landsAt > _now)
            fault(QStringLiteral("%1 sends the %2 while request %3 of it will still land").arg(w.id, kindName(job.kind)).arg(r.id));
    // Said stored to some window, an insert is never sent again, whatever
    // a user answered to a question about it as it stood before.
    if (!isUpdate(job.kind) && job.kind != Kind::append && _saidStored.contains(job.kind))
        fault(QStringLiteral("%1 sends the %2 said stored").arg(w.id, kindName(job.kind)));
    // Shown by the backend to a look once its lag has passed, an insert is
    // not sent again (unless the user, asked, wanted another).
    if (!isUpdate(job.kind) && job.kind != Kind::append && job.anotherOn.isEmpty() &&
        _backend.count(job.kind, _now - kLagMax) > 0)
        fault(QStringLiteral("%1 sends the %2 the backend holds").arg(w.id, kindName(job.kind)));
    SimRequest r;
    r.id = ++_requests;
    r.writer = w.id;
    r.sentAt = _now;
    // Lands at once, later, or never; its reply confirms it, refuses it, or
    // never comes (a gateway's 504, a dropped connection).
    const bool lands = _healthy || chance(75);
    r.landsAt = !lands ? -1 : _healthy || chance(60) ? _now + pick(5) * kSecond : _now + qint64(_random.bounded(quint32(landMax())));
    if (job.kind == Kind::append) {
        const QString stored = _backend.reportAt(_now);
        job.heldBefore = forms::linesHeld(stored, w.line);
        r.text = stored.isEmpty() ? w.line : stored + QLatin1Char('\n') + w.line;
    }
    job.request = r.id;
    const int how = pick(100);
    job.replied = !lands ? (how < 50 ? StoreOutcome::failed : StoreOutcome::unknown)
                 : _healthy || how < 55 ? StoreOutcome::stored
                                        : StoreOutcome::unknown;
    job.notFoundOn.clear();
    job.anotherOn.clear();
    job.replyAt = job.replied == StoreOutcome::stored ? std::max(r.landsAt, _now) + pick(3) * kSecond
                                                      : _now + pick(int(life() / kSecond)) * kSecond;
    earlier << r;
    job.phase = Phase::sent;
    say(QStringLiteral("%1 sends the %2 (request %3, lands %4, reply %5)")
            .arg(w.id, kindName(job.kind))
            .arg(r.id)
            .arg(r.landsAt < 0 ? QStringLiteral("never") : QString::number(double(r.landsAt) / kSecond, 'f', 1))
            .arg(int(job.replied)));
}

void Simulation::leave(SimWriter &w, SimJob &job)
{
    if (job.kind == Kind::debit) {
        const Result<bool> left = await(N32SaveRecord::debitNoteLeaving(_key, QStringLiteral("4001"), w.id));
        if (left.isError() || !left.value()) {
            say(QStringLiteral("%1's debit note is another's now: not sent").arg(w.id));
            job.phase = Phase::decide;
            return;
        }
    } else if (job.kind == Kind::append) {
        const QString stored = _backend.reportAt(_now);
        // Read under the turn: a line already there is kept, not written again.
        if (forms::holdsLine(stored, w.line)) {
            await(forms::appendTurns::release(_key, appendRecord(), w.id, false));
            job.phase = Phase::done;
            _kept << w.line;
            say(QStringLiteral("%1 finds its line in the report under its turn").arg(w.id));
            return;
        }
        const Result<bool> left =
            await(forms::appendTurns::leaving(_key, appendRecord(), w.id, w.line, forms::linesHeld(stored, w.line)));
        if (left.isError() || !left.value()) {
            say(QStringLiteral("%1's turn is another's now: not sent").arg(w.id));
            job.phase = Phase::decide;
            return;
        }
    } else {
        const N32Store store = n32StoreOf(job.kind);
        const N32SaveRecord::Change leaving = [store, writer = w.id](N32RecordedSave &save) {
            WriterMark &mark = store.upload.isEmpty() ? save.onItsWay[store.step] : save.uploads[store.upload].onItsWay;
            mark = WriterMark::now(writer).leaving();
        };
        const Result<std::optional<N32RecordedSave>> left =
            await(N32SaveRecord::leave(_key, recordId(), w.id, store, true, leaving));
        if (left.isError() || !left.value()) {
            say(QStringLiteral("%1's %2 is another's now: not sent").arg(w.id, kindName(job.kind)));
            job.phase = Phase::decide;
            return;
        }
    }
    sent(w, job);
}

void Simulation::reply(SimWriter &w, SimJob &job)
{
    const StoreOutcome how = job.replied;
    say(QStringLiteral("%1 gets the reply of request %2: %3").arg(w.id).arg(job.request).arg(int(how)));
    if (job.kind == Kind::debit) {
        const N32NoteEnd end = how == StoreOutcome::stored   ? N32NoteEnd::stored
                               : how == StoreOutcome::failed ? N32NoteEnd::failed
                                                             : N32NoteEnd::unknown;
        (void)await(N32SaveRecord::endDebitNote(_key, QStringLiteral("4001"), w.id, end));
        if (how == StoreOutcome::stored) {
            job.phase = Phase::done;
            said(job.kind, w.id + QStringLiteral("'s reply"));
            return;
        }
    } else if (job.kind == Kind::append) {
        // Read back once it is answered: kept when the report shows it.
        const bool shows = how == StoreOutcome::stored && forms::linesHeld(_backend.reportAt(_now), w.line) > job.heldBefore;
        await(forms::appendTurns::release(_key, appendRecord(), w.id, how == StoreOutcome::unknown));
        if (shows) {
            job.phase = Phase::done;
            _kept << w.line;
            say(QStringLiteral("%1 tells its line kept").arg(w.id));
            return;
        }
    } else {
        const N32Store store = n32StoreOf(job.kind);
        const N32SaveRecord::Change ended = [store, how, writer = w.id](N32RecordedSave &save) {
            if (store.upload.isEmpty()) {
                StoreMarks::endedBy(save.steps[store.step], save.onItsWay[store.step], how, writer);
                if (how == StoreOutcome::stored && store.step == kN32StepER)
                    save.er = QStringLiteral("1400");
                if (how == StoreOutcome::stored && store.step == kN32StepLink)
                    save.linkedEr = QStringLiteral("1400");
            } else {
                N32RecordedUpload &u = save.uploads[store.upload];
                StoreMarks::endedBy(u.outcome, u.onItsWay, how, writer);
            }
        };
        changeN32(w.id, ended);
        if (how == StoreOutcome::stored) {
            job.phase = Phase::done;
            said(job.kind, w.id + QStringLiteral("'s reply"));
            return;
        }
    }
    job.phase = Phase::decide;
    job.readyAt = _now + pick(30) * kSecond;
}

void Simulation::lookUp(SimWriter &w, SimJob &job)
{
    // The backend as late as its reads may be; a note document is never
    // found (the backend keeps no list of them), a link only as the visit's.
    const bool found = job.kind != Kind::note && _backend.count(job.kind, _now - lag()) > 0;
    say(QStringLiteral("%1 looks for the %2: %3").arg(w.id, kindName(job.kind), found ? u"found" : u"not found"));
    if (!found) {
        job.notFoundOn = job.state;
        job.notFoundPastLanding = !job.landing;
        job.phase = Phase::decide;
        return;
    }
    const N32Store store = n32StoreOf(job.kind);
    const N32SaveRecord::Change shown = [store](N32RecordedSave &save) {
        if (store.upload.isEmpty()) {
            StoreMarks::shown(save.steps[store.step], save.onItsWay[store.step]);
            if (store.step == kN32StepER)
                save.er = QStringLiteral("1400");
            if (store.step == kN32StepLink)
                save.linkedEr = QStringLiteral("1400");
        } else {
            N32RecordedUpload &u = save.uploads[store.upload];
            StoreMarks::shown(u.outcome, u.onItsWay);
        }
    };
    changeN32(w.id, shown);
    job.phase = Phase::done;
    said(job.kind, w.id + QStringLiteral("'s look"));
}

void Simulation::act(SimWriter &w, SimJob &job)
{
    ++job.decisions;
    switch (job.phase) {
    case Phase::decide:
        if (job.kind == Kind::debit)
            decideDebit(w, job);
        else if (job.kind == Kind::append)
            decideAppend(w, job);
        else
            decideN32(w, job);
        break;
    case Phase::claimed:
        leave(w, job);
        break;
    case Phase::sent:
        reply(w, job);
        break;
    case Phase::lookUp:
        lookUp(w, job);
        break;
    case Phase::asked:
        // The user's answer covers what was asked, on the store as it stood.
        if (chance(60)) {
            job.anotherOn = job.state;
            say(QStringLiteral("%1's user wants another %2").arg(w.id, kindName(job.kind)));
        } else {
            say(QStringLiteral("%1's user does not").arg(w.id));
            job.readyAt = _now + pick(120) * kSecond;
        }
        job.phase = Phase::decide;
        break;
    case Phase::done:
        break;
    }
}

void Simulation::step(SimWriter &w)
{
    // A writer that lives keeps its marks young while it works.
    (void)await(N32SaveRecord::refresh(_key, recordId(), w.id));
    for (SimJob &job : w.jobs) {
        if (job.phase == Phase::done || job.readyAt > _now)
            continue;
        if (job.phase == Phase::sent && job.replyAt > _now)
            continue;
        act(w, job);
        break;
    }
    // Its save of the admission ends once it has nothing of it under way.
    const bool saving = std::any_of(w.jobs.begin(), w.jobs.end(), [](const SimJob &job) {
        return job.kind != Kind::debit && job.kind != Kind::append &&
               (job.phase == Phase::claimed || job.phase == Phase::sent || job.phase == Phase::lookUp);
    });
    if (!saving)
        changeN32(w.id, [writer = w.id](N32RecordedSave &save) {
            if (save.saving.writer == writer)
                save.saving = WriterMark{};
        });
}

void Simulation::finish()
{
    // Every request's time passes; the writers still there hear their replies.
    _now += life() + kLagMax + 60 * kSecond;
    _backend.land(_now);
    for (SimWriter &w : _writers)
        if (w.alive && !w.signedOut)
            for (SimJob &job : w.jobs)
                if (job.phase == Phase::sent)
                    reply(w, job);
    // A window opened now completes what is owed, its user saying yes.
    SimWriter last;
    last.id = QStringLiteral("last-%1").arg(_seed);
    last.line = QStringLiteral("γραμμή της τελευταίας");
    WriterMarks::enter(last.id);
    for (Kind k : kKinds)
        if (k != Kind::append)
            last.jobs << SimJob(k);
    say(QStringLiteral("a last window completes the admission"));
    _healthy = true;
    for (SimJob &job : last.jobs) {
        while (job.phase != Phase::done && job.decisions < 16) {
            if (job.phase == Phase::asked) {
                job.anotherOn = job.state;
                job.phase = Phase::decide;
                ++job.decisions;
                continue;
            }
            _now = std::max({_now, job.readyAt, job.phase == Phase::sent ? job.replyAt : 0});
            _backend.land(_now);
            step(last);
        }
        if (job.phase != Phase::done)
            fault(QStringLiteral("the %1 could not be completed once every request's time had passed").arg(kindName(job.kind)));
    }
    WriterMarks::leave(last.id);
    _now += life() + kLagMax;
    _backend.land(_now);
    for (Kind k : {Kind::visit, Kind::picture})
        if (_backend.count(k, _now) != 1)
            fault(QStringLiteral("the backend holds %1 of the %2").arg(_backend.count(k, _now)).arg(kindName(k)));
    const QString report = _backend.reportAt(_now);
    for (const QString &line : std::as_const(_kept))
        if (forms::linesHeld(report, line) != 1)
            fault(QStringLiteral("the line «%1», said kept, is in the report %2 times").arg(line).arg(forms::linesHeld(report, line)));
}

QString Simulation::run()
{
    setUp();
    const int ticks = 60 + pick(60);
    for (int t = 0; t < ticks && _fault.isEmpty(); ++t) {
        // Time moves on, a little or past a request's life.
        _now += chance(8) ? life() / 2 : qint64(pick(20)) * kSecond;
        _backend.land(_now);
        SimWriter &w = _writers[pick(_writers.size())];
        if (!w.alive || w.signedOut || w.stalledUntil > _now)
            continue;
        const int what = pick(100);
        if (what < 3) {
            w.alive = false;
            WriterMarks::leave(w.id);
            say(w.id + QStringLiteral(" is killed"));
            continue;
        }
        if (what < 5) {
            w.signedOut = true;
            say(w.id + QStringLiteral(" signs out: what it waits for is given back"));
            continue;
        }
        if (what < 10) {
            // Opened again: what it knew of its jobs goes, its window stays.
            for (SimJob &job : w.jobs)
                if (job.phase != Phase::done && job.phase != Phase::sent)
                    job = SimJob(job.kind);
            say(w.id + QStringLiteral(" opens the admission again"));
            continue;
        }
        step(w);
    }
    if (_fault.isEmpty())
        finish();
    BootClock::setOverride({});
    Clock::setOverride({});
    return _fault.isEmpty() ? QString() : QStringLiteral("seed %1: %2\n%3").arg(_seed).arg(_fault, _log.join(QLatin1Char('\n')));
}

// The records' folder: in memory where the system offers it, so that the
// schedules' thousands of writes cost no disk.
QString storeFateFolderBase()
{
    const QString shared = QStringLiteral("/dev/shm");
    return QFileInfo(shared).isDir() && QFileInfo(shared).isWritable() ? shared : QDir::tempPath();
}

} // namespace

class TestStoreFate : public QObject {
    Q_OBJECT
    QTemporaryDir _folder{storeFateFolderBase() + QStringLiteral("/orv-store-fate-XXXXXX")};
    QString _before;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        _before = AccountStore::setFolder(_folder.path());
    }
    void cleanupTestCase() { AccountStore::setFolder(_before); }

    void decides_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < fateRows().size(); ++i)
            QTest::newRow(fateRows()[i].name) << i;
    }
    void decides()
    {
        QFETCH(int, row);
        const FateRow &r = fateRows()[row];
        StoreFacts f;
        f.writer = QStringLiteral("this window");
        WriterMarks::enter(QStringLiteral("this window"));
        WriterMarks::enter(QStringLiteral("another window"));
        r.facts(f);
        QCOMPARE(int(decideStore(f)), int(r.fate));
        WriterMarks::leave(QStringLiteral("this window"));
        WriterMarks::leave(QStringLiteral("another window"));
    }

    // Many schedules, each from its seed; ORV_STORE_SCHEDULES runs more, and
    // ORV_STORE_SEED runs one again.
    void schedulesKeepEveryStoreOnce()
    {
        const QByteArray one = qgetenv("ORV_STORE_SEED");
        const int count = qEnvironmentVariableIntValue("ORV_STORE_SCHEDULES") > 0 ? qEnvironmentVariableIntValue("ORV_STORE_SCHEDULES") : 300;
        QList<quint32> seeds;
        if (!one.isEmpty())
            seeds << one.toUInt();
        else
            for (int i = 0; i < count; ++i)
                seeds << quint32(7919 * (i + 1));
        for (quint32 seed : seeds) {
            Simulation sim(seed);
            const QString failed = sim.run();
            if (failed.isEmpty())
                continue;
            // The whole schedule, a line each: QtTest cuts a long message.
            for (const QString &line : failed.split(QLatin1Char('\n')))
                qInfo("%s", qPrintable(line));
            QFAIL(qPrintable(failed.section(QLatin1Char('\n'), 0, 0)));
        }
        qInfo("%d schedules", int(seeds.size()));
    }
};

QTEST_GUILESS_MAIN(TestStoreFate)
#include "tst_store_fate.moc"
