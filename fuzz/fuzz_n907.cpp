// The laboratory results: the reply's rows and the lines the results screen
// groups them into.

#include "fuzz_support.h"

#include "ui/screens/n907_quorix/n907_results.h"

ORV_FUZZ_TARGET(n907)
{
    const fuzz::Choice in = fuzz::choose(data, size);
    static const int statuses[] = {200, 200, 200, 412, 500};
    fuzz::refusable([&] {
        const QList<N907> rows = n907::readRows(fuzz::reply(in.rest, statuses[in.selector % 5]));
        const QList<N907Line> lines = n907::group(rows);
        qsizetype items = 0;
        for (const N907Line &line : lines)
            items += line.kind == N907Line::Kind::Item;
        fuzz::check(items == rows.size(), "every result row is one line");
    });
    return 0;
}
