// The grid services and the debit notes against the development backend, so
// that what the client sends is what the backend answers.

#include "repositories/doctor_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/mailer_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/note_pdf_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/pricing_detail_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/w12_repository.h"
#include "support/dev_backend.h"
#include "support/test_support.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"

#include <QDate>
#include <QTest>

// One backend process serves all the tests, and what a test stores stays there for those that run
// after it. Tests therefore compare with counts and values they read at their start, or put a
// record back when they have moved it. Keep to that when adding one, and do not count on a record
// being untouched.
class TestGridDevserver : public QObject {
    Q_OBJECT
    DevBackend backend;

private Q_SLOTS:
    // The order matters: the passkey must be in the environment before the process starts, and the
    // base URL is asked for once it runs. A failure or a skip in this function keeps Qt Test from
    // running any of the tests below.
    void initTestCase()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        qputenv(MailerService::passkeyEnvironmentVariable, "1234567"); // the backend inherits it
        QVERIFY2(backend.start({"--quiet"}), backend.output().constData());
        Config::overrideHost(backend.baseUrl());
        signInAs("gpapadopoulos", "g.papadopoulos@orvanta.test");
    }

    // Follows the register's path: the lookup lists, a page of visits, a narrowed page, one visit
    // by its code, and last a new visit that is stored and read again.
    void erVisits()
    {
        W12Repository repo(std::make_shared<W12Service>());
        const auto data = await(repo.getW12Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().clinics.isEmpty());
        QVERIFY(!data.value().erOutcome.isEmpty());

        // The default window of the register: the last nine days hold visits.
        const QDate today = QDate::currentDate();
        // The dates are counted back from today, so this relies on sample visits that move along
        // with the calendar. They are sent as dd/MM/yyyy, while the rows answer with year-first
        // timestamps.
        Json list = {{"Page", 1}, {"PageSize", 5}, {"OrderBy", "erDate"}, {"OrderDir", "DESC"},
                     {"DateFrom", json::str(today.addDays(-9).toString("dd/MM/yyyy"))},
                     {"DateTo", json::str(today.toString("dd/MM/yyyy"))}};
        const auto page = await(repo.getW12List(list));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QCOMPARE(page.value().rows.size(), 5);
        // More than five visits in all shows that the page was cut to its size and that the total
        // counts beyond the page.
        QVERIFY(page.value().metrics.rowsTotal() > 5);
        QCOMPARE(page.value().metrics.pageSize(), qint64(5));
        const Json &first = page.value().rows[0];
        // Comparing text is enough here because year-first timestamps of equal length sort as the
        // dates do: "2024-06-02T08:00:00" is greater than "2024-06-01T23:00:00".
        QVERIFY(json::textFormOf(first, "erDate") >= json::textFormOf(page.value().rows[4], "erDate"));
        QCOMPARE(json::textFormOf(first, "erDate").size(), 19); // "yyyy-MM-ddTHH:mm:ss"
        QVERIFY(!json::textFormOf(first, "clinicName").isEmpty());
        QVERIFY(!json::textFormOf(first, "clinic").isEmpty());

        // Every filter key narrows the list as the register sends it.
        const QString patient = json::textFormOf(first, "erPatientName");
        // The pattern is made from the first row, so at least that row has to match. A name
        // starting with ΝΙΚ gives "%νικ%", which also tries the search in another case. The clinic
        // is sent as ERClinic but comes back in the rows as clinic.
        Json byName = {{"Page", 1}, {"PageSize", 400}, {"OrderBy", "erDate"}, {"OrderDir", "DESC"},
                       {"ERPatientName", json::str("%" + patient.left(3).toLower() + "%")},
                       {"ERClinic", json::str(json::textFormOf(first, "clinic"))}};
        const auto named = await(repo.getW12List(byName));
        QVERIFY(named.isOk());
        QVERIFY(!named.value().rows.isEmpty());
        for (const Json &row : named.value().rows) {
            // With a % on both sides the three letters may stand anywhere in the name, at its
            // start or later. Both sides are case-folded since the pattern was sent in lower case.
            QVERIFY(json::textFormOf(row, "erPatientName").toCaseFolded().startsWith(patient.left(3).toCaseFolded()) ||
                    json::textFormOf(row, "erPatientName").toCaseFolded().contains(patient.left(3).toCaseFolded()));
            QCOMPARE(json::textFormOf(row, "clinic"), json::textFormOf(first, "clinic"));
        }
        // A window without visits is an ordinary answer with a total of zero.
        Json none = {{"Page", 1}, {"PageSize", 25}, {"DateFrom", "01/01/2001"}, {"DateTo", "31/12/2001"}};
        QCOMPARE(await(repo.getW12List(none)).value().metrics.rowsTotal(), qint64(0));

        const QString id = json::textFormOf(first, "er");
        Json detail = {{"ER", json::str(id)}};
        const auto one = await(repo.getW12Detail(detail));
        QVERIFY(one.isOk());
        QCOMPARE(one.value().rows.size(), 1);
        QVERIFY(one.value().errors.isEmpty());
        QCOMPARE(json::textFormOf(one.value().rows[0], "er"), id);

        // No ER code is given, so the backend stores a new visit and picks the code. The reply
        // names it twice, in the row and as targetER in the metrics, and the two must agree.
        Json upsert = {{"ERClinic", "5"}, {"ERDoctor", "101"}, {"ERDate", "2024-06-01"}, {"ERPatientName", "ΤΕΣΤ ΑΣΘΕΝΗΣ"},
                       {"Deleted", nullptr}};
        const auto stored = await(repo.upsertW12(SessionScope(), upsert));
        QVERIFY(stored.isOk());
        const QString newId = json::textFormOf(stored.value().rows[0], "er");
        QCOMPARE(QString::number(stored.value().metrics.intValue("targetER")), newId);
        Json again = {{"ER", json::str(newId)}};
        const auto read = await(repo.getW12Detail(again));
        QCOMPARE(json::textFormOf(read.value().rows[0], "erPatientName"), QStringLiteral("ΤΕΣΤ ΑΣΘΕΝΗΣ"));
        // Only the clinic's code 5 was sent; the name is added by the backend when the visit is
        // read.
        QCOMPARE(json::textFormOf(read.value().rows[0], "clinicName"), QStringLiteral("Α΄ Παιδιατρική Κλινική"));
    }

    // Takes one note through its life: created, changed, soft-deleted and restored, with the
    // number of active notes as the measure.
    void medicalNotes()
    {
        MednoteRepository repo(std::make_shared<MednoteService>());
        const auto data = await(repo.getW4Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().activeHospCases.isEmpty());

        const auto page = await(repo.getMednoteList(Json{{"page", 1}, {"pageSize", 500}, {"orderBy", "mednote"}, {"orderDir", "DESC"}, {"deletedMode", "ACTIVE"}}));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        const qsizetype before = page.value().rows.size();
        QVERIFY(before > 0);
        // The total equals the number of rows only while all active notes fit on one page. With
        // more than 500 of them in the sample data this would fail, and the page size would have
        // to grow.
        QCOMPARE(page.value().metrics.value("totalRows"), QString::number(before));

        const auto created = await(repo.createMednote(SessionScope(), Json{{"operation", "INSERT"}, {"mednoteHosp", 3051}, {"mednoteComments", "Νέο σημείωμα"}}));
        // A reply can be read without trouble and still carry errors of its own, so both are
        // checked.
        QVERIFY2(created.isOk() && !created.value().hasErrors(), qPrintable(created.errorText()));
        // Kept as Json, so the code goes back in the later requests with the type the backend gave
        // it.
        const Json id = created.value().rows[0]["mednote"];

        QVERIFY(await(repo.updateMednote(SessionScope(), Json{{"operation", "UPDATE"}, {"mednote", id}, {"mednoteComments", "Διορθώθηκε"}})).isOk());
        const auto read = await(repo.getMednoteDetail(Json{{"mednote", id}, {"deletedMode", "ALL"}}));
        QCOMPARE(read.value().rows[0]["mednoteComments"], Json("Διορθώθηκε"));
        QVERIFY(!read.value().rows[0].contains("activeUser")); // the staff name is not stored as a column

        QVERIFY(await(repo.softDeleteMednote(SessionScope(), Json{{"operation", "SOFT_DELETE"}, {"mednote", id}})).isOk());
        const auto active = await(repo.getMednoteList(Json{{"page", 1}, {"pageSize", 500}, {"deletedMode", "ACTIVE"}}));
        // One note was added and the same one soft-deleted, so the active count is back where it
        // began: 12 becomes 13 and then 12 again.
        QCOMPARE(active.value().rows.size(), before);
        // The restored note stays active for the rest of the run, which leaves one active note
        // more than at the start.
        QVERIFY(await(repo.restoreMednote(SessionScope(), Json{{"operation", "UNDO_SOFT_DELETE"}, {"mednote", id}})).isOk());

        // The file name has spaces, an ampersand and Greek letters, none of which can stand
        // unescaped in a URL path segment's place without care, so it is a harder case than a
        // plain name.
        const auto link = await(repo.createMednoteLink(SessionScope(), "Σημείωμα 462231 & σχόλια.docx"));
        QVERIFY2(link.isOk(), qPrintable(link.errorText()));
        QVERIFY(link.value().startsWith("http://127.0.0.1:"));
        QVERIFY(link.value().contains("/docs/mednote/"));
    }

    void mailLog()
    {
        MailerRepository repo(std::make_shared<MailerService>());
        const auto data = await(repo.getW57Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().staff.isEmpty());
        QVERIFY(!data.value().mailerType.isEmpty());

        const auto page = await(repo.getW57List(Json{{"page", 1}, {"pageSize", 10}, {"orderBy", "sendDateTime"}, {"orderDir", "DESC"}, {"returnBodyTextLength", 0}}));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QCOMPARE(page.value().rows.size(), 10);
        // The code of the newest mail on the page. The detail call and the update below both use
        // it, while the mail created in between is only checked for having a code.
        const QString id = json::textForm(page.value().rows[0]["mailer"]).value();

        const auto one = await(repo.getW57Detail(Json{{"mailer", json::str(id)}}));
        QVERIFY(one.isOk());
        QCOMPARE(one.value().rows.size(), 1); // the backend answers with a single object

        const auto created = await(repo.createW57Mailer(SessionScope(), Json{{"subject", "Δοκιμή"}, {"toAddress", "grammateia@orvanta.test"}}));
        QVERIFY(created.isOk());
        QVERIFY(created.value().rows[0].contains("mailer"));

        const auto updated = await(repo.updateW57Mailer(SessionScope(), Json{{"mailer", json::str(id)}, {"comments", "Ελέγχθηκε"}}));
        QVERIFY2(updated.isOk(), qPrintable(updated.errorText()));
        // value(0) instead of [0] because the message argument may be evaluated even when the
        // check holds, and the list is then empty.
        QVERIFY2(updated.value().errors.isEmpty(), qPrintable(updated.value().errors.value(0).message));
        QCOMPARE(updated.value().rows[0]["comments"], Json("Ελέγχθηκε"));
    }

    void pricing()
    {
        PricingRepository repo(std::make_shared<PricingService>());
        const auto data = await(repo.getW11Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().pricingStatus.isEmpty());
        QVERIFY(!data.value().mailers.isEmpty());

        // This service takes the page and its size as text and the filters in an object of their
        // own, unlike the visits list above with its numbers and flat keys.
        Json list = {{"OrderBy", "pricingDate"}, {"OrderDir", "DESC"}, {"Page", "2"}, {"PageSize", "25"}, {"Filter", Json::object()}};
        const auto page = await(repo.getPricingList(list));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QCOMPARE(page.value().rows.size(), 25);
        // With at least 100 pricings the second page of 25 is a full one, rows 26 to 50, so the
        // row count above does not depend on where the data ends.
        QVERIFY(page.value().metrics.value("rowsTotal").toInt() >= 100);
        QCOMPARE(page.value().metrics.value("page"), QString("2"));
        QVERIFY(page.value().metrics.value("grandTotalAmount").toDouble() > 0);
        const Json &first = page.value().rows[0];
        // The key is also the failure message, so a failing run names the column that is missing.
        for (const char *key : {"pricing", "pricingDate", "patientName", "pricingClinic", "pricingStatus", "totalAmount",
                                "updateRecord", "markDeleted"})
            QVERIFY2(first.contains(key), key);
        // Newest first.
        QVERIFY(json::textFormOf(page.value().rows[0], "pricingDate") >= json::textFormOf(page.value().rows[24], "pricingDate"));

        // A row found by its hospitalization's code is the same pricing.
        Json hospRow;
        // A pricing may have no hospitalization, so one that has is looked for. The loop does not
        // stop at the first: the last such row of the page is used.
        for (const Json &row : page.value().rows)
            if (!json::textFormOf(row, "pricingHosp").isEmpty())
                hospRow = row;
        const QString id = json::textFormOf(hospRow, "pricing");
        Json detail = {{"Filter", {{"PricingHosp", json::str(json::textFormOf(hospRow, "pricingHosp"))}}}};
        const auto one = await(repo.getPricingDetail(detail));
        QVERIFY2(one.isOk(), qPrintable(one.errorText()));
        // The search by hospitalization has to give exactly one row, so the stay that was picked
        // may have only this one pricing.
        QCOMPARE(one.value().rows.size(), 1);
        QCOMPARE(json::textFormOf(one.value().rows[0], "pricing"), id);

        // Match says which pricing is meant and Data carries the new values, with the code in
        // both. Keys are sent with a capital first letter, and the rows come back with a small
        // one.
        Json store = {{"Match", {{"Pricing", json::str(id)}}},
                      {"Data", {{"Pricing", json::str(id)}, {"PricingStatus", "PAID"}, {"PricingComments", "Ελέγχθηκε"}}},
                      {"Options", {{"UpdateRecord", "1"}, {"MarkDeleted", "0"}}}};
        const auto stored = await(repo.storePricing(SessionScope(), store));
        QVERIFY2(stored.isOk(), qPrintable(stored.errorText()));
        QCOMPARE(stored.value().rows[0]["pricingComments"], Json("Ελέγχθηκε"));
        QCOMPARE(stored.value().metrics.value("targetPricing"), id);
        Json again = {{"Filter", {{"Pricing", json::str(id)}}}};
        // Read again with a separate request, since the reply to a store could merely repeat what
        // was sent. The description was never sent: the backend adds it for the code PAID.
        const auto reread = await(repo.getPricingDetail(again));
        QVERIFY(reread.isOk());
        QCOMPARE(reread.value().rows[0]["pricingStatus"], Json("PAID"));
        QCOMPARE(reread.value().rows[0]["pricingStatusDescription"], Json("Εξοφλήθηκε"));

        // W11 never creates: an unknown pricing is refused.
        Json unknown = {{"Match", {{"Pricing", "999999"}}}, {"Data", {{"Pricing", "999999"}}}};
        const auto refused = await(repo.storePricing(SessionScope(), unknown));
        QVERIFY(refused.isError());
        QVERIFY2(refused.errorText().contains("999999"), qPrintable(refused.errorText()));
    }

    // Each filter keeps only matching rows, and some but not all of them.
    void pricingFilters_data()
    {
        // key and value are what is sent; rowKey is the column to look at in the answer. expected
        // is in lower case because the test lowers each row's value before comparing.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<QString>("expected");

        QTest::newRow("LIKE wrapped") << "PatientName" << "%Παπαδόπουλος%" << "patientName" << "παπαδόπουλος";
        QTest::newRow("LIKE in another case") << "PatientName" << "%ΠΑΠΑΔΌΠΟΥΛΟΣ%" << "patientName" << "παπαδόπουλος";
        // Without a leading % the name must begin with the text, and the test checks this row with
        // startsWith.
        QTest::newRow("LIKE anchored at the start") << "BillingName" << "Εθνική%" << "billingName" << "εθνική";
        QTest::newRow("select code") << "PricingStatus" << "OPEN" << "pricingStatus" << "open";
        // Sent without any %, yet matched inside the code: "4532" also finds a longer code that
        // contains it.
        QTest::newRow("containment") << "HospNpsCode" << "4532" << "hospNpsCode" << "4532";
        // The empty values are never used: the test sees this key and works out both dates on the
        // day it runs.
        QTest::newRow("date window") << "PricingDateFrom" << "" << "pricingDate" << "";
    }

    void pricingFilters()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, rowKey);
        QFETCH(QString, expected);
        PricingRepository repo(std::make_shared<PricingService>());
        Json all = {{"Page", "1"}, {"PageSize", "500"}, {"Filter", Json::object()}};
        // The unfiltered list is the measure for the filtered one: a filter that was ignored would
        // return just as many rows and fail the size check below.
        const auto everything = await(repo.getPricingList(all));
        QVERIFY2(everything.isOk(), qPrintable(everything.errorText()));

        Json filter = Json::object();
        // Read once, so the window that is sent and the window the rows are checked against stay
        // the same even if midnight passes in between.
        const QDate today = QDate::currentDate();
        if (key == "PricingDateFrom") {
            filter["PricingDateFrom"] = json::str(today.addDays(-9).toString("dd/MM/yyyy"));
            filter["PricingDateTo"] = json::str(today.toString("dd/MM/yyyy"));
        } else {
            filter[json::str(key)] = json::str(value);
        }
        // A filter that is null must not narrow anything. Were it applied as a condition, the rows
        // could come back empty and the check for that would fail.
        filter["Unused"] = nullptr;
        Json list = {{"Page", "1"}, {"PageSize", "500"}, {"Filter", filter}};
        const auto page = await(repo.getPricingList(list));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        const auto &rows = page.value().rows;
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.size() < everything.value().rows.size());
        // The total counts the filtered rows and not the whole table. It equals the rows on the
        // page as long as no filter finds more than 500.
        QCOMPARE(page.value().metrics.value("rowsTotal").toInt(), int(rows.size()));
        for (const Json &row : rows) {
            const QString have = json::textFormOf(row, json::str(rowKey));
            if (key == "PricingDateFrom") {
                // Only the date part of the timestamp is kept, "2024-06-01" out of
                // "2024-06-01T10:20:00", and both ends of the window are allowed.
                const QDate date = QDate::fromString(have.left(10), "yyyy-MM-dd");
                QVERIFY2(date >= today.addDays(-9) && date <= today, qPrintable(have));
            } else if (key == "BillingName") {
                QVERIFY2(have.toLower().startsWith(expected), qPrintable(have));
            } else if (key == "PricingStatus") {
                QCOMPARE(have.toLower(), expected);
            } else {
                QVERIFY2(have.toLower().contains(expected), qPrintable(have));
            }
        }
    }

    // Lists the lines of one pricing, adds a line to it and reads that line again by the code the
    // backend gave it.
    void pricingLines()
    {
        PricingDetailRepository repo(std::make_shared<PricingDetailService>());
        const auto data = await(repo.getW111Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(data.value().enums.contains("TypeOfPay"));
        QVERIFY(!data.value().doctors.isEmpty());

        const auto page = await(repo.getPricingDetailList(Json{{"page", 1}, {"pageSize", 25}, {"orderBy", "pricingDetailDate"}, {"orderDir", "DESC"}, {"pricing", 801}}));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QVERIFY(!page.value().rows.isEmpty());

        // The amounts go out as text with a decimal comma, and they fit together: 2 times 35,50 is
        // 71,00. No line code is sent, since the backend assigns it.
        const auto inserted = await(repo.upsertPricingDetail(SessionScope(), Json{{"mode", "INSERT"}, {"pricing", 801}, {"hosp", 3051},
                                                                  {"pricingDetailServiceDescription", "Φυσικοθεραπεία"},
                                                                  {"pricingDetailPrice", "35,50"}, {"pricingDetailQuantity", 2},
                                                                  {"pricingDetailTotal", "71,00"}}));
        QVERIFY2(inserted.isOk(), qPrintable(inserted.errorText()));
        QVERIFY(inserted.value().errors.isEmpty());
        const Json line = inserted.value().rows[0];
        // The text "35,50" comes back as the number 35.5. A comma that was dropped or cut at would
        // give 3550 or 35.
        QCOMPARE(line["pricingDetailPrice"].get<double>(), 35.5);
        QVERIFY(!line.contains("ActiveUser")); // stored without the staff name column

        const auto one = await(repo.getPricingDetail(Json{{"pricingDetail", line["pricingDetail"]}}));
        QVERIFY(one.isOk());
        QCOMPARE(one.value().rows[0]["pricingDetailTotal"].get<double>(), 71.0);
    }

    // Follows one stay from the list to the editor and back: the keys each of them reads, the
    // updates, and the reply that reports an insert.
    void hospitalizations()
    {
        HospRepository repo(std::make_shared<HospService>());
        const auto page = await(repo.getW300List(Json{{"Page", 1}, {"PageSize", 4}, {"OrderBy", "HospAdmitionDate"}, {"OrderDir", "DESC"}}));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QCOMPARE(page.value().rows.size(), 4);
        QCOMPARE(page.value().metrics.rowsReturned, qint64(4));
        QVERIFY(page.value().metrics.rowsTotal > 4);

        // The list answers the register's camelCase keys.
        const Json &first = page.value().rows[0];
        for (const char *key : {"hosp", "hospNpsCode", "hospAdmissionDate", "patientName", "clinicName", "notePdfLink"})
            QVERIFY2(first.contains(key), key);
        QVERIFY(!first.contains("Hosp"));

        // The case search lists one patient's hospitalizations.
        const QString patient = json::textFormOf(first, "hospPatient");
        // The patient's code comes from the first row, so at least that stay must be found.
        const auto cases = await(repo.getW300List(Json{{"Page", 1}, {"PageSize", 500}, {"DateFrom", nullptr}, {"HospPatient", patient.toStdString()}}));
        QVERIFY(cases.isOk());
        QVERIFY(!cases.value().rows.isEmpty());
        // Fewer rows than there are stays in all shows that the patient filter was applied.
        QVERIFY(cases.value().rows.size() < page.value().metrics.rowsTotal);
        for (const Json &row : cases.value().rows)
            QCOMPARE(json::textFormOf(row, "hospPatient"), patient);

        const QString id = json::textFormOf(first, "hosp");
        const auto one = await(repo.getW300Detail(Json{{"Hosp", id.toStdString()}}));
        QVERIFY(one.isOk());
        QCOMPARE(one.value().rows.size(), 1);
        // The editor reads the same camelCase keys, with the codes' names.
        const Json &detailRow = one.value().rows[0];
        for (const char *key : {"hosp", "hospNpsCode", "erInstanceCodeNps", "hospAdmissionDate", "hospClinic", "clinicName",
                                "hospTypeOfReferral", "typeOfReferralDescription", "notePdfLink", "medNoteLink"})
            QVERIFY2(detailRow.contains(key), key);
        // The comments are read as hospComments, as the check after the update does, although they
        // are written as HospComments.
        QVERIFY(!detailRow.contains("HospComments"));
        QCOMPARE(json::textFormOf(detailRow, "hosp"), id);
        QVERIFY(!json::textFormOf(detailRow, "clinicName").isEmpty());
        // fromString gives an invalid date for any other form, so a year-first date would fail
        // here. The detail answers in the form the editor shows.
        QVERIFY(QDate::fromString(json::textFormOf(detailRow, "hospAdmissionDate"), "dd/MM/yyyy").isValid());

        // Only the code and the changed field are sent, not the whole stay.
        const auto updated = await(repo.updateW300Hosp(SessionScope(), Json{{"Hosp", id.toStdString()}, {"HospComments", "Ενημερώθηκε"}}));
        QVERIFY2(updated.isOk(), qPrintable(updated.errorText()));
        // data is optional and is dereferenced below, so its presence has to be checked first.
        QVERIFY(updated.value().data.has_value());
        QCOMPARE(updated.value().data->hosp, id);
        QCOMPARE(updated.value().data->isInsert, QString("0"));
        QCOMPARE(await(repo.getW300Detail(Json{{"Hosp", id.toStdString()}})).value().rows[0]["hospComments"], Json("Ενημερώθηκε"));

        // A date the editor writes comes back in the same form.
        const auto moved = await(repo.updateW300Hosp(SessionScope(), Json{{"Hosp", id.toStdString()}, {"HospScheduledDischargeDate", "01/02/2027"}}));
        QVERIFY2(moved.isOk(), qPrintable(moved.errorText()));
        QCOMPARE(json::textFormOf(await(repo.getW300Detail(Json{{"Hosp", id.toStdString()}})).value().rows[0], "hospScheduledDischargeDate"),
                 QStringLiteral("01/02/2027"));

        // One sample answers as a backend that inserted instead of updating.
        const auto inserted = await(repo.updateW300Hosp(SessionScope(), Json{{"Hosp", "4001"}, {"HospComments", "Ξανά"}}));
        QVERIFY2(inserted.isOk(), qPrintable(inserted.errorText()));
        QCOMPARE(inserted.value().data->isInsert, QString("1"));
        QVERIFY(inserted.value().data->hosp != QString("4001"));
    }

    // The editor keeps a stay with its child: a patient code that names no
    // patient (a typo, a number nobody has) is refused and the stay keeps its
    // child, and so is another patient's code while the stay keeps its
    // child's ER visit; with the visit unlinked, it moves the stay to that
    // patient, and back with the visit again.
    void hospitalizationKeepsItsChild()
    {
        HospRepository hosps(std::make_shared<HospService>());
        // A page of one row picks the latest admission. Its child's code and name are kept, to
        // check the refusals and to put the stay back at the end.
        const auto page = await(hosps.getW300List(Json{{"Page", 1}, {"PageSize", 1}, {"OrderBy", "HospAdmitionDate"}, {"OrderDir", "DESC"}}));
        QVERIFY2(page.isOk() && !page.value().rows.isEmpty(), qPrintable(page.errorText()));
        const QString id = json::textFormOf(page.value().rows[0], "hosp");
        const QString child = json::textFormOf(page.value().rows[0], "hospPatient");
        const QString childName = json::textFormOf(page.value().rows[0], "patientName");
        QVERIFY(!child.isEmpty() && !childName.isEmpty());
        PatientsRepository patients(std::make_shared<PatientsService>());
        Json everyone = {{"PageKey", "1"}, {"PageMaxSize", "20"}, {"Filter", Json::object()}};
        const auto listed = await(patients.getPatientsList(everyone));
        QVERIFY2(listed.isOk(), qPrintable(listed.errorText()));
        // Another child without an open stay of its own, which the stay may
        // move to: which children have one depends on the day the sample
        // clinic is run on.
        QString other;
        QString otherName;
        for (const Json &row : listed.value().patients) {
            const QString candidate = json::textFormOf(row, "Patient");
            if (candidate == child)
                continue;
            // An answer that is an error counts the same as a no, and the search goes on. If none
            // of the first 20 patients qualifies, the check after the loop fails the test.
            const auto allowed = await(hosps.admissionAllowed(candidate));
            if (allowed.isOk() && allowed.value()) {
                other = candidate;
                otherName = json::textFormOf(row, "PatientName");
                break;
            }
        }
        QVERIFY(!other.isEmpty() && !otherName.isEmpty());

        // Each call builds a new view model and loads the stay from the backend. That is how the
        // checks below see what is really stored, and not what was typed into the model that tried
        // to save. hospId must be set before loadHosp runs, as it says which stay to load.
        const auto editor = [&] {
            // Made as the register and the case search make it.
            auto vm = newW300HospDetailViewModel();
            vm->hospId = id;
            await(vm->loadHosp->execute());
            return vm;
        };
        // Two ways to name nobody: text that is not a number, and a number that no patient has.
        // Both must give the same message with the typed code in it.
        for (const QString &typo : {QStringLiteral("12ab"), QStringLiteral("987654321")}) {
            auto vm = editor();
            QCOMPARE(vm->getValue("HospPatient"), child);
            vm->updateField("HospPatient", typo);
            // Awaiting the command only says that it has finished. Whether the save was refused is
            // read from saveErrors().
            await(vm->updateHosp->execute());
            QCOMPARE(vm->saveErrors(), QStringList{W300HospDetailViewModel::kNoSuchPatient.arg(typo)});
            QCOMPARE(editor()->getValue("PatientName"), childName);
        }
        // Taken before any change, as the message below quotes it and the last step needs it to
        // link the visit again.
        const QString visit = editor()->getValue("HospER");
        QVERIFY(!visit.isEmpty());
        {
            auto vm = editor();
            vm->updateField("HospPatient", other);
            await(vm->updateHosp->execute());
            // Only the patient was changed, so the stay still has the first child's visit. The
            // message names both the visit and the new patient, which tells the user what does not
            // fit.
            QCOMPARE(vm->saveErrors(), QStringList{W300HospDetailViewModel::kStayVisitOfAnotherPatient.arg(visit, other)});
            QCOMPARE(editor()->getValue("PatientName"), childName);
        }
        auto vm = editor();
        vm->updateField("HospPatient", other);
        // An empty text unlinks the visit. It is part of the same save as the new patient, because
        // the patient alone was refused above.
        vm->updateField("HospER", QString());
        await(vm->updateHosp->execute());
        QVERIFY2(vm->saveErrors().isEmpty(), qPrintable(vm->saveErrors().join('\n')));
        QCOMPARE(vm->getValue("HospPatient"), other);
        // Only the code was set; the name in the model must follow it once the save has gone
        // through.
        QCOMPARE(vm->getValue("PatientName"), otherName);
        // Back to its own child and its visit, for the tests after this one.
        vm->updateField("HospPatient", child);
        vm->updateField("HospER", visit);
        await(vm->updateHosp->execute());
        QVERIFY2(vm->saveErrors().isEmpty(), qPrintable(vm->saveErrors().join('\n')));
        QCOMPARE(vm->getValue("PatientName"), childName);
        QCOMPARE(vm->getValue("HospER"), visit);
    }

    // A name search finds the same rows whatever the case and the accents the
    // user types it with (staff type names in capitals without accents), as
    // it finds them typed as the records write them.
    void textSearchIgnoresCaseAndAccents_data()
    {
        // screen picks the search, typed is what the user enters, and asWritten is the same name
        // in the records' own spelling.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("asWritten");
        for (const char *typed : {"%ΝΙΚΟΛΑΟΥ%", "%νικολαου%", "%νΙκΟλΆοΥ%"}) {
            // The typed text contains % signs, so it is passed as an argument of the format and
            // must not become part of it.
            QTest::addRow("hospitalizations %s", typed) << "w300" << typed << "%Νικολάου%";
            QTest::addRow("patients %s", typed) << "w500" << typed << "%Νικολάου%";
            // The expected spelling differs by screen: the ER visits hold names in capitals
            // without accents, the other lists in mixed case with them.
            QTest::addRow("ER visits %s", typed) << "w12" << typed << "%ΝΙΚΟΛΑΟΥ%";
        }
        for (const char *typed : {"ΠΑΠΑΔΟΠΟΥΛΟΣ%", "παπαδοπουλος%", "ΠΑΠΑΔΌΠΟΥΛΟΣ%"})
            QTest::addRow("patients starting %s", typed) << "w500" << typed << "Παπαδόπουλος%";
        for (const char *typed : {"%ΕΞΙΤΗΡΙΟ%", "%εξιτηριο%", "%ΕΞΙΤΉΡΙΟ%"})
            QTest::addRow("mail log %s", typed) << "w57" << typed << "%Εξιτήριο%";
        // No % here, unlike the other rows, because the doctors' branch of the test adds it at the
        // end.
        for (const char *typed : {"ΟΙΚΟΝΟΜΟΥ", "οικονομου", "ΟΙΚΟΝΌΜΟΥ"})
            QTest::addRow("doctors %s", typed) << "w201" << typed << "Οικονόμου";
        for (const char *typed : {"%ΝΙΚΟΛΑΟΥ%", "%νικολαου%"})
            QTest::addRow("pricing %s", typed) << "w11" << typed << "%Νικολάου%";
    }
    void textSearchIgnoresCaseAndAccents()
    {
        QFETCH(QString, screen);
        QFETCH(QString, typed);
        QFETCH(QString, asWritten);
        // The rows a search of the screen finds: their names, or the error.
        const auto found = [&screen](const QString &text) -> Result<QStringList> {
            const std::string t = text.toStdString();
            QStringList names;
            if (screen == QLatin1String("w300")) {
                HospRepository repo(std::make_shared<HospService>());
                const auto page = await(repo.getW300List(Json{{"Page", 1}, {"PageSize", 500}, {"DateFrom", nullptr}, {"PatientName", t}}));
                if (page.isError())
                    return page.error();
                for (const Json &row : page.value().rows)
                    names << json::textFormOf(row, "patientName");
            } else if (screen == QLatin1String("w500")) {
                PatientsRepository repo(std::make_shared<PatientsService>());
                Json filter = {{"PageKey", "1"}, {"PageMaxSize", "500"}, {"Filter", {{"NameLike", t}}}};
                const auto page = await(repo.getPatientsList(filter));
                if (page.isError())
                    return page.error();
                for (const Json &row : page.value().patients)
                    names << json::textFormOf(row, "PatientName");
            } else if (screen == QLatin1String("w12")) {
                W12Repository repo(std::make_shared<W12Service>());
                Json list = {{"Page", 1}, {"PageSize", 500}, {"ERPatientName", t}};
                const auto page = await(repo.getW12List(list));
                if (page.isError())
                    return page.error();
                for (const Json &row : page.value().rows)
                    names << json::textFormOf(row, "erPatientName");
            } else if (screen == QLatin1String("w57")) {
                MailerRepository repo(std::make_shared<MailerService>());
                const auto page = await(repo.getW57List(Json{{"page", 1}, {"pageSize", 500}, {"subject", t}, {"returnBodyTextLength", 0}}));
                if (page.isError())
                    return page.error();
                for (const Json &row : page.value().rows)
                    names << json::textFormOf(row, "subject");
            } else if (screen == QLatin1String("w11")) {
                PricingRepository repo(std::make_shared<PricingService>());
                Json list = {{"Page", "1"}, {"PageSize", "500"}, {"Filter", {{"PatientName", t}}}};
                const auto page = await(repo.getPricingList(list));
                if (page.isError())
                    return page.error();
                for (const Json &row : page.value().rows)
                    names << json::textFormOf(row, "patientName");
            } else {
                DoctorRepository repo(std::make_shared<DoctorService>());
                // ΟΙΚΟΝΟΜΟΥ is sent as "ΟΙΚΟΝΟΜΟΥ%" and so finds the names that begin with it.
                Json filter{{"Filter", {{"NameLike", t + "%"}}}, {"PageKey", 1}, {"PageMaxSize", 500}};
                const auto page = await(repo.getDoctorsList(filter));
                if (page.isError())
                    return page.error();
                for (const Json &row : page.value().doctors)
                    names << json::textFormOf(row, "DoctorName");
            }
            return Ok<QStringList>{names};
        };
        const auto reference = found(asWritten);
        QVERIFY2(reference.isOk(), qPrintable(reference.errorText()));
        // Without this check two searches that both find nothing would compare as equal, and the
        // test would pass without having shown anything.
        QVERIFY2(!reference.value().isEmpty(), qPrintable(asWritten));
        const auto typedRows = found(typed);
        QVERIFY2(typedRows.isOk(), qPrintable(typedRows.errorText()));
        // The lists are compared with their order and their repeated names, so the typed form must
        // find as many rows, in the same sequence.
        QCOMPARE(typedRows.value(), reference.value());
    }

    // Counts the notes of one stay, has a new one made, and counts again.
    void debitNotes()
    {
        NotePdfRepository repo(std::make_shared<NotePdfService>());
        const auto before = await(repo.numberOfNotePdfs("3052"));
        QVERIFY2(before.isOk(), qPrintable(before.errorText()));
        CreateNotePdfRequest request;
        request.admissionDate = "2024-03-04";
        request.hosp = "3052";
        request.patient = "ΝΙΚΟΛΑΟΥ ΕΛΕΝΗ";
        request.nps = "462232";
        Json map = request.toJson();
        const auto pdf = await(repo.createNotePdf(SessionScope(), map));
        QVERIFY2(pdf.isOk(), qPrintable(pdf.errorText()));
        // A PDF begins with "%PDF-" and ends with the marker "%%EOF", so both ends together show
        // that the document arrived whole. It is trimmed first because a line break may follow the
        // marker.
        QVERIFY(pdf.value().startsWith("%PDF-"));
        QVERIFY(pdf.value().trimmed().endsWith("%%EOF"));
        // Counted from the number read at the start, so notes already there do not matter: 2 must
        // become 3. The rise also shows that the backend keeps the note and does not only send it
        // back.
        QCOMPARE(await(repo.numberOfNotePdfs("3052")).value(), before.value() + 1);
    }
};

// The network calls need an application object and its event loop but no display, so the tests can
// run on a machine without one.
QTEST_GUILESS_MAIN(TestGridDevserver)
#include "tst_grid_devserver.moc"
