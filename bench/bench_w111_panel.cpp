// Opening the billing-line register's filter panel: its 30 lines built,
// filled from a stored filter and laid out offscreen, over reference lists of
// 2,000 staff, 1,000 doctors, 300 insurances and the enumerations. The
// baseline is a bare widget of 29 line edits and 13 combo boxes filled with
// the same strings, measured in the same run; "ratio" is panel / bare.
#include "repositories/pricing_detail_repository.h"
#include "support/bench_harness.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w111_pricing_detail/w111_pricing_detail_filter_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

// The name repeats the key, so a key can be checked by the text shown for it: 2,000 entries from
// 10000 run to 11999, and key 10500 is "Υπάλληλος 10500". The callers' starting keys lie 10,000
// apart, so no two lists share a key.
Json w111BenchLookups(int count, int firstPk, const char *prefix)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(Json{{"pk", firstPk + i}, {"name", std::string(prefix) + " " + std::to_string(firstPk + i)}});
    return list;
}

// Each pair is written with the description first and the stored value second.
Json w111BenchEnum(std::initializer_list<std::pair<const char *, const char *>> items)
{
    Json list = Json::array();
    for (const auto &[description, value] : items)
        list.push_back(Json{{"description", description}, {"value", value}});
    return list;
}

QByteArray w111BenchBootstrap()
{
    const Json enums{
        {"PricingStatus", w111BenchEnum({{"Ανοιχτή", "OPEN"}, {"Τιμολογήθηκε", "INVOICED"}, {"Εξοφλήθηκε", "PAID"}})},
        {"YesNo", w111BenchEnum({{"ΝΑΙ", "ΝΑΙ"}, {"ΟΧΙ", "ΟΧΙ"}})},
        {"TypeOfPay", w111BenchEnum({{"Μετρητά", "1"}, {"Κάρτα", "2"}, {"Τραπεζική κατάθεση", "3"}})},
        {"PriceCategory", w111BenchEnum({{"Κατηγορία Α", "A"}, {"Κατηγορία Β", "B"}})},
        {"MedicalAction", w111BenchEnum({{"Νοσήλεια", "NOS"}, {"Εξετάσεις", "EXE"}})},
        {"ArbitrationDetailOutcome", w111BenchEnum({{"Αποδεκτό", "OK"}, {"Περικοπή", "CUT"}})},
    };
    const Json reply{{"responseEntity",
                      {{"enums", enums},
                       {"staff", w111BenchLookups(2000, 10000, "Υπάλληλος")},
                       {"doctors", w111BenchLookups(1000, 20000, "Δρ. Ιατρός")},
                       {"insurances", w111BenchLookups(300, 30000, "Ασφάλεια")},
                       {"clinics", w111BenchLookups(12, 40000, "Κλινική")},
                       {"mailers", w111BenchLookups(50, 50000, "Mailer")}}}};
    return QByteArray::fromStdString(reply.dump());
}

// The stored filter the panel opens on: a value for most lines.
Json w111BenchFilter()
{
    // The keys must exist in the lists of w111BenchBootstrap: 10500 is among the staff, 30100
    // among the insurances, 20500 among the doctors. They are strings here and numbers there. The
    // two dates are in different notations, one day first and one year first, and the % signs mark
    // texts matched in part.
    return Json{{"pricingDetailDateFrom", "01/03/2024"},
                {"pricingDetailDateTo", "2024-03-31"},
                {"pricingDetailRecipient", "10500"},
                {"pricingDetailRealRecipientName", "%Υπάλληλος 11%"},
                {"pricingDetailServiceDescription", "%Νοσ%"},
                {"pricingDetailStatus", "PAID"},
                {"pricingDetailTypeOfPay", "2"},
                {"hospPatientName", "%Παπαδ%"},
                {"hospInsurance", "30100"},
                {"hospAttendingDoctor", "20500"},
                {"hospFamilyDoctorName", "%Ιατρός 2%"},
                {"deleted", "ΝΑΙ"},
                {"orderBy", "pricingDetailDate"},
                {"orderDir", "DESC"}};
}

