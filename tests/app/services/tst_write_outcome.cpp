// Every write the client makes, sent once while its reply is spoilt on the
// way back after the backend had it: a gateway's 502 or 504, a success cut
// with or without a length, compressed or not, a success whose body is
// something else's page, a success status other than the write's own (a 201
// or 204 for a 200).
// Each call ends in a failure whose outcome is unknown, told in the one Greek
// text; the same write answered whole succeeds, and a read met by the same
// spoils stays an ordinary failure that may be asked again.

#include "services/discharge_service.h"
#include "services/doctor_service.h"
#include "services/er_service.h"
#include "services/hosp_service.h"
#include "services/legacy/list_detail_service.h"
#include "services/mailer_service.h"
#include "services/med_image_service.h"
#include "services/mednote_service.h"
#include "services/note_pdf_service.h"
#include "services/patients_service.h"
#include "services/pricing_detail_service.h"
#include "services/pricing_service.h"
#include "services/w12_service.h"
#include "support/scripted_auth.h"
#include "support/spoiled_reply.h"
#include "support/test_support.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/n77/n77_screen.h"

#include "../ui/core/kit_test_util.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using Outcome = std::optional<Error>;

// Reduces results of different types to one shape, an empty optional for success or else the
// error, so that calls returning unlike values can share one table and one test body.
template <typename T>
QCoro::Task<Outcome> outcomeOf(QCoro::Task<Result<T>> call)
{
    // The task is taken over by value and moved into the await; after this line the parameter must
    // not be used again.
    const Result<T> result = co_await std::move(call);
    if (result.isOk())
        co_return std::nullopt;
    co_return result.error();
}

// A form's submission, which throws what it cannot hand back as a reply.
QCoro::Task<Outcome> formOutcomeOf(QCoro::Task<forms::FormReply> call, forms::SuccessStatus success)
{
    // The await stands inside the try because a failure may arrive as an exception when the task
    // is resumed, not when it is created.
    try {
        const forms::FormReply reply = co_await std::move(call);
        // Both conditions are needed: the status must be exactly the one this form expects, and
        // the reply must also be marked done. A 204 where 200 is due is therefore no success.
        if (reply.status == int(success) && reply.done)
            co_return std::nullopt;
        co_return Error(FailureKind::Status, forms::failureText(reply, false), reply.status);
    } catch (...) {
        // Has to be called inside the handler, while there is a current exception to convert.
        co_return Error::fromCurrentException();
    }
}

// Must agree with the status in a row's stored reply: rows answering 201 use Created, the others
// Updated. With a mismatch even the whole reply would count as a failure.
constexpr forms::SuccessStatus Created = forms::SuccessStatus::Created;
constexpr forms::SuccessStatus Updated = forms::SuccessStatus::Ok;

// Shared by most register saves and by the W12 list read, so the same bytes are tried both as a
// write's answer and as a read's.
const QByteArray kEnvelope = R"({"Data": [{"id": 7001}], "Errors": [], "Warnings": [], "Info": [], "Metrics": {"Inserted": "1"}})";

// One write: where it goes, what the backend answers when it is stored, and
// the call that makes it.
struct WriteRow {
    // Goes through a %s format into the name of the test row, so it has to be a plain C string,
    // and a distinct one to tell rows apart.
    const char *name;
    QByteArray method;
    // Serves twice, to register the reply and to count the arrivals afterwards, so it must be the
    // exact path that the call uses.
    QByteArray path;
    // The reply in its undamaged form. The test derives the spoilt variants from it, so a new
    // write needs only this one answer.
    FixtureServer::Reply stored;
    // Invoked when the test row runs, not while the table is built, so SessionScope is created
    // after init has signed in. The argument is the path of the image on disk; calls that upload
    // nothing from disk ignore it.
    std::function<QCoro::Task<Outcome>(const QString &file)> call;
    // A read: spoilt, it is the ordinary failure.
    bool read = false;
};

