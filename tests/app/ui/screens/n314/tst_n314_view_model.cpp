// The case search's view model against the loopback fixture: hydration, the
// "mine" rule, the quick search, the search form's request, the AMKA step,
// the last-days rule and overlapping loads.
#include "n314_fixture.h"

#include "support/reply_gate.h"
#include "utils/clock.h"
#include "ui/core/widgets/ov_error.h"

#include <QTest>

using OJson = nlohmann::ordered_json;

namespace {

// A detail record whose one role holder is set.
GetHospResponseData n314WithHolder(int role, const QString &holder)
{
    // The role counts from 0 in the order of the array below, and a negative role leaves the
    // record with no holder at all. It has to stay under 9, since the index is not checked.
    GetHospResponseData d;
    // Pointers to the members let one index choose the field to set. The order must match the
    // labels in mineRule_data: index 3 is curatorDoctor there and here, so moving an entry in one
    // list alone breaks the rows.
    std::optional<QString> *const holders[] = {&d.attendingDoctor, &d.realAttendingDoctor, &d.admissionDoctor,
                                               &d.curatorDoctor, &d.supervisorDoctor, &d.mednoteWriter,
                                               &d.communicationDoctor, &d.communicationStaff, &d.cooperationStaff};
    if (role >= 0)
        *holders[role] = holder;
    return d;
}

// The three names by which a role holder can match the user. Three empty strings give the user
// that mineRule takes for nobody signed in.
legacy::Staff n314Staff(const QString &name, const QString &realName, const QString &mail)
{
    legacy::Staff s;
    s.staffName = name;
    s.staffRealName = realName;
    s.staffeMail = mail;
    return s;
}

// Takes over the task and runs it to its end, so a test can read the command's result on the very
// next line.
void n314Run(QCoro::Task<> &&task)
{
    await(std::move(task));
}

// Open cases Ν-first … Ν-last, each with one detail row of the same number.
OJson n314OpenCases(N314Backend &b, int first, int last)
{
    // One number serves as the hosp of the summary and of the detail row, so case 3 gets the key
    // Ν-3/3. The detail rows go into the backend here, but the open cases are only returned: the
    // caller still has to serve them.
    OJson open = OJson::array();
    for (int i = first; i <= last; ++i) {
        const std::string n = std::to_string(i), code = "Ν-" + n;
        open.push_back({{"hosp", n}, {"npsCode", code}, {"patientName", "Ασθενής " + n}});
        b.detailRows[code] = OJson::array({N314Backend::detail(n, code, "Ασθενής " + n)});
    }
    return open;
}

// The detail route of backend, holding the lookup of one code until gate opens.
void n314HoldLookup(N314Backend &b, const ReplyGate &gate, const std::string &held)
{
    // The handler keeps a reference to the backend, which must outlive its server's use of the
    // route, and reads detailRows at each request. A code without rows gets an empty list, not a
    // failure. The gate's state is captured by itself, so the handler holds no reference to the
    // gate object.
    b.server.on("POST", "/hosp/detail", [&b, state = gate.state, held](const FixtureServer::Request &r) {
        const std::string code = bodyJson(r).value("HospNpsCode", std::string());
        if (code == held)
            state->wait();
        return FixtureServer::Reply::json(N314Backend::hospReply(b.detailRows.value(code, OJson::array())));
    });
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot of the same name. Tests that need a
// backend build their own fixture and view model, so cached cases and counted requests do not pass
// from one row to the next. Expected cases are written as code/hosp, for example Ν-1/11.
class TestN314ViewModel : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test row. The day is fixed because the last-days rule counts back from
    // today: searchRowsHydrateByHosp uses discharge dates that would change sides with the real
    // date.
    void init() { Clock::setOverride([] { return QDateTime(QDate(2026, 3, 20), QTime(10, 0)); }); }
    void cleanup() { Clock::setOverride({}); }

    void mineRule_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("label");
        // Same order as the holders in n314WithHolder, because the loop below uses one index for
        // both.
        const char *labels[] = {"Θεράπων", "Πραγμ. θεράπων", "Ιατρός εισαγωγής", "Υπεύθυνος επιμελητής", "Επιθεωρητής",
                                "Υπόχρεος ενημερωτικού", "Υπεύθυνος επικοινωνίας", "Επικοινωνία", "Συνεργάτης"};
        // The row names count from 1 and the role from 0, so a failure in "role 4 by real name"
        // concerns index 3, the curator.
        for (int i = 0; i < 9; ++i)
            QTest::addRow("role %d by real name", i + 1) << i << QStringLiteral("Γεώργιος Παπαδόπουλος") << true << QString::fromUtf8(labels[i]);
        // The comparison ignores outer blanks and letter case: "  GPAPADOPOULOS " still matches
        // the short name gpapadopoulos.
        QTest::newRow("short name, blanks and capitals") << 3 << QStringLiteral("  GPAPADOPOULOS ") << true << QStringLiteral("Υπεύθυνος επιμελητής");
        QTest::newRow("e-mail") << 8 << QStringLiteral("G.Papadopoulos@orvanta.test") << true << QStringLiteral("Συνεργάτης");
        // This row and the next pin whole-name equality from both sides: a holder longer than the
        // user's name and one shorter than it must both fail, so neither a "contains" nor a
        // "starts with" test would do.
        QTest::newRow("part of a name is no match") << 0 << QStringLiteral("Γεώργιος Παπαδόπουλος-Λάμπρου") << true << QString();
        QTest::newRow("a part-name of the user is no match") << 0 << QStringLiteral("Παπαδόπουλος") << true << QString();
        QTest::newRow("empty holder") << 0 << QStringLiteral("   ") << true << QString();
        // The holder is a real name here, but the user's names are all empty, and an empty name
        // must match nobody.
        QTest::newRow("nobody signed in") << 0 << QStringLiteral("Γεώργιος Παπαδόπουλος") << false << QString();
    }

