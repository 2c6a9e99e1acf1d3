// The client's side of the resident memory of a register of 500 rows on
// screen (scripts/register-memory.sh starts each side in its own process and
// compares them; register_memory_bare.cpp is the other side):
//   register_memory client   the medical-note register's page, its 500-row
//                            page loaded from the loopback fixture through its
//                            view model, in a 1280 x 800 window; prints its
//                            VmRSS and VmHWM once the window has painted;
//   register_memory table    prints the register's column keys and the same
//                            page's rows as JSON, for the bare side to show.
#include "bench_harness.h"
#include "register_memory_common.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"
#include "w4_bench_backend.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

int showClient()
{
    OVTheme::apply(*qApp);
    W4BenchSetup setup; // the reference lists and the page, loaded
    if (setup.vm->rows().size() != kW4BenchRows) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    W4MednoteList page(setup.vm);
    registerMemorySettle(page);
    registerMemoryPrint("client");
    return 0;
}

int printTable()
{
    Json columns = Json::array();
    for (const ListField &c : MednoteList::columns())
        columns.push_back(c.field.toStdString());
    Json table = Json::parse(w4BenchPage().toStdString());
    table["columns"] = columns;
    std::fputs(table.dump().c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "table") == 0)
        return printTable();
    if (argc > 1 && std::strcmp(argv[1], "client") == 0)
        return showClient();
    std::fprintf(stderr, "usage: register_memory client|table\n");
    return 2;
}
