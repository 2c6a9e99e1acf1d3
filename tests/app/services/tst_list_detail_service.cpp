/*
 * Checks the dataset services in both directions: fetchRows and fetchDetail post a query and turn
 * the returned rows into values, while fetchData gets the description of a dataset and builds a
 * ScreenModel from it. The page and detail tests compare the outgoing JSON, because the backend
 * picks the dataset and the page from it. The failure tables fix the text and, for pages, the
 * status that is kept. The row fields and description pieces in the unnamed namespace are shared
 * by these tests.
 */
#include "services/legacy/list_detail_service.h"
#include "support/dataset_replies.h"
#include "support/test_support.h"

#include <QTest>

using namespace legacy;

namespace {

const QString kCommunicationText = QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");

// Maps the names used in code to the headers in the reply. The asterisk belongs to the header and
// must match the reply's key exactly. The field marked Key is read back through key() and must be
// present in a row, as the last row of pageFailures_data shows.
const RowFieldTable kTestRowFields{
    {"key", "Κλειδί", nullptr, RowKind::Key},
    {"name", "Όνομα*"},
};

// extra is pasted in right after the dataset, so it must start with a comma. Its members then sit
// beside dataset inside responseEntity, which is where enumsData and relationsData are expected.
QByteArray descriptionWith(const QByteArray &dataset, const QByteArray &extra = {})
{
    return "{\"responseEntity\":{\"dataset\":" + dataset + extra + "}}";
}

const QByteArray kColumnsOk = R"({"DataTable":"T","PKey":"T.Id","Columns":[{"Header":"Όνομα*","Type":null,"Searchable":true}]})";

} // namespace

