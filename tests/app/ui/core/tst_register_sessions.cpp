// The registers' list view models live for the whole run; what they hold
// belongs to one backend and one account. A switch of environment or account
// drops the rows, the filter typed for them and the reference lists; a load
// it overtakes shows nothing and sends nothing more, and the load asked for
// meanwhile runs under the new session, with what the new session's user set.

#include "../w300_hosp/w300_fixture.h"
#include "../w57_mailer_log/w57_fixture.h"

#include "support/reply_gate.h"

#include "app/ui/core/kit_test_util.h"
#include "models/filter.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"

#include <QTest>

#include <functional>

namespace {

// A page of list rows whose first id tells whose reply it is.
QByteArray w300Page(int firstId)
{
    const Json body = {{"Data", Json::array({{{"hosp", firstId}, {"hospNpsCode", "Ν-1"}}})},
                       {"Metrics", {{"rowsTotal", 1}, {"page", 1}, {"pageSize", 25}}},
                       {"Errors", Json::array()}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray w57Page(int firstId)
{
    const Json body = {{"Data", Json::array({{{"mailer", std::to_string(firstId)}, {"subject", "Θέμα"}}})},
                       {"Metrics", {{"rowsTotal", "1"}, {"page", "1"}, {"pageSize", "25"}}}};
    return QByteArray::fromStdString(body.dump());
}

// The first key of the shown rows, as text.
QString firstRowId(const OVRegisterListViewModel &vm, const char *key)
{
    if (vm.rows().isEmpty())
        return QString();
    return json::textFormOf(vm.rows().first(), key);
}

// One register over the loopback fixture, as the overtaken-load test drives it.
struct SessionRegister {
    std::function<std::shared_ptr<OVRegisterListViewModel>()> make;
    std::function<Command0<Unit> *(OVRegisterListViewModel &)> load;
    QByteArray listPath;
    std::function<QByteArray(int firstId)> page;
    const char *idKey;
    // The reference data another backend serves, and the path that shows it
    // was asked for.
    std::function<void(FixtureServer &)> serveReference;
    QByteArray referencePath;
    // A text filter of the register's panel.
    const char *filterKey;
};

} // namespace

class TestRegisterSessions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QVERIFY(networkSettled()); }

    // After the switch the list shows nothing of the last session, sends
    // nothing the last user typed, and reads its reference lists again from
    // the backend it now works with.
    void whatASessionHeldIsDropped_data()
    {
        sessionEndRows();
    }
    void whatASessionHeldIsDropped()
    {
        QFETCH(QString, how);
        W300Backend b;
        FixtureServer other;
        for (const QByteArray &path : W300Backend::kLookupPaths)
            other.on("GET", path, FixtureServer::Reply::json(R"([{"pk": "31", "name": "Κλινική Β"}])"));
        other.on("POST", "/hosp/w300/list", FixtureServer::Reply::json(w300Page(900)));
        b.server.on("POST", "/hosp/w300/list", FixtureServer::Reply::json(w300Page(500)));
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        auto typed = std::make_shared<TextFilter>(QStringLiteral("PatientName"), QStringLiteral("PatientName"));
        typed->value = QStringLiteral("ΠΑΠΑΔΑΚΗΣ");
        vm->applyFilter(FilterList{typed});
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 5000);
        QCOMPARE(firstRowId(*vm, "hosp"), QStringLiteral("500"));

        endSession(how, other.baseUrl());
        QVERIFY(vm->rows().isEmpty());
        QCOMPARE(vm->pageStats().totalRecords, qint64(0));
        QVERIFY(!vm->lastError());
        QVERIFY(vm->getRefDataItems(QStringLiteral("Clinic")).isEmpty());

