#include "utils/snackbar_service.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ui_host.h"

#include <QList>

#include <algorithm>

namespace {

Messenger *snackbarMessenger()
{
    UiHost *host = UiHost::current();
    return host ? host->messenger() : nullptr;
}

// The message on screen that a session's runs or its end said, and the
// session it belongs to.
struct SessionNoticeShown {
    QString text;
    quint64 epoch = 0;
    int durationMs = 0;
    // Said as that session ended.
    bool atEnd = false;
};

SessionNoticeShown &sessionNoticeShown()
{
    static SessionNoticeShown shown;
    return shown;
}

QList<RunOnItsWay *> &runsOnTheirWay()
{
    static QList<RunOnItsWay *> runs;
    return runs;
}

bool snackbarShowsNotice(Messenger *m, const SessionNoticeShown &notice)
{
    return m && m->currentSnackBar() && !notice.text.isEmpty() && m->currentText() == notice.text;
}

void snackbarShowOf(quint64 epoch, const QString &text, std::optional<int> durationMs, bool atEnd)
{
    const int duration = durationMs.value_or(SnackbarService::readingMs(text));
    SnackbarService::show(text, duration);
    sessionNoticeShown() = {text, epoch, duration, atEnd};
}

// As a session ends, a message an earlier one left on screen goes, and the
// runs of the one ending say where they stood.
const bool snackbarNoticesKeepToTheirSession = [] {
    QObject::connect(&Session::instance(), &Session::ended, &Session::instance(), [] {
        const quint64 ending = Session::endingEpoch();
        Messenger *m = snackbarMessenger();
        if (snackbarShowsNotice(m, sessionNoticeShown()) && sessionNoticeShown().epoch != ending)
            m->clearSnackBars();
        // Copied: a run told of may end, and leave the list, meanwhile.
        const QList<RunOnItsWay *> runs = runsOnTheirWay();
        for (RunOnItsWay *run : runs) {
            if (!runsOnTheirWay().contains(run) || !run->scope().isEnding())
                continue;
            if (const QString text = run->atEndText(); !text.isEmpty())
                SnackbarService::showAtEnd(text);
        }
    });
    return true;
}();

} // namespace

void SnackbarService::show(const QString &text, std::optional<int> durationMs)
{
    Messenger *m = snackbarMessenger();
    if (!m)
        return;
    m->clearSnackBars();
    m->showSnackBar(text, durationMs.value_or(readingMs(text)));
}

int SnackbarService::readingMs(const QString &text)
{
    // A message that says what to do and when (a time to come back, a list
    // of what was not sent) is read, not glanced at: a few words a second.
    constexpr int kPerCharacterMs = 60;
    constexpr int kLongestMs = 30000;
    return int(std::clamp<qint64>(qint64(text.size()) * kPerCharacterMs, kDefaultDurationMs, kLongestMs));
}

void SnackbarService::showFor(const SessionScope &scope, const QString &text, std::optional<int> durationMs)
{
    if (scope.isEnding())
        showAtEnd(text, durationMs);
    else if (scope.isCurrent())
        snackbarShowOf(scope.epoch(), text, durationMs, false);
}

void SnackbarService::showAtEnd(const QString &text, std::optional<int> durationMs)
{
    const quint64 ending = Session::endingEpoch();
    if (!ending) {
        snackbarShowOf(Session::epoch(), text, durationMs, false);
        return;
    }
    // One end, one message: what else it said stays above.
    const SessionNoticeShown &before = sessionNoticeShown();
    if (before.atEnd && before.epoch == ending && snackbarShowsNotice(snackbarMessenger(), before)) {
        const QString both = before.text + QLatin1Char('\n') + text;
        const int duration = std::max(before.durationMs, durationMs.value_or(readingMs(both)));
        snackbarShowOf(ending, both, duration, true);
        return;
    }
    snackbarShowOf(ending, text, durationMs, true);
}

RunOnItsWay::RunOnItsWay(SessionScope scope, std::function<QString()> atEnd) : _scope(std::move(scope)), _atEnd(std::move(atEnd))
{
    runsOnTheirWay().append(this);
}

RunOnItsWay::~RunOnItsWay()
{
    runsOnTheirWay().removeOne(this);
}
