#include "ui/core/view_model/ov_register_load.h"

#include "ui/core/view_model/list_view_model.h"

#include <QPointer>

QCoro::Task<Result<Unit>> ovLoadReferenceThenPage(ListViewModel &vm,
                                                  std::function<QCoro::Task<Result<Unit>>()> reference,
                                                  std::function<QCoro::Task<Result<Unit>>()> page)
{
    const QPointer<ListViewModel> alive(&vm);
    vm.setListRecordsState(ListRecordsState::loading);
    vm.setRefDataState(RefDataState::loading);
    const Result<Unit> referenceOutcome = co_await reference();
    // A view model that went away meanwhile (its page closed) is left alone.
    if (!alive)
        co_return referenceOutcome;
    if (referenceOutcome.isError() && vm.referenceFailures().stopsLoad()) {
        vm.setLastError(referenceOutcome.error());
        vm.setRefDataState(RefDataState::error);
        vm.setListRecordsState(ListRecordsState::error);
        vm.notifyListeners();
        co_return referenceOutcome;
    }
    if (referenceOutcome.isOk())
        vm.referenceFailures().succeeded();
    // Without the lists that failed again, their drop-downs offer no items.
    vm.setRefDataState(RefDataState::idle);
    const Result<Unit> pageOutcome = co_await page();
    co_return pageOutcome;
}
