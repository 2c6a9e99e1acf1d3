#pragma once

#include "utils/result.h"

#include <qcorotask.h>

#include <functional>

class ListViewModel;

// A register's list load: its reference data first (the module skips what it
// already holds), then the page. A failed reference step costs one load
// (OVReferenceFailures): that load leaves the rows and messages of the last
// load as they are and asks for no page; when it fails again on a later load,
// that load asks for the page without it.
QCoro::Task<Result<Unit>> ovLoadReferenceThenPage(ListViewModel &vm,
                                                  std::function<QCoro::Task<Result<Unit>>()> reference,
                                                  std::function<QCoro::Task<Result<Unit>>()> page);
