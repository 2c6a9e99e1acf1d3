#pragma once

#include "utils/result.h"

#include <qcorotask.h>

#include <functional>

class ListViewModel;

// A register's list load: its reference data first (the module skips what it
// already holds), then the page. A failed reference step leaves the rows and
// messages of the last load as they are and asks for no page.
QCoro::Task<Result<Unit>> ovLoadReferenceThenPage(ListViewModel &vm,
                                                  std::function<QCoro::Task<Result<Unit>>()> reference,
                                                  std::function<QCoro::Task<Result<Unit>>()> page);