class TestListDetailService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
    }

    // What a page request sends: the address, the content type and the body's
    // keys in order, page numbers from 1 and 20 rows a page.
    void pageRequest()
    {
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply(R"([{"Κλειδί":5,"Όνομα*":"Άννα"}])", R"({"totalRecords":1})")));
        const QList<DataSetFilter> filters{DataSetFilter::connective(Connective::Open)};
        // Page 2 is requested although the reply reports a single record: the fixture answers
        // whatever is asked, and the number is used below to see that it goes out unchanged as
        // pageKey.
        const auto page = await(N7Service.fetchRows(filters, 2, kTestRowFields));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QCOMPARE(page.value().totalRecords, 1);
        QCOMPARE(page.value().entities.size(), 1);
        QCOMPARE(page.value().entities[0].key(), qint64(5));
        QCOMPARE(page.value().entities[0].text("name"), QStringLiteral("Άννα"));
        const auto sent = server->lastRequest();
        // lastRequest can come back without a request, so this is checked before it is
        // dereferenced.
        QVERIFY(sent);
        QCOMPARE(sent->header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        // Compared as raw bytes, so key order and spacing count too. An opening bracket is sent as
        // a complete filter object, with its operator set and the other members empty or false.
        QCOMPARE(sent->body, QByteArray("{\"datasetId\":\"N7List\",\"filters\":[{\"operator\":\"(\",\"column\":\"\",\"value\":\"\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"\"}],\"paging\":{\"pageKey\":2,\"pageSize\":20}}"));
    }

    void detailRequest()
    {
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply(R"([{"MDiagnosis":3}])")));
        const auto rows = await(N7Service.fetchDetail({DataSetFilter::compare("MDiagnosis", Comparison::Equal, QStringLiteral("3"))}));
        QVERIFY2(rows.isOk(), qPrintable(rows.errorText()));
        QCOMPARE(rows.value().size(), 1);
        // A detail request asks for page 1 with one row, unlike the 20 rows of a list page, and
        // goes to the dataset with the Detail name.
        QCOMPARE(bodyJson(*server->lastRequest())["paging"].dump(), std::string(R"({"pageKey":1,"pageSize":1})"));
        QCOMPARE(bodyJson(*server->lastRequest())["datasetId"].get<std::string>(), std::string("N7Detail"));
    }

    void n61UsesItsList()
    {
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(R"({"responseEntity":{"totalRecords":0,"json":"[]"}})"));
        const auto page = await(N61Service.fetchRows({}, 1, kTestRowFields));
        QVERIFY(page.isOk());
        // With no filters, an empty list is sent and the key is not left out.
        QCOMPARE(bodyJson(*server->lastRequest()).dump(), std::string(R"({"datasetId":"N61List","filters":[],"paging":{"pageKey":1,"pageSize":20}})"));
    }

    // Failures as a screen shows them, each keeping its status.
    void pageFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("failureStatus");

        QTest::newRow("412") << 412 << QByteArray("{}") << "API response: 412" << 412;
        QTest::newRow("500 body") << 500 << QByteArray("Invalid column name") << "Invalid column name" << 500;
        QTest::newRow("200 error envelope") << 200 << QByteArray(R"({"error":{"errorMessage":"Μη έγκυρο φίλτρο"}})") << "Μη έγκυρο φίλτρο" << 200;
        // The HTTP exchange succeeded here and the row itself is at fault, so the failure has no
        // status and its text names the header, Κλειδί, not the field name key.
        QTest::newRow("row without its key") << 200 << datasetRowsReply(R"([{"Όνομα*":"x"}])", R"({"totalRecords":1})") << "The row's \"Κλειδί\" is missing" << 0;
    }
    void pageFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(int, failureStatus);
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(body, status));
        const auto page = await(N56Service.fetchRows({}, 1, kTestRowFields));
        QVERIFY(page.isError());
        // The text comes from dataSetFailureText, while the status is read from the same error
        // afterwards, so making the text must not lose the status.
        QCOMPARE(dataSetFailureText(page.error()), shown);
        QCOMPARE(page.error().status().value_or(0), failureStatus);
    }

    // The description is read strictly; every failure but 412 and the
    // backend's own text reads as the communication text.
    void descriptions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty: read

        QTest::newRow("read") << 200 << descriptionWith(kColumnsOk) << QString();
        QTest::newRow("null enumsData and relationsData") << 200 << descriptionWith(kColumnsOk, R"(,"enumsData":null,"relationsData":null)") << QString();
        // A null Type is accepted, but a missing PKey, Columns, Header or LookupKey is not. One
        // bad column or relation refuses the whole description, so a screen never gets part of
        // one.
        QTest::newRow("Type null") << 200 << descriptionWith(R"({"DataTable":"T","PKey":"K","Columns":[{"Header":"A","Type":null}]})") << QString();
        QTest::newRow("no PKey") << 200 << descriptionWith(R"({"DataTable":"T","Columns":[]})") << kCommunicationText;
        QTest::newRow("no Columns") << 200 << descriptionWith(R"({"DataTable":"T","PKey":"K"})") << kCommunicationText;
        QTest::newRow("column without Header") << 200 << descriptionWith(R"({"DataTable":"T","PKey":"K","Columns":[{"Type":"Int"}]})") << kCommunicationText;
        QTest::newRow("Header not text") << 200 << descriptionWith(R"({"DataTable":"T","PKey":"K","Columns":[{"Header":3}]})") << kCommunicationText;
        QTest::newRow("relation without LookupKey") << 200 << descriptionWith(R"({"DataTable":"T","PKey":"K","Columns":[],"Relations":[{"DataTable":"A","PKey":"a","FKey":"b"}]})") << kCommunicationText;
        QTest::newRow("no dataset") << 200 << QByteArray(R"({"responseEntity":{}})") << kCommunicationText;
        // The body of a 500 is hidden behind the communication text here, whereas in
        // pageFailures_data the same status shows its body.
        QTest::newRow("500") << 500 << QByteArray("oops") << kCommunicationText;
        QTest::newRow("412") << 412 << QByteArray() << "API response: 412";
        QTest::newRow("200 error envelope") << 200 << QByteArray(R"({"error":{"errorMessage":"Άγνωστο σύνολο"}})") << "Άγνωστο σύνολο";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << kCommunicationText;
    }
    void descriptions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        server->on("GET", "/db/dataset/N7List", FixtureServer::Reply::json(body, status));
        const auto model = await(ListDetailService::fetchData(QStringLiteral("N7List")));
        if (failure.isEmpty()) {
            QVERIFY2(model.isOk(), qPrintable(model.errorText()));
            QCOMPARE(model.value().dataSet.pkey.isEmpty(), false);
        } else {
            QVERIFY(model.isError());
            QCOMPARE(model.error().message(), failure);
        }
    }

    void descriptionRecords()
    {
        // The fixture crosses its parts on purpose: the second column refers to the enum YesNo,
        // whose values come in enumsData, and the first column takes its value through the alias D
        // that a relation defines.
        server->on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(descriptionWith(
            R"({"DataTable":"T","PKey":"S.ClinicSelvara","RelationsLookups":["Doctor"],"Relations":[{"DataTable":"Doctor AS D","PKey":"a","FKey":"b","LookupKey":"c"},{"DataTable":"Staff","PKey":"a","FKey":"b","LookupKey":"c"}],"Enums":[{"Group":"YesNo","FKey":"Deleted"}],"Columns":[{"Header":"Ιατρός*","Value":"D.DoctorName","Searchable":true},{"Header":"Διεγραμμένο","Enum":"YesNo","Searchable":true,"Args":["a","b"]}]})",
            R"(,"enumsData":{"YesNo":[{"description":"ΝΑΙ","value":"ΝΑΙ"},{"description":null,"value":1}]},"relationsData":{"Doctor":["Α","Β"]})")));
        const auto model = await(ListDetailService::fetchData(QStringLiteral("N56List")));
        QVERIFY2(model.isOk(), qPrintable(model.errorText()));
        const ScreenModel &m = model.value();
        QCOMPARE(m.dataSet.columns.size(), 2);
        // label() drops the trailing asterisk of the header, and alias() is the part of Value
        // before the dot: D.DoctorName gives D.
        QCOMPARE(m.dataSet.columns[0].label(), QStringLiteral("Ιατρός"));
        QCOMPARE(m.dataSet.columns[0].alias(), QStringLiteral("D"));
        // "Doctor AS D" is entered under its alias D, while a table without an alias is entered
        // under its own name, as Staff is.
        QCOMPARE(m.dataSet.relationships().value("D"), QStringLiteral("Doctor"));
        QCOMPARE(m.dataSet.relationships().value("Staff"), QStringLiteral("Staff"));
        QCOMPARE(m.dataSet.columns[1].args, QStringList({"a", "b"}));
        // The entry with a null description and a numeric value is kept, so both items count.
        QCOMPARE(m.enums.value("YesNo").size(), 2);
        QCOMPARE(m.relations.value("Doctor"), QStringList({"Α", "Β"}));
        QCOMPARE(m.dataSet.relationsLookups, QStringList({"Doctor"}));
    }
};

QTEST_MAIN(TestListDetailService)
#include "tst_list_detail_service.moc"
