/*
 * Checks the W300 hospital list view model without widgets, against a fixture server that logs
 * requests and replies with canned JSON. A test sets up its backend, adjusts replies if needed,
 * creates the view model, runs loadList and then compares the request log, request body or
 * resulting state. Loading goes through the lookup requests first and the list request last, so a
 * lookup reply must be in place before the first load. Expected dates derive from the pinned
 * clock, which keeps body comparisons independent of the day of the run.
 */
#include "w300_fixture.h"

#include "models/filter.h"

#include <QDateTime>
#include <QTest>

namespace {

QString w300Day(qint64 secsAgo) { return PinnedClock::kNow.addSecs(-secsAgo).toString("dd/MM/yyyy"); }

// The list body: the default window, the extra entries, then the user.
QString w300ExpectedBody(qint64 page, const Json &extra = Json::object())
{
    // 777600 seconds is nine days of 86400, so DateFrom lies nine days before the pinned date and
    // DateTo is that date itself.
    Json body{{"Page", page}, {"PageSize", 25}, {"OrderBy", "HospAdmitionDate"}, {"OrderDir", "DESC"},
              {"DateFrom", json::str(w300Day(777600))}, {"DateTo", json::str(w300Day(0))}};
    // Assigning by key lets an extra replace a default of the same name, while ActiveUser, set
    // afterwards, cannot be overridden by one.
    for (const auto &[k, v] : extra.items())
        body[k] = v;
    body["ActiveUser"] = "dpapadopoulos";
    return QString::fromStdString(body.dump());
}

std::shared_ptr<Filter> w300Row(const QString &kind, const QString &key, const QString &value)
{
    std::shared_ptr<Filter> row;
    // Only "select" yields a row tied to the Clinic table; any other kind silently becomes a text
    // filter, so a mistyped kind in a data row would test the wrong path.
    if (kind == QLatin1String("select"))
        row = std::make_shared<SelectFilter>(key, key, QStringLiteral("Clinic"));
    else
        row = std::make_shared<TextFilter>(key, key);
    row->value = value;
    return row;
}

QList<QByteArray> w300AllLookups()
{
    // Copying the array into a list lets tests append the list path or cut the sequence short with
    // mid().
    return QList<QByteArray>(std::begin(W300Backend::kLookupPaths), std::end(W300Backend::kLookupPaths));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. Backend and view model are local to each test, so loaded lookups do not
// carry over.
class TstW300HospList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void referenceStepRunsOnce()
    {
        W300Backend b;
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        QCOMPARE(b.paths(), w300AllLookups() << QByteArray("/hosp/w300/list"));
        QVERIFY(vm->refDataLoaded());
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
        // Empties the request log so the comparison below sees only what paging sends; lookups
        // requested again would show up as additional paths.
        b.server.clear();
        vm->nextPage();
        // nextPage gives nothing to await here, so the test polls. This relies on the command
        // already running when nextPage returns, because the condition is also true before a load
        // starts.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 5000);
        QCOMPARE(b.paths(), QList<QByteArray>{"/hosp/w300/list"});
    }

    void clinicsFailureRestartsAtInsurances()
    {
        W300Backend b;
        b.server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::withStatus(500));
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        // The failing clinic lookup ends the chain: three lookups are logged and the list request
        // is not sent.
        QCOMPARE(b.paths(), w300AllLookups().mid(0, 3));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        QCOMPARE(vm->refDataState(), RefDataState::error);
        QVERIFY(vm->lastError().has_value());
        QVERIFY(!vm->refDataLoaded());
        b.server.clear();
        b.server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json(R"([{"pk": "7", "name": "Παθολογική"}])"));
        await(vm->loadList->execute());
        // A retry walks the whole lookup sequence from its first path instead of resuming at the
        // clinic request, then goes on to the list.
        QCOMPARE(b.paths(), w300AllLookups() << QByteArray("/hosp/w300/list"));
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
    }

    void referenceTable_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        // Code units give B (0x42), a (0x61), Ω (0x3A9). A locale-aware sort would put alpha
        // before Beta and fail this row.
        QTest::newRow("code-unit order, empty first")
            << QByteArray(R"([{"pk": "2", "name": "Ωμέγα"}, {"pk": "3", "name": "alpha"}, {"pk": "4", "name": "Beta"}])")
            << QStringList{"", "Beta", "alpha", "Ωμέγα"} << "3" << "alpha";
        // Two codes share one name, which must appear once in the items, and the later code, 9,
        // must still resolve to it.
        QTest::newRow("later duplicate wins")
            << QByteArray(R"([{"pk": "2", "name": "Παθολογική"}, {"pk": "9", "name": "Παθολογική"}])")
            << QStringList{"", "Παθολογική"} << "9" << "Παθολογική";
        // A blank name or a missing pk drops the entry, and kept names are trimmed. Code 2 was
        // dropped, so looking it up returns the code itself.
        QTest::newRow("blank items skipped")
            << QByteArray(R"([{"pk": "2", "name": "  "}, {"name": "Χωρίς κωδικό"}, {"pk": "5", "name": " Κλινική "}])")
            << QStringList{"", "Κλινική"} << "2" << "2";
        QTest::newRow("unknown code as itself")
            << QByteArray(R"([{"pk": "7", "name": "Παθολογική"}])") << QStringList{"", "Παθολογική"} << "77" << "77";
        QTest::newRow("empty value") << QByteArray(R"([{"pk": "7", "name": "Παθολογική"}])")
                                     << QStringList{"", "Παθολογική"} << "" << "";
    }

    void referenceTable()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, items);
        QFETCH(QString, code);
        QFETCH(QString, description);
        W300Backend b;
        b.server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json(reply));
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        QCOMPARE(vm->getRefDataItems(QStringLiteral("Clinic")), items);
        QCOMPARE(vm->getRefDataDescription(QStringLiteral("Clinic"), code), description);
    }

    void listBody_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // A null "sent" means the key must be absent from the body, which differs from sending an
        // empty string.
        QTest::newRow("blanks not sent") << "text" << "Hosp" << "   " << QString();
        QTest::newRow("trimmed") << "text" << "Hosp" << "  512 " << "512";
        // Trimming comes before wrapping: " ΠΑΠ " becomes "ΠΑΠ" and then "%ΠΑΠ%", with no spaces
        // inside the pattern.
        QTest::newRow("like patient") << "text" << "PatientName" << " ΠΑΠ " << "%ΠΑΠ%";
        QTest::newRow("like referral") << "text" << "HospRealRefferal" << "Λαμ" << "%Λαμ%";
        QTest::newRow("like comments") << "text" << "HospComments" << "πυρ" << "%πυρ%";
        // A percent sign already typed is taken as the user's own pattern, so none are added
        // around it.
        QTest::newRow("percent kept") << "text" << "PatientName" << "ΠΑ%ΚΗΣ" << "ΠΑ%ΚΗΣ";
        QTest::newRow("ER not like") << "text" << "HospER" << "ΠΑΠ" << "ΠΑΠ";
        // The typed description is translated to its code through the loaded Clinic table; the
        // next row shows that text without a match goes out unchanged.
        QTest::newRow("description to code") << "select" << "HospClinic" << "Χειρουργική" << "8";
        QTest::newRow("unknown as typed") << "select" << "HospClinic" << "Άγνωστη" << "Άγνωστη";
    }

    void listBody()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        W300Backend b;
        // 75 rows at 25 a page make three pages, and the reply reports page 3. Starting there
        // makes the Page 1 expected below proof that applying a filter returns to the first page.
        b.setRows(3, 75, R"(, "page": 3, "pageSize": 25)");
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        vm->lastPage();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 5000);
        QCOMPARE(vm->pageStats().currentPage, qint64(3));
        b.server.clear();
        vm->applyFilter(FilterList{w300Row(kind, key, typed)});
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 5000);
        const auto sentList = b.requestsTo("/hosp/w300/list");
        QCOMPARE(sentList.size(), size_t(1));
        Json extra = Json::object();
        // isNull, not isEmpty, separates "key absent" from "key sent empty".
        if (!sent.isNull())
            extra[json::str(key)] = json::str(sent);
        // Comparing the whole serialized body also catches stray or missing keys, not just a wrong
        // filter value.
        QCOMPARE(QString::fromStdString(bodyJson(sentList.front()).dump()), w300ExpectedBody(1, extra));
    }

    void metrics_data()
    {
        // The metrics text starts with a comma because it is a fragment continuing a JSON object,
        // not an object of its own.
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("metrics");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("size");
        // Page counts round up: 51 / 25 is 2.04, giving 3.
        QTest::newRow("51 by 25") << 51 << R"(, "page": 2, "pageSize": 25)" << qint64(2) << qint64(3) << qint64(25);
        QTest::newRow("no page") << 51 << R"(, "pageSize": 25)" << qint64(1) << qint64(3) << qint64(25);
        // A reported size of 0 falls back to 25, so the page count is still 3 and nothing is
        // divided by zero.
        QTest::newRow("page size 0") << 51 << R"(, "page": 1, "pageSize": 0)" << qint64(1) << qint64(3) << qint64(25);
        // No rows still counts as one page, keeping page 1 within range.
        QTest::newRow("none") << 0 << R"(, "page": 1, "pageSize": 25)" << qint64(1) << qint64(1) << qint64(25);
        QTest::newRow("size 10") << 51 << R"(, "page": 6, "pageSize": 10)" << qint64(6) << qint64(6) << qint64(10);
    }

    void metrics()
    {
        QFETCH(int, total);
        QFETCH(QString, metrics);
        QFETCH(qint64, page);
        QFETCH(qint64, pages);
        QFETCH(qint64, size);
        W300Backend b;
        b.setRows(3, total, metrics.toStdString());
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        QCOMPARE(vm->pageStats().currentPage, page);
        QCOMPARE(vm->pageStats().totalPages, pages);
        QCOMPARE(vm->pageStats().totalRecords, qint64(total));
        QCOMPARE(vm->pageStats().recordsPerPage, size);
    }

    void rowsAndMessages()
    {
        W300Backend b;
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        QCOMPARE(vm->warnings(), QStringList{"Προσοχή"});
        QCOMPARE(vm->rows().size(), 3);
        const Json &row = vm->rows().front();
        QCOMPARE(json::textFormOf(row, "hosp"), QStringLiteral("500"));
        // The code keeps its surrounding spaces; the debit note request on the page sends it in
        // exactly this form.
        QCOMPARE(json::textFormOf(row, "hospNpsCode"), QStringLiteral(" Ν64-0 "));
        QCOMPARE(json::textFormOf(row, "extraKey"), QStringLiteral("12"));
        // Checked separately because empty text alone would not show that the key is present in
        // the row.
        QVERIFY(row.contains("pricing"));
        QCOMPARE(json::textFormOf(row, "pricing"), QString());
    }

    void replyErrorsEmptyTheRows()
    {
        W300Backend b;
        auto vm = b.makeViewModel();
        await(vm->loadList->execute());
        // A copy by value, so the later load cannot change it.
        const PageStats before = vm->pageStats();
        b.server.on("POST", "/hosp/w300/list",
                    FixtureServer::Reply::json(R"({"Data": [], "Metrics": {"rowsTotal": 90}, "Errors": [{"message": "Α"}, {"message": " Β "}], "Warnings": [], "Info": []})"));
        await(vm->loadList->execute());
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        // Messages are trimmed one by one and joined with a newline, so " Β " ends up as "Β".
        QCOMPARE(vm->lastErrorText(), QStringLiteral("Α\nΒ"));
        QVERIFY(vm->rows().isEmpty());
        QVERIFY(vm->warnings().isEmpty());
        // The failed reply claims 90 rows, yet the page figures must stay those of the last good
        // load even though the rows are emptied.
        QCOMPARE(vm->pageStats().totalRecords, before.totalRecords);
    }
};

// Generates main(). The moc output is included below it because the Q_OBJECT class is defined in
// this .cpp and not in a header.
QTEST_MAIN(TstW300HospList)
#include "tst_w300_hosp_list.moc"
