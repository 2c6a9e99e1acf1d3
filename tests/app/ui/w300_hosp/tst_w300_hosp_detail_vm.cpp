#include "w300_fixture.h"
#include "ui/core/widgets/ov_error.h"

#include <QTest>

namespace {

// Runs a command to its end and gives its result.
Result<Unit> w300Run(Command0<Unit> *command)
{
    await(command->execute());
    return command->result().value_or(Result<Unit>(Error(FailureKind::Plain, QStringLiteral("no result"))));
}

std::shared_ptr<W300HospDetailViewModel> w300Opened(W300Backend &b, const std::optional<QString> &id = QStringLiteral("4100"))
{
    auto vm = b.makeDetail();
    vm->hospId = id;
    w300Run(vm->loadHosp);
    return vm;
}

// The last update body, without the user the service adds.
Json w300LastUpdate(const W300Backend &b)
{
    const auto sent = b.requestsTo("/hosp/w300/update");
    if (sent.empty())
        return Json();
    Json body = bodyJson(sent.back());
    body.erase("ActiveUser");
    return body;
}

// "key=value" edits; "key" alone clears a select (none).
void w300Apply(W300HospDetailViewModel &vm, const QStringList &edits)
{
    for (const QString &edit : edits) {
        const qsizetype eq = edit.indexOf(QLatin1Char('='));
        if (eq < 0)
            vm.updateField(edit, std::nullopt);
        else
            vm.updateField(edit.left(eq), edit.mid(eq + 1));
    }
}

const QByteArray kW300Updated = R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": [], "Warnings": []})";

// The stored stay 4100 of patient 77, with the ER visit er when there is
// one; its update is answered as stored.
void w300StayOfPatient77(W300Backend &b, std::optional<int> er = std::nullopt)
{
    Json stay = Json::parse(W300Backend::kStoredHosp.toStdString());
    stay["Data"][0]["hospPatient"] = 77;
    if (er)
        stay["Data"][0]["hospER"] = *er;
    b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(QByteArray::fromStdString(stay.dump())));
    b.server.on("POST", "/hosp/w300/update", FixtureServer::Reply::json(kW300Updated));
}

// A save after key was changed to typed: with no refusal it went once, with
// key as sent (not at all when sent is none); else nothing went, the user
// reads refusal, which names label, and what was typed stays to be corrected.
void w300CodeSave(const W300Backend &b, const W300HospDetailViewModel &vm, const Result<Unit> &saved, const char *key,
                  const QString &typed, const std::optional<QString> &sent, const QString &refusal, const QString &label)
{
    const auto updates = b.requestsTo("/hosp/w300/update");
    if (refusal.isEmpty()) {
        QVERIFY2(saved.isOk(), qPrintable(vm.saveErrors().join(" | ")));
        QCOMPARE(updates.size(), size_t(1));
        QCOMPARE(bodyJson(updates[0]).contains(key), sent.has_value());
        if (sent)
            QCOMPARE(bodyJson(updates[0])[key], Json(sent->toStdString()));
        QVERIFY(vm.saveErrors().isEmpty());
        return;
    }
    QVERIFY(saved.isError());
    QVERIFY(updates.empty());
    QCOMPARE(vm.saveErrors(), QStringList{refusal});
    QCOMPARE(vm.lastError()->message(), refusal);
    QVERIFY(refusal.contains(label));
    QCOMPARE(vm.getValue(QString::fromLatin1(key)), typed);
    QVERIFY(vm.dirtyKeys().contains(QString::fromLatin1(key)));
}

} // namespace

