// The laboratory results of a 3,000-row reply (40 days, 12 categories), from
// the reply's bytes to the results view laid out offscreen, against filling a
// QListWidget with the same lines' texts and laying it out, in the same run.
// Prints the ratio of the two (the aim is 1.5 or below).

#include "support/bench_harness.h"
#include "ui/screens/n907_quorix/n907_results.h"
#include "utils/http_client.h"

#include <QApplication>
#include <QListView>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kRows = 3000;

HttpResponse n907BenchReply()
{
    // The lambda runs once, on the first call; later calls copy the finished response and build no
    // JSON.
    static const HttpResponse reply = [] {
        const char *categories[] = {"Γενική αίματος", "Βιοχημικές", "Ούρα", "Πήξη", "Ορμόνες", "Ηλεκτρολύτες",
                                    "Ανοσολογικές", "Μικροβιολογικές", "Ηπατικός έλεγχος", "Νεφρικός έλεγχος",
                                    "Λιπίδια", "Φλεγμονώδεις δείκτες"};
        const char *evaluations[] = {"Normal", "High", "Low", "Critically High", "Not Evaluated", "Κάτι άλλο"};
        Json rows = Json::array();
        for (int i = 0; i < kRows; ++i) {
            const int day = i % 40;
            char date[32];
            // The day of the month stops at 28, so the date is valid in either month. Days 0 to 27
            // fall in January and 28 to 39 in February: day 30 gives 3 and 2, "03/02/2026".
            std::snprintf(date, sizeof date, "%02d/%02d/2026 08:%02d:00", 1 + day % 28, 1 + day / 28, i % 60);
            // The day changes with each row and the category after every 40, so 480 rows go
            // through all 40 × 12 pairs and 3,000 rows hold each pair at least six times. A link
            // comes on each 50th row, 60 in all, and the others carry null.
            rows.push_back({{"Κωδικός ΝΠΣ", "NPS-24-0" + std::to_string(100 + i % 7)},
                            {"Ημερομηνία αίτησης", date},
                            {"Αποτέλεσμα", std::to_string(i % 300) + ".5"},
                            {"Αξιολόγηση", evaluations[i % 6]},
                            {"Εργαστηριακή Εξέταση", "Εξέταση " + std::to_string(i % 90)},
                            {"Κατηγορία εξέτασης", categories[(i / 40) % 12]},
                            {"Εμφάνιση κατηγορίας ως τίτλος στο απαντητικό", i % 3 ? "ΝΑΙ" : "ΟΧΙ"},
                            {"Result PDF Link", i % 50 ? Json(nullptr) : Json("https://drive.google.com/file/d/r" + std::to_string(i))},
                            {"Φυσ Τιμές", "1-10"},
                            {"Μονάδες", "mg/dl"},
                            {"Deleted", nullptr}});
        }
        HttpResponse r;
        r.statusCode = 200;
        r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        r.body = QByteArray::fromStdString(Json{{"responseEntity", {{"entity", rows}}}, {"error", nullptr}}.dump());
        return r;
    }();
    return reply;
}

// Sends the same reply through the same reading and grouping as the view, so the baseline gets one
// text for each of its lines. An item's text joins its title and result; a line of another kind
// has its title alone.
QStringList n907BenchTexts()
{
    QStringList out;
    for (const N907Line &l : n907::group(n907::readRows(n907BenchReply())))
        out.append(l.kind == N907Line::Kind::Item ? l.title + QStringLiteral("  ") + l.result : l.title);
    return out;
}

void BM_N907ResultsView(benchmark::State &state)
{
    int shown = 0;
    for (auto _ : state) {
        // View and model are made and destroyed within the iteration, so their construction and
        // teardown are part of the time.
        QListView view;
        N907ResultsModel model;
        view.setModel(&model);
        // setItemDelegate does not take ownership; the view as parent is what deletes the
        // delegate.
        view.setItemDelegate(new N907ResultsDelegate(&view));
        view.resize(900, 1000);
        // Parsing the body and grouping its rows happen here, inside the measured time.
        model.setLines(n907::group(n907::readRows(n907BenchReply())));
        view.show();
        QCoreApplication::processEvents(); // lays out and paints
        shown = model.rowCount();
    }
    state.counters["lines"] = shown;
}

void BM_QListWidgetBaseline(benchmark::State &state)
{
    // Made before the loop, so the baseline pays for filling and laying out the list but not for
    // reading the reply.
    const QStringList texts = n907BenchTexts();
    for (auto _ : state) {
        QListWidget list;
        list.resize(900, 1000);
        list.addItems(texts);
        list.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["lines"] = double(texts.size());
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_N907ResultsView)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_QListWidgetBaseline)->Unit(benchmark::kMillisecond);
    // The second and third strings name the benchmarks registered above, the measured one first
    // and its baseline after; a renamed function has to be renamed here too.
    return benchMain(argc, argv, {
        {"N907 results view / QListWidget", "BM_N907ResultsView", "BM_QListWidgetBaseline", "at most 1.5"}
    });
}
