/*
 * Checks how the pricing detail view model loads, edits and stores one record against a fixture
 * backend. A test registers the replies, sets pricingId or the identifier fields, and runs
 * loadPricing and then storePricing through w11Run(), which waits for the command to end. It then
 * looks at both sides: the values and messages the view model holds, and the bodies the server
 * received. Saving needs a loaded pricing, so most save tests load first.
 */
#include "w11_fixture.h"
#include "ui/core/widgets/ov_error.h"

#include <QTest>

namespace {

// A detail reply of one row.
QByteArray w11DetailReply(const Json &row, const QByteArray &metrics = "{}")
{
    // The metrics are spliced in as raw text and must be valid JSON themselves. Errors is empty,
    // so the reply counts as a success.
    return "{\"Data\": [" + QByteArray::fromStdString(row.dump()) + "], \"Metrics\": " + metrics + ", \"Errors\": []}";
}

// Row keys start in lower case, while the view model's fields start with a capital: pricingEr is
// read as PricingER, and patientName as PricingPatientName. The values are mixed on purpose of the
// checks below: a numeric clinic, blank strings, and strings holding numbers.
Json w11SampleRow()
{
    Json row = Json::object();
    row["pricing"] = "5001";
    row["pricingDate"] = "2026-12-01 10:30:00";
    row["pricingEponimiaPelati"] = "Interamerican";
    row["billingName"] = "ΕΟΠΥΥ";
    row["patientName"] = "Παπαδόπουλος Γιώργος";
    row["patientAmka"] = "01021612345";
    row["pricingStatus"] = "OPEN";
    row["pricingClinic"] = 5;
    row["pricingHosp"] = "3101";
    row["pricingEr"] = "  ";
    row["pricingCompleted"] = "0";
    row["pricingRequestTotalAmount"] = "605.50";
    row["pricingComments"] = "Ελέγχθηκε";
    row["hospNpsCode"] = "Ν64-2301";
    row["updateRecord"] = "";
    row["markDeleted"] = " ";
    return row;
}

// Turns a command that runs in the background into a plain call: start it, wait until it is idle,
// return a copy of its result. A command that left no result is reported as an error, so that
// reading an empty optional is avoided.
Result<Unit> w11Run(Command0<Unit> *command)
{
    command->execute();
    w11WaitIdle(command);
    if (!command->result())
        return Result<Unit>(Error(FailureKind::Plain, QStringLiteral("the command did not end")));
    return *command->result();
}

} // namespace

// QTest pairs each slot with the one of the same name ending in _data, and runs it once per row
// given there.
class TestW11PricingDetailViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identifierPrecedence_data();
    void identifierPrecedence();
    void loadReadsTheRow();
    void replyWithoutRowsKeepsIdentifiers();
    void storeBody_data();
    void storeBody();
    void saveWithoutPricingSendsNothing();
    void saveMovesToTargetPricing();
    void refusedSaveKeepsTypedValues();
    void failureTexts_data();
    void failureTexts();
    void failedClinicsAreFetchedAgain();
    void clinicsThatKeepFailingCostOneLoad();
    void amountThatIsNotANumberIsNotSent();
};

void TestW11PricingDetailViewModel::identifierPrecedence_data()
{
    QTest::addColumn<QString>("pricing");
    QTest::addColumn<QString>("hosp");
    QTest::addColumn<QString>("er");
    QTest::addColumn<QString>("sentFilter"); // "" when nothing is asked

    // Identifiers are dropped from the front row by row, so each row shows which one takes over
    // when those before it are empty.
    QTest::newRow("pricing first") << "5001" << "3101" << "1301" << R"({"Pricing":"5001"})";
    QTest::newRow("then the hospitalization") << "" << "3101" << "1301" << R"({"PricingHosp":"3101"})";
    QTest::newRow("then the ER visit") << "" << "" << "1301" << R"({"PricingER":"1301"})";
    QTest::newRow("none: no request") << "" << "" << "" << "";
}