    void mineRule()
    {
        QFETCH(int, role);
        QFETCH(QString, holder);
        QFETCH(bool, signedIn);
        QFETCH(QString, label);
        // The summary is left empty, so only the detail record's holders can decide the outcome.
        const N314Case c(n314WithHolder(role, holder), HospCase{});
        const legacy::Staff user = signedIn ? n314Staff(QStringLiteral("gpapadopoulos"), QStringLiteral("Γεώργιος Παπαδόπουλος"),
                                                        QStringLiteral("g.papadopoulos@orvanta.test"))
                                            : n314Staff(QString(), QString(), QString());
        // An empty label is how roleFor reports that the user holds no role, and concerns has to
        // agree with it in every row.
        QCOMPARE(c.roleFor(user), label);
        QCOMPARE(c.concerns(user), !label.isEmpty());
    }

    // The first holder in the fixed order wins.
    void mineRuleTakesTheFirstRoleInOrder()
    {
        // Index 7 is communicationStaff, matched by the short name; the curator at index 3 is then
        // set to the real name. Both match the user, so the label shows that the place of the
        // field decides, not the kind of name or the order of setting.
        GetHospResponseData d = n314WithHolder(7, QStringLiteral("gpapadopoulos"));
        d.curatorDoctor = QStringLiteral("Γεώργιος Παπαδόπουλος");
        const N314Case c(d, HospCase{});
        QCOMPARE(c.roleFor(n314Staff(QStringLiteral("gpapadopoulos"), QStringLiteral("Γεώργιος Παπαδόπουλος"), QString())),
                 QStringLiteral("Υπεύθυνος επιμελητής"));
    }

