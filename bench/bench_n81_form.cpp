// The medical-act form (Ν81) from a large reference reply (3,000 acts, 400
// staff in two selects, 300 patients, 80 insurers) served by the loopback
// fixture, to the form laid out offscreen with its presets; against parsing
// the same bytes and putting the same strings into plain QComboBoxes in a
// QFormLayout, in the same run. Prints the ratio of the two (the aim is 2 or
// below).

#include "support/bench_harness.h"
#include "models/legacy/staff.h"
#include "support/fixture_server.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n81/n81.h"
#include "utils/clock.h"
#include "utils/config.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Shapes the entity the way the baseline reads it back: enumerations as description/value objects,
// staff and insurers as bare strings, patients as an object from code to name. Both benchmarks get
// these bytes, so a change of shape has to suit the page and the baseline alike.
Json n81BenchEntity()
{
    Json actions = Json::array();
    for (int i = 0; i < 3000; ++i)
        actions.push_back({{"description", "Ιατρική πράξη " + std::to_string(i)}, {"value", "ACT" + std::to_string(i)}});
    Json staff = Json::array();
    for (int i = 0; i < 400; ++i)
        staff.push_back("ιατρός" + std::to_string(i));
    Json patients = Json::object();
    // Counting from 100000 keeps the codes at one length, NPS2026100000 to NPS2026100299, so their
    // order as text is also their order by number.
    for (int i = 0; i < 300; ++i)
        patients["NPS2026" + std::to_string(100000 + i)] = "Ασθενής " + std::to_string(i);
    Json insurers = Json::array();
    for (int i = 0; i < 80; ++i)
        insurers.push_back("Ασφαλιστική " + std::to_string(i));
    Json outcomes = Json::array({{{"description", "Επιτυχής"}, {"value", "1"}}, {{"description", "Ανεπιτυχής"}, {"value", "2"}}});
    return {{"insurance", insurers}, {"staff", staff}, {"patients", patients},
            {"enums", {{"MedicalAction", actions}, {"MedProcedureOutcome", outcomes}}}};
}

const QByteArray &n81BenchReply()
{
    static const QByteArray bytes =
        QByteArray::fromStdString(Json{{"responseEntity", n81BenchEntity()}, {"error", nullptr}}.dump());
    return bytes;
}

// A window with a navigator, as the client has, for the page to be mounted in.
struct N81BenchWindow {
    // The members are initialised in this order and each later one takes a pointer to an earlier
    // one, so they can't be reordered: the stack needs the window, the navigator the stack, and
    // the host both the window and the navigator.
    QWidget window;
    QStackedWidget *stack = new QStackedWidget(&window);
    Navigator *nav = new Navigator(stack);
    UiHost host{&window, nav};

    N81BenchWindow()
    {
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(stack);
        UiHost::install(&host);
        window.resize(900, 1100);
        window.show();
    }
    // Runs before the members are destroyed, so the installed pointer is withdrawn while the host
    // still exists.
    ~N81BenchWindow() { UiHost::install(nullptr); }
};

FixtureServer &n81BenchServer()
{
    // Kept for the whole run, because the library may call a benchmark function several times
    // while it settles the iteration count.
    static FixtureServer server;
    return server;
}

void BM_N81Form(benchmark::State &state)
{
    FixtureServer &server = n81BenchServer();
    server.on("GET", "/screen/n81/data", FixtureServer::Reply::json(n81BenchReply()));
    // Has to come before the first page is made, so that its request goes to the loopback server.
    Config::overrideHost(server.baseUrl());
    N81BenchWindow w;
    QString preset;
    for (auto _ : state) {
        auto *page = new N81;
        w.nav->push(page);
        // Sleeps until an event arrives instead of spinning. Any state but Loading ends the wait,
        // not just a successful one, which is why the preset is checked after the loop.
        while (page->state() == FormPage::State::Loading)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // lays out and paints
        preset = page->performingController()->text();
        // Closing the page is left out of the time, and the events it leaves are run here so that
        // they don't count against the next page.
        state.PauseTiming();
        w.nav->close(page);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The name expected is the one main's signIn gives the signed-in staff member; change them
    // together.
    if (preset != QStringLiteral("gpapadopoulos"))
        state.SkipWithError("the form was not built with its presets");
}

QComboBox *n81BenchCombo(const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    return box;
}

// Parses and converts the reply inside the loop but makes no request, so the loopback exchange
// weighs on the form's side alone. The seven boxes take 300 + 300 + 3,000 + 2 + 400 + 400 + 80 =
// 4,482 items.
void BM_QComboBoxBaseline(benchmark::State &state)
{
    QWidget window;
    window.resize(900, 1100);
    window.show();
    for (auto _ : state) {
        const Json reply = Json::parse(n81BenchReply().constData(), n81BenchReply().constData() + n81BenchReply().size());
        const Json &e = reply.at("responseEntity");
        QStringList codes, names, actions, outcomes, staff, insurers;
        // A single walk fills both lists, so one index means the same patient in the code box and
        // in the name box.
        for (auto it = e.at("patients").begin(); it != e.at("patients").end(); ++it) {
            codes << QString::fromStdString(it.key());
            names << QString::fromStdString(it.value().get<std::string>());
        }
        for (const Json &a : e.at("enums").at("MedicalAction"))
            actions << QString::fromStdString(a.at("description").get<std::string>());
        for (const Json &o : e.at("enums").at("MedProcedureOutcome"))
            outcomes << QString::fromStdString(o.at("description").get<std::string>());
        for (const Json &s : e.at("staff"))
            staff << QString::fromStdString(s.get<std::string>());
        for (const Json &i : e.at("insurance"))
            insurers << QString::fromStdString(i.get<std::string>());
        auto *form = new QWidget(&window);
        auto *lay = new QFormLayout(form);
        lay->addRow(QStringLiteral("Κωδικός ΝΠΣ"), n81BenchCombo(codes, form));
        lay->addRow(QStringLiteral("Ονοματεπώνυμο Ασθενή"), n81BenchCombo(names, form));
        lay->addRow(QStringLiteral("Ιατρική πράξη"), n81BenchCombo(actions, form));
        lay->addRow(QStringLiteral("Έκβαση πράξης"), n81BenchCombo(outcomes, form));
        lay->addRow(QStringLiteral("Εκτελέσας ιατρός"), n81BenchCombo(staff, form));
        lay->addRow(QStringLiteral("Χρέωση σε ιατρό"), n81BenchCombo(staff, form));
        lay->addRow(QStringLiteral("Υπόχρεη ασφαλιστική εταιρία"), n81BenchCombo(insurers, form));
        // No layout of the window holds this widget, so it gets its size by hand; and a child
        // added to a window already shown stays hidden until its own show().
        form->resize(window.size());
        form->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Takes the layout and the seven boxes with it, as they are the form's children.
        delete form;
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_N81Form)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_QComboBoxBaseline)->Unit(benchmark::kMillisecond);
    const auto signIn = [] {
        legacy::Staff s;
        s.staffName = QStringLiteral("gpapadopoulos");
        s.staffeMail = QStringLiteral("g.papadopoulos@orvanta.test");
        StaffManager::instance().setStaff(s);
    };
    return benchMain(argc, argv, {{"N81 form / plain QComboBoxes", "BM_N81Form", "BM_QComboBoxBaseline", "at most 2"}}, signIn);
}