void TestW11PricingDetailViewModel::identifierPrecedence()
{
    QFETCH(QString, pricing);
    QFETCH(QString, hosp);
    QFETCH(QString, er);
    QFETCH(QString, sentFilter);
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(w11SampleRow())));
    auto vm = b.detailViewModel();
    // The hospitalization and the ER visit are given as record fields, the pricing through
    // pricingId. The load has to look in both places to choose its filter.
    vm->updateField("PricingHosp", hosp);
    vm->updateField("PricingER", er);
    vm->pricingId = pricing;
    QVERIFY(w11Run(vm->loadPricing).isOk());
    const auto sent = b.requestsTo("/pricing/detail");
    // With no identifier the load still succeeds, but it sends nothing and leaves the empty record
    // in place.
    if (sentFilter.isEmpty()) {
        QCOMPARE(sent.size(), size_t(0));
        QCOMPARE(vm->record(), W11PricingDetailViewModel::emptyPricing());
        return;
    }
    QCOMPARE(sent.size(), size_t(1));
    const auto body = bodyJson(sent[0]);
    // The whole filter is compared as text, so a second identifier sent beside the chosen one
    // would fail the row.
    QCOMPARE(QString::fromStdString(body["Filter"].dump()), sentFilter);
    QCOMPARE(body["ActiveUser"], Json("gpapadopoulos"));
}

void TestW11PricingDetailViewModel::loadReadsTheRow()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(w11SampleRow())));
    auto vm = b.detailViewModel();
    vm->pricingId = "5001";
    QVERIFY(w11Run(vm->loadPricing).isOk());
    QCOMPARE(vm->getValue("Pricing"), QString("5001"));
    // The row holds the number 5; the view model hands it out as text, which is also what the
    // dropdown lookup below is given.
    QCOMPARE(vm->getValue("PricingClinic"), QString("5"));
    QCOMPARE(vm->getValue("PricingPatientName"), QString("Παπαδόπουλος Γιώργος"));
    // Blank values count as missing.
    QCOMPARE(vm->getValue("PricingER"), QString());
    // Blank flags fall back to their defaults: the empty updateRecord becomes 1 and the single
    // space in markDeleted becomes 0.
    QCOMPARE(vm->getValue("UpdateRecord"), QString("1"));
    QCOMPARE(vm->getValue("MarkDeleted"), QString("0"));
    // The load also fills the identifiers held outside the record. The ER visit was two spaces in
    // the row, so it ends up empty.
    QCOMPARE(vm->pricingHospId, QString("3101"));
    QCOMPARE(vm->pricingErId, QString());
    // The empty record's keys come first, in order; the row's own keys follow.
    QCOMPARE(QString::fromStdString(vm->record().begin().key()), QString("Pricing"));
    // The row's own spelling of a key stays readable beside the capitalized field.
    QCOMPARE(vm->getValue("pricingComments"), QString("Ελέγχθηκε"));
    QCOMPARE(vm->getItems("PricingClinic").size(), 3);
    QCOMPARE(vm->getItemForValue("PricingClinic", "5")->description, std::optional<QString>("Ορβάντα"));
    // An empty value and an unknown one both give no item, so callers must check before they use
    // the result.
    QVERIFY(!vm->getItemForValue("PricingClinic", ""));
    QVERIFY(!vm->getItemForValue("PricingStatus", "LOST"));
}

// An empty reply clears the record but not the identifiers. The typed billing name is gone, yet
// pricingHospId still holds 3101, so the second load has something to ask with and a second
// request goes out.
void TestW11PricingDetailViewModel::replyWithoutRowsKeepsIdentifiers()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(R"({"Data": [], "Metrics": {}})"));
    auto vm = b.detailViewModel();
    vm->updateField("PricingHosp", "3101");
    vm->updateField("BillingName", "typed");
    QVERIFY(w11Run(vm->loadPricing).isOk());
    QCOMPARE(vm->getValue("BillingName"), QString());
    QCOMPARE(vm->pricingHospId, QString("3101"));
    QVERIFY(w11Run(vm->loadPricing).isOk());
    QCOMPARE(b.requestsTo("/pricing/detail").size(), size_t(2));
}

// The stored PricingPatientName comes from the loaded row when it had a name, even if PatientName
// was edited since. The edited name is used when the row had none.
void TestW11PricingDetailViewModel::storeBody_data()
{
    QTest::addColumn<bool>("rowHasPatientName");
    QTest::addColumn<QString>("expectedPricingPatientName");
    QTest::newRow("loaded name kept") << true << "Παπαδόπουλος Γιώργος";
    QTest::newRow("no loaded name: the edited one") << false << "Νέο Όνομα";
}