    void hydrationSkipsBlankCodesAndFallsBack()
    {
        N314Backend b;
        // Four kinds of open case: a code with outer blanks, which is trimmed before the lookup; a
        // blank code, which is dropped without a lookup; a code whose lookup fails; and one for
        // which no detail rows are set.
        b.setOpenCases(OJson::array({{{"hosp", "1"}, {"npsCode", " Ν-1 "}, {"patientName", "Α"}},
                                     {{"hosp", "2"}, {"npsCode", "  "}, {"patientName", "Β"}},
                                     {{"hosp", "3"}, {"npsCode", "Ν-3"}, {"patientName", "Γ"}},
                                     {{"hosp", "4"}, {"npsCode", "Ν-4"}, {"patientName", "Δ"}}}));
        // The detail rows carry hosp 11 and 12 while the summary says 1. That tells the two
        // sources apart: the keys show the detail's number, and the summary's own remains readable
        // through hospCase().
        b.detailRows["Ν-1"] = OJson::array({N314Backend::detail("11", "Ν-1", "Α"), N314Backend::detail("12", "Ν-1", "Α")});
        b.detailStatus["Ν-3"] = 500;
        auto vm = b.makeViewModel();
        n314Run(vm->loadAll->execute());
        // One failed lookup does not fail the load. Ν-3 stays in the list with the hosp of its
        // summary and adds a warning; Ν-4 falls back the same way without one.
        QVERIFY(vm->loadAll->result()->isOk());
        // A few lookups travel at once: they reach the backend in any order,
        // and the cases keep the open cases' order.
        QStringList lookedUp = b.lookedUp();
        lookedUp.sort();
        QCOMPARE(lookedUp, QStringList({"Ν-1", "Ν-3", "Ν-4"}));
        QCOMPARE(n314Keys(vm->cases()), QStringList({"Ν-1/11", "Ν-1/12", "Ν-3/3", "Ν-4/4"}));
        // Both rows of one code keep the same summary.
        QCOMPARE(vm->cases()[1].hospCase().hosp, std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(vm->warnings(), QStringList({QStringLiteral("Ν-3: ") + OVError::kServerFailureText}));
        QCOMPARE(vm->mode(), N314Mode::all);

        // Cached: "mine" and the quick search send nothing more.
        const auto sent = b.server.requests().size();
        n314Run(vm->loadMine->execute());
        n314Run(vm->quickSearchCases->execute(QStringLiteral("Δ")));
        QCOMPARE(b.server.requests().size(), sent + 1); // the quick search's own lookup only
        // Without the cache the next load has to read the open cases again, which makes the second
        // request counted below.
        vm->clearCache();
        n314Run(vm->loadAll->execute());
        QCOMPARE(b.requestsTo("/patients/no_discharge").size(), size_t(2));
    }

    // A load asks a few lookups at once instead of one after another; the
    // cases keep the open cases' order whichever lookup answers first.
    void lookupsTravelTogetherInOrder()
    {
        N314Backend b;
        // Two more cases than may be looked up at once, so that some codes are still waiting when
        // the limit is reached.
        const int count = N314ViewModel::kLookupsInFlight + 2;
        b.setOpenCases(n314OpenCases(b, 1, count));
        ReplyGate gate;
        n314HoldLookup(b, gate, "Ν-1");
        auto vm = b.makeViewModel();
        // The task is started but not awaited; the QTRY check below runs the event loop while the
        // load stands at the held lookup.
        auto load = vm->loadAll->execute();
        // The first lookup is held, and the next ones left without waiting for it.
        QTRY_COMPARE(b.lookedUp().size(), qsizetype(N314ViewModel::kLookupsInFlight));
        // The count has reached the limit already. The pause gives a lookup beyond it time to show
        // up, and the second comparison would then fail.
        QTest::qWait(100);
        QCOMPARE(b.lookedUp().size(), qsizetype(N314ViewModel::kLookupsInFlight));
        // The gate must open before the load is awaited, or the load would wait for a reply that
        // is never sent.
        gate.release();
        n314Run(std::move(load));
        QVERIFY(vm->loadAll->result()->isOk());
        QStringList expected;
        for (int i = 1; i <= count; ++i)
            expected << QStringLiteral("Ν-%1/%1").arg(i);
        QCOMPARE(n314Keys(vm->cases()), expected);
        QCOMPARE(b.lookedUp().size(), qsizetype(count));
    }

    void openCasesAreTheSessionsOwn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("onItsWay");
        // Each way of ending a session is tried twice: after a finished load, where the cache
        // could leak into the next session, and in the middle of one, where late replies could.
        for (const QString &how : sessionEnds()) {
            QTest::addRow("shown, %s", sessionEndText(how)) << how << false;
            QTest::addRow("on its way, %s", sessionEndText(how)) << how << true;
        }
    }
    // The hydrated open cases are one backend's, read under one account: a
    // load of the next session reads its own, and a load on its way when the
    // session ends asks nothing more, anywhere, and leaves nothing for it.
    void openCasesAreTheSessionsOwn()
    {
        QFETCH(QString, how);
        QFETCH(bool, onItsWay);
        N314Backend b;
        const OJson firstCases = n314OpenCases(b, 1, N314ViewModel::kLookupsInFlight + 2);
        const OJson nextCases = n314OpenCases(b, 90, 90);
        // The first backend: its cases for the first account, others for the next.
        b.server.on("GET", "/patients/no_discharge", [firstCases, nextCases](const FixtureServer::Request &r) {
            // The same route answers by account, so a next session that stays on this backend is
            // recognised by its cases: Ν-90 instead of the first account's Ν-1 onwards.
            const bool next = r.header("X-USER-EMAIL") == kNextAccount.toUtf8();
            return FixtureServer::Reply::json(QByteArray::fromStdString((next ? nextCases : firstCases).dump()));
        });
        // The backend for the session end that changes the environment. It serves Ν-90 too, so the
        // final check is the same for every way of ending.
        N314Backend other;
        other.setOpenCases(n314OpenCases(other, 90, 90));
        Config::overrideHost(b.server.baseUrl());
        ReplyGate gate;
        n314HoldLookup(b, gate, "Ν-1");
        auto vm = b.makeViewModel();
        std::optional<QCoro::Task<>> load;
        if (onItsWay) {
            // The optional keeps the unfinished task alive across endSession, until it is awaited
            // further down.
            load.emplace(vm->loadAll->execute());
            // Once a lookup has arrived, the open cases have been read and the load is in its
            // second stage, with more codes left to ask for than fit in flight.
            QTRY_VERIFY(!b.lookedUp().isEmpty());
        } else {
            // Nothing is to be held in this variant. The gate opens first, because the load below
            // is awaited at once and would otherwise hang on Ν-1.
            gate.release();
            n314Run(vm->loadAll->execute());
            QCOMPARE(vm->cases().size(), qsizetype(N314ViewModel::kLookupsInFlight + 2));
        }
        // Taken before the session ends; the load on its way must not raise this count afterwards.
        const qsizetype askedBefore = b.lookedUp().size();

        endSession(how, other.server.baseUrl());
        if (load) {
            // The held reply is let go only after the session has ended, so the old load resumes
            // in a session that is no longer its own.
            gate.release();
            n314Run(std::move(*load));
            // The checks that follow prove that something was not sent, so they come only after
            // the network has settled.
            QVERIFY(networkSettled());
            QVERIFY(vm->loadAll->result()->isError());
            QCOMPARE(vm->lastError()->toString(), SessionScope::kChangedText);
            QCOMPARE(b.lookedUp().size(), askedBefore);
            QVERIFY(other.server.requests().empty());
        }
        // Only "environment" moves on to the second backend; after the other endings the next load
        // goes to the first one again.
        N314Backend &now = how == u"environment" ? other : b;
        // The first backend may have been asked by the earlier load already, so the check below is
        // for one request more than before, not for a fixed number. That extra request shows the
        // cases did not come from the cache.
        const size_t openBefore = now.requestsTo("/patients/no_discharge").size();
        n314Run(vm->loadAll->execute());
        QVERIFY(vm->loadAll->result()->isOk());
        QCOMPARE(n314Keys(vm->cases()), QStringList{"Ν-90/90"});
        QCOMPARE(now.requestsTo("/patients/no_discharge").size(), openBefore + 1);
    }

