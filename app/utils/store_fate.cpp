#include "utils/store_fate.h"

QString storeStateOf(StoreOutcome recorded, const WriterMark &mark, qint64 version)
{
    // A claim is named by its writer and when it was made; a request by when
    // it left. How old the mark is, or whether its writer still runs, is no
    // change of the write.
    const qint64 when = mark.left > 0 ? mark.left : -mark.at;
    return QString::number(int(recorded)) + QLatin1Char('|') + mark.writer + QLatin1Char('|') + mark.boot + QLatin1Char('|') +
           QString::number(when) + QLatin1Char('|') + QString::number(version);
}

StoreFate decideStore(const StoreFacts &f)
{
    const WriterMark &mark = f.mark;
    if (mark.heldBy(f.writer))
        return StoreFate::held;
    if (f.shown)
        return StoreFate::done;
    const QString state = storeStateOf(f.recorded, mark, f.version);
    const bool another = !f.anotherOn.isEmpty() && f.anotherOn == state;
    if (storeDone(f.recorded)) {
        if (!f.storedUnshown)
            return StoreFate::done;
        return another ? StoreFate::send : StoreFate::ask;
    }
    // Neither sent before without an outcome, nor left by a writer that then
    // said nothing: what a claim whose request never left stands for is
    // nothing.
    if (f.recorded != StoreOutcome::unknown && !(mark.left > 0 && !mark.isEmpty()))
        return StoreFate::send;
    const bool notFound = !f.notFoundOn.isEmpty() && f.notFoundOn == state;
    if (f.knownStored || mark.mayStillLand())
        return f.lookable && !notFound ? StoreFate::lookUp : StoreFate::mayLand;
    if (f.update)
        return StoreFate::send;
    if (f.lookable && !(notFound && f.notFoundPastLanding))
        return StoreFate::lookUp;
    if (f.asks)
        return another ? StoreFate::send : StoreFate::ask;
    return StoreFate::send;
}

void StoreMarks::claimed(StoreOutcome &outcome, WriterMark &mark, const QString &writer)
{
    if (!storeDone(outcome) && !mark.isEmpty() && mark.left > 0)
        outcome = StoreOutcome::unknown;
    mark = WriterMark::now(writer);
}

bool StoreMarks::stillClaimed(const WriterMark &mark, const QString &writer)
{
    return !mark.isEmpty() && mark.writer == writer && !mark.released;
}

WriterMark StoreMarks::endedMark(const WriterMark &mark, StoreOutcome how)
{
    return how == StoreOutcome::unknown && mark.left > 0 ? mark.releasedNow() : WriterMark{};
}

StoreOutcome StoreMarks::endedOutcome(StoreOutcome outcome, StoreOutcome how)
{
    // Refused, this request says nothing of an earlier one whose outcome is
    // not known.
    return how == StoreOutcome::failed && outcome == StoreOutcome::unknown ? outcome : how;
}

void StoreMarks::ended(StoreOutcome &outcome, WriterMark &mark, StoreOutcome how)
{
    outcome = endedOutcome(outcome, how);
    mark = endedMark(mark, how);
}

void StoreMarks::endedBy(StoreOutcome &outcome, WriterMark &mark, StoreOutcome how, const QString &writer)
{
    outcome = endedOutcome(outcome, how);
    if (stillClaimed(mark, writer))
        mark = endedMark(mark, how);
}

void StoreMarks::settled(StoreOutcome outcome, WriterMark &mark)
{
    if (storeDone(outcome) && !mark.live())
        mark = WriterMark{};
}

void StoreMarks::shown(StoreOutcome &outcome, WriterMark &mark)
{
    if (!storeDone(outcome))
        outcome = StoreOutcome::stored;
    settled(outcome, mark);
}