// The view model is declared after the server and so is destroyed before it. The routes are
// registered before the load that asks for them, and the filter is set once, for every panel
// opened later.
struct W111BenchSetup {
    BenchServer server;
    std::shared_ptr<W111PricingDetailListViewModel> vm;
    W111BenchSetup()
    {
        server.on("GET", "/screen/w111/data", FixtureServer::Reply::json(w111BenchBootstrap()));
        // An empty page is enough, since the panel is measured on its reference lists and filter,
        // not on rows.
        server.on("POST", "/pricingDetail/list", FixtureServer::Reply::json(R"({"Data": [], "Metrics": {"rowsTotal": "0"}})"));
        vm = std::make_shared<W111PricingDetailListViewModel>(
            std::make_shared<PricingDetailRepository>(std::make_shared<PricingDetailService>()));
        await(vm->loadList->execute()); // the reference lists, once per run as in the client
        vm->setFilter(std::make_shared<Json>(w111BenchFilter()));
    }
};

W111BenchSetup &w111BenchSetup()
{
    // Built at the first call and not at program start, when there is no application object yet.
    static W111BenchSetup s;
    return s;
}

// Used for the panel and the bare widget alike, so both pay for the same size, event handling and
// painting. grab() renders the widget into a pixmap, which forces the layout and the painting of
// its children to be done by then.
void w111BenchShow(QWidget *w)
{
    w->resize(1280, 900);
    w->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(w->grab());
}

// One opening of the panel: built, filled from the stored filter, laid out.
qint64 w111OpenPanel(benchmark::State &state, W111BenchSetup &s)
{
    QElapsedTimer timer;
    timer.start();
    {
        // The block ends the panel's life before the timer is read, so its destruction is counted,
        // as the bare widget's is in w111OpenBare.
        W111PricingDetailFilterPanel panel(s.vm.get(), true, {});
        w111BenchShow(&panel);
        // Proves that the filter was really applied: "%Παπαδ%" must appear without its % signs,
        // and the recipient's key 10500 must have been resolved to a name from the staff list.
        if (panel.cellText(QStringLiteral("patient")) != QStringLiteral("Παπαδ") ||
            panel.chosenDescription(QStringLiteral("recipient")) != std::optional<QString>(QStringLiteral("Υπάλληλος 10500")))
            state.SkipWithError("the panel did not take the stored filter");
    }
    return timer.nsecsElapsed();
}

// The same strings in a bare widget: 29 line edits and 13 combo boxes.
qint64 w111OpenBare(W111BenchSetup &s)
{
    // The strings are gathered before the timer starts, so looking them up is not charged to the
    // bare widget. A row can give a text, a list or both.
    QList<QStringList> lists;
    QStringList texts;
    for (const W111PricingDetailFilterRow &row : W111PricingDetailFilterPanel::filterRows()) {
        if (row.hasText())
            texts << s.vm->displayFilterText(row.textField, row.isDate(), row.likeMatch);
        if (row.hasDropdown())
            lists << s.vm->getRefDataItems(row.lookupKey);
    }
    QElapsedTimer timer;
    timer.start();
    {
        QWidget bare;
        auto *grid = new QGridLayout(&bare);
        int at = 0;
        for (const QString &text : std::as_const(texts))
            grid->addWidget(new QLineEdit(text, &bare), at++, 0);
        // The boxes start again from row 0 in the second column, beside the line edits.
        at = 0;
        for (const QStringList &items : std::as_const(lists)) {
            auto *combo = new QComboBox(&bare);
            combo->addItems(items);
            grid->addWidget(combo, at++, 1);
        }
        w111BenchShow(&bare);
    }
    return timer.nsecsElapsed();
}

void BM_W111PanelOverBare(benchmark::State &state)
{
    W111BenchSetup &s = w111BenchSetup();
    // Each opening returns its own nanoseconds, and the two results are sums over the run, hence
    // the division by the iterations below: 500,000,000 ns over 10 iterations is 50 ms.
    const auto [panel, bare] = benchAlternating(state, [&] { return w111OpenPanel(state, s); }, [&] { return w111OpenBare(s); });
    state.counters["panel_ms"] = benchmark::Counter(panel / 1e6 / double(state.iterations()));
    state.counters["bare_ms"] = benchmark::Counter(bare / 1e6 / double(state.iterations()));
    // The ratio is taken from the sums; a baseline of zero gives 0 instead of a division by zero.
    state.counters["ratio"] = benchmark::Counter(bare > 0 ? panel / bare : 0);
}

} // namespace

int main(int argc, char **argv)
{
    // The count is fixed at 10, and an iteration covers both the panel and the bare widget. The
    // ratio is therefore a counter of this one benchmark, and benchMain gets no pair to compare.
    ORV_BENCHMARK(BM_W111PanelOverBare)->Unit(benchmark::kMillisecond)->Iterations(10);
    return benchMain(argc, argv, {});
}
