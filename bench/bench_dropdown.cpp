// The searchable drop-down over 11,008 items: opening it and filtering it for
// a three-letter query, against a bare loop over the same strings with the
// same comparison (lower-cased text contains the lower-cased query), in the
// same run.
#include "support/bench_harness.h"
#include "models/enums/enum.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_select.h"

#include <QApplication>
#include <QListView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 11008;
const QString kQuery = QStringLiteral("ΠΟΥ");

const QStringList &names()
{
    static const QStringList n = [] {
        const QStringList surnames{"Παπαδόπουλος", "Ιωάννου", "Κωνσταντίνου", "Γεωργίου", "Νικολάου", "Δημητρίου",
                                   "Παππάς", "Οικονόμου", "Μακρής", "Αντωνίου", "Βασιλείου", "Χατζηδάκης"};
        const QStringList given{"Γιώργος", "Μαρία", "Ελένη", "Νίκος", "Κατερίνα", "Δημήτρης", "Σοφία", "Γιάννης"};
        QStringList out;
        out.reserve(kItems);
        for (int i = 0; i < kItems; ++i)
            out << QStringLiteral("%1 %2 %3").arg(surnames[i % surnames.size()], given[(i / 12) % given.size()]).arg(i, 5, 10, QChar('0'));
        return out;
    }();
    return n;
}

// The bare loop: every string lower-cased and searched, as the select's rule says.
void BM_BareLoop(benchmark::State &state)
{
    const QStringList &all = names();
    for (auto _ : state) {
        const QString q = kQuery.toLower();
        int hits = 0;
        for (const QString &s : all)
            hits += s.toLower().contains(q) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}

// The bare loop over strings lowered in advance (the drop-down keeps its keys so).
void BM_BareLoopPrelowered(benchmark::State &state)
{
    QStringList lowered;
    for (const QString &s : names())
        lowered << s.toLower();
    for (auto _ : state) {
        const QString q = kQuery.toLower();
        int hits = 0;
        for (const QString &s : lowered)
            hits += s.contains(q) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}

// A select made with its items once (argument 0: how many; 20 shows the fixed
// cost of drawing a pop-up); each round opens the pop-up, filters it, lets it
// lay out and paint (argument 1), and closes it.
void BM_DropdownOpenAndFilter(benchmark::State &state)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *holder = new TextController(&window);
    QList<Enum> items;
    const bool paint = state.range(1) != 0;
    for (int i = 0; i < int(state.range(0)); ++i)
        items.append(Enum(names()[i], Json(std::to_string(i))));
    auto *select = new widgets::OVSelect(holder, QStringLiteral("Ασθενής"), {items, {}, false, false});
    lay->addWidget(select);
    window.resize(600, 400);
    window.show();
    QCoreApplication::processEvents();
    OVDropdown *d = select->dropdown();
    int rows = 0;
    for (auto _ : state) {
        d->openPopup();
        d->applySearch(kQuery);
        if (paint)
            QCoreApplication::processEvents(); // lays out and paints the list
        rows = d->model()->rowCount();
        d->closePopup();
    }
    state.counters["rows"] = rows;
}

// The same, with the select built from its 11,008 Enums in every round.
void BM_SelectBuildOpenAndFilter(benchmark::State &state)
{
    QList<Enum> items;
    for (int i = 0; i < kItems; ++i)
        items.append(Enum(names()[i], Json(std::to_string(i))));
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    window.resize(600, 400);
    window.show();
    TextController holder;
    for (auto _ : state) {
        auto *select = new widgets::OVSelect(&holder, QStringLiteral("Ασθενής"), {items, {}, false, false});
        lay->addWidget(select);
        select->dropdown()->openPopup();
        select->dropdown()->applySearch(kQuery);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(select->dropdown()->model()->rowCount());
        select->dropdown()->closePopup();
        delete select;
    }
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_BareLoopPrelowered)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_DropdownOpenAndFilter)
        ->ArgNames({"items", "paint"})
        ->Args({kItems, 1})
        ->Args({kItems, 0})
        ->Args({20, 1})
        ->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_SelectBuildOpenAndFilter)->Unit(benchmark::kMillisecond);
    return benchMain(argc, argv, {});
}