void TestW11PricingDetailViewModel::storeBody()
{
    QFETCH(bool, rowHasPatientName);
    QFETCH(QString, expectedPricingPatientName);
    W11Backend b;
    Json row = w11SampleRow();
    // Takes the name out of the reply itself, so the view model has no loaded name to prefer in
    // the second case.
    if (!rowHasPatientName)
        row.erase("patientName");
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(row)));
    b.server.on("POST", "/pricing", FixtureServer::Reply::json(w11DetailReply(Json{{"pricing", "5001"}})));
    auto vm = b.detailViewModel();
    vm->pricingId = "5001";
    QVERIFY(w11Run(vm->loadPricing).isOk());
    // One edit for each outcome: PatientName may or may not reach PricingPatientName,
    // PricingStatus replaces the loaded OPEN, and HospNpsCode must stay out of the body.
    vm->updateField("PatientName", QStringLiteral("Νέο Όνομα"));
    vm->updateField("PricingStatus", QStringLiteral("PAID"));
    vm->updateField("HospNpsCode", QStringLiteral("Ν64-9999"));
    QVERIFY(w11Run(vm->storePricing).isOk());

    const auto sent = b.requestsTo("/pricing");
    QCOMPARE(sent.size(), size_t(1));
    const auto body = bodyJson(sent[0]);
    // Written out in the order the body must have. Fields the row lacked or left blank are still
    // sent, as with PricingRequestComments and PricingER, which go out as empty strings.
    Json data = Json::object();
    data["Pricing"] = "5001";
    data["PricingDate"] = "2026-12-01 10:30:00";
    data["PricingEponimiaPelati"] = "Interamerican";
    data["BillingName"] = "ΕΟΠΥΥ";
    data["PricingPatientName"] = json::str(expectedPricingPatientName);
    data["PricingStatus"] = "PAID";
    // Loaded as the number 5 and stored as the string "5".
    data["PricingClinic"] = "5";
    data["PricingHosp"] = "3101";
    data["PricingER"] = "";
    data["UpdateRecord"] = "1";
    data["PricingRequestTotalAmount"] = "605.50";
    data["PricingRequestComments"] = "";
    data["PricingCompleted"] = "0";
    data["PricingComments"] = "Ελέγχθηκε";
    data["PatientName"] = "Νέο Όνομα";
    data["PatientAmka"] = "01021612345";
    data["MarkDeleted"] = "0";
    Json expected = Json::object();
    // Match names the record to update, while Options repeats the two flags that are also in Data.
    // Both must agree with the values there.
    expected["Match"] = Json{{"Pricing", "5001"}};
    expected["Data"] = data;
    expected["Options"] = Json::object();
    expected["Options"]["UpdateRecord"] = "1";
    expected["Options"]["MarkDeleted"] = "0";
    expected["ActiveUser"] = "gpapadopoulos";
    // Key order included; the NPS code is not part of the body.
    QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(expected.dump()));
    QCOMPARE(vm->successMessages(), QStringList{"Επιτυχής ενημέρωση"});
    QVERIFY(vm->saveErrors().isEmpty());
}

void TestW11PricingDetailViewModel::saveWithoutPricingSendsNothing()
{
    W11Backend b;
    auto vm = b.detailViewModel();
    // With no identifier set this load sends nothing and succeeds, leaving a record without a
    // pricing.
    QVERIFY(w11Run(vm->loadPricing).isOk());
    // A hospitalization is enough to load by, but not to save by: without a pricing the store is
    // refused before anything is sent.
    vm->updateField("PricingHosp", "3101");
    const Result<Unit> saved = w11Run(vm->storePricing);
    QVERIFY(saved.isError());
    // The refusal is given as a Format failure. Its text appears both in the save errors and as
    // the page's error message.
    QCOMPARE(saved.error().kind(), FailureKind::Format);
    QCOMPARE(vm->saveErrors(), QStringList{W11PricingDetailViewModel::kUpdateOnlyText});
    QVERIFY(vm->successMessages().isEmpty());
    QCOMPARE(vm->errorMessageGreek(), std::optional<QString>(W11PricingDetailViewModel::kUpdateOnlyText));
    QCOMPARE(b.requestsTo("/pricing").size(), size_t(0));
    // The refusal is recorded with where it was decided.
    QVERIFY(vm->lastStackTrace());
    QVERIFY(!vm->lastStackTrace()->isEmpty());
}