// The table is a function-local static, built on first use and kept until the program ends.
// References into it stay valid, and an index means the same row in the data function and in the
// test.
const QList<WriteRow> &writeRows()
{
    // The status defaults to 200; the forms that create something pass 201 explicitly.
    const auto json = [](const QByteArray &body, int status = 200) { return FixtureServer::Reply::json(body, status); };
    static const QList<WriteRow> rows{
        // The admission's steps.
        {"patient store (W500, N32)", "POST", "/patients", json(R"({"Data": [{"Patient": "9001"}], "Errors": []})"),
         [](const QString &) {
             // Nested braces of name and value become objects, giving
             // {"Data":{"PatientSurname":"ΠΑΠΑΔΑΚΗΣ"}}.
             Json body = {{"Data", {{"PatientSurname", "ΠΑΠΑΔΑΚΗΣ"}}}};
             return outcomeOf(PatientsService().storePatient(SessionScope(), body));
         }},
        {"stay store (N32)", "POST", "/hosp", json(R"({"responseEntity": {"Hosp": "3001"}})"),
         [](const QString &) {
             Json body = {{"HospPatient", "9001"}};
             return outcomeOf(HospService().storeHosp(SessionScope(), body));
         }},
        {"visit store (N32)", "POST", "/er", json(R"({"responseEntity": {"ER": "5001"}})"),
         [](const QString &) {
             Json body = {{"ERPatient", "9001"}};
             return outcomeOf(ERService().storeER(SessionScope(), body));
         }},
        {"initial state (N32)", "POST", "/hosp/intialState", json(R"({"responseEntity": {"Hosp": "3001"}})"),
         [](const QString &) {
             // Refers to the stay by the same number that the stay store above returns, but goes
             // to a path of its own, so its arrivals are counted apart.
             Json body = {{"Hosp", "3001"}};
             return outcomeOf(HospService().storeHospInitialState(SessionScope(), body));
         }},
        {"document link (N32)", "POST", "/mednote/n32/createMednoteLink",
         FixtureServer::Reply::text("https://docs.example/mednote/1/scan.pdf", "text/plain; charset=utf-8"),
         [](const QString &) { return outcomeOf(MednoteService().createMednoteLink(SessionScope(), QStringLiteral("scan.pdf"))); }},
        {"image upload (N32)", "POST", "/medImage", json(R"({"responseEntity": {"MedImage": "77"}})"),
         [](const QString &) {
             // Here the image is made in memory and handed over as bytes with a file name, so the
             // file on disk plays no part, unlike in the form uploads further down.
             Json body = {{"MedImageHosp", "3001"}};
             return outcomeOf(MedImageService().storeMedImageBytes(SessionScope(), body, makePng(QSize(8, 8)), QStringLiteral("scan.png")));
         }},
        {"image delete (N32)", "POST", "/medImage/delete", json(R"({"responseEntity": {}})"),
         [](const QString &) {
             Json body = {{"MedImage", "77"}};
             return outcomeOf(MedImageService().deleteMedImage(SessionScope(), body));
         }},
        // The registers' saves.
        {"visit save (W12)", "POST", "/er/w12", json(kEnvelope),
         [](const QString &) {
             // The body itself says that this is an insert; the path alone does not distinguish
             // the modes of an upsert.
             Json body = {{"Mode", "INSERT"}, {"Data", {{"erComments", "x"}}}};
             return outcomeOf(W12Service().upsertW12(SessionScope(), body));
         }},
        {"note insert (W4)", "POST", "/mednote/w4", json(kEnvelope),
         [](const QString &) { return outcomeOf(MednoteService().createMednote(SessionScope(), Json{{"mednoteComments", "x"}})); }},
        {"note update (W4)", "POST", "/mednote/w4/update", json(kEnvelope),
         [](const QString &) { return outcomeOf(MednoteService().updateMednote(SessionScope(), Json{{"mednote", 1}})); }},
        {"note delete (W4)", "POST", "/mednote/w4/soft-delete", json(kEnvelope),
         [](const QString &) { return outcomeOf(MednoteService().softDeleteMednote(SessionScope(), Json{{"mednote", 1}})); }},
        {"note restore (W4)", "POST", "/mednote/w4/restore", json(kEnvelope),
         [](const QString &) { return outcomeOf(MednoteService().restoreMednote(SessionScope(), Json{{"mednote", 1}})); }},
        {"mail insert (W57)", "POST", "/mailer/w57", json(kEnvelope),
         [](const QString &) { return outcomeOf(MailerService().createW57Mailer(SessionScope(), Json{{"comments", "x"}})); }},
        {"mail update (W57)", "POST", "/mailer/w57/update", json(kEnvelope),
         [](const QString &) { return outcomeOf(MailerService().updateW57Mailer(SessionScope(), Json{{"mailer", 1}})); }},
        {"pricing line (W111)", "POST", "/pricingDetail", json(kEnvelope),
         [](const QString &) { return outcomeOf(PricingDetailService().upsertPricingDetail(SessionScope(), Json{{"Mode", "INSERT"}})); }},
        {"pricing (W11)", "POST", "/pricing", json(kEnvelope),
         [](const QString &) {
             Json body = {{"Mode", "UPDATE"}};
             return outcomeOf(PricingService().storePricing(SessionScope(), body));
         }},
        {"stay update (W300)", "POST", "/hosp/w300/update", json(kEnvelope),
         [](const QString &) { return outcomeOf(HospService().updateW300Hosp(SessionScope(), Json{{"Hosp", "3001"}})); }},
        {"doctor store (W201)", "POST", "/doctors", json(R"({"ResultCode": 0, "Data": [{"Doctor": "12"}]})"),
         [](const QString &) {
             Json body = {{"Data", {{"DoctorName", "x"}}}};
             return outcomeOf(DoctorService().storeDoctor(SessionScope(), body));
         }},
        {"national sync (W500)", "POST", "/patients/account_sync", json("{}"),
         [](const QString &) { return outcomeOf(PatientsService().accountSync(SessionScope())); }},
        // The discharge note and the debit note.
        {"discharge save (N908)", "POST", "/discharge", json(R"({"ok": true})"),
         [](const QString &) { return outcomeOf(DischargeService().storeDischarge(SessionScope(), Discharge())); }},
        {"debit note (W300, N32, N300…)", "POST", "/notePdf/createNotePdf",
         FixtureServer::Reply::text(makePdf(1), "application/pdf"),
         [](const QString &) {
             // Answered with a PDF instead of JSON, so this row covers a cut or replaced reply
             // whose body is binary.
             Json body = {{"hosp", "3001"}};
             return outcomeOf(NotePdfService().createNotePdf(SessionScope(), body));
         }},
        // The forms, and the remarks of arbitration cases.
        {"leave request (N904)", "POST", "/screen/dutyoff/create", json(R"({"responseEntity": {"staff": "x"}})", 201),
         [](const QString &) {
             // Created is given twice on purpose: sendJson needs the status to expect, and
             // formOutcomeOf judges the returned reply by it. Both must match the 201 of the
             // stored reply.
             return formOutcomeOf(forms::sendJson(SessionScope(), "POST", service::address("/screen/dutyoff/create"), Json{{"staff", "x"}}, Created), Created);
         }},
        {"communication (N905)", "PUT", "/screen/communication/update", json(R"({"responseEntity": {"id": "4"}})"),
         [](const QString &) {
             // An update goes by PUT and is confirmed by 200, so for this form a 201 is not a
             // confirmation.
             return formOutcomeOf(forms::sendJson(SessionScope(), "PUT", service::address("/screen/communication/update"), Json{{"id", "4"}}, Updated), Updated);
         }},
        {"medical act (N81)", "PUT", "/screen/n81/update", json(R"({"responseEntity": {"npsCode": "x"}})"),
         [](const QString &) {
             // The user is added while the address is built, whereas the row's path stays bare,
             // because that is what the arrivals are counted by.
             return formOutcomeOf(forms::sendJson(SessionScope(), "PUT", forms::addressWithUser(SessionScope(), "/screen/n81/update", "currentUser"),
                                                  Json{{"npsCode", "x"}}, Updated, true),
                                  Updated);
         }},
        {"referral (N260)", "POST", "/screen/n260/create", json(R"({"responseEntity": {"hosp": "x"}})", 201),
         [](const QString &) {
             return formOutcomeOf(forms::sendJson(SessionScope(), "POST", forms::addressWithUser(SessionScope(), "/screen/n260/create", "currentUser"),
                                                  Json{{"hosp", "x"}}, Created, true),
                                  Created);
         }},
        {"room (N301)", "PUT", "/screen/n301/update", json(R"({"responseEntity": {"room": "14"}})"),
         [](const QString &) {
             return formOutcomeOf(forms::sendJson(SessionScope(), "PUT", forms::addressWithUser(SessionScope(), "/screen/n301/update", "currentUser"),
                                                  Json{{"room", "14"}}, Updated, true),
                                  Updated);
         }},
        {"image (N903)", "POST", "/screen/captureImage/create", json(R"({"responseEntity": {"id": 1}})", 201),
         [](const QString &file) {
             // Reads the image from disk at the moment of the call, which works only because
             // initTestCase wrote the file before the first row.
             return formOutcomeOf(
                 forms::sendUpload(SessionScope(), forms::addressWithUser(SessionScope(), "/screen/captureImage/create", "currentUser"), Json{{"hosp", "x"}},
                                   service::readUploadFile(file), Created),
                 Created);
         }},
        {"scanned document (N901, N902)", "POST", "/screen/barcodeScanner/create", json(R"({"responseEntity": {"id": 1}})", 201),
         [](const QString &file) {
             return formOutcomeOf(forms::sendUpload(SessionScope(), forms::addressWithUser(SessionScope(), "/screen/barcodeScanner/create", "currentUser"),
                                                    Json{{"barcode", ""}}, service::readUploadFile(file), Created),
                                  Created);
         }},
        {"remark (N77)", "PUT", "/screen/n77/update", json(R"({"responseEntity": {"id": "12"}})"),
         [](const QString &) { return formOutcomeOf(legacy::upsertArbitrationDetailComments(QStringLiteral("Στάλθηκαν."), 12, SessionScope()), Updated); }},
        // Reads, for contrast: the same spoils are ordinary failures.
        {"register page (W12 list)", "POST", "/er/w12/list", json(kEnvelope),
         [](const QString &) {
             // Takes no SessionScope, unlike the writes above. Its last field, true, sends it down
             // the read branch of the test; without it, a spoilt reply would be required to have
             // an unknown outcome.
             Json body = {{"Page", 1}};
             return outcomeOf(W12Service().getW12List(body));
         },
         true},
        {"admission check (N32)", "GET", "/hosp/admissionAllowed", FixtureServer::Reply::text("true", "text/plain"),
         [](const QString &) { return outcomeOf(HospService().admissionAllowed(QStringLiteral("9001"))); }, true},
    };
    return rows;
}

} // namespace