class TstW300HospDetailVm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyOpeningAsksTheNineLists()
    {
        W300Backend b;
        QList<QByteArray> expected;
        for (int opening = 0; opening < 2; ++opening) {
            for (const QByteArray &p : W300Backend::kDetailRefPaths)
                expected << p;
            expected << "/hosp/w300/detail";
            auto vm = w300Opened(b);
            QVERIFY(vm->refDataLoaded());
            QVERIFY(!vm->lastError());
        }
        QCOMPARE(b.paths(), expected);
        // A second load of the same opening reads the record only.
        auto vm = w300Opened(b);
        b.server.clear();
        w300Run(vm->loadHosp);
        QCOMPARE(b.paths(), QList<QByteArray>{"/hosp/w300/detail"});
        QCOMPARE(bodyJson(b.requestsTo("/hosp/w300/detail").front())["Hosp"], Json("4100"));
    }

    void referenceLists_data()
    {
        QTest::addColumn<QString>("refKey");
        QTest::addColumn<QStringList>("values");
        // Insurances serve two keys; a list with an empty value stays as sent.
        QTest::newRow("Deleted") << "Deleted" << QStringList{"", "1"};
        QTest::newRow("referral type keeps its own empty item") << "HospTypeOfReferral" << QStringList{"", "3"};
        QTest::newRow("satisfaction") << "HospCustomerSatisfaction" << QStringList{"", "4"};
        QTest::newRow("overall rating, duplicate kept") << "HospOverallRating" << QStringList{"", "4", "4"};
        QTest::newRow("insurance") << "HospInsurance" << QStringList{"", "1"};
        QTest::newRow("secondary insurance") << "HospSecondaryInsurance" << QStringList{"", "1"};
        QTest::newRow("insurer") << "HospInsurer" << QStringList{"", "4"};
        QTest::newRow("clinic") << "Clinic" << QStringList{"", "7", "8"};
        QTest::newRow("doctor") << "Doctor" << QStringList{"", "201"};
        QTest::newRow("staff") << "Staff" << QStringList{"", "101"};
        QTest::newRow("no such list") << "Hosp" << QStringList{};
    }
    void referenceLists()
    {
        QFETCH(QString, refKey);
        QFETCH(QStringList, values);
        W300Backend b;
        auto vm = w300Opened(b);
        QStringList got;
        for (const Enum &e : vm->getItems(refKey))
            got << e.valueText();
        QCOMPARE(got, values);
    }

    void itemForValue_data()
    {
        QTest::addColumn<QString>("refKey");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description"); // "-" for none
        QTest::newRow("found") << "Clinic" << "8" << "Χειρουργική";
        QTest::newRow("first of two equal values") << "HospOverallRating" << "4" << "Καλή";
        QTest::newRow("empty value") << "Clinic" << "" << "-";
        QTest::newRow("unknown value") << "Doctor" << "999" << "-";
        QTest::newRow("unknown list") << "Nothing" << "7" << "-";
    }
    void itemForValue()
    {
        QFETCH(QString, refKey);
        QFETCH(QString, code);
        QFETCH(QString, description);
        W300Backend b;
        auto vm = w300Opened(b);
        const std::optional<Enum> item = vm->getItemForValue(refKey, code);
        QCOMPARE(item ? item->description.value_or(QString()) : QStringLiteral("-"), description);
    }

    void withEmptyFirst_data()
    {
        QTest::addColumn<QStringList>("values"); // "<none>" for an item without a value
        QTest::addColumn<bool>("padded");
        QTest::newRow("no empty value") << QStringList{"1", "2"} << true;
        QTest::newRow("empty list") << QStringList{} << true;
        QTest::newRow("an empty value last") << QStringList{"1", ""} << false;
        QTest::newRow("an item without a value") << QStringList{"1", "<none>"} << false;
        QTest::newRow("blank is not empty") << QStringList{" "} << true;
    }
    void withEmptyFirst()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, padded);
        QList<Enum> items;
        for (const QString &v : values)
            items << (v == u"<none>" ? Enum(QStringLiteral("x"), std::nullopt) : Enum(QStringLiteral("x"), json::fromText(v)));
        const QList<Enum> stored = W300HospDetailViewModel::withEmptyFirst(items);
        QCOMPARE(stored.size(), items.size() + (padded ? 1 : 0));
        if (padded) {
            QCOMPARE(stored.first().valueText(), QString());
            QCOMPARE(stored.first().description.value_or(QStringLiteral("?")), QString());
        }
        QStringList kept;
        for (const Enum &e : stored.mid(padded ? 1 : 0))
            kept << (e.value ? e.valueText() : QStringLiteral("<none>"));
        QCOMPARE(kept, values);
    }

    void loadedRecord()
    {
        W300Backend b;
        auto vm = w300Opened(b);
        QCOMPARE(vm->record().size(), size_t(50));
        QCOMPARE(vm->getValue("Hosp"), QStringLiteral("4100"));
        QCOMPARE(vm->getValue("HospAdmitionDate"), QStringLiteral("05/03/2024"));
        QCOMPARE(vm->getValue("HospClinic"), QStringLiteral("7"));
        QCOMPARE(vm->getValue("Pricing"), QStringLiteral("180.5"));
        QCOMPARE(vm->getValue("HospInsurer"), QString());
        QCOMPARE(vm->getValue("NotePDFLink"), QStringLiteral("https://www.orvanta.test/n/1"));
        QCOMPARE(vm->getValue("NoSuchKey"), QString());
        QCOMPARE(vm->hospId, std::optional<QString>(QStringLiteral("4100")));
        QCOMPARE(vm->loadedNpsCode(), std::optional<QString>(QStringLiteral(" Ν64-4100 ")));
        QCOMPARE(vm->loadWarnings(), QStringList{"Προσοχή"});
        QVERIFY(vm->dirtyKeys().isEmpty());
    }

    void updateBody_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QByteArray>("body"); // "" when nothing may be sent
        QTest::newRow("edit order does not matter")
            << QStringList{"Deleted=1", "HospComments=σχόλιο", "HospNpsCode=Ν64-1", "HospClinic=8"}
            << QByteArray(R"({"Hosp":"4100","HospNpsCode":"Ν64-1","HospClinic":"8","HospComments":"σχόλιο","Deleted":"1"})");
        QTest::newRow("values trimmed") << QStringList{"HospPatient=  77  "}
                                        << QByteArray(R"({"Hosp":"4100","HospPatient":"77"})");
        QTest::newRow("typed then deleted") << QStringList{"HospComments=abc", "HospComments="} << QByteArray();
        QTest::newRow("blanks on an empty key") << QStringList{"HospComments=   "} << QByteArray();
        QTest::newRow("clearing an empty select") << QStringList{"HospInsurer"} << QByteArray();
        QTest::newRow("clearing a select with a value") << QStringList{"HospClinic"}
                                                        << QByteArray(R"({"Hosp":"4100","HospClinic":null})");
        QTest::newRow("changed back to the loaded value") << QStringList{"HospClinic=8", "HospClinic=7"} << QByteArray();
        QTest::newRow("a date and a time") << QStringList{"HospAdmitionTime=09:05:00", "HospAdmitionDate=06/03/2024"}
                                           << QByteArray(R"({"Hosp":"4100","HospAdmitionDate":"06/03/2024","HospAdmitionTime":"09:05:00"})");
    }
    void updateBody()
    {
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, body);
        W300Backend b;
        b.server.on("POST", "/hosp/w300/update", FixtureServer::Reply::json(kW300Updated));
        auto vm = w300Opened(b);
        w300Apply(*vm, edits);
        QCOMPARE(vm->dirtyKeys().isEmpty(), body.isEmpty());
        b.server.clear();
        const Result<Unit> saved = w300Run(vm->updateHosp);
        QVERIFY(saved.isOk());
        QCOMPARE(QString::fromStdString(w300LastUpdate(b).dump()), QString::fromUtf8(body.isEmpty() ? "null" : body));
        // A good save reads the record again; no save reads nothing.
        QCOMPARE(b.requestsTo("/hosp/w300/detail").size(), size_t(body.isEmpty() ? 0 : 1));
        QVERIFY(vm->dirtyKeys().isEmpty() || body.isEmpty());
        QVERIFY(vm->saveErrors().isEmpty());
        QVERIFY(!vm->lastError());
    }

    void updateFieldNotifies_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<int>("notifications");
        QTest::newRow("same text") << QStringList{"HospClinic=7"} << 0;
        QTest::newRow("same text after trimming") << QStringList{"HospClinic= 7 "} << 0;
        QTest::newRow("none over an empty value") << QStringList{"HospInsurer"} << 0;
        QTest::newRow("a change and back") << QStringList{"HospClinic=8", "HospClinic=7"} << 2;
    }
    void updateFieldNotifies()
    {
        QFETCH(QStringList, edits);
        QFETCH(int, notifications);
        W300Backend b;
        auto vm = w300Opened(b);
        int heard = 0;
        connect(vm.get(), &W300HospDetailViewModel::changed, this, [&heard] { ++heard; });
        w300Apply(*vm, edits);
        QCOMPARE(heard, notifications);
    }

    void anotherIdInTheReplyIsLoaded()
    {
        W300Backend b;
        b.server.on("POST", "/hosp/w300/update",
                    FixtureServer::Reply::json(R"({"Data": {"Hosp": "4200", "IsInsert": "0"}, "Errors": [], "Warnings": [{"message": "Έλεγχος"}]})"));
        auto vm = w300Opened(b);
        vm->updateField("HospComments", QStringLiteral("νέο"));
        b.server.on("POST", "/hosp/w300/detail",
                    FixtureServer::Reply::json(R"({"Data": [{"hosp": "4200", "hospNpsCode": "Ν64-4200"}], "Errors": []})"));
        w300Run(vm->updateHosp);
        QCOMPARE(bodyJson(b.requestsTo("/hosp/w300/detail").back())["Hosp"], Json("4200"));
        QCOMPARE(vm->hospId, std::optional<QString>(QStringLiteral("4200")));
        QCOMPARE(vm->loadedNpsCode(), std::optional<QString>(QStringLiteral("Ν64-4200")));
        QCOMPARE(vm->saveWarnings(), QStringList{"Έλεγχος"});
    }

    void emptyIdAsksNothing_data()
    {
        QTest::addColumn<bool>("none");
        QTest::addColumn<QString>("id");
        QTest::newRow("no id") << true << QString();
        QTest::newRow("empty id") << false << QString();
        QTest::newRow("blank id") << false << QStringLiteral("   ");
    }
    void emptyIdAsksNothing()
    {
        QFETCH(bool, none);
        QFETCH(QString, id);
        W300Backend b;
        auto vm = w300Opened(b, none ? std::nullopt : std::optional<QString>(id));
        QVERIFY(b.requestsTo("/hosp/w300/detail").empty());
        QVERIFY(vm->lastError());
        QCOMPARE(vm->lastError()->toString(), W300HospDetailViewModel::kNoId);
        // The lists did load: the refusal is about the id alone.
        QVERIFY(vm->refDataLoaded());
    }

    void replyWithoutRows()
    {
        W300Backend b;
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(R"({"Data": [], "Errors": []})"));
        auto vm = w300Opened(b);
        QVERIFY(!vm->lastError());
        QCOMPARE(vm->hospId, std::optional<QString>(QString()));
        QCOMPARE(vm->getValue("HospNpsCode"), QString());
        vm->updateField("HospComments", QStringLiteral("x"));
        w300Run(vm->updateHosp);
        QCOMPARE(vm->saveErrors(), QStringList{W300HospDetailViewModel::kNoTarget});
        QCOMPARE(vm->lastError()->toString(), W300HospDetailViewModel::kNoTarget);
        QVERIFY(b.requestsTo("/hosp/w300/update").empty());
        b.server.clear();
        w300Run(vm->loadHosp);
        QCOMPARE(vm->lastError()->toString(), W300HospDetailViewModel::kNoId);
        QVERIFY(b.server.requests().empty());
    }

    void failedLoads_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("reply errors joined")
            << QByteArray(R"({"Data": [{"hosp": 1}], "Errors": [{"message": " Πρώτο "}, {"message": " "}, {"message": "Δεύτερο"}]})")
            << 200 << QStringLiteral("Πρώτο\nΔεύτερο");
        QTest::newRow("status failure") << QByteArray("{}") << 500 << QStringLiteral("Hosp API response: 500");
    }
    void failedLoads()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, text);
        W300Backend b;
        auto vm = w300Opened(b);
        vm->updateField("HospComments", QStringLiteral("δικό μου"));
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(reply, status));
        const Result<Unit> loaded = w300Run(vm->loadHosp);
        QVERIFY(loaded.isError());
        QCOMPARE(vm->lastError()->toString(), text);
        // The record, the edit and the code of the last good load stay.
        QCOMPARE(vm->getValue("Hosp"), QStringLiteral("4100"));
        QCOMPARE(vm->getValue("HospComments"), QStringLiteral("δικό μου"));
        QVERIFY(vm->dirtyKeys().contains("HospComments"));
        QCOMPARE(vm->loadedNpsCode(), std::optional<QString>(QStringLiteral(" Ν64-4100 ")));
    }

    void unexpectedShapeEndsTheLoad()
    {
        W300Backend b;
        auto vm = w300Opened(b);
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(R"({"Data": [], "Metrics": 5})"));
        const Result<Unit> loaded = w300Run(vm->loadHosp);
        QVERIFY(loaded.isError());
        QVERIFY(!vm->loadHosp->running());
        QVERIFY(vm->lastError());
        QVERIFY(!vm->lastError()->toString().trimmed().isEmpty());
        QCOMPARE(vm->getValue("Hosp"), QStringLiteral("4100"));
    }

    void referenceFailureRestartsAtTheFirstList_data()
    {
        QTest::addColumn<QByteArray>("failing");
        for (const QByteArray &p : W300Backend::kDetailRefPaths)
            QTest::newRow(p.constData()) << p;
    }
    void referenceFailureRestartsAtTheFirstList()
    {
        QFETCH(QByteArray, failing);
        W300Backend b;
        b.server.on("GET", failing, FixtureServer::Reply::withStatus(500));
        auto vm = w300Opened(b);
        QVERIFY(vm->lastError());
        QVERIFY(!vm->refDataLoaded());
        QVERIFY(b.requestsTo("/hosp/w300/detail").empty());
        QCOMPARE(b.paths().last(), failing);
        b.server.on("GET", failing, FixtureServer::Reply::json("[]"));
        b.server.clear();
        w300Run(vm->loadHosp);
        QVERIFY(!vm->lastError());
        QCOMPARE(b.paths().first(), W300Backend::kDetailRefPaths[0]);
        QCOMPARE(b.paths().size(), qsizetype(10));
    }

    void insertReplyIsRefused()
    {
        W300Backend b;
        b.server.on("POST", "/hosp/w300/update",
                    FixtureServer::Reply::json(R"({"Data": {"Hosp": "4999", "IsInsert": "1"}, "Errors": []})"));
        auto vm = w300Opened(b);
        vm->updateField("HospComments", QStringLiteral("σχόλιο"));
        b.server.clear();
        const Result<Unit> saved = w300Run(vm->updateHosp);
        QVERIFY(saved.isError());
        QCOMPARE(vm->saveErrors(),
                 (QStringList{W300HospDetailViewModel::kInsertReply, W300HospDetailViewModel::kInsertedIdLine.arg("4999")}));
        QCOMPARE(vm->lastError()->toString(), W300HospDetailViewModel::kInsertReply);
        // Not reloaded: the edit stays on show, and the id is the edited one.
        QVERIFY(b.requestsTo("/hosp/w300/detail").empty());
        QCOMPARE(vm->getValue("HospComments"), QStringLiteral("σχόλιο"));
        QVERIFY(vm->dirtyKeys().contains("HospComments"));
        QCOMPARE(vm->hospId, std::optional<QString>(QStringLiteral("4100")));
        // A second press sends nothing until a reload has succeeded.
        w300Run(vm->updateHosp);
        QCOMPARE(b.requestsTo("/hosp/w300/update").size(), size_t(1));
        QCOMPARE(vm->saveErrors(), QStringList{W300HospDetailViewModel::kReloadFirst});
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::withStatus(500));
        w300Run(vm->loadHosp);
        w300Run(vm->updateHosp);
        QCOMPARE(b.requestsTo("/hosp/w300/update").size(), size_t(1));
        b.server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(W300Backend::kStoredHosp));
        w300Run(vm->loadHosp);
        vm->updateField("HospComments", QStringLiteral("ξανά"));
        b.server.on("POST", "/hosp/w300/update", FixtureServer::Reply::json(kW300Updated));
        const Result<Unit> again = w300Run(vm->updateHosp);
        QVERIFY(again.isOk());
        QCOMPARE(b.requestsTo("/hosp/w300/update").size(), size_t(2));
    }

    void failedSaveKeepsTheEdits_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("errors");    // what the user reads
        QTest::addColumn<QString>("failure");       // the failure's own text
        QTest::newRow("status") << QByteArray("{}") << 500 << QStringList{OVError::kServerFailureText}
                                << QStringLiteral("Hosp API response: 500");
        QTest::newRow("reply errors") << QByteArray(R"({"Data": null, "Errors": [{"message": " Α "}, {"message": "Β"}]})") << 200
                                      << QStringList{"Α", "Β"} << QStringLiteral("Α\nΒ");
    }
    void failedSaveKeepsTheEdits()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QStringList, errors);
        QFETCH(QString, failure);
        W300Backend b;
        b.server.on("POST", "/hosp/w300/update", FixtureServer::Reply::json(reply, status));
        auto vm = w300Opened(b);
        vm->updateField("HospNpsCode", QStringLiteral("Ν64-9"));
        w300Run(vm->updateHosp);
        QCOMPARE(vm->saveErrors(), errors);
        for (const QString &line : vm->saveErrors())
            QVERIFY2(!latinOnly(line), qPrintable(line));
        QCOMPARE(vm->lastError()->toString(), failure);
        QCOMPARE(vm->getValue("HospNpsCode"), QStringLiteral("Ν64-9"));
        QVERIFY(vm->dirtyKeys().contains("HospNpsCode"));
        // The code of the last good load, not the edit.
        QCOMPARE(vm->loadedNpsCode(), std::optional<QString>(QStringLiteral(" Ν64-4100 ")));
        w300Run(vm->updateHosp);
        const auto sent = b.requestsTo("/hosp/w300/update");
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(bodyJson(sent.back())["HospNpsCode"], Json("Ν64-9"));
    }

    // The patient code is free text: a typo would leave the stay without its
    // child. A changed code is sent only when the backend names a patient by
    // it, and goes as the number it writes (leading zeros read as written);
    // the user reads which field was refused, and a check that could not be
    // made is said as a failed check, not as "no such patient". An unchanged
    // code is not asked about again.
    void patientCodeIsChecked_data()
    {
        QTest::addColumn<QString>("typed");    // the patient code after the edit (the stay's is 77)
        QTest::addColumn<int>("lookup");       // how the patient query answers: 0 as it is, else the status; -1 dropped
        QTest::addColumn<int>("lookups");      // patient queries the save makes
        QTest::addColumn<QString>("sent");     // the code asked about and sent
        QTest::addColumn<QString>("refusal");  // what the user reads; "" when the save goes
        const QString failed = W300HospDetailViewModel::kPatientCheckFailed.arg(QStringLiteral("78")) + QLatin1Char('\n');
        QTest::newRow("letters in the code") << "12ab" << 0 << 0 << "" << W300HospDetailViewModel::kNoSuchPatient.arg(QStringLiteral("12ab"));
        QTest::newRow("a number no patient has") << "999999" << 0 << 1 << "999999"
                                                  << W300HospDetailViewModel::kNoSuchPatient.arg(QStringLiteral("999999"));
        QTest::newRow("a negative number") << "-78" << 0 << 0 << "" << W300HospDetailViewModel::kNoSuchPatient.arg(QStringLiteral("-78"));
        QTest::newRow("a leading zero") << "078" << 0 << 1 << "78" << "";
        QTest::newRow("leading zeros, no such patient") << "0999999" << 0 << 1 << "999999"
                                                         << W300HospDetailViewModel::kNoSuchPatient.arg(QStringLiteral("0999999"));
        QTest::newRow("zeros only") << "000" << 0 << 0 << "" << W300HospDetailViewModel::kNoSuchPatient.arg(QStringLiteral("000"));
        QTest::newRow("emptied") << "" << 0 << 0 << "" << W300HospDetailViewModel::kPatientCodeEmpty;
        QTest::newRow("another existing patient") << "78" << 0 << 1 << "78" << "";
        QTest::newRow("unchanged code") << "77" << 0 << 0 << "77" << "";
        QTest::newRow("the check answered 500") << "78" << 500 << 1 << "78" << failed + OVError::kServerFailureText;
        // A read without a reply is asked once more on a new connection.
        QTest::newRow("the check without a reply") << "78" << -1 << 2 << "78" << failed + OVError::kCommunicationText;
        QTest::newRow("the check answered with errors") << "78" << 200 << 1 << "78" << failed + QStringLiteral("Σφάλμα βάσης");
    }
    void patientCodeIsChecked()
    {
        QFETCH(QString, typed);
        QFETCH(int, lookup);
        QFETCH(int, lookups);
        QFETCH(QString, sent);
        QFETCH(QString, refusal);
        W300Backend b;
        w300StayOfPatient77(b);
        if (lookup == 200)
            b.server.on("POST", "/patients/detail",
                        FixtureServer::Reply::json(R"({"ResultCode": "1", "Errors": ["Σφάλμα βάσης"], "Data": []})"));
        else if (lookup != 0) {
            FixtureServer::Reply failing = FixtureServer::Reply::json("{}", lookup > 0 ? lookup : 200);
            failing.drop = lookup < 0;
            b.server.on("POST", "/patients/detail", failing);
        }
        auto vm = w300Opened(b);
        QCOMPARE(vm->getValue("HospPatient"), QStringLiteral("77"));
        vm->updateField("HospComments", QStringLiteral("σχόλιο"));
        vm->updateField("HospPatient", typed);
        b.server.clear();
        const Result<Unit> saved = w300Run(vm->updateHosp);

        const auto asked = b.requestsTo("/patients/detail");
        QCOMPARE(asked.size(), size_t(lookups));
        if (lookups)
            QCOMPARE(QString::fromStdString(bodyJson(asked[0])["Filter"]["Patient"].get<std::string>()), sent);
        w300CodeSave(b, *vm, saved, "HospPatient", typed, typed == u"77" ? std::nullopt : std::optional(sent), refusal,
                     QStringLiteral("«Κωδικός ασθενούς»"));
        if (!refusal.isEmpty())
            QVERIFY(vm->dirtyKeys().contains("HospComments"));
    }

    // The ER code names the ER visit the stay came from: a changed one is sent
    // only when the backend names a visit of the stay's patient by it (the
    // patient as this save leaves it), as the number it writes; emptied, it
    // unlinks the visit, as a stay may have none. A check that could not be
    // made is said as a failed check.
    void erCodeIsChecked_data()
    {
        QTest::addColumn<QString>("typed");    // the ER code after the edit (the stay's is 5001, its patient 77)
        QTest::addColumn<QString>("patient");  // the patient code after the edit
        QTest::addColumn<int>("lookup");       // how the ER query answers: 0 as it is, else the status
        QTest::addColumn<int>("lookups");      // ER queries the save makes
        QTest::addColumn<QString>("sent");     // the code asked about and sent
        QTest::addColumn<QString>("refusal");  // what the user reads; "" when the save goes
        using VM = W300HospDetailViewModel;
        QTest::newRow("a letter for a zero") << "15o1" << "77" << 0 << 0 << "" << VM::kERCodeNotANumber.arg(QStringLiteral("15o1"));
        QTest::newRow("a sign") << "-5001" << "77" << 0 << 0 << "" << VM::kERCodeNotANumber.arg(QStringLiteral("-5001"));
        QTest::newRow("a number no visit has") << "1501" << "77" << 0 << 1 << "1501" << VM::kNoSuchVisit.arg(QStringLiteral("1501"));
        QTest::newRow("another patient's visit") << "5002" << "77" << 0 << 1 << "5002"
                                                 << VM::kVisitOfAnotherPatient.arg(QStringLiteral("5002")).arg(78);
        QTest::newRow("the visit of the patient typed with it") << "5002" << "78" << 0 << 1 << "5002" << "";
        QTest::newRow("a visit of the patient, a leading zero") << "05001" << "77" << 0 << 1 << "5001" << "";
        // The patient's code is a key a row may leave out, and its absence is
        // no failed check: the AMKA the row carries ties the visit to the
        // patient card. Where neither does, the user reads that the AMKAs
        // differ and where each is corrected.
        QTest::newRow("a visit whose patient is not said") << "5003" << "77" << 0 << 1 << "5003" << "";
        QTest::newRow("another child's visit, its patient not said")
            << "5004" << "77" << 0 << 1 << "5004"
            << VM::kVisitAmkasDiffer.arg(QStringLiteral("5004"), QStringLiteral("77"),
                                         QStringLiteral("επίσκεψη: 02021507802, ασθενής: 02021507701"));
        QTest::newRow("a visit without an AMKA, its patient not said")
            << "5006" << "77" << 0 << 1 << "5006"
            << VM::kVisitAmkasDiffer.arg(QStringLiteral("5006"), QStringLiteral("77"),
                                         QStringLiteral("επίσκεψη: κενό, ασθενής: 02021507701"));
        // A row that names the stay's patient decides, whatever its AMKA.
        QTest::newRow("the patient's visit, its AMKA mistyped") << "5005" << "77" << 0 << 1 << "5005" << "";
        QTest::newRow("the visit of the patient typed with it, its patient not said") << "5004" << "78" << 0 << 1 << "5004" << "";
        QTest::newRow("emptied") << "" << "77" << 0 << 0 << "" << "";
        QTest::newRow("the check answered 500") << "5002" << "78" << 500 << 1 << "5002"
                                                << VM::kVisitCheckFailed.arg(QStringLiteral("5002")) + QLatin1Char('\n') +
                                                       OVError::kServerFailureText;
    }
    void erCodeIsChecked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, patient);
        QFETCH(int, lookup);
        QFETCH(int, lookups);
        QFETCH(QString, sent);
        QFETCH(QString, refusal);
        W300Backend b;
        w300StayOfPatient77(b, 5001);
        if (lookup != 0)
            b.server.on("POST", "/er/detail", FixtureServer::Reply::json("{}", lookup));
        auto vm = w300Opened(b);
        QCOMPARE(vm->getValue("HospER"), QStringLiteral("5001"));
        vm->updateField("HospER", typed);
        vm->updateField("HospPatient", patient);
        b.server.clear();
        const Result<Unit> saved = w300Run(vm->updateHosp);

        const auto asked = b.requestsTo("/er/detail");
        QCOMPARE(asked.size(), size_t(lookups));
        if (lookups)
            QCOMPARE(QString::fromStdString(bodyJson(asked[0])["ER"].get<std::string>()), sent);
        w300CodeSave(b, *vm, saved, "HospER", typed, sent, refusal, QStringLiteral("«Κωδικός επειγόντων»"));
    }

    // A stay's ER visit is its child's: changing only the patient code
    // sends it only when the visit the stay keeps is the new child's (the
    // patient its row names or, where it names none, the AMKA it carries),
    // or the ER code is changed or emptied with it. Otherwise
    // nothing goes, and the user reads which visit does not fit and how to
    // go on; a check that could not be made is said as a failed check.
    void patientChangeKeepsTheStayOnItsChild_data()
    {
        QTest::addColumn<int>("er");          // the stay's visit (0: none)
        QTest::addColumn<QString>("visit");   // the ER code after the edit: "=" unchanged
        QTest::addColumn<int>("lookup");      // how the ER query answers: 0 as it is, else the status
        QTest::addColumn<int>("lookups");     // ER queries the save makes
        QTest::addColumn<QString>("refusal"); // what the user reads; "" when the save goes
        using VM = W300HospDetailViewModel;
        QTest::newRow("the stay's visit is the former child's") << 5001 << "=" << 0 << 1
                                                              << VM::kStayVisitOfAnotherPatient.arg(QStringLiteral("5001"), QStringLiteral("78"));
        QTest::newRow("the former child's visit, its patient not said")
            << 5003 << "=" << 0 << 1
            << VM::kVisitAmkasDiffer.arg(QStringLiteral("5003"), QStringLiteral("78"),
                                         QStringLiteral("επίσκεψη: 02021507701, ασθενής: 02021507802"));
        QTest::newRow("the former child's visit, its AMKA mistyped") << 5005 << "=" << 0 << 1
                                                                    << VM::kStayVisitOfAnotherPatient.arg(QStringLiteral("5005"), QStringLiteral("78"));
        QTest::newRow("the stay's visit is the new child's, its patient not said") << 5004 << "=" << 0 << 1 << "";
        QTest::newRow("the visit changed to the new child's with it") << 5001 << "5002" << 0 << 1 << "";
        QTest::newRow("the visit emptied with it") << 5001 << "" << 0 << 0 << "";
        QTest::newRow("a stay without a visit") << 0 << "=" << 0 << 0 << "";
        QTest::newRow("the visit check answered 500") << 5001 << "=" << 500 << 1
                                                      << VM::kVisitCheckFailed.arg(QStringLiteral("5001")) + QLatin1Char('\n') +
                                                             OVError::kServerFailureText;
    }
    void patientChangeKeepsTheStayOnItsChild()
    {
        QFETCH(int, er);
        QFETCH(QString, visit);
        QFETCH(int, lookup);
        QFETCH(int, lookups);
        QFETCH(QString, refusal);
        W300Backend b;
        w300StayOfPatient77(b, er ? std::optional<int>(er) : std::nullopt);
        if (lookup != 0)
            b.server.on("POST", "/er/detail", FixtureServer::Reply::json("{}", lookup));
        auto vm = w300Opened(b);
        vm->updateField("HospPatient", QStringLiteral("78"));
        if (visit != u"=")
            vm->updateField("HospER", visit);
        b.server.clear();
        const Result<Unit> saved = w300Run(vm->updateHosp);

        QCOMPARE(b.requestsTo("/er/detail").size(), size_t(lookups));
        // Every refusal names the field that keeps the visit.
        w300CodeSave(b, *vm, saved, "HospPatient", QStringLiteral("78"), QStringLiteral("78"), refusal,
                     QStringLiteral("«Κωδικός επειγόντων»"));
    }

    void failureTextOfASave_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("trimmed") << " Κάτι " << "Κάτι";
        QTest::newRow("blank") << "  " << W300HospDetailViewModel::kSaveFailed;
    }
    void failureTextOfASave()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(W300HospDetailViewModel::toFailureMessage(text), shown);
    }

    // A save refused because the record had not loaded yet speaks of that
    // moment only: once the record is there, no failure is left on show.
    void refusedSaveGoesWhenTheRecordLoads()
    {
        W300Backend b;
        FixtureServer::Reply slow = FixtureServer::Reply::json(W300Backend::kStoredHosp);
        slow.delayMs = 500;
        b.server.on("POST", "/hosp/w300/detail", slow);
        auto vm = b.makeDetail();
        vm->hospId = QStringLiteral("4100");
        vm->loadHosp->execute();
        QVERIFY(vm->loadHosp->running());
        w300Run(vm->updateHosp);
        QCOMPARE(vm->saveErrors(), QStringList{W300HospDetailViewModel::kNoTarget});
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadHosp->running(), 10000);
        QCOMPARE(vm->getValue("Hosp"), QStringLiteral("4100"));
        QVERIFY(!vm->lastError());
        QCOMPARE(vm->saveErrors(), QStringList());
        QVERIFY(b.requestsTo("/hosp/w300/update").empty());
    }
};

QTEST_MAIN(TstW300HospDetailVm)
#include "tst_w300_hosp_detail_vm.moc"
