// The development backend as a careful clinic backend, each request as the
// client sends it: the certificate it prints is the note's own, an id is
// never given twice (a restart included), a patient has one open stay (two
// saves at once included), a bed goes only to a case in hospital, a body over
// its limit is refused at once while the others are answered, and a wrong
// type or an unknown id is refused with a message and stores nothing.

#include "support/dev_backend.h"
#include "support/pdf_text.h"
#include "utils/json.h"

#include <httplib.h>

#include <QTest>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

const std::string kStaff = "Γεώργιος Παπαδόπουλος";

// A reply of the backend; status -1 when none came in time.
struct Answer {
    int status = -1;
    std::string body;
    std::string type;

    Json json() const { return Json::parse(body, nullptr, false); }
    // The text at a path of keys and indexes ("error/errorMessage", "Errors/0/message").
    std::string at(const std::string &path) const
    {
        Json node = json();
        std::size_t from = 0;
        while (from <= path.size() && !path.empty()) {
            const std::size_t slash = path.find('/', from);
            const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            if (node.is_array() && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0])))
                node = std::stoul(part) < node.size() ? node.at(std::stoul(part)) : Json();
            else
                node = node.is_object() && node.contains(part) ? node.at(part) : Json();
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
        return node.is_string() ? node.get<std::string>() : node.is_null() ? std::string() : node.dump();
    }
};

Answer answerOf(const httplib::Result &result)
{
    if (!result)
        return {};
    return {result->status, result->body, result->get_header_value("Content-Type")};
}

httplib::Client clientOf(quint16 port, int timeoutSeconds)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(timeoutSeconds);
    client.set_write_timeout(timeoutSeconds);
    return client;
}

// A request of method with a body, answered within timeoutSeconds (generous:
// a bound on a backend that does not answer, not a measure of one that does).
Answer send(quint16 port, const std::string &method, const std::string &path, const std::string &body = {},
            int timeoutSeconds = 30)
{
    httplib::Client client = clientOf(port, timeoutSeconds);
    if (method == "GET")
        return answerOf(client.Get(path));
    if (method == "PUT")
        return answerOf(client.Put(path, body, "application/json; charset=UTF-8"));
    return answerOf(client.Post(path, body, "application/json; charset=UTF-8"));
}

Answer post(quint16 port, const std::string &path, const Json &body) { return send(port, "POST", path, body.dump()); }

// A document uploaded under an NPS code, as the admission wizard and the
// discharge module send one.
Answer upload(quint16 port, const std::string &nps)
{
    const Json request = {{"ActiveUser", kStaff}, {"MedImageNPSOnCreation", nps}, {"MedImageType", "50"}};
    const httplib::MultipartFormDataItems parts = {{"request", request.dump(), "request.json", "application/json"},
                                                   {"file", "a scanned page", "scan.png", "image/png"}};
    httplib::Client client = clientOf(port, 30);
    return answerOf(client.Post("/medImage", parts));
}

std::string uniqueName(const char *head) { return std::string(head) + " " + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString(); }

// A note as the discharge module sends it to the print template.
Json printedNote(const char *name, const char *nps, const char *bed, const char *doctor, const char *code, const char *diagnosis)
{
    return {{"Κωδικός ΝΠΣ", nps},
            {"Ημ/νια εισόδου", "02/03/2026"},
            {"Ημ/νια εξόδου", "05/03/2026"},
            {"Ώρα εξόδου", "12:30"},
            {"Θεράπων Στο ΝΠΣ", doctor},
            {"Κλινική", "Ορβάντα"},
            {"Κλίνη", bed},
            {"Ονοματεπώνυμο", name},
            {"Έκβαση", "ΙΑΣΗ"},
            {"Διαγνώσεις εξόδου (ICD-10)", Json::array({{{"Κωδικός", code}, {"Περιγραφή", diagnosis}, {"PrimaryFlag", true}}})},
            {"Ιστορικό νοσηλείας", "Εισήχθη με πυρετό."}};
}

// How many records a listing counts now.
using Count = std::function<int(quint16 port)>;

