#include "ui/core/view_model/ov_register_list_view_model.h"

#include "ui/core/view_model/ov_kept_action.h"
#include "ui/core/view_model/ov_register_load.h"

#include <QPointer>

#include <algorithm>

OVRegisterListViewModel::OVRegisterListViewModel(QObject *parent) : ListViewModel(parent) {}

OVRegisterListViewModel::~OVRegisterListViewModel() = default;

qint64 OVRegisterListViewModel::pageCount(qint64 total, qint64 size)
{
    if (total <= 0 || size < 1)
        return 1;
    return std::max<qint64>(1, (total + size - 1) / size);
}

QString OVRegisterListViewModel::mapText(const Json &map, const char *key, const QString &fallback)
{
    const Json *v = json::find(map, key);
    if (!v || v->is_null())
        return fallback;
    return json::textForm(*v).value_or(fallback);
}

Result<Unit> OVRegisterListViewModel::showLoaded()
{
    setLastError(std::nullopt);
    setListRecordsState(ListRecordsState::idle);
    notifyListeners();
    return Result<Unit>(Ok<Unit>{});
}

void OVRegisterListViewModel::markFailed(const Error &error, bool referenceToo)
{
    setLastError(error);
    setListRecordsState(ListRecordsState::error);
    if (referenceToo)
        setRefDataState(RefDataState::error);
    notifyListeners();
}

Result<Unit> OVRegisterListViewModel::failList(const Error &error)
{
    _rows.clear();
    _warnings.clear();
    _info.clear();
    clearPage();
    markFailed(error);
    return Result<Unit>(error);
}

void OVRegisterListViewModel::setPageFromReply(qint64 total, qint64 page, qint64 size)
{
    total = std::max<qint64>(0, total);
    page = page > 0 ? page : 1;
    // A size of 0 would divide by zero: the current size stays.
    size = size > 0 ? size : pageStats().recordsPerPage;
    setPageStats(pageStats().copyWith(page, pageCount(total, size), total, size));
}

QCoro::Task<Result<Unit>> OVRegisterListViewModel::keptReferenceThenPage(
    std::shared_ptr<void> keep, std::function<QCoro::Task<Result<Unit>>()> reference,
    std::function<QCoro::Task<Result<Unit>>()> page)
{
    std::function<QCoro::Task<Result<Unit>>()> body = [this, reference, page]() {
        return ovLoadReferenceThenPage(*this, reference, page);
    };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failList(e); };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

QCoro::Task<Result<Unit>> OVRegisterListViewModel::referenceThenPageKeepingRows(
    std::function<QCoro::Task<Result<Unit>>()> reference, std::function<QCoro::Task<Result<Unit>>()> page)
{
    QPointer<OVRegisterListViewModel> self(this);
    try {
        Result<Unit> outcome = co_await ovLoadReferenceThenPage(*this, reference, page);
        co_return outcome;
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (self)
            markFailed(error, refDataState() == RefDataState::loading);
        co_return Result<Unit>(error);
    }
}

#include "moc_ov_register_list_view_model.cpp"
