#include "ui/core/view_model/ov_register_load.h"

#include "ui/core/view_model/list_view_model.h"

QCoro::Task<Result<Unit>> ovLoadReferenceThenPage(ListViewModel &vm,
                                                  std::function<QCoro::Task<Result<Unit>>()> reference,
                                                  std::function<QCoro::Task<Result<Unit>>()> page)
{
    vm.setListRecordsState(ListRecordsState::loading);
    vm.setRefDataState(RefDataState::loading);
    const Result<Unit> referenceOutcome = co_await reference();
    if (referenceOutcome.isError()) {
        vm.setLastError(referenceOutcome.error());
        vm.setRefDataState(RefDataState::error);
        vm.setListRecordsState(ListRecordsState::error);
        vm.notifyListeners();
        co_return referenceOutcome;
    }
    vm.setRefDataState(RefDataState::idle);
    const Result<Unit> pageOutcome = co_await page();
    co_return pageOutcome;
}
