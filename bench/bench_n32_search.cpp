// The admission wizard's date search: a loopback reply of 500 pending ER
// visits read into the view model and shown as 500 cards on the search step,
// laid out offscreen; against a baseline that parses the same reply and lays
// out 500 frames, each with as many plain labels as a card and one button.
#include "registry.h"
#include "support/bench_harness.h"
#include "support/test_support.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/screen_widgets/search_incident_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr int kCards = 500;
// The labels of one card: name, unit icon and text, two fields of three, the
// calendar icon and the date.
constexpr int kLabelsPerCard = 11;

QByteArray searchReply()
{
    static const char *names[] = {"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ", "ΝΙΚΟΛΑΟΥ ΕΛΕΝΗ", "ΚΩΝΣΤΑΝΤΙΝΟΥ ΔΗΜΗΤΡΗΣ", "ΑΛΕΞΙΟΥ ΜΑΡΙΑ"};
    Json data = Json::array();
    for (int i = 0; i < kCards; ++i)
        data.push_back(Json{{"er", std::to_string(1500 + i)},
                            {"erDate", "2024-03-05T08:" + std::to_string(10 + i % 50) + ":00"},
                            {"erPatientName", std::string(names[i % 4]) + " " + std::to_string(i)},
                            {"hospNpsCode", std::to_string(400000 + i)},
                            {"erInstanceCodeNps", "ΕΠ" + std::to_string(90000 + i)},
                            {"erAmka", "0103121" + std::to_string(1000 + i)},
                            {"erPerformingNps", "ΠΑΙΔΙΑΤΡΙΚΗ ΚΛΙΝΙΚΗ ΟΡΒΑΝΤΑ"}});
    const Json reply{{"Data", data}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", Json::array()}};
    return QByteArray::fromStdString(reply.dump());
}

struct Setup {
    FixtureServer server;
    Setup()
    {
        server.on("POST", "/er/detail", FixtureServer::Reply::json(searchReply()));
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("bench"));
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

std::shared_ptr<N32ViewModel> makeBenchViewModel()
{
    Registry made;
    registerAppObjects(made);
    return made.get<N32Wizard>()->open();
}

// Lays the content out and paints what the viewport shows.
void layOut(QScrollArea *area)
{
    area->widget()->adjustSize();
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(area->viewport()->grab());
}

void BM_N32SearchStep(benchmark::State &state)
{
    setup();
    auto vm = makeBenchViewModel();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *screen = new SearchIncidentScreen(vm);
    area.setWidget(screen);
    area.resize(1100, 800);
    area.show();
    for (auto _ : state) {
        // An empty search empties the list and the page, so each run builds its cards anew.
        vm->dateSearchController->clear();
        await(vm->onSearchForPendingAdmissionsByDate());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        vm->dateSearchController->setText(QStringLiteral("05/03/2024"));
        await(vm->onSearchForPendingAdmissionsByDate());
        if (screen->cards().size() != kCards) {
            state.SkipWithError("the cards did not show");
            break;
        }
        layOut(&area);
    }
}

void BM_BareFrames(benchmark::State &state)
{
    const QByteArray reply = searchReply();
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(1100, 800);
    area.show();
    for (auto _ : state) {
        const Json data = Json::parse(reply.constData(), reply.constData() + reply.size())["Data"];
        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        for (const Json &row : data) {
            auto *frame = new QFrame(content);
            auto *inner = new QVBoxLayout(frame);
            const QString name = QString::fromStdString(row["erPatientName"].get<std::string>());
            for (int i = 0; i < kLabelsPerCard; ++i)
                inner->addWidget(new QLabel(name, frame));
            inner->addWidget(new QPushButton(QStringLiteral("Συνέχεια"), frame));
            col->addWidget(frame);
        }
        area.setWidget(content);
        layOut(&area);
        delete area.takeWidget();
    }
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_BareFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_N32SearchStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    return benchMain(argc, argv, {
        {"search step / bare frames", "BM_N32SearchStep", "BM_BareFrames", "at most 1.5"}
    });
}
