#pragma once

#include "ui/core/view_model/list_view_model.h"
#include "utils/command.h"
#include "utils/session.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class OVServerSort;

// What the registers' list view models hold beyond ListViewModel: the rows of
// the current page with the last reply's warnings and info, and the steps
// every load ends with (shown, failed, the page statistics of a reply).
//
// The registers' list view models live for the whole run, but what they hold
// belongs to one session (a backend and an account): when it ends, the rows,
// the filter typed for them, the page statistics and the module's reference
// lists are dropped, a reply still on its way is shown to nobody, and a load
// of the ended session sends nothing more (a load asked meanwhile runs once
// it has stopped).
class OVRegisterListViewModel : public ListViewModel {
    Q_OBJECT
public:
    explicit OVRegisterListViewModel(QObject *parent = nullptr);
    ~OVRegisterListViewModel() override;

    // The current page's rows, as the grid shows them.
    const QList<Json> &rows() const { return _rows; }
    const QStringList &warnings() const { return _warnings; }
    const QStringList &info() const { return _info; }

    // The pages that total rows fill at size a page: a list of no rows (or a
    // size below 1) still has page 1.
    static qint64 pageCount(qint64 total, qint64 size);
    // The text of a filter map entry, or fallback when it is absent or null.
    static QString mapText(const Json &map, const char *key, const QString &fallback);

protected:
    using Step = std::function<QCoro::Task<Result<Unit>>()>;

    // Starts load for the query the user asked last: every call is a new
    // query (its filter, order and page as they are now). While the load runs
    // a start is ignored, but the query is not lost: the load asks for it once
    // the request in flight has answered (newestPage).
    void startLoad(Command0<Unit> *load);
    // The current page, its size (at most maxPageSize) and the server order
    // into a copy of the filter map, then startLoad.
    void startOrderedLoad(Command0<Unit> *load, const OVServerSort &sort,
                          qint64 maxPageSize = std::numeric_limits<qint64>::max());
    // The reply to a page step's request, or nothing when a newer query was
    // asked (or the view model went) before it came: the step then returns at
    // once, leaving rows, messages and page statistics to the newer query.
    template <typename R>
    QCoro::Task<std::optional<R>> newestReply(QCoro::Task<R> request)
    {
        const QPointer<OVRegisterListViewModel> self(this);
        const quint64 asked = _query;
        R reply = co_await std::move(request);
        if (!self || asked != _query)
            co_return std::nullopt;
        co_return std::optional<R>(std::move(reply));
    }
    // A register's list load: reference then the newest page
    // (ovLoadReferenceThenPage); a throw anywhere ends the load through
    // onThrow, whose result is the load's.
    QCoro::Task<Result<Unit>> loadReferenceThenPage(Step reference, Step page,
                                                    std::function<Result<Unit>(const Error &)> onThrow);

    // The load showed its page: no error, the rows idle, listeners told.
    // Unless paging waited for this reply, or the page asked is past the
    // reply's own page count: the page that leads to is asked instead, and
    // this reply is shown to nobody.
    Result<Unit> showLoaded();
    // The load failed: the error kept, the rows (and the reference data when
    // referenceToo) in error, listeners told.
    void markFailed(const Error &error, bool referenceToo = false);
    // A load that failed with its reference data, its error as a result of any kind.
    template <typename T>
    Result<T> failWithReference(const Error &error)
    {
        markFailed(error, true);
        return Result<T>(error);
    }
    // A failed page load: rows and messages emptied (and clearPage), then
    // markFailed; the error is the load's result.
    Result<Unit> failList(const Error &error);
    // What a register keeps of a page beyond rows and messages (W11's totals).
    virtual void clearPage() {}
    // What a register keeps from one load to the next (its reference lists,
    // and what says they are held): another session's backend may hold other
    // lists.
    virtual void clearSessionData() {}
    // The page statistics of a reply: its total (at least 0), its page (1
    // when below 1) and its size (the current one when below 1).
    void setPageFromReply(qint64 total, qint64 page, qint64 size);
    // The load of the registers with reference data: reference then page
    // (ovLoadReferenceThenPage), keep alive until it ends, and a throw
    // anywhere ends it through failList.
    QCoro::Task<Result<Unit>> keptReferenceThenPage(std::shared_ptr<void> keep, Step reference, Step page);
    // The same load for the registers whose failed load keeps the rows of
    // the last page: a throw marks the load failed (the reference data too
    // when the reference step threw).
    QCoro::Task<Result<Unit>> referenceThenPageKeepingRows(Step reference, Step page);

    QList<Json> _rows;
    QStringList _warnings;
    QStringList _info;

private:
    // Runs page, and again for as long as a newer query was asked meanwhile,
    // while the session the load started in lasts.
    QCoro::Task<Result<Unit>> newestPage(Step page, std::shared_ptr<const SessionScope> session);
    // A load's step, refused once the load's session has ended.
    static Step withinSession(Step step, std::shared_ptr<const SessionScope> session);
    // Where a load of session ends: what a load of an ended session stored
    // goes too, and a load asked meanwhile starts.
    void loadEnded(const SessionScope &session);
    void endSession();
    void forgetSession();
    // What a run could have stored: the reference lists of its backend, its
    // failure, its states (listeners are not told).
    void dropRunState();
    // Asks the page that paging during the load, or a reply past its own
    // page count, leads to; false when the reply is the page to show.
    bool askPageOfReply();

    quint64 _query = 0;
    // The page the newest query asked for.
    qint64 _askedPage = 1;
    // The load startLoad ran last, and the session its run started in.
    QPointer<Command0<Unit>> _load;
    quint64 _runEpoch = 0;
    bool _askedAfterSessionEnd = false;
};