void TestW11PricingDetailViewModel::saveMovesToTargetPricing()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(w11SampleRow())));
    // The reply names another pricing in its metrics, and its row has two keys and no pricing of
    // its own. The new id can therefore come from targetPricing alone.
    b.server.on("POST", "/pricing",
                FixtureServer::Reply::json(w11DetailReply(Json{{"pricingStatus", "PAID"}, {"pricingModified", "2026-12-14 12:00:00"}},
                                                          R"({"targetPricing": "6001"})")));
    auto vm = b.detailViewModel();
    vm->pricingId = "5001";
    QVERIFY(w11Run(vm->loadPricing).isOk());
    QVERIFY(w11Run(vm->storePricing).isOk());
    // The identifier and the record's field must move together, or the next load and the next save
    // would work on different pricings.
    QCOMPARE(vm->pricingId, QString("6001"));
    QCOMPARE(vm->getValue("Pricing"), QString("6001"));
    // The reply row is merged over the held record, its lower-case keys landing on the capitalized
    // fields: pricingStatus PAID replaces the loaded OPEN.
    QCOMPARE(vm->getValue("PricingStatus"), QString("PAID"));
    QCOMPARE(vm->getValue("PricingModified"), QString("2026-12-14 12:00:00"));
    // Keys the reply row lacks stay.
    QCOMPARE(vm->getValue("BillingName"), QString("ΕΟΠΥΥ"));
}

// A reply that lists errors and has no rows makes the save fail. The record must not be touched
// then, or the user would lose what was typed.
void TestW11PricingDetailViewModel::refusedSaveKeepsTypedValues()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(w11SampleRow())));
    b.server.on("POST", "/pricing",
                FixtureServer::Reply::json(R"({"Data": [], "Errors": [{"message": "Record locked"}]})"));
    auto vm = b.detailViewModel();
    vm->pricingId = "5001";
    QVERIFY(w11Run(vm->loadPricing).isOk());
    vm->updateField("PricingComments", QStringLiteral("Νέο σχόλιο"));
    QVERIFY(w11Run(vm->storePricing).isError());
    // The server's own text, Record locked, does not reach the user here; the general update text
    // is shown instead.
    QCOMPARE(vm->saveErrors(), QStringList{"Η ενημέρωση απέτυχε."});
    QVERIFY(vm->successMessages().isEmpty());
    // This message uses the load wording even though a save failed, while saveErrors() uses the
    // update wording.
    QCOMPARE(vm->errorMessageGreek(), std::optional<QString>("Η φόρτωση απέτυχε."));
    QCOMPARE(vm->getValue("PricingComments"), QString("Νέο σχόλιο"));
    // A later good load clears the failure.
    QVERIFY(w11Run(vm->loadPricing).isOk());
    QVERIFY(!vm->errorMessageGreek());
}

// Each text goes through both functions, which treat it alike and differ in the Greek sentence
// they put in front. Blank text gives that sentence alone, ending in a full stop; text without
// recognized Greek follows it after a colon.
void TestW11PricingDetailViewModel::failureTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("load");

    QTest::newRow("empty") << "  " << "Η ενημέρωση απέτυχε." << "Η φόρτωση απέτυχε.";
    // The spaces at both ends are trimmed, and text already in Greek gets no prefix.
    QTest::newRow("Greek unchanged") << " Η εγγραφή είναι κλειδωμένη " << "Η εγγραφή είναι κλειδωμένη"
                                     << "Η εγγραφή είναι κλειδωμένη";
    QTest::newRow("Latin prefixed") << "Pricing API response (x): 500" << "Η ενημέρωση απέτυχε: Pricing API response (x): 500"
                                    << "Η φόρτωση απέτυχε: Pricing API response (x): 500";
    // The test for Greek does not count accented small letters, so these two get the prefix
    // although a reader would call them Greek. In the next row a single capital Ω is enough to
    // pass the text through unchanged.
    QTest::newRow("accented letters only are not Greek") << "ά ή" << "Η ενημέρωση απέτυχε: ά ή" << "Η φόρτωση απέτυχε: ά ή";
    QTest::newRow("one capital Greek letter") << "code Ω" << "code Ω" << "code Ω";
}

void TestW11PricingDetailViewModel::failureTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, update);
    QFETCH(QString, load);
    QCOMPARE(W11PricingDetailViewModel::toGreekFailureMessage(text), update);
    QCOMPARE(W11PricingDetailViewModel::toGreekLoadFailureMessage(text), load);
}