        FixtureServer &now = how == u"environment" ? other : b.server;
        now.clear();
        await(vm->loadList->execute());
        // The reference lists were asked for again, and the list without the
        // last user's name.
        QCOMPARE(now.requestsTo("/clinic/for_dropdown").size(), size_t(1));
        const auto lists = now.requestsTo("/hosp/w300/list");
        QCOMPARE(lists.size(), size_t(1));
        QVERIFY(!bodyJson(lists.front()).contains("PatientName"));
        if (how == u"environment")
            QCOMPARE(vm->getRefDataItems(QStringLiteral("Clinic")), (QStringList{QString(), QStringLiteral("Κλινική Β")}));
    }

    // An editor that the session's end closes (a sign-out closes every page
    // over the sign-in page) does not read its list again: under the next
    // session that list is the next user's to open.
    void editorClosedByTheSessionEndReloadsNothing_data()
    {
        sessionEndRows();
    }
    void editorClosedByTheSessionEndReloadsNothing()
    {
        QFETCH(QString, how);
        FixtureServer first, other;
        Config::overrideHost(first.baseUrl());
        signInAs(QStringLiteral("dpapadopoulos"));
        TestWindow tw;
        auto *root = new QWidget;
        tw.open(root);
        int reloads = 0;
        auto *editor = new QWidget;
        auto opened = ovOpenEditor(root, QStringLiteral("w12"), [editor] { return editor; }, [&reloads] { ++reloads; });
        QCOMPARE(tw.nav->current(), editor);
        endSession(how, other.baseUrl());
        tw.nav->closeAbove(root);
        await(std::move(opened));
        QCOMPARE(reloads, 0);
    }

    // A load in flight when the session ends: its reply is shown to nobody
    // and it asks for nothing more. The list the new session's user opens,
    // then or while the old load still waits, is read under the new session,
    // reference data and all; a filter that user set while the old load
    // waited is what the list is read with, and what it holds afterwards.
    void aLoadTheSessionEndOvertakes_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opensMeanwhile");
        QTest::addColumn<bool>("filtersMeanwhile");
        for (const char *module : {"w300", "w57"}) {
            for (const QString &how : sessionEnds()) {
                QTest::addRow("%s, %s, opened afterwards", module, sessionEndText(how)) << module << how << false << false;
                QTest::addRow("%s, %s, opened while it waits", module, sessionEndText(how)) << module << how << true << false;
                QTest::addRow("%s, %s, filtered while it waits", module, sessionEndText(how)) << module << how << true << true;
            }
        }
    }
    void aLoadTheSessionEndOvertakes()
    {
        QFETCH(QString, module);
        QFETCH(QString, how);
        QFETCH(bool, opensMeanwhile);
        QFETCH(bool, filtersMeanwhile);
        std::unique_ptr<W300Backend> w300;
        std::unique_ptr<W57Backend> w57;
        SessionRegister r;
        FixtureServer *first = nullptr;
        if (module == u"w300") {
            w300 = std::make_unique<W300Backend>();
            first = &w300->server;
            r = {[&] { return std::static_pointer_cast<OVRegisterListViewModel>(w300->makeViewModel()); },
                 [](OVRegisterListViewModel &vm) { return static_cast<W300HospViewModel &>(vm).loadList; },
                 "/hosp/w300/list", w300Page, "hosp",
                 [](FixtureServer &s) {
                     for (const QByteArray &path : W300Backend::kLookupPaths)
                         s.on("GET", path, FixtureServer::Reply::json(R"([{"pk": "31", "name": "Β"}])"));
                 },
                 "/clinic/for_dropdown", "PatientName"};
        } else {
            w57 = std::make_unique<W57Backend>();
            first = &w57->server;
            r = {[&] { return std::static_pointer_cast<OVRegisterListViewModel>(std::make_shared<W57MailerLogViewModel>(w57->repository)); },
                 [](OVRegisterListViewModel &vm) { return static_cast<W57MailerLogViewModel &>(vm).loadList; },
                 "/mailer/w57/list", w57Page, "mailer",
                 [](FixtureServer &s) {
                     s.on("GET", "/screen/w57/data", FixtureServer::Reply::json(R"({"responseEntity": {"enums": {}, "staff": []}})"));
                 },
                 "/screen/w57/data", "subject"};
        }
        FixtureServer other;
        r.serveReference(other);
        // The first backend answers the first account with rows from 500 and
        // anyone else with rows from 900; the other backend always with 900.
        ReplyGate gate;
        const auto byAccount = [page = r.page](const FixtureServer::Request &request) {
            const bool firstAccount = request.header("X-USER-EMAIL") != kNextAccount.toUtf8();
            return FixtureServer::Reply::json(page(firstAccount ? 500 : 900));
        };
        gate.hold(*first, "POST", r.listPath, byAccount);
        other.on("POST", r.listPath, FixtureServer::Reply::json(r.page(900)));

        auto vm = r.make();
        Command0<Unit> *load = r.load(*vm);
        load->execute();
        QTRY_COMPARE_WITH_TIMEOUT(first->requestsTo(r.listPath).size(), size_t(1), 5000);

        endSession(how, other.baseUrl());
        FixtureServer &now = how == u"environment" ? other : *first;
        const size_t referenceBefore = now.requestsTo(r.referencePath).size();
        if (!opensMeanwhile) {
            gate.release();
            QTRY_VERIFY_WITH_TIMEOUT(!load->running(), 5000);
            QVERIFY(networkSettled());
            QVERIFY2(vm->rows().isEmpty(), "the ended session's reply was shown");
            QCOMPARE(first->requestsTo(r.listPath).size(), size_t(1));
            QVERIFY(other.requestsTo(r.listPath).empty());
        }
        const QString typed = QStringLiteral("Ζαχαρίου");
        if (filtersMeanwhile) {
            auto row = std::make_shared<TextFilter>(QString::fromLatin1(r.filterKey), QString::fromLatin1(r.filterKey));
            row->value = typed;
            vm->applyFilter(FilterList{row});
        } else {
            vm->refreshList();
        }
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!load->running() && firstRowId(*vm, r.idKey) == u"900", 10000);
        QVERIFY(networkSettled());
        QCOMPARE(firstRowId(*vm, r.idKey), QStringLiteral("900"));
        // Read under the new session, its reference data too; the old load's
        // page was asked for once, under the old one.
        QCOMPARE(now.requestsTo(r.referencePath).size(), referenceBefore + 1);
        QCOMPARE(first->requestsTo(r.listPath).front().header("X-USER-EMAIL"), QByteArray("doctor@example.org"));
        const auto newLists = now.requestsTo(r.listPath);
        QCOMPARE(newLists.size(), size_t(how == u"environment" ? 1 : 2));
        QCOMPARE(newLists.back().header("X-USER-EMAIL"),
                 how == u"environment" ? QByteArray("doctor@example.org") : kNextAccount.toUtf8());
        if (how == u"environment")
            QCOMPARE(first->requestsTo(r.listPath).size(), size_t(1));
        // The old load's end leaves the new user's filter: sent, and still held.
        const QString sentBody = QString::fromStdString(bodyJson(newLists.back()).dump());
        const QString heldFilter = QString::fromStdString(vm->filter()->dump());
        QCOMPARE(sentBody.contains(typed), filtersMeanwhile);
        QCOMPARE(heldFilter.contains(typed), filtersMeanwhile);
    }
};

QTEST_MAIN(TestRegisterSessions)
#include "tst_register_sessions.moc"