    void failedOpenCasesEmptyTheList()
    {
        N314Backend b;
        b.server.on("GET", "/patients/no_discharge", FixtureServer::Reply::withStatus(503));
        auto vm = b.makeViewModel();
        n314Run(vm->loadAll->execute());
        QVERIFY(vm->loadAll->result()->isError());
        QVERIFY(vm->lastError());
        QVERIFY(vm->cases().isEmpty());
        // A failed load leaves nothing that could be restored later.
        QVERIFY(!vm->restoreMainCases());
    }

    void quickSearchMerges_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("firstClinic");
        QTest::addColumn<int>("lookups");
        // The lookup finds Ν-2 (hosp 2, no clinic); the current case of the
        // same hosp carries its clinic.
        QTest::newRow("code found and current") << "Ν-2" << QStringList({"Ν-2/2"}) << "Κλινική Β" << 3;
        // No code matches this text, so its own lookup brings nothing and both cases come from
        // their clinic names, whatever the letter case. The 3 lookups are the query's own and one
        // for each of the two open cases.
        QTest::newRow("text over current cases") << "κλινική" << QStringList({"Ν-1/1", "Ν-2/2"}) << "Κλινική Α" << 3;
        // Ν-9 is not among the open cases, so its only source is the query's own lookup.
        QTest::newRow("lookup first, then matches") << "Ν-9" << QStringList({"Ν-9/9"}) << "" << 3;
        QTest::newRow("blank sends nothing") << "   " << QStringList() << "" << 0;
    }

    void quickSearchMerges()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, keys);
        QFETCH(QString, firstClinic);
        QFETCH(int, lookups);
        N314Backend b;
        b.setOpenCases(OJson::array({{{"hosp", "1"}, {"npsCode", "Ν-1"}, {"patientName", "Α"}},
                                     {{"hosp", "2"}, {"npsCode", "Ν-2"}, {"patientName", "Β"}}}));
        b.detailRows["Ν-1"] = OJson::array({N314Backend::detail("1", "Ν-1", "Α", {{"ClinicName", "Κλινική Α"}})});
        b.detailRows["Ν-2"] = OJson::array({N314Backend::detail("2", "Ν-2", "Β", {{"ClinicName", "Κλινική Β"}})});
        b.detailRows["Ν-9"] = OJson::array({N314Backend::detail("9", "Ν-9", "Ζ")});
        auto vm = b.makeViewModel();
        // The query's own lookup answers without the clinic.
        if (query == QStringLiteral("Ν-2")) {
            b.server.on("POST", "/hosp/detail", [&b](const FixtureServer::Request &r) {
                const std::string code = bodyJson(r).value("HospNpsCode", std::string());
                // The first detail request is taken for the query's own, which relies on the quick
                // search sending it before it hydrates the open cases. Ν-2 is thus answered once
                // without a clinic and once with it; the result must hold it once, with Κλινική Β.
                const bool own = b.requestsTo("/hosp/detail").size() == 1;
                return FixtureServer::Reply::json(N314Backend::hospReply(
                    own ? OJson::array({N314Backend::detail("2", "Ν-2", "Β")}) : b.detailRows.value(code, OJson::array())));
            });
        }
        // Nothing was loaded before, so the quick search has to fetch and hydrate the open cases
        // by itself.
        n314Run(vm->quickSearchCases->execute(query));
        QVERIFY(vm->quickSearchCases->result()->isOk());
        QCOMPARE(vm->mode(), N314Mode::search);
        QCOMPARE(n314Keys(vm->cases()), keys);
        QCOMPARE(int(b.requestsTo("/hosp/detail").size()), lookups);
        if (!keys.isEmpty())
            QCOMPARE(vm->cases().first().clinic(), firstClinic);
        if (query.trimmed().isEmpty())
            QVERIFY(b.server.requests().empty());
    }

    void searchBody_data()
    {
        QTest::addColumn<QString>("nps");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("attending");
        QTest::addColumn<QString>("curator");
        QTest::addColumn<QByteArray>("expected");
        // The part shared by all rows. The comparison is of text, so the order of the members
        // counts, and the closing brace is added only in searchBody.
        const QByteArray tail = "\"Page\":1,\"PageSize\":500,\"OrderBy\":\"HospAdmitionDate\",\"OrderDir\":\"DESC\"";
        // Blank fields are left out of the body altogether instead of being sent as empty strings.
        QTest::newRow("dates only") << "" << "" << "" << "" << (R"({"DateFrom":"11/03/2026","DateTo":"20/03/2026",)" + tail);
        // Both texts are trimmed first, and the percent signs then go around the trimmed name: "
        // Παπα " becomes %Παπα%.
        QTest::newRow("name gets percent signs") << " Ν-1 " << " Παπα " << "" << ""
                                                 << (R"({"HospNpsCode":"Ν-1","PatientName":"%Παπα%","DateFrom":"11/03/2026","DateTo":"20/03/2026",)" + tail);
        // A name that already holds a percent sign is taken as the user's own pattern: it is
        // trimmed, but gets no further signs.
        QTest::newRow("a percent anywhere is kept") << "" << "Πα%πα " << "101" << "102"
                                                    << (R"({"PatientName":"Πα%πα","DateFrom":"11/03/2026","DateTo":"20/03/2026","HospAttendingDoctor":"101","HospCuratorDoctor":"102",)" + tail);
    }

    void searchBody()
    {
        QFETCH(QString, nps);
        QFETCH(QString, patient);
        QFETCH(QString, attending);
        QFETCH(QString, curator);
        QFETCH(QByteArray, expected);
        N314Backend b;
        auto vm = b.makeViewModel();
        // The 9 is the count of days. It has no member in the expected body, where only the two
        // dates appear. The empty fourth field is the AMKA, which is why no patient lookup may be
        // sent.
        N314SearchCriteria c{nps, 9, patient, QString(), QStringLiteral("11/03/2026"), QStringLiteral("20/03/2026"), attending, curator};
        n314Run(vm->searchCases->execute(c));
        const auto sent = b.requestsTo("/hosp/w300/list");
        QCOMPARE(sent.size(), size_t(1));
        OJson body = bodyJson(sent[0]);
        // The active user is not what this test is about, so it is taken out; the ordered JSON
        // keeps the remaining members in the order they were sent.
        body.erase("ActiveUser");
        QCOMPARE(QByteArray::fromStdString(body.dump()), expected + "}");
        QVERIFY(b.requestsTo("/patients/detail").empty());
    }

    void amkaOutcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("hospPatient"); // "-" when no search is sent
        QTest::newRow("failure") << QByteArray("{}") << 500 << false << "" << "-";
        QTest::newRow("errors joined") << QByteArray(R"({"Errors": ["Λάθος ΑΜΚΑ", "Δεύτερο"], "Data": []})") << 200 << false
                                       << "Λάθος ΑΜΚΑ\nΔεύτερο" << "-";
        // An AMKA that leads to no patient is an empty result, not an error: the command succeeds,
        // but the case search is not sent. A row whose patient is blank counts the same.
        QTest::newRow("no row") << QByteArray(R"({"Errors": [], "Data": []})") << 200 << true << "" << "-";
        QTest::newRow("empty patient") << QByteArray(R"({"Errors": [], "Data": [{"Patient": "  "}]})") << 200 << true << "" << "-";
        QTest::newRow("found") << QByteArray(R"({"Errors": [], "Data": [{"Patient": " 7001 "}]})") << 200 << true << "" << "7001";
    }

    void amkaOutcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, hospPatient);
        N314Backend b;
        b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(reply, status));
        auto vm = b.makeViewModel();
        N314SearchCriteria c{QString(), std::nullopt, QString(), QStringLiteral(" 12031801234 "),
                             QStringLiteral("11/03/2026"), QStringLiteral("20/03/2026"), QString(), QString()};
        n314Run(vm->searchCases->execute(c));
        QCOMPARE(vm->searchCases->result()->isOk(), ok);
        QCOMPARE(bool(vm->lastError()), !ok);
        if (!error.isEmpty())
            QCOMPARE(vm->lastError()->toString(), error);
        QVERIFY(vm->cases().isEmpty());
        const auto searches = b.requestsTo("/hosp/w300/list");
        QCOMPARE(searches.size(), size_t(hospPatient == QLatin1String("-") ? 0 : 1));
        if (!searches.empty()) {
            const OJson body = bodyJson(searches[0]);
            QCOMPARE(QString::fromStdString(body.value("HospPatient", std::string())), hospPatient);
            // The AMKA serves only to find the patient; the case search carries the patient's
            // number, here 7001, and must not contain the AMKA in any member.
            QVERIFY(body.dump().find("12031801234") == std::string::npos);
        }
    }

    void searchEnvelope_data()
    {
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<QString>("failure");
        // Both spellings of the key are read, each text is trimmed and blank ones are skipped, so
        // three entries give the two lines Α and Β.
        QTest::newRow("errors joined by line breaks") << QByteArray(R"([{"message": " Α "}, {"Message": ""}, {"message": "Β"}])") << "Α\nΒ";
        QTest::newRow("blank errors are none") << QByteArray(R"([{"message": "  "}])") << "";
    }

    void searchEnvelope()
    {
        QFETCH(QByteArray, errors);
        QFETCH(QString, failure);
        N314Backend b;
        // The reply holds a row in both cases. With real errors it must not be shown; with only
        // blank ones it is, even though its code is empty.
        b.setW300Rows(OJson::array({{{"hosp", 5}, {"hospNpsCode", ""}, {"patientName", "Ε"}}}), OJson::parse(errors.toStdString()),
                      OJson::array({{{"message", " Προσοχή "}}}));
        auto vm = b.makeViewModel();
        n314Run(vm->searchCases->execute(N314SearchCriteria{}));
        QCOMPARE(vm->lastError() ? vm->lastError()->toString() : QString(), failure);
        QCOMPARE(vm->cases().size(), failure.isEmpty() ? 1 : 0);
        if (failure.isEmpty()) {
            QCOMPARE(vm->warnings(), QStringList({"Προσοχή"}));
            // A search that succeeded can be returned to, and the mode tells that its cases are a
            // search result and not the open cases.
            QVERIFY(vm->restoreMainCases());
            QCOMPARE(vm->mode(), N314Mode::filtered);
        }
    }

    void matchesDays_data()
    {
        QTest::addColumn<QString>("discharge");
        QTest::addColumn<int>("days"); // -1: none
        QTest::addColumn<bool>("kept");
        QTest::newRow("no count") << "01/01/2001" << -1 << true;
        // A case without a discharge date stays under any count, even zero, so that check comes
        // before the window.
        QTest::newRow("still in hospital") << "" << 0 << true;
        // Zero is a case of its own: it keeps no discharged case, not even one of today, although
        // today minus 0 days is today.
        QTest::newRow("zero days") << "20/03/2026" << 0 << false;
        QTest::newRow("today") << "20/03/2026" << 9 << true;
        // The window starts at today minus the count, both ends included: 20 minus 9 is 11, so
        // 11/03 is kept and 10/03 is not.
        QTest::newRow("first day of the window") << "11/03/2026" << 9 << true;
        QTest::newRow("one day before") << "10/03/2026" << 9 << false;
        QTest::newRow("tomorrow") << "21/03/2026" << 9 << false;
        QTest::newRow("ISO date-time") << "2026-03-15T08:00:00" << 9 << true;
        // A date that cannot be read is not treated as missing: the case is dropped, where an
        // empty date would keep it.
        QTest::newRow("neither format") << "15.03.2026" << 9 << false;
    }

    void matchesDays()
    {
        QFETCH(QString, discharge);
        QFETCH(int, days);
        QFETCH(bool, kept);
        // The data column is a plain int, so -1 stands in for the missing count and is turned back
        // here.
        const std::optional<int> count = days < 0 ? std::nullopt : std::optional<int>(days);
        QCOMPARE(n314MatchesDays(discharge, count, QDate(2026, 3, 20)), kept);
    }

    void searchRowsHydrateByHosp()
    {
        N314Backend b;
        b.setW300Rows(OJson::array({
            {{"hosp", 7}, {"hospNpsCode", " Ν-7 "}, {"patientName", "Ζ"}, {"hospDischargeDate", ""}},
            {{"hosp", 8}, {"hospNpsCode", "Ν-8"}, {"patientName", "Η"}, {"hospDischargeDate", "01/01/2026"}},
            {{"hosp", 9}, {"hospNpsCode", "Ν-9"}, {"patientName", "Θ"}, {"clinicName", "Κλινική Θ"}, {"patient", 90}},
        }));
        // A search row stands for one stay, so of the two detail rows only the one with hosp 7 is
        // used, although it comes second. Loading the open cases keeps every row of a code
        // instead.
        b.detailRows["Ν-7"] = OJson::array({N314Backend::detail("70", "Ν-7", "Ζ"), N314Backend::detail("7", "Ν-7", "Ζ")});
        b.detailStatus["Ν-9"] = 502;
        auto vm = b.makeViewModel();
        N314SearchCriteria c;
        // The window reaches back to 11/03/2026, so 01/01/2026 falls outside it. Ν-9 has no
        // discharge date at all and passes as still in hospital.
        c.days = 9;
        n314Run(vm->searchCases->execute(c));
        // Ν-8 left the window; Ν-7 keeps the row of its own hosp; Ν-9 falls back.
        QCOMPARE(n314Keys(vm->cases()), QStringList({"Ν-7/7", "Ν-9/9"}));
        // After the failed lookup the clinic and the patient come from the search row itself, with
        // the number 90 turned into text.
        QCOMPARE(vm->cases()[1].clinic(), QStringLiteral("Κλινική Θ"));
        QCOMPARE(vm->cases()[1].patientId(), QStringLiteral("90"));
        QCOMPARE(vm->warnings(), QStringList({QStringLiteral("Ν-9: ") + OVError::kServerFailureText}));
    }

    // A load overtaken by a later one is dropped; its command keeps its result.
    void overlappingLoads_data()
    {
        QTest::addColumn<bool>("allFirst");
        QTest::newRow("all, then mine") << true;
        QTest::newRow("mine, then all") << false;
    }

    void overlappingLoads()
    {
        QFETCH(bool, allFirst);
        N314Backend b;
        // The first load's open cases arrive last.
        const QByteArray open = QByteArray::fromStdString(OJson::array({{{"hosp", "1"}, {"npsCode", "Ν-1"}, {"patientName", "Α"}},
                                                                        {{"hosp", "2"}, {"npsCode", "Ν-2"}, {"patientName", "Β"}}})
                                                              .dump());
        FixtureServer::Reply slow = FixtureServer::Reply::json(open);
        slow.delayMs = 400;
        // The replies are handed out in the order of the requests: the first waits 400 ms, the
        // second is sent at once.
        b.server.onSequence("GET", "/patients/no_discharge", {slow, FixtureServer::Reply::json(open)});
        // Only Ν-1 names the user as a role holder, so "mine" shows one case and "all" shows two,
        // and the count tells whose result is on screen.
        b.detailRows["Ν-1"] = OJson::array({N314Backend::detail("1", "Ν-1", "Α", {{"AttendingDoctorName", "gpapadopoulos"}})});
        auto vm = b.makeViewModel();
        Command0<Unit> *first = allFirst ? vm->loadAll : vm->loadMine;
        Command0<Unit> *second = allFirst ? vm->loadMine : vm->loadAll;
        auto a = first->execute();
        // The first request must have arrived before the second load starts, or the second could
        // be given the slow reply and nothing would be overtaken.
        QTRY_VERIFY(!b.requestsTo("/patients/no_discharge").empty());
        n314Run(second->execute());
        // Awaited last, so that the late reply has been handled before the checks; it must not
        // replace the mode or the cases of the second load.
        n314Run(std::move(a));
        QVERIFY(first->result()->isOk());
        QVERIFY(second->result()->isOk());
        QCOMPARE(b.requestsTo("/patients/no_discharge").size(), size_t(2));
        QCOMPARE(vm->mode(), allFirst ? N314Mode::mine : N314Mode::all);
        QCOMPARE(vm->cases().size(), allFirst ? 1 : 2);
    }

    void movingThroughCards()
    {
        N314Backend b;
        b.setOpenCases(OJson::array({{{"hosp", "1"}, {"npsCode", "Ν-1"}}, {{"hosp", "2"}, {"npsCode", "Ν-2"}}, {{"hosp", "3"}, {"npsCode", "Ν-3"}}}));
        auto vm = b.makeViewModel();
        QVERIFY(!vm->restoreMainCases());
        // Stepping through an empty list must leave the index at 0 in both directions.
        vm->nextCase();
        vm->previousCase();
        QCOMPARE(vm->currentIndex(), 0);
        n314Run(vm->loadAll->execute());
        // Stepping wraps at both ends: back from 0 goes to 2, the last of three, and forward from
        // 2 returns to 0.
        vm->previousCase();
        QCOMPARE(vm->currentIndex(), 2);
        vm->nextCase();
        QCOMPARE(vm->currentIndex(), 0);
        // Setting an index does not wrap: 99 is cut down to the last case.
        vm->setCurrentIndex(99);
        QCOMPARE(vm->currentIndex(), 2);
    }

    void doctorsSortedAndFiltered()
    {
        N314Backend b;
        // Names with outer blanks, a blank name and a null name: the first is trimmed, and the
        // other two doctors are left out of the list.
        b.server.on("GET", "/staff/attending_doctors",
                    FixtureServer::Reply::json(R"([{"pk": "3", "name": " Ωμέγα "}, {"pk": "1", "name": "Άλφα"}, {"pk": "2", "name": "  "},)"
                                               R"( {"pk": "5", "name": null}, {"pk": "4", "name": "Βήτα"}])"));
        auto vm = b.makeViewModel();
        n314Run(vm->loadDoctors->execute());
        QStringList shown;
        for (const Enum &e : vm->doctors())
            shown << e.description.value_or(QString()) + QLatin1Char('=') + e.valueText();
        // Code-unit order: "Ά" (U+0386) comes before "Β" (U+0392).
        QCOMPARE(shown, QStringList({"Άλφα=1", "Βήτα=4", "Ωμέγα=3"}));
    }
};

// The include below brings in the meta-object code for the test class; it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestN314ViewModel)
#include "tst_n314_view_model.moc"