void TestW11PricingDetailViewModel::failedClinicsAreFetchedAgain()
{
    W11Backend b;
    // The clinic list fails while the detail reply is ready, so the failed load below is due to
    // the clinics.
    b.server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json("[]", 503));
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(w11SampleRow())));
    auto vm = b.detailViewModel();
    vm->pricingId = "5001";
    QVERIFY(w11Run(vm->loadPricing).isError());
    // A reply came: the server failed, told in Greek.
    QCOMPARE(*vm->errorMessageGreek(), OVError::kServerFailureText);
    // The record stays empty after the failed load; no part of the pricing is shown.
    QCOMPARE(vm->getValue("Pricing"), QString());
    // From here the lookups answer properly, so the second load can succeed.
    b.answerLookups();
    QVERIFY(w11Run(vm->loadPricing).isOk());
    // The bootstrap succeeded the first time and is kept: still one request after two loads. The
    // clinics failed, so they are asked for again, which makes two.
    QCOMPARE(b.requestsTo(W11Backend::kBootstrapPath).size(), size_t(1));
    QCOMPARE(b.requestsTo("/clinic/for_dropdown").size(), size_t(2));
    QCOMPARE(vm->getItems("PricingClinic").size(), 3);
    QCOMPARE(vm->getValue("Pricing"), QString("5001"));
}

// The clinics may block the first load but not the later ones. Otherwise a lookup that stays down
// would keep the user from ever seeing a pricing.
void TestW11PricingDetailViewModel::clinicsThatKeepFailingCostOneLoad()
{
    W11Backend b;
    b.server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json("[]", 503));
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(w11SampleRow())));
    auto vm = b.detailViewModel();
    vm->pricingId = "5001";
    QVERIFY(w11Run(vm->loadPricing).isError());
    // The clinics are fetched before the pricing: when they fail on this first load, the detail
    // request is not sent.
    QVERIFY(b.requestsTo("/pricing/detail").empty());
    // The clinics fail again: the pricing loads all the same, without their list.
    const Result<Unit> second = w11Run(vm->loadPricing);
    QVERIFY2(second.isOk(), qPrintable(second.errorText()));
    QCOMPARE(b.requestsTo("/clinic/for_dropdown").size(), size_t(2));
    QCOMPARE(vm->getValue("Pricing"), QString("5001"));
    // The repeated clinic failure is not reported as an error of this load; it can be seen in the
    // empty list alone.
    QVERIFY(!vm->lastError());
    QVERIFY(vm->getItems("PricingClinic").isEmpty());
    // Later loads keep trying: three loads, three clinic requests. The list can thus fill in once
    // the lookup answers.
    QVERIFY(w11Run(vm->loadPricing).isOk());
    QCOMPARE(b.requestsTo("/clinic/for_dropdown").size(), size_t(3));
}

void TestW11PricingDetailViewModel::amountThatIsNotANumberIsNotSent()
{
    W11Backend b;
    b.server.on("POST", "/pricing/detail", FixtureServer::Reply::json(w11DetailReply(w11SampleRow())));
    auto vm = b.detailViewModel();
    vm->pricingId = "5001";
    QVERIFY(w11Run(vm->loadPricing).isOk());
    // A comma decimal followed by letters, which cannot be read as a number. The check is made at
    // save time, so updateField() accepts the text.
    vm->updateField("PricingRequestTotalAmount", QStringLiteral("12,5ευρώ"));
    QVERIFY(w11Run(vm->storePricing).isError());
    // Named as the page labels it, not by its key.
    QCOMPARE(vm->saveErrors(), QStringList{"Το πεδίο «Ποσό αιτήματος» δεν είναι αριθμός."});
    QVERIFY(vm->successMessages().isEmpty());
    // Refused before sending, and the field keeps what was typed so that the user can correct it.
    QCOMPARE(b.requestsTo("/pricing").size(), size_t(0));
    QCOMPARE(vm->getValue("PricingRequestTotalAmount"), QString("12,5ευρώ"));
}

// Supplies main(). The class is declared in this .cpp file, so its moc output is included after
// it.
QTEST_MAIN(TestW11PricingDetailViewModel)
#include "tst_w11_pricing_detail_view_model.moc"