int patientCount(quint16 port)
{
    const Answer a = post(port, "/patients/list", {{"PageKey", "1"}, {"PageMaxSize", "1"}, {"Filter", {{"IncludeDeleted", "ΝΑΙ"}}}});
    return std::atoi(a.at("Metrics/TotalMatches").c_str());
}
int staysOf(quint16 port, const std::string &patient)
{
    return std::atoi(post(port, "/hosp/w300/list", {{"HospPatient", patient}, {"PageSize", 100}}).at("Metrics/rowsTotal").c_str());
}
int mednoteCount(quint16 port)
{
    return std::atoi(post(port, "/mednote/w4/list", {{"page", 1}, {"pageSize", 1}, {"deletedMode", "ALL"}}).at("Metrics/totalRows").c_str());
}
int billingLineCount(quint16 port)
{
    return std::atoi(post(port, "/pricingDetail/list", {{"page", 1}, {"pageSize", 1}}).at("Metrics/rowsTotal").c_str());
}
int documentCount(quint16 port)
{
    return int(post(port, "/medImage/detail", {{"ActiveUser", kStaff}, {"Filter", Json::object()}, {"Options", {{"IncludeDeleted", "true"}}}})
                   .json()
                   .value("Data", Json::array())
                   .size());
}
// The beds held, each as code and bed.
QStringList beds(quint16 port)
{
    QStringList out;
    const Json reply = post(port, "/room/detail", {{"ActiveUser", kStaff}, {"Filter", Json::object()}}).json();
    for (const Json &row : reply.value("Data", Json::array()))
        out << QString::fromStdString(row.value("HospNpsCode", std::string()) + " " + row.value("RoomName", std::string()) + "/" +
                                      row.value("RoomBed", std::string()));
    return out;
}

// A bed asked for a case, as N301 sends it.
Json bedFor(const char *nps, const char *room)
{
    return {{"npsCode", nps},   {"patientName", "Ασθενής"}, {"room", room},        {"bed", "1"},           {"floor", "1"},
            {"building", "1"},  {"clinic", "1"},            {"billingType", "1"},  {"comments", ""},       {"admissionDate", "01/03/2026"},
            {"admissionTime", "10:00"}};
}

// Makes a record and gives the id the backend gave it ("" when it did not).
using Maker = std::function<QString(quint16 port)>;

// One request of the refusal table: what it sends, and how its answer reads.
struct Refused {
    using Send = std::function<Answer(quint16)>;
    Send send;
    int status = 400;
    std::string messageAt; // where the route's error shape holds its message ("" for a request taken)
    std::string mentions;  // a text the message names
    Count count;           // what a store would change, or nothing
    int stored = 0;        // how many records it stores

    // A request as the client sends it: taken, storing that many records.
    static Refused taken(Send send, Count count = {}, int stored = 0) { return {std::move(send), 200, {}, {}, std::move(count), stored}; }
    // A request refused with 400, its message at messageAt naming mentions.
    static Refused refused(Send send, std::string messageAt, std::string mentions, Count count = {})
    {
        return {std::move(send), 400, std::move(messageAt), std::move(mentions), std::move(count), 0};
    }
};

} // namespace

Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(Refused)

class TestDevBackendGuards : public QObject {
    Q_OBJECT
    DevBackend backend;