// Runs each write once with its whole reply and once per kind of spoil. The sign-on object and the
// image file last for the whole class, while the server, the signed-in user and the passkey
// variable are set up and removed around every row, so one row's requests never count towards
// another's.
class TestWriteOutcome : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    // Held as a member because AuthService is given its address; it has to live until
    // cleanupTestCase withdraws it.
    ScriptedAuth auth{backendDoctor(), QStringLiteral("ya29.test-token")};
    // Deletes its folder, and the image inside, when the test object is destroyed.
    QTemporaryDir dir;
    QString file;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        AuthService::setInstance(&auth);
        file = dir.filePath(QStringLiteral("scan.png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope at the end of this function, so its content
        // is complete before any row reads it.
        f.write(makePng(QSize(16, 16)));
    }
    // Withdraws the pointer while auth still exists, so that nothing is left pointing at a
    // destroyed object.
    void cleanupTestCase() { AuthService::setInstance(nullptr); }
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs(QStringLiteral("gpapadopoulos"), QStringLiteral("g.papadopoulos@orvanta.test"));
        // Set for every row, not just the mail ones, and removed again in cleanup so that the
        // process environment is left without it.
        qputenv(MailerService::passkeyEnvironmentVariable, "1234567");
    }
    // QTest calls this after a failed row too, so a failure does not leave its sign-in or its
    // server behind.
    void cleanup()
    {
        qunsetenv(MailerService::passkeyEnvironmentVariable);
        signInAs(QString());
        server.reset();
    }

    void spoiltReplyOfEveryWrite_data()
    {
        // Rows carry an index instead of the WriteRow itself, which spares registering that type
        // with Qt's meta-type system.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("spoil"); // -1: the reply as the backend sent it
        for (int i = 0; i < writeRows().size(); ++i) {
            // The whole reply comes first for each write, as the control: the first row has index
            // 0 and spoil -1. If it fails, the spoilt rows of the same write prove little.
            QTest::addRow("%s, whole", writeRows().at(i).name) << i << -1;
            for (const ReplySpoil s : replySpoils())
                QTest::addRow("%s, %s", writeRows().at(i).name, replySpoilName(s)) << i << int(s);
        }
    }
    void spoiltReplyOfEveryWrite()
    {
        QFETCH(int, row);
        QFETCH(int, spoil);
        const WriteRow &w = writeRows().at(row);
        const bool whole = spoil < 0;
        // The cast back to ReplySpoil is evaluated only when spoil is not negative; -1 is no
        // member of that list and selects the stored reply instead.
        server->on(w.method, w.path, whole ? w.stored : spoiledReply(w.stored, ReplySpoil(spoil)));

        const Outcome outcome = await(w.call(file));
        // Waits for the network to come to rest before counting, since a repeat still on its way
        // would otherwise be missed.
        QVERIFY(networkSettled());
        const std::size_t sent = server->requestsTo(w.path).size();
        if (whole) {
            // The message is taken from the error only if there is one, as an empty optional must
            // not be dereferenced.
            QVERIFY2(!outcome, outcome ? qPrintable(outcome->message()) : "");
            QCOMPARE(sent, std::size_t(1));
            return;
        }
        // Returns before the count below, because a read may be sent more than once and exactly
        // one arrival cannot be demanded of it.
        if (w.read) {
            // A spoilt read is a failure, asked again: never an answer made of
            // part of one (a cut "true" read as a no), and never a write's
            // unknown outcome.
            QVERIFY2(outcome, "a spoilt read was taken as its answer");
            QVERIFY2(!outcome->outcomeUnknown(), qPrintable(outcome->message()));
            return;
        }
        // Must come first: the checks that follow dereference the outcome.
        QVERIFY(outcome);
        // A second arrival would mean that the client repeated a write which the backend may
        // already have stored.
        QCOMPARE(sent, std::size_t(1));
        QVERIFY2(outcome->outcomeUnknown(), qPrintable(outcome->message()));
        // That no reply came, or that the one that came does not confirm it.
        QCOMPARE(OVError::userText(*outcome), OVError::outcomeUnknownText(OVWriteAct::Save, spoilKeepsAReply(ReplySpoil(spoil))));
        // A gateway's page can arrive as the body of the reply; its content must not leak into the
        // text shown to the user.
        QVERIFY(!OVError::userText(*outcome).contains(QString::fromLatin1(kGatewayPageMark)));
    }
};

QTEST_MAIN(TestWriteOutcome)
#include "tst_write_outcome.moc"