    quint16 port() const { return backend.port(); }

private Q_SLOTS:
    void initTestCase()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        QVERIFY2(backend.start({QStringLiteral("--quiet")}), backend.output().constData());
    }

    // The certificate prints the note it is given: each names its own child,
    // code, dates, bed, diagnosis and doctor, and two notes are two PDFs.
    void certificateIsTheNotesOwn()
    {
        const Json first = printedNote("Σαρρής Ευστάθιος", "455501", "14", "Γεώργιος Παπαδόπουλος", "J18.9", "Πνευμονία, μη καθορισμένη");
        const Json second = printedNote("Αντωνίου Ελένη", "462232", "7", "Πέτρος Αλεξίου", "A09", "Γαστρεντερίτιδα");
        const Answer a = post(port(), "/printing?templateName=Eksitirio", {{"Ασθενείς", Json::array({first})}});
        const Answer b = post(port(), "/printing?templateName=Eksitirio", {{"Ασθενείς", Json::array({second})}});
        QCOMPARE(a.status, 200);
        QCOMPARE(b.status, 200);
        QCOMPARE(QString::fromStdString(a.type), QStringLiteral("application/pdf"));
        QVERIFY(a.body != b.body);
        const QString textA = pdfText(QByteArray::fromStdString(a.body)), textB = pdfText(QByteArray::fromStdString(b.body));
        for (const QString &named : QStringList{"Σαρρής Ευστάθιος", "455501", "J18.9", "Πνευμονία, μη καθορισμένη",
                                                "Γεώργιος Παπαδόπουλος", "02/03/2026", "05/03/2026", "14"})
            QVERIFY2(textA.contains(named), qPrintable(named + QStringLiteral(" not in: ") + textA));
        for (const QString &named : QStringList{"Αντωνίου Ελένη", "462232", "A09", "Γαστρεντερίτιδα", "Πέτρος Αλεξίου"})
            QVERIFY2(textB.contains(named), qPrintable(named + QStringLiteral(" not in: ") + textB));
        QVERIFY(!textB.contains(QStringLiteral("Σαρρής")));
        // A template the client does not print, and a body without a note.
        QCOMPARE(post(port(), "/printing?templateName=Other", {{"Ασθενείς", Json::array({first})}}).status, 404);
        QCOMPARE(post(port(), "/printing?templateName=Eksitirio", {{"Ασθενείς", Json::array()}}).status, 400);
    }

    // Each kind of record the client keeps an id of: made, then made again
    // after a restart of the backend, which starts its store afresh.
    void idsAreNeverGivenTwice_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("patient") << Maker([](quint16 p) {
            const Json body = {{"ActiveUser", kStaff}, {"Data", {{"PatientName", uniqueName("Δοκιμή Ασθενής")}}}};
            return QString::fromStdString(post(p, "/patients", body).at("Data/0/Patient"));
        });
        QTest::newRow("stay") << Maker([](quint16 p) {
            const Json body = {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", "7003"}};
            return QString::fromStdString(post(p, "/hosp", body).at("Data/Hosp"));
        });
        QTest::newRow("ER visit") << Maker([](quint16 p) {
            const Json body = {{"ActiveUser", kStaff}, {"ERDate", "2026-03-01 10:00"}, {"ERPatientName", "ΔΟΚΙΜΗ"}};
            return QString::fromStdString(post(p, "/er", body).at("Data/0/er"));
        });
        QTest::newRow("document") << Maker([](quint16 p) { return QString::fromStdString(upload(p, "462231").at("Data/0/MedImage")); });
        QTest::newRow("medical note") << Maker([](quint16 p) {
            return QString::fromStdString(post(p, "/mednote/w4", {{"operation", "INSERT"}, {"mednoteHosp", 3051}}).at("Data/0/mednote"));
        });
        QTest::newRow("billing line") << Maker([](quint16 p) {
            const Json body = {{"mode", "INSERT"}, {"hospNpsCode", "462231"}, {"pricingDetailTotal", 10}};
            return QString::fromStdString(post(p, "/pricingDetail", body).at("Data/0/pricingDetail"));
        });
        // The link's path: its host names the port, which a restart changes.
        QTest::newRow("note document") << Maker([](quint16 p) {
            return QUrl(QString::fromStdString(send(p, "POST", "/mednote/n32/createMednoteLink?filename=note").body)).path();
        });
        QTest::newRow("doctor") << Maker([](quint16 p) {
            const Json body = {{"ActiveUser", kStaff}, {"Data", {{"DoctorName", uniqueName("Δρ. Δοκιμή")}}}};
            return QString::fromStdString(post(p, "/doctors", body).at("Data/0/Doctor"));
        });
    }
    void idsAreNeverGivenTwice()
    {
        QFETCH(Maker, make);
        const QString before = make(port());
        QVERIFY(!before.isEmpty());
        backend.stop();
        QVERIFY2(backend.start({QStringLiteral("--quiet")}), backend.output().constData());
        const QString after = make(port());
        QVERIFY(!after.isEmpty());
        QVERIFY2(after != before, qPrintable(QStringLiteral("given again after a restart: ") + after));
    }

    // A patient in hospital is not admitted again, as the admission check
    // says; one who has left is.
    void secondOpenStayIsRefused_data()
    {
        QTest::addColumn<QString>("patient");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("discharged: admitted") << "7005" << true;
        QTest::newRow("in hospital: refused") << "7001" << false;
    }
    void secondOpenStayIsRefused()
    {
        QFETCH(QString, patient);
        QFETCH(bool, admitted);
        const std::string who = patient.toStdString();
        const std::string check = "/hosp/admissionAllowed?patient=" + who;
        QCOMPARE(send(port(), "GET", check).body, admitted ? "true" : "false");
        const int stays = staysOf(port(), who);
        const Answer saved = post(port(), "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", who}});
        QCOMPARE(saved.status, 200);
        QCOMPARE(staysOf(port(), who), stays + (admitted ? 1 : 0));
        if (admitted) {
            QVERIFY(!saved.at("Data/Hosp").empty());
        } else {
            QCOMPARE(saved.at("Errors/0/Message"), std::string("Υπάρχει ενεργή νοσηλεία για τον ασθενή."));
            QCOMPARE(saved.at("Errors/0/Field"), std::string("HospPatient"));
        }
        QCOMPARE(send(port(), "GET", check).body, std::string("false"));
    }

    // Two admissions of one child saved at once (two clerks, two windows):
    // one stay, the other save refused.
    void admissionsSavedAtOnceMakeOneStay()
    {
        const std::string patient =
            post(port(), "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", uniqueName("Ταυτόχρονη Εισαγωγή")}}}})
                .at("Data/0/Patient");
        QVERIFY(!patient.empty());
        constexpr int kSaves = 8;
        std::atomic<int> ready{0};
        std::vector<std::future<Answer>> saves;
        for (int i = 0; i < kSaves; ++i)
            saves.push_back(std::async(std::launch::async, [this, patient, &ready] {
                ++ready;
                while (ready < kSaves)
                    std::this_thread::yield();
                return post(port(), "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", patient}});
            }));
        int stored = 0, refused = 0;
        for (auto &save : saves) {
            const Answer a = save.get();
            QCOMPARE(a.status, 200);
            stored += !a.at("Data/Hosp").empty();
            refused += a.at("Errors/0/Message") == "Υπάρχει ενεργή νοσηλεία για τον ασθενή.";
        }
        QCOMPARE(stored, 1);
        QCOMPARE(refused, kSaves - 1);
        QCOMPARE(staysOf(port(), patient), 1);
    }

    // A bed goes to a case in hospital: not to a code that names no case, nor
    // to a case that left after the form listed it; nothing is stored then.
    void bedOnlyForAnOpenCase_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("dischargedFirst");
        QTest::addColumn<QString>("room");
        QTest::addColumn<int>("status");
        QTest::newRow("case in hospital") << "462237" << false << "31" << 200;
        QTest::newRow("no such case") << "999999" << false << "32" << 400;
        QTest::newRow("case discharged meanwhile") << "462240" << true << "33" << 400;
    }
    void bedOnlyForAnOpenCase()
    {
        QFETCH(QString, code);
        QFETCH(bool, dischargedFirst);
        QFETCH(QString, room);
        QFETCH(int, status);
        const std::string nps = code.toStdString();
        if (dischargedFirst) {
            const Json note = {{"Κωδικός ΝΠΣ", nps}, {"ActiveUser", kStaff}, {"Κατάσταση", "Ενεργό"}, {"ExitirioDateTime", "2026-03-01 12:00:00"}};
            QCOMPARE(post(port(), "/discharge", note).status, 200);
            QCOMPARE(send(port(), "GET", "/discharge/" + nps).json().value("Ημ/νια εξόδου", std::string()), std::string("01/03/2026"));
        }
        const QStringList before = beds(port());
        const Answer a = send(port(), "PUT", "/screen/n301/update?currentUser=g.papadopoulos%40orvanta.test",
                              bedFor(nps.c_str(), room.toStdString().c_str()).dump());
        QCOMPARE(a.status, status);
        const QStringList after = beds(port());
        if (status == 200) {
            QVERIFY2(after.contains(code + QLatin1Char(' ') + room + QStringLiteral("/1")), qPrintable(after.join(QStringLiteral(", "))));
        } else {
            QVERIFY2(a.at("error/errorMessage").find(nps) != std::string::npos, a.body.c_str());
            QCOMPARE(after, before);
        }
    }

    // A body over the limit is answered 413 at once, saying its size, and
    // nothing of it is stored; one under it is taken.
    void hugeBodyIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("patient name of 16 MB") << "name" << (16 << 20) << 413;
        QTest::newRow("dataset search text of 16 MB") << "search" << (16 << 20) << 413;
        QTest::newRow("patient name of 200 kB") << "name" << (200 << 10) << 200;
        QTest::newRow("dataset search text of 200 kB") << "search" << (200 << 10) << 200;
    }
    void hugeBodyIsRefusedAtOnce()
    {
        QFETCH(QString, what);
        QFETCH(int, bytes);
        QFETCH(int, status);
        const std::string text(std::size_t(bytes), 'x');
        const int patients = patientCount(port());
        Json body;
        std::string path;
        if (what == u"name") {
            path = "/patients";
            body = {{"ActiveUser", kStaff}, {"Data", {{"PatientName", text}}}};
        } else {
            path = "/db/dataset/exec";
            body = {{"datasetId", "N500List"},
                    {"filters", Json::array({{{"operator", ""}, {"column", "Ονοματεπώνυμο ασθενή*"}, {"value", text}, {"useLike", true},
                                              {"useIsNull", false}, {"useIsNotNull", false}, {"valueAsIs", false}, {"withOperator", ""}}})},
                    {"paging", {{"pageKey", 1}, {"pageSize", 20}}}};
        }
        const Answer a = post(port(), path, body);
        QCOMPARE(a.status, status);
        if (status == 413) {
            QVERIFY2(a.at("error/errorMessage").find(std::to_string(std::size_t(1) << 20)) != std::string::npos, a.body.c_str());
            QCOMPARE(patientCount(port()), patients);
        }
        // The connection it came on is no longer read: the next request is answered.
        QCOMPARE(send(port(), "GET", "/hosp/admissionAllowed?patient=7001").status, 200);
    }

    // A long stored text searched with a long pattern is answered, and while
    // it is searched another client's requests are answered too.
    void othersAreAnsweredDuringALongSearch()
    {
        const std::string alphas(300000, 'a');
        const std::string stored = "Μακρύ " + alphas + "b";
        QCOMPARE(post(port(), "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", stored}}}}).status, 200);
        const std::string pattern = "%" + alphas.substr(0, 200000) + "c%";
        auto search = std::async(std::launch::async, [this, pattern] {
            return post(port(), "/patients/list",
                        {{"PageKey", "1"}, {"PageMaxSize", "5"}, {"Filter", {{"NameLike", pattern}, {"PatientName", pattern.substr(1, 150000)}}}});
        });
        for (int i = 0; i < 3; ++i) {
            const Answer other = send(port(), "GET", "/hosp/admissionAllowed?patient=7001", {}, 5);
            QCOMPARE(other.status, 200);
            QCOMPARE(other.body, std::string("false"));
            QTest::qWait(100);
        }
        const Answer found = search.get();
        QCOMPARE(found.status, 200);
        QCOMPARE(found.at("Metrics/TotalMatches"), std::string("0"));
        // The pattern that is there finds it.
        const Answer hit = post(port(), "/patients/list",
                                {{"PageKey", "1"}, {"PageMaxSize", "5"}, {"Filter", {{"NameLike", "%" + alphas.substr(0, 200000) + "b"}}}});
        QCOMPARE(hit.at("Metrics/TotalMatches"), std::string("1"));
    }

    // A wrong type or an unknown id is refused with a message in the route's
    // own error shape, and nothing is stored; the request as the client sends
    // it is taken.
    void wrongTypesAndUnknownIdsAreRefused_data()
    {
        QTest::addColumn<Refused>("row");
        const auto dataset = [](Json paging, Json token) {
            return [paging, token](quint16 p) {
                return post(p, "/db/dataset/exec", {{"datasetId", "N7List"}, {"filters", Json::array({token})}, {"paging", paging}});
            };
        };
        const Json page = {{"pageKey", 1}, {"pageSize", 20}};
        const Json like = {{"operator", ""}, {"column", "ICD10*"},  {"value", "J"},           {"useLike", true},
                           {"useIsNull", false}, {"useIsNotNull", false}, {"valueAsIs", false}, {"withOperator", ""}};
        Json numberValue = like, textFlag = like;
        numberValue["value"] = 5;
        textFlag["valueAsIs"] = "true";
        QTest::newRow("dataset as the client asks") << Refused::taken(dataset(page, like));
        QTest::newRow("dataset pageKey as text") << Refused::refused(dataset({{"pageKey", "1"}, {"pageSize", 20}}, like), "error/errorMessage", "pageKey");
        QTest::newRow("dataset token value as a number") << Refused::refused(dataset(page, numberValue), "error/errorMessage", "value");
        QTest::newRow("dataset valueAsIs as text") << Refused::refused(dataset(page, textFlag), "error/errorMessage", "valueAsIs");
        for (const char *path : {"/pricingDetail/list", "/pricingDetail", "/mednote/w4/list", "/mednote/w4", "/hosp/w300/list", "/hosp/w300/update"})
            QTest::newRow((std::string("a list to ") + path).c_str())
                << Refused::refused([path](quint16 p) { return send(p, "POST", path, "[]"); }, "Errors/0/message", "object");
        const auto note = [](Json stay) {
            return [stay](quint16 p) { return post(p, "/mednote/w4", {{"operation", "INSERT"}, {"mednoteHosp", stay}, {"mednoteComments", "x"}}); };
        };
        QTest::newRow("W4 note on a stay") << Refused::taken(note(3051), mednoteCount, 1);
        QTest::newRow("W4 note on an unknown stay") << Refused::refused(note(999999), "Errors/0/message", "999999", mednoteCount);
        const auto line = [](const char *nps) {
            return [nps](quint16 p) { return post(p, "/pricingDetail", {{"mode", "INSERT"}, {"hospNpsCode", nps}, {"pricingDetailTotal", 10}}); };
        };
        QTest::newRow("W111 line for a stay's code") << Refused::taken(line("462231"), billingLineCount, 1);
        QTest::newRow("W111 line for an unknown code") << Refused::refused(line("999999"), "Errors/0/message", "999999", billingLineCount);
        QTest::newRow("upload under a stay's code") << Refused::taken([](quint16 p) { return upload(p, "462231"); }, documentCount, 1);
        QTest::newRow("upload under an unknown code")
            << Refused::refused([](quint16 p) { return upload(p, "999999"); }, "Error", "999999", documentCount);
    }
    void wrongTypesAndUnknownIdsAreRefused()
    {
        QFETCH(Refused, row);
        const int before = row.count ? row.count(port()) : 0;
        const Answer a = row.send(port());
        QVERIFY2(a.status == row.status, qPrintable(QStringLiteral("HTTP %1: %2").arg(a.status).arg(QString::fromStdString(a.body))));
        if (!row.messageAt.empty())
            QVERIFY2(a.at(row.messageAt).find(row.mentions) != std::string::npos, a.body.c_str());
        if (row.count)
            QCOMPARE(row.count(port()), before + row.stored);
    }
};

QTEST_MAIN(TestDevBackendGuards)
#include "tst_dev_backend_guards.moc"
