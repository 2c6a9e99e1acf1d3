// The development backend as a careful clinic backend, each request as the
// client sends it: the certificate it prints is the note's own, an id is
// never given twice (a restart included), a patient has one open stay (two
// saves at once included), a bed goes only to a case in hospital, a body over
// its limit is refused at once while the others are answered, and a wrong
// type or an unknown id is refused with a message and stores nothing.

#include "backend_requests.h"
#include "support/dev_backend.h"
#include "support/pdf_text.h"

#include <QTest>
#include <QUrl>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

using namespace backend;

namespace {

// A note as the discharge module sends it to the print template.
Json printedNote(const char *name, const char *nps, const char *bed, const char *doctor, const char *code, const char *diagnosis)
{
    // The dates, the exit time, the clinic and the outcome are fixed here, so two notes differ by
    // the arguments alone. The diagnoses go in a Json::array because the value is a list of
    // objects, here a list of one whose entry carries the primary flag.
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

// Counts by the total the list reports, not by its rows: a page of one row is asked for and the
// metric beside it is read. Deleted patients are included, so that marking one deleted does not
// pass for a record lost.
int patientCount(quint16 port)
{
    const Answer a = post(port, "/patients/list", {{"PageKey", "1"}, {"PageMaxSize", "1"}, {"Filter", {{"IncludeDeleted", "ΝΑΙ"}}}});
    // The total comes as text. std::atoi gives 0 for a text that starts with no number, so a reply
    // without a total counts as 0. The counts below are read the same way and are mostly compared
    // before and after a request.
    return std::atoi(a.at("Metrics/TotalMatches").c_str());
}
// How many stays hold a value as stored (W300's list filters on the stored keys; a case code as the number it is).
int staysWith(quint16 port, const std::string &key, const std::string &value)
{
    // The filter is a key of the body itself, beside the page size, not an object of its own as in
    // pricingsWith. The number read is the total, so it is right for more than 100 matches too.
    return std::atoi(post(port, "/hosp/w300/list", {{key, value}, {"PageSize", 100}}).at("Metrics/rowsTotal").c_str());
}
int staysOf(quint16 port, const std::string &patient) { return staysWith(port, "HospPatient", patient); }
int notesWith(quint16 port, const Json &filter)
{
    // Starts from a page of one note with deleted ones counted, then lays the filter over it.
    // update() replaces keys of the same name, so a filter could also change the deleted mode, and
    // an empty object leaves the count of the whole list, which is what mednoteCount asks for.
    Json body = {{"page", 1}, {"pageSize", 1}, {"deletedMode", "ALL"}};
    body.update(filter);
    return std::atoi(post(port, "/mednote/w4/list", body).at("Metrics/totalRows").c_str());
}
int mednoteCount(quint16 port) { return notesWith(port, Json::object()); }
// How many entries of the mail log hold a value as stored.
int mailsWith(quint16 port, const std::string &key, const std::string &value)
{
    return std::atoi(post(port, "/mailer/w57/list", {{"page", 1}, {"pageSize", 1}, {key, value}}).at("Metrics/rowsTotal").c_str());
}
// How many arbitration cases' remarks hold a text.
int remarksHolding(quint16 port, const std::string &text)
{
    // A filter token as the dataset route takes it: the column goes by its Greek heading, and
    // useLike makes the value a text to be found within the remarks. The flags are sent as
    // booleans because the route refuses one sent as text, as the row "dataset valueAsIs as text"
    // checks.
    const Json token = {{"operator", ""}, {"column", "Παρατηρήσεις"}, {"value", text}, {"useLike", true}, {"useIsNull", false},
                        {"useIsNotNull", false}, {"valueAsIs", false}, {"withOperator", ""}};
    const Answer a = post(port, "/db/dataset/exec", {{"datasetId", "N77List"}, {"filters", Json::array({token})}, {"paging", {{"pageKey", 1}, {"pageSize", 20}}}});
    return std::atoi(a.at("responseEntity/totalRecords").c_str());
}
int billingLineCount(quint16 port)
{
    return std::atoi(post(port, "/pricingDetail/list", {{"page", 1}, {"pageSize", 1}}).at("Metrics/rowsTotal").c_str());
}
int documentCount(quint16 port)
{
    // No total is read here: the rows of the Data list are counted, and a reply without that list
    // counts as no documents. Deleted documents are asked for too, with the option sent as the
    // text "true".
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
    // An entry reads as code, space, room, slash, bed: bed 1 of room 31 held by case 462237 is
    // "462237 31/1". bedOnlyForAnOpenCase builds the same text to look for, so the two must change
    // together.
    for (const Json &row : reply.value("Data", Json::array()))
        out << QString::fromStdString(row.value("HospNpsCode", std::string()) + " " + row.value("RoomName", std::string()) + "/" +
                                      row.value("RoomBed", std::string()));
    return out;
}

// How many rows a dataset screen lists now.
int datasetCount(quint16 port, const char *dataset)
{
    // The page key and size are numbers here, while /patients/list gets them as texts. The dataset
    // route refuses a page key sent as text, which would leave this count at 0.
    const Answer a = post(port, "/db/dataset/exec", {{"datasetId", dataset}, {"filters", Json::array()}, {"paging", {{"pageKey", 1}, {"pageSize", 1}}}});
    return std::atoi(a.at("responseEntity/totalRecords").c_str());
}
// How many billing lines (W111) and pricing records (W11) hold a value as stored.
int linesWith(quint16 port, const std::string &key, const std::string &value)
{
    return std::atoi(post(port, "/pricingDetail/list", {{"page", 1}, {"pageSize", 1}, {key, value}}).at("Metrics/rowsTotal").c_str());
}
int pricingsWith(quint16 port, const std::string &key, const std::string &value)
{
    // W11's list takes its filter in an object of its own and spells its paging keys with
    // capitals; linesWith sends W111 the filter among lower-case paging keys. The two bodies are
    // not interchangeable.
    return std::atoi(post(port, "/pricing/list", {{"Page", 1}, {"PageSize", 1}, {"Filter", {{key, value}}}}).at("Metrics/rowsTotal").c_str());
}
// Whether a record of the communication log holds a value as stored (1) or not (0).
int communicationHolds(quint16 port, const std::string &id, const std::string &key, const std::string &value)
{
    // Gives a number and not a bool so that it can serve as the count of a Refused row. A taken
    // update that brings the value in moves it from 0 to 1, which the row states as one more
    // stored; a refused one leaves it at 0.
    return send(port, "GET", "/screen/communication/" + id).at("responseEntity/communication/" + key) == value ? 1 : 0;
}
// A form's submission as its page sends it (no access token), with changes.
Answer formSent(quint16 port, const char *method, const std::string &path, Json body, const Json &changes)
{
    // The body is the function's own copy, so the form as sent stays whole for the next row.
    // update() replaces whole top-level keys: a change can alter or add a field but not take one
    // out. The user goes in the query, with %40 standing for the @ of the address.
    body.update(changes);
    return send(port, method, path + "?currentUser=g.papadopoulos%40orvanta.test", body.dump());
}
Json leaveAsSent()
{
    // The staff member is named by address but the approver by full name, and both are looked up:
    // the N904 rows change one of them at a time to somebody unknown and expect a refusal that
    // names the field.
    return {{"applicationCreatedDateTime", "2026-03-01 09:00:00"}, {"staff", "g.papadopoulos@orvanta.test"}, {"reason", "PERSONAL"},
            {"typeOfAbsence", "REGULAR"}, {"applicationSeverity", "NORMAL"}, {"startApplied", "2026-03-10"}, {"finishApplied", "2026-03-12"},
            {"approvalBy", "Μαρία Νικολάου"}, {"substitutePerson1", ""}, {"substitutePerson2", ""}, {"operator", "g.papadopoulos@orvanta.test"},
            {"modified", "2026-03-01 09:00:00"}, {"comments", "Παρακαλώ να μου χορηγήσετε άδεια"}};
}
Json actAsSent(const char *day)
{
    // The price and the outcome are texts, as the form's fields give them. The day is a parameter
    // so that the N81 rows file their acts on different days and one row's act is not taken for
    // another's.
    return {{"npsCode", "462240"}, {"patientName", "Ασθενής"}, {"enteredBy", "g.papadopoulos@orvanta.test"}, {"medProcedure", "NG02"},
            {"procedurePrice", "40.00"}, {"executionDate", day}, {"performingDoctor", "Γεώργιος Παπαδόπουλος"},
            {"assignedDoctor", "Μαρία Νικολάου"}, {"medOutcome", "1"}, {"insurance", "Interamerican"}, {"comments", ""}};
}
Json referralAsSent(const char *specialist)
{
    // The case is named by its code under the key hosp, while other routes use that key for a
    // stay's id. The specialist is a parameter because the rows refer the case to different ones.
    return {{"hosp", "462231"}, {"externalDoctor", ""}, {"specialDoctor", specialist}, {"comments", "Ιστορικό"}, {"report", "false"}};
}

// A bed asked for a case, as N301 sends it.
Json bedFor(const char *nps, const char *room)
{
    // Room and case vary; the bed is always "1", as a text. The route wants a text there: the row
    // "N301 bed as a number" replaces it with the number 2 and expects a refusal.
    return {{"npsCode", nps},   {"patientName", "Ασθενής"}, {"room", room},        {"bed", "1"},           {"floor", "1"},
            {"building", "1"},  {"clinic", "Α' Παιδιατρική"}, {"billingType", "INSURANCE"},  {"comments", ""},       {"admissionDate", "01/03/2026"},
            {"admissionTime", "10:00"}};
}

// Makes a record and gives the id the backend gave it ("" when it did not).
using Maker = std::function<QString(quint16 port)>;

int visitCount(quint16 port)
{
    return std::atoi(post(port, "/er/w12/list", {{"Page", 1}, {"PageSize", 1}}).at("Metrics/rowsTotal").c_str());
}
// Counts the rows of the bed list whatever their text, so two beds of one case count as two. A
// refused N301 update must leave it as it was.
int bedCount(quint16 port) { return int(beds(port).size()); }
// The attending doctor in the national system that a case's note names, as a number.
int noteDoctorOf(quint16 port, const std::string &nps)
{
    // Works as a Refused count although it counts nothing: the row compares the number before and
    // after, and an equal number means that the note still names the same doctor. A note that
    // names none reads as 0.
    return std::atoi(send(port, "GET", "/discharge/" + nps).json().value("Θεράπων στο ΝΠΣ PK", std::string()).c_str());
}

// A new patient of the register: {id, name}.
std::pair<std::string, std::string> newPatient(quint16 port)
{
    // The name is kept and returned because openStaysNamed finds the child's stays by it, the list
    // of open cases being searched by name and not by id. The id comes first in the pair, the name
    // second.
    const std::string name = uniqueName("Μία Ανοιχτή Νοσηλεία");
    return {post(port, "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", name}}}}).at("Data/0/Patient"), name};
}
// A new stay of the patient, as the admission wizard saves one; "" when refused.
std::string admit(quint16 port, const std::string &patient)
{
    // Sends the least a save needs: a user, clinic 1 and the patient. No case code is given, so
    // tests about codes send their own body or change the code afterwards.
    return post(port, "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", patient}}).at("Data/Hosp");
}
Answer updateStay(quint16 port, Json body)
{
    // The user is added to a copy of the body, so callers give the stay's id under Hosp and the
    // keys to change. A body sent to /hosp by hand needs its ActiveUser set, as changedThen does.
    body["ActiveUser"] = kStaff;
    return post(port, "/hosp/w300/update", body);
}
// How many stays the open cases list for a patient of that name.
int openStaysNamed(quint16 port, const std::string &name)
{
    int open = 0;
    // The comparison gives 0 or 1 and is added up. Names must be equal in full, which is why the
    // children are made with names of their own by newPatient: a name shared with another child
    // would count that child's stay too.
    for (const Json &c : send(port, "GET", "/patients/no_discharge").json())
        open += c.value("patientName", std::string()) == name;
    return open;
}
// Whether a grid reply holds no error.
bool noErrors(const Answer &a)
{
    // Some replies hold no Errors and others an empty list, which reads as the text "[]". Both
    // mean that the write was taken.
    return a.at("Errors").empty() || a.at("Errors") == "[]";
}
// A stay as the editor reads it.
std::string stayAsRead(quint16 port, const std::string &stay)
{
    // Returns the whole row as one text, so comparing two readings notices a change in whichever
    // field it lists. oneOpenStayOnEveryRoute relies on this to tell that a refused write stored
    // nothing.
    return post(port, "/hosp/w300/detail", {{"Hosp", stay}}).at("Data/0");
}

// A write of a stay, after the steps that lead to it: what it sends, where
// its answer says why it is refused, whose open stays count, and the stay.
struct StayWrite {
    // Held back instead of sent at once: the scenario prepares the children and stays, the test
    // then reads the stay as it stands, and only after that calls this. Sending during the
    // preparation would leave no state before the write to compare with.
    std::function<Answer(quint16)> send;
    // The path differs by route: the editor's update answers under Errors/0/message and the
    // admission save under Errors/0/Message, with a capital.
    std::string messageAt;
    std::string patientName;
    std::string stay;
};
using StayScenario = std::function<StayWrite(quint16 port)>;

} // namespace

// Lets QTest keep these function types in a data column and QFETCH take them out again. The macro
// has to stand outside the unnamed namespace that holds the types.
Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(StayScenario)

class TestDevBackendGuards : public BackendTestCase {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so the tests share one backend and find what earlier ones
    // stored, until idsAreNeverGivenTwice restarts it. That is why they compare counts before and
    // after rather than expect fixed totals.
    void initTestCase() { startBackend(); }

    // The certificate prints the note it is given: each names its own child,
    // code, dates, bed, diagnosis and doctor, and two notes are two PDFs.
    void certificateIsTheNotesOwn()
    {
        // The two notes share no name, code, bed, diagnosis or doctor, so a value found in the
        // wrong certificate can only have come from the other note.
        const Json first = printedNote("Σαρρής Ευστάθιος", "455501", "14", "Γεώργιος Παπαδόπουλος", "J18.9", "Πνευμονία, μη καθορισμένη");
        const Json second = printedNote("Αντωνίου Ελένη", "462232", "7", "Πέτρος Αλεξίου", "A09", "Γαστρεντερίτιδα");
        const Answer a = post(port(), "/printing?templateName=Eksitirio", {{"Ασθενείς", Json::array({first})}});
        const Answer b = post(port(), "/printing?templateName=Eksitirio", {{"Ασθενείς", Json::array({second})}});
        QCOMPARE(a.status, 200);
        QCOMPARE(b.status, 200);
        QCOMPARE(QString::fromStdString(a.type), QStringLiteral("application/pdf"));
        // Different bytes alone would not show that the right values were printed, so the text is
        // then taken out of both PDFs and searched for the values of each note.
        QVERIFY(a.body != b.body);
        const QString textA = pdfText(QByteArray::fromStdString(a.body)), textB = pdfText(QByteArray::fromStdString(b.body));
        for (const QString &named : QStringList{"Σαρρής Ευστάθιος", "455501", "J18.9", "Πνευμονία, μη καθορισμένη",
                                                "Γεώργιος Παπαδόπουλος", "02/03/2026", "05/03/2026", "14"})
            QVERIFY2(textA.contains(named), qPrintable(named + QStringLiteral(" not in: ") + textA));
        for (const QString &named : QStringList{"Αντωνίου Ελένη", "462232", "A09", "Γαστρεντερίτιδα", "Πέτρος Αλεξίου"})
            QVERIFY2(textB.contains(named), qPrintable(named + QStringLiteral(" not in: ") + textB));
        // The second certificate is printed after the first one, so this would catch a child's
        // name left over from the note printed before.
        QVERIFY(!textB.contains(QStringLiteral("Σαρρής")));
        // A template the client does not print, and a body without a note.
        QCOMPARE(post(port(), "/printing?templateName=Other", {{"Ασθενείς", Json::array({first})}}).status, 404);
        // An unknown template is not found (404), while a known one with an empty list of patients
        // is a bad request (400). The first request carries a good note, so the template's name is
        // its one reason for refusal.
        QCOMPARE(post(port(), "/printing?templateName=Eksitirio", {{"Ασθενείς", Json::array()}}).status, 400);
    }

    // Each kind of record the client keeps an id of: made, then made again
    // after a restart of the backend, which starts its store afresh.
    void idsAreNeverGivenTwice_data()
    {
        // A maker takes the port as an argument instead of keeping it, because it runs once before
        // the restart and once after, when the backend may listen on another port.
        QTest::addColumn<Maker>("make");
        QTest::newRow("patient") << Maker([](quint16 p) {
            const Json body = {{"ActiveUser", kStaff}, {"Data", {{"PatientName", uniqueName("Δοκιμή Ασθενής")}}}};
            return QString::fromStdString(post(p, "/patients", body).at("Data/0/Patient"));
        });
        // Patient 7003 can be admitted by both runs because the restart brings the sample records
        // back, without the stay the first run opened. In one and the same run the second save
        // would be refused as a second open stay, and the id would come back empty.
        QTest::newRow("stay") << Maker([](quint16 p) {
            const Json body = {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", "7003"}};
            return QString::fromStdString(post(p, "/hosp", body).at("Data/Hosp"));
        });
        QTest::newRow("ER visit") << Maker([](quint16 p) {
            const Json body = {{"ActiveUser", kStaff}, {"ERDate", "2026-03-01 10:00"}, {"ERPatientName", "ΔΟΚΙΜΗ"}};
            return QString::fromStdString(post(p, "/er", body).at("Data/0/er"));
        });
        QTest::newRow("document") << Maker([](quint16 p) { return QString::fromStdString(upload(p, "462231").at("Data/0/MedImage")); });
        // The note is inserted on stay 3051, which the samples hold, as a note on an unknown stay
        // is refused and would give no id.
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
        // The stop comes first, so that the second id is given by a new process that has only what
        // the samples and its own start give it. The backend's output is shown when it does not
        // come up again.
        backend.stop();
        QVERIFY2(backend.start({QStringLiteral("--quiet")}), backend.output().constData());
        const QString after = make(port());
        // An empty id would differ from the first one and pass the next check, so it is ruled out
        // first.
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
        // The check answers with the bare word true or false, compared here as text. It is asked
        // before the save, so the two must agree: where it says true the save opens a stay, where
        // it says false the save is refused.
        QCOMPARE(send(port(), "GET", check).body, admitted ? "true" : "false");
        const int stays = staysOf(port(), who);
        const Answer saved = post(port(), "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", who}});
        // A refusal is still HTTP 200: what tells it from a saved stay is the count of the
        // patient's stays, and the stay's id or the error in the body.
        QCOMPARE(saved.status, 200);
        QCOMPARE(staysOf(port(), who), stays + (admitted ? 1 : 0));
        if (admitted) {
            QVERIFY(!saved.at("Data/Hosp").empty());
        } else {
            QCOMPARE(saved.at("Errors/0/Message"), std::string("Υπάρχει ενεργή νοσηλεία για τον ασθενή."));
            QCOMPARE(saved.at("Errors/0/Field"), std::string("HospPatient"));
        }
        // False in both rows. Patient 7001 was in hospital from the start, and 7005 is now,
        // through the stay just opened.
        QCOMPARE(send(port(), "GET", check).body, std::string("false"));
    }

    // Writes that would open a stay for one child, sent at once (two clerks,
    // two windows): the admission save, and the editor moving another child's
    // stay to this one. One stay opens; the others are refused.
    void writesAtOnceOpenOneStay_data()
    {
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("moves");
        QTest::newRow("eight admission saves") << 8 << 0;
        QTest::newRow("four admission saves and four moves in the editor") << 4 << 4;
    }
    void writesAtOnceOpenOneStay()
    {
        QFETCH(int, saves);
        QFETCH(int, moves);
        const std::string patient = newPatient(port()).first;
        QVERIFY(!patient.empty());
        // The stays to be moved are opened beforehand, each for a new child, so that nothing but
        // the moves and saves for the one patient runs at the same time.
        std::vector<std::string> others;
        for (int i = 0; i < moves; ++i) {
            others.push_back(admit(port(), newPatient(port()).first));
            QVERIFY(!others.back().empty());
        }
        const int writes = saves + moves;
        // A starting line for the threads: each adds itself and waits until all are there, so the
        // requests leave together. It is declared before the futures on purpose. Should a check
        // return early, the futures are destroyed first and wait for their threads, which still
        // use this counter.
        std::atomic<int> ready{0};
        std::vector<std::future<Answer>> sent;
        // The first writes are the moves and the rest are saves: with four of each, 0 to 3 carry a
        // stay to move and 4 to 7 an empty text. std::launch::async is needed, since a deferred
        // call would start only at get() and then wait forever for the others to arrive.
        for (int i = 0; i < writes; ++i)
            sent.push_back(std::async(std::launch::async, [this, patient, &ready, writes, stay = i < moves ? others[i] : std::string()] {
                ++ready;
                while (ready < writes)
                    std::this_thread::yield();
                // The empty text means an admission save. A move names an existing stay and gives
                // it the new patient; a save names the patient alone and opens a stay.
                if (!stay.empty())
                    return updateStay(port(), {{"Hosp", stay}, {"HospPatient", patient}});
                return post(port(), "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", patient}});
            }));
        int opened = 0, refused = 0;
        for (int i = 0; i < writes; ++i) {
            const Answer a = sent[i].get();
            QCOMPARE(a.status, 200);
            const bool move = i < moves;
            // The two routes spell the path of their message differently, so the answer has to be
            // read by the kind of write sent. The futures are taken in the order they were made,
            // so the index still tells moves from saves.
            const std::string said = a.at(move ? "Errors/0/message" : "Errors/0/Message");
            if (said == "Υπάρχει ενεργή νοσηλεία για τον ασθενή.")
                ++refused;
            else if (move ? noErrors(a) : !a.at("Data/Hosp").empty())
                ++opened;
        }
        // An answer that is neither the known refusal nor a success adds to neither number. With
        // eight writes the counts must therefore be exactly 1 and 7, and some other error makes
        // one of them fall short.
        QCOMPARE(opened, 1);
        QCOMPARE(refused, writes - 1);
        // Asked of the stays themselves, beside the answers: a write that was refused in words but
        // stored all the same would show here as a second stay.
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
        // The rows ask for different rooms, 31 to 33, so no row can be refused for a bed that
        // another one took.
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
            // Discharges the case by its note, with an exit at noon on 2026-03-01. Reading the
            // note back as 01/03/2026 makes sure that the case has left before the bed is asked
            // for; without that a refusal could have another cause.
            const Json note = {{"Κωδικός ΝΠΣ", nps}, {"ActiveUser", kStaff}, {"Κατάσταση", "Ενεργό"}, {"ExitirioDateTime", "2026-03-01 12:00:00"}};
            QCOMPARE(post(port(), "/discharge", note).status, 200);
            QCOMPARE(send(port(), "GET", "/discharge/" + nps).json().value("Ημ/νια εξόδου", std::string()), std::string("01/03/2026"));
        }
        const QStringList before = beds(port());
        // The request is built in one expression so that the texts behind both c_str() pointers
        // live until bedFor has copied them into the body.
        const Answer a = send(port(), "PUT", "/screen/n301/update?currentUser=g.papadopoulos%40orvanta.test",
                              bedFor(nps.c_str(), room.toStdString().c_str()).dump());
        QCOMPARE(a.status, status);
        const QStringList after = beds(port());
        if (status == 200) {
            QVERIFY2(after.contains(code + QLatin1Char(' ') + room + QStringLiteral("/1")), qPrintable(after.join(QStringLiteral(", "))));
        } else {
            // The refusal has to name the case's code. The lists are then compared entry by entry,
            // so a bed that was added, dropped or given to another case would show.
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
        // 16 << 20 is 16,777,216 bytes, sixteen times the limit of 1 << 20 that the refusal must
        // state; 200 << 10 is 204,800 and well under it. Both sizes go to two routes because their
        // errors have different shapes.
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
        // The letter takes one byte, so the text has exactly the number of bytes the row names.
        // The rest of the body adds little to it.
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
        // Only a refusal is checked for its message and for storing nothing. The message must hold
        // 1048576, the limit in bytes. A name of 200 kB is taken and does add a patient, so the
        // count is not compared there.
        if (status == 413) {
            // In the route's own error shape: the register's list of texts, the datasets' envelope.
            const char *messageAt = what == u"name" ? "Errors/0" : "error/errorMessage";
            QVERIFY2(a.at(messageAt).find(std::to_string(std::size_t(1) << 20)) != std::string::npos, a.body.c_str());
            QCOMPARE(patientCount(port()), patients);
        }
        // The connection it came on is no longer read: the next request is answered.
        QCOMPARE(send(port(), "GET", "/hosp/admissionAllowed?patient=7001").status, 200);
    }

    // A long stored text searched with a long pattern is answered, and while
    // it is searched another client's requests are answered too.
    void othersAreAnsweredDuringALongSearch()
    {
        // The sizes are chosen to be slow for a plain search. The pattern asks for 200,000 letters
        // a and a c, the stored name has 300,000 and no c: trying about 100,000 starting places
        // with 200,000 comparisons each makes some 20,000,000,000 steps. Both bodies stay below
        // the limit of 1 << 20 bytes.
        const std::string alphas(300000, 'a');
        const std::string stored = "Μακρύ " + alphas + "b";
        QCOMPARE(post(port(), "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", stored}}}}).status, 200);
        const std::string pattern = "%" + alphas.substr(0, 200000) + "c%";
        // Sent from a thread of its own so that the test can go on asking meanwhile. The pattern
        // is captured by value, so the thread does not depend on the test's variable.
        auto search = std::async(std::launch::async, [this, pattern] {
            return post(port(), "/patients/list",
                        {{"PageKey", "1"}, {"PageMaxSize", "5"}, {"Filter", {{"NameLike", pattern}, {"PatientName", pattern.substr(1, 150000)}}}});
        });
        // Three short requests, 100 ms apart, fall in the time of the search. Their answer is
        // known beforehand: patient 7001 is in hospital, so admission is not allowed.
        for (int i = 0; i < 3; ++i) {
            const Answer other = send(port(), "GET", "/hosp/admissionAllowed?patient=7001", {}, 5);
            QCOMPARE(other.status, 200);
            QCOMPARE(other.body, std::string("false"));
            QTest::qWait(100);
        }
        // Waits for the search to end. It must finish with a proper answer, and that answer is no
        // match, since no stored name has a c after so many letters a.
        const Answer found = search.get();
        QCOMPARE(found.status, 200);
        QCOMPARE(found.at("Metrics/TotalMatches"), std::string("0"));
        // The pattern that is there finds it.
        const Answer hit = post(port(), "/patients/list",
                                {{"PageKey", "1"}, {"PageMaxSize", "5"}, {"Filter", {{"NameLike", "%" + alphas.substr(0, 200000) + "b"}}}});
        // Here the pattern has no closing %, so it must match up to the end of the name: the last
        // 200,000 letters a and the b do, with the % covering what stands before them. The search
        // is therefore quick without giving up long names.
        QCOMPARE(hit.at("Metrics/TotalMatches"), std::string("1"));
    }

    // A wrong type or an unknown id is refused with a message in the route's
    // own error shape, and nothing is stored; the request as the client sends
    // it is taken.
    void wrongTypesAndUnknownIdsAreRefused_data()
    {
        // A row holds the request, what its answer must say and, for most rows, a count with the
        // change expected in it. Requests are kept as functions and sent when the row runs, so
        // records they need are made then and not while the table is filled.
        QTest::addColumn<Refused>("row");
        // Makes a request out of its paging and one filter token. Both are captured by value,
        // since the row is sent long after this function has returned.
        const auto dataset = [](Json paging, Json token) {
            return [paging, token](quint16 p) {
                return post(p, "/db/dataset/exec", {{"datasetId", "N7List"}, {"filters", Json::array({token})}, {"paging", paging}});
            };
        };
        const Json page = {{"pageKey", 1}, {"pageSize", 20}};
        const Json like = {{"operator", ""}, {"column", "ICD10*"},  {"value", "J"},           {"useLike", true},
                           {"useIsNull", false}, {"useIsNotNull", false}, {"valueAsIs", false}, {"withOperator", ""}};
        // The faulty tokens are copies of the good one with one value changed. As the good token
        // is taken by the first row, a refusal of a copy can only be about that value, which the
        // message must name.
        Json numberValue = like, textFlag = like;
        numberValue["value"] = 5;
        textFlag["valueAsIs"] = "true";
        QTest::newRow("dataset as the client asks") << Refused::taken(dataset(page, like));
        QTest::newRow("dataset pageKey as text") << Refused::refused(dataset({{"pageKey", "1"}, {"pageSize", 20}}, like), "error/errorMessage", "pageKey");
        QTest::newRow("dataset token value as a number") << Refused::refused(dataset(page, numberValue), "error/errorMessage", "value");
        QTest::newRow("dataset valueAsIs as text") << Refused::refused(dataset(page, textFlag), "error/errorMessage", "valueAsIs");
        // The body "[]" is well-formed JSON but a list, where these routes read an object. The
        // message has to say "object", so a general complaint about the body would not pass. The
        // tag is built in a temporary text, which is enough because newRow copies it.
        for (const char *path : {"/pricingDetail/list", "/pricingDetail", "/mednote/w4/list", "/mednote/w4", "/hosp/w300/list", "/hosp/w300/update"})
            QTest::newRow((std::string("a list to ") + path).c_str())
                << Refused::refused([path](quint16 p) { return send(p, "POST", path, "[]"); }, "Errors/0/message", "object");
        // Every route refuses in its own error shape.
        for (const auto &[path, messageAt] : {std::pair<const char *, const char *>{"/hosp", "Errors/0/Message"},
                                              {"/hosp/intialState", "Errors/0/Message"},
                                              {"/hosp/detail", "Errors/0/Message"},
                                              {"/er", "Errors/0/message"},
                                              {"/er/detail", "Errors/0/message"},
                                              {"/patients", "Errors/0"},
                                              {"/patients/list", "Errors/0"},
                                              {"/doctors", "Errors/0"},
                                              {"/doctors/list", "Errors/0"},
                                              {"/pricing", "Errors/0/message"},
                                              {"/pricing/list", "Errors/0/message"},
                                              {"/er/w12/list", "Errors/0/message"},
                                              {"/mailer/w57/list", "Errors/0/message"},
                                              {"/room/detail", "Message"},
                                              {"/medImage/detail", "Error"}})
            QTest::newRow((std::string("a list to ") + path).c_str())
                << Refused::refused([path = std::string(path)](quint16 p) { return send(p, "POST", path, "[]"); }, messageAt, "object");
        // A stay is saved for a patient the register has, and moved to none it lacks.
        QTest::newRow("admission save for a known patient") << Refused::taken([](quint16 p) { return post(p, "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", newPatient(p).first}}); });
        // An admission save that carries a stay's id changes that stay. An open case is taken from
        // the backend's own list, so the unknown patient is the one thing wrong, and the count of
        // that patient's stays must remain 0.
        QTest::newRow("admission save moving a stay to an unknown patient") << Refused::refused(
            [](quint16 p) {
                const std::string stay = send(p, "GET", "/patients/no_discharge").json().at(0).value("hosp", std::string());
                return post(p, "/hosp", {{"ActiveUser", kStaff}, {"Hosp", stay}, {"HospPatient", "987654"}});
            },
            "Errors/0/Message", "987654", [](quint16 p) { return staysOf(p, "987654"); });
        QTest::newRow("W300 moving a stay to an unknown patient") << Refused::refused(
            [](quint16 p) { return updateStay(p, {{"Hosp", "3057"}, {"HospPatient", "987654"}}); }, "Errors/0/message", "987654",
            [](quint16 p) { return staysOf(p, "987654"); });
        // An update of a visit the clinic lacks is its not-found, and inserts no visit in its place.
        QTest::newRow("ER update of an unknown visit")
            << Refused{[](quint16 p) { return post(p, "/er", {{"ActiveUser", kStaff}, {"ER", "987654"}, {"ERDate", "2026-03-01 10:00"}}); },
                       200, "Errors/0/message", "987654", visitCount, 0};
        // Takes the stay and the date so that the rows can spoil one at a time: the first row
        // sends both right and must add a visit, the next ones an unknown stay or a date that is
        // none, and must add nothing.
        const auto visit = [](std::string stay, std::string date) {
            return [stay, date](quint16 p) { return post(p, "/er", {{"ActiveUser", kStaff}, {"ERDate", date}, {"ERHosp", stay}, {"ERPatientName", "ΔΟΚΙΜΗ"}}); };
        };
        QTest::newRow("ER visit on a stay") << Refused::taken(visit("3051", "2026-03-01 10:00"), visitCount, 1);
        QTest::newRow("ER visit on an unknown stay") << Refused::refused(visit("987654", "2026-03-01 10:00"), "Errors/0/message", "987654", visitCount);
        QTest::newRow("ER visit dated abc") << Refused::refused(visit("3051", "abc"), "Errors/0/message", "ERDate", visitCount);
        // The date is a Json here and not a text, so that a row can send a list in its place.
        // Otherwise the visit is the one sent to /er, without the user.
        const auto w12Visit = [](std::string stay, Json date) {
            return [stay, date](quint16 p) { return post(p, "/er/w12", {{"ERDate", date}, {"ERHosp", stay}, {"ERPatientName", "ΔΟΚΙΜΗ"}}); };
        };
        QTest::newRow("W12 visit on a stay") << Refused::taken(w12Visit("3051", "2026-03-01 10:00"), visitCount, 1);
        QTest::newRow("W12 visit on an unknown stay") << Refused::refused(w12Visit("987654", "2026-03-01 10:00"), "Errors/0/message", "987654", visitCount);
        QTest::newRow("W12 visit dated abc") << Refused::refused(w12Visit("3051", "abc"), "Errors/0/message", "ERDate", visitCount);
        QTest::newRow("W12 visit dated by a list") << Refused::refused(w12Visit("3051", Json::array({1})), "Errors/0/message", "ERDate", visitCount);
        // A value the register keeps as text is refused as a list or an object.
        QTest::newRow("admission save with its clinic as a list") << Refused::refused(
            [](quint16 p) { return post(p, "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", Json::array({1})}, {"HospPatient", newPatient(p).first}}); },
            "Errors/0/Message", "HospClinic");
        // The patient count is compared too, as a list could otherwise be turned into a text and
        // stored as somebody's name.
        QTest::newRow("patient named by a list") << Refused::refused(
            [](quint16 p) { return post(p, "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", Json::array({1})}}}}); }, "Errors/0",
            "PatientName", patientCount);
        QTest::newRow("doctor named by an object") << Refused::refused(
            [](quint16 p) { return post(p, "/doctors", {{"ActiveUser", kStaff}, {"Data", {{"DoctorName", Json::object()}}}}); }, "Errors/0",
            "DoctorName");
        QTest::newRow("W11 fields as a list") << Refused::refused(
            [](quint16 p) { return post(p, "/pricing", {{"Match", {{"Pricing", "1"}}}, {"Data", Json::array()}}); }, "Errors/0/message", "Data");
        QTest::newRow("N908 diagnoses as a text") << Refused::refused(
            [](quint16 p) {
                return post(p, "/discharge", {{"Κωδικός ΝΠΣ", "462231"}, {"ActiveUser", kStaff}, {"Διαγνώσεις εξόδου (ICD-10)", "J18"}});
            },
            "error/errorMessage", "Διαγνώσεις εξόδου (ICD-10)");
        // The status is a Json so that the good row can send the number 2 and the bad one a text,
        // with the rest of the note the same.
        const auto noteOfStatus = [](Json status) {
            return [status](quint16 p) { return post(p, "/mednote/w4", {{"operation", "INSERT"}, {"mednoteHosp", 3051}, {"mednoteStatus", status}}); };
        };
        QTest::newRow("W4 note of a status the list has") << Refused::taken(noteOfStatus(2), mednoteCount, 1);
        QTest::newRow("W4 note of status abc") << Refused::refused(noteOfStatus("abc"), "Errors/0/message", "mednoteStatus", mednoteCount);
        // Changes one field of the note of case 462231. The good row leaves doctor 102 in it, so
        // when the rows run in order the bad one finds 102 before its request and must find 102
        // after it.
        const auto dischargeNaming = [](Json doctor) {
            return [doctor](quint16 p) { return post(p, "/discharge", {{"Κωδικός ΝΠΣ", "462231"}, {"ActiveUser", kStaff}, {"Θεράπων στο ΝΠΣ PK", doctor}}); };
        };
        QTest::newRow("N908 note naming its doctor by pk") << Refused::taken(dischargeNaming(102));
        QTest::newRow("N908 note naming its doctor by a list")
            << Refused::refused(dischargeNaming(Json::array({1})), "error/errorMessage", "Θεράπων στο ΝΠΣ PK",
                                [](quint16 p) { return noteDoctorOf(p, "462231"); });
        // The recipient and the quantity vary and the code and total stay good. The first row
        // sends both right and adds a line; the others spoil one each and expect the message to
        // name that field.
        const auto lineOf = [](Json recipient, Json quantity) {
            return [recipient, quantity](quint16 p) {
                return post(p, "/pricingDetail", {{"mode", "INSERT"}, {"hospNpsCode", "462231"}, {"pricingDetailTotal", 10},
                                                  {"pricingDetailRecipient", recipient}, {"pricingDetailQuantity", quantity}});
            };
        };
        QTest::newRow("W111 line for a staff member, two of it") << Refused::taken(lineOf("101", 2), billingLineCount, 1);
        QTest::newRow("W111 line for recipient nobody") << Refused::refused(lineOf("nobody", 2), "Errors/0/message", "pricingDetailRecipient", billingLineCount);
        QTest::newRow("W111 line of quantity lots") << Refused::refused(lineOf("101", "lots"), "Errors/0/message", "pricingDetailQuantity", billingLineCount);
        // The patient goes into the query as it is. The rows send a known one, none and an unknown
        // one: the last two must be refused with a message and not answered with a plain false.
        const auto admissionCheck = [](std::string patient) {
            return [patient](quint16 p) { return send(p, "GET", "/hosp/admissionAllowed?patient=" + patient); };
        };
        QTest::newRow("admission check of a known patient") << Refused::taken(admissionCheck("7002"));
        QTest::newRow("admission check of no patient") << Refused::refused(admissionCheck(""), "", "patient");
        QTest::newRow("admission check of an unknown patient") << Refused::refused(admissionCheck("987654"), "", "987654");
        QTest::newRow("N301 bed as a number") << Refused::refused(
            [](quint16 p) {
                Json bed = bedFor("462237", "36");
                // The number 2 replaces the text of a form that is otherwise complete, for a case
                // that can have a bed. The message must say in Greek that "bed" has to be a text,
                // and the number of beds must not change.
                bed["bed"] = 2;
                return send(p, "PUT", "/screen/n301/update?currentUser=g.papadopoulos%40orvanta.test", bed.dump());
            },
            "error/errorMessage", "\"bed\" πρέπει να είναι κείμενο", bedCount);
        // Stay ids are sent to this route as numbers, so the parameter is a Json. The count
        // includes deleted notes, and a taken note raises it by one.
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
        // A case code is one stay's: a save or an update that gives a stay the
        // code another holds (as the same number too) is refused.
        const auto admittedAs = [](std::string code) {
            // The patient is made when the request is sent and is new each time. One with an open
            // stay would be refused for that reason, and the row would no longer show what happens
            // to the code.
            return [code](quint16 p) {
                return post(p, "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", newPatient(p).first}, {"HospNpsCode", code}});
            };
        };
        const auto stayCoded = [](std::string code) { return [code](quint16 p) { return staysWith(p, "HospNpsCode", code); }; };
        QTest::newRow("admission save under a code of its own") << Refused::taken(admittedAs("981001"), stayCoded("981001"), 1);
        QTest::newRow("admission save under another stay's code")
            << Refused::refused(admittedAs("462231"), "Errors/0/Field", "HospNpsCode", stayCoded("462231"));
        // Opens a stay for a new child and then gives it the code. The count is of stays holding
        // that code, so opening the stay does not disturb it: a taken code moves it by one, a
        // refused one not at all.
        const auto recoded = [](std::string code) {
            return [code](quint16 p) { return updateStay(p, {{"Hosp", admit(p, newPatient(p).first)}, {"HospNpsCode", code}}); };
        };
        QTest::newRow("W300 giving a stay a code of its own") << Refused::taken(recoded("981002"), stayCoded("981002"), 1);
        QTest::newRow("W300 giving a stay another stay's code")
            << Refused::refused(recoded("462232"), "Errors/0/message", "HospNpsCode", stayCoded("462232"));
        // "0462233" and 462233 are the same number, so the code counts as held. The stays are
        // counted under the plain code, where a wrongly stored one would show as a second.
        QTest::newRow("W300 giving a stay another stay's code with leading zeros")
            << Refused::refused(recoded("0462233"), "Errors/0/message", "HospNpsCode", stayCoded("462233"));
        // A code is compared as the number it is, whatever spaces or zeros
        // surround it, and never blanked; a stay deleted as entered in error
        // holds its code no more, until it is undeleted.
        QTest::newRow("admission save under another stay's code in spaces")
            << Refused::refused(admittedAs(" 462231 "), "Errors/0/Field", "HospNpsCode", stayCoded("462231"));
        // Nineteen zeros and six digits make 25. The text is longer than a 64-bit number can be
        // written in, yet its value is still 462234 and must be recognised as that stay's code.
        QTest::newRow("W300 giving a stay another stay's code in 25 digits")
            << Refused::refused(recoded(std::string(19, '0') + "462234"), "Errors/0/message", "HospNpsCode", stayCoded("462234"));
        QTest::newRow("W300 blanking a stay's code")
            << Refused::refused(recoded(""), "Errors/0/message", "HospNpsCode", stayCoded(""));
        QTest::newRow("W300 blanking a stay's code with spaces")
            << Refused::refused(recoded("   "), "Errors/0/message", "HospNpsCode", stayCoded(""));
        // Four steps in one request: a stay is opened under the code, marked deleted, and a second
        // child admitted under the same code. What is answered is that second save or, when
        // undeleted is set, the attempt to bring the first stay back.
        const auto deletedThen = [](std::string code, bool undeleted) {
            return [code, undeleted](quint16 p) {
                const std::string first =
                    post(p, "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", newPatient(p).first}, {"HospNpsCode", code}})
                        .at("Data/Hosp");
                updateStay(p, {{"Hosp", first}, {"Deleted", "ΝΑΙ"}});
                const Answer again =
                    post(p, "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", newPatient(p).first}, {"HospNpsCode", code}});
                return undeleted ? updateStay(p, {{"Hosp", first}, {"Deleted", "ΟΧΙ"}}) : again;
            };
        };
        // Two more are expected because the count takes in the deleted stay as well: none holds
        // the code before, and afterwards the deleted one and the new one both do.
        QTest::newRow("admission save under the code of a stay deleted as entered in error")
            << Refused::taken(deletedThen("981003", false), stayCoded("981003"), 2);
        QTest::newRow("W300 undeleting a stay whose code a new stay holds")
            << Refused::refused(deletedThen("981004", true), "Errors/0/message", "HospNpsCode");
        // What a stay's save or update names is the clinic's: its lists' codes,
        // its ER visit, dates that are dates.
        const auto admittedWith = [](std::string key, std::string code) {
            return [key, code](quint16 p) {
                Json body = {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", newPatient(p).first}};
                // Set after the good body is built, so a key already there is replaced: for
                // HospClinic the usual "1" gives way to the code of the row. The other keys are
                // added beside it.
                body[key] = code;
                return post(p, "/hosp", body);
            };
        };
        const auto staysHolding = [](std::string key, std::string value) { return [key, value](quint16 p) { return staysWith(p, key, value); }; };
        // Each key is tried with a code of its list and with 987654. The good code must raise the
        // count of stays holding it by one, which shows that it was stored under that key; the
        // refusal must name the key as its field.
        for (const auto &[key, known] : {std::pair<const char *, const char *>{"HospClinic", "5"}, {"HospAdmitionDoctor", "104"}, {"HospInsurance", "23"}}) {
            QTest::newRow((std::string("admission save naming ") + key + " " + known).c_str())
                << Refused::taken(admittedWith(key, known), staysHolding(key, known), 1);
            QTest::newRow((std::string("admission save naming ") + key + " 987654").c_str())
                << Refused::refused(admittedWith(key, "987654"), "Errors/0/Field", key, staysHolding(key, "987654"));
        }
        // The stay is new for each row, so an update neither meets values left by another row nor
        // changes a sample stay. Only the one key is sent with the stay's id.
        const auto updatedWith = [](std::string key, std::string value) {
            return [key, value](quint16 p) { return updateStay(p, {{"Hosp", admit(p, newPatient(p).first)}, {key, value}}); };
        };
        QTest::newRow("W300 linking a stay to an ER visit") << Refused::taken(updatedWith("HospER", "5001"), staysHolding("HospER", "5001"), 1);
        QTest::newRow("W300 linking a stay to ER visit 987654")
            << Refused::refused(updatedWith("HospER", "987654"), "Errors/0/message", "HospER", staysHolding("HospER", "987654"));
        // The date is sent day first and looked up year first: 03/01/2026 has to be kept as
        // 2026-01-03, the 3rd of January. Read month first it would be the 1st of March and the
        // count would stay as it was.
        QTest::newRow("W300 discharging a stay on a date")
            << Refused::taken(updatedWith("HospDischargeDate", "03/01/2026"), staysHolding("HospDischargeDate", "2026-01-03"), 1);
        QTest::newRow("W300 discharging a stay on abc")
            << Refused::refused(updatedWith("HospDischargeDate", "abc"), "Errors/0/message", "HospDischargeDate", staysHolding("HospDischargeDate", "abc"));
        // A note's roles are staff doctors and its clinic one of the clinics
        // (the list passes a note without the key filtered on: each is given one).
        const auto noteUpdated = [](Json change) {
            return [change](quint16 p) {
                // The note starts with writer 101 and clinic 1, values the list can filter on, and
                // the rows change them to others. Inserting it does not move a count that looks
                // for the new values.
                const Json written = {{"operation", "INSERT"}, {"mednoteHosp", 3051}, {"mednoteWriter", 101}, {"mednoteClinic", 1}};
                const std::string note = post(p, "/mednote/w4", written).at("Data/0/mednote");
                // The id comes back as text and is sent as a number, as the insert sends the
                // stay's. The change is laid over this body, so it could also replace the id.
                Json body = {{"operation", "UPDATE"}, {"mednote", std::atoll(note.c_str())}};
                body.update(change);
                return post(p, "/mednote/w4/update", body);
            };
        };
        const auto notesHolding = [](Json filter) { return [filter](quint16 p) { return notesWith(p, filter); }; };
        // Both filters must hold for the same note, so the count rises by one only if the writer
        // and the clinic were both stored.
        QTest::newRow("W4 update naming its writer and clinic")
            << Refused::taken(noteUpdated({{"mednoteWriter", 105}, {"mednoteClinic", 4}}), notesHolding({{"mednoteWriter", "105"}, {"mednoteClinic", "4"}}), 1);
        // The filter is the object written out as text. Had the object been stored in that form,
        // the list would find it and the count would show it.
        QTest::newRow("W4 update naming its writer by an object")
            << Refused::refused(noteUpdated({{"mednoteWriter", {{"pk", 105}}}}), "Errors/0/message", "mednoteWriter",
                                notesHolding({{"mednoteWriter", R"({"pk":105})"}}));
        QTest::newRow("W4 update naming clinic 987654")
            << Refused::refused(noteUpdated({{"mednoteClinic", 987654}}), "Errors/0/message", "mednoteClinic", notesHolding({{"mednoteClinic", "987654"}}));
        // The mail log keeps texts and numbers, and an entry on a stay names one of the clinic's.
        const auto mailUpdated = [](Json change) {
            return [change](quint16 p) {
                // The rows all change entry 9101, and the body carries the entry's passkey with
                // its id. The refused rows look for values that no entry holds, so the order of
                // the rows does not matter to them.
                Json body = {{"mailer", 9101}, {"UpdatePasskey", 4711001}};
                body.update(change);
                return post(p, "/mailer/w57/update", body);
            };
        };
        const auto mailsHolding = [](std::string key, std::string value) { return [key, value](quint16 p) { return mailsWith(p, key, value); }; };
        QTest::newRow("W57 update of its comments and stay")
            << Refused::taken(mailUpdated({{"comments", "Στάλθηκε ξανά"}, {"mailerTable", "Hosp"}, {"mailerPk", 3051}}),
                              mailsHolding("comments", "Στάλθηκε ξανά"), 1);
        QTest::newRow("W57 update of its comments as an object") << Refused::refused(
            mailUpdated({{"comments", {{"a", 1}}}}), "Errors/0/message", "comments", mailsHolding("comments", R"({"a":1})"));
        QTest::newRow("W57 update of its error as a list") << Refused::refused(
            mailUpdated({{"errorText", Json::array({1, 2})}}), "Errors/0/message", "errorText", mailsHolding("errorText", "[1,2]"));
        // The number is well formed and the table is one the log knows, so what is refused is the
        // stay itself. A mailerPk is checked against the stays when the entry's table is Hosp.
        QTest::newRow("W57 update naming stay 987654") << Refused::refused(
            mailUpdated({{"mailerTable", "Hosp"}, {"mailerPk", 987654}}), "Errors/0/message", "mailerPk", mailsHolding("mailerPk", "987654"));
        // A value a message quotes is cut at a whole letter: a Greek letter
        // astride the cut leaves the message readable, not a server fault.
        const std::string cutMidLetter = std::string(39, '9') + "α";
        // Thirty-nine nines take 39 bytes and the Greek letter two more, bytes 40 and 41. A cut
        // after 40 bytes would fall inside the letter and leave half of it, which is not valid
        // UTF-8 and could not be written into a JSON reply.
        QTest::newRow("W57 update naming a stay cut mid-letter")
            << Refused::refused(mailUpdated({{"mailerTable", "Hosp"}, {"mailerPk", cutMidLetter}}), "Errors/0/message", "mailerPk",
                                mailsHolding("mailerPk", cutMidLetter));
        // The same text in the two paging values. The message must quote the key and then the 39
        // nines, so the value is shown as far as its last whole letter. A list stores nothing, so
        // no count is given.
        for (const char *key : {"page", "pageSize"})
            QTest::newRow((std::string("W57 list ") + key + " cut mid-letter").c_str()) << Refused::refused(
                [key, cutMidLetter](quint16 p) {
                    Json body = {{"page", 1}, {"pageSize", 1}};
                    body[key] = cutMidLetter;
                    return post(p, "/mailer/w57/list", body);
                },
                "Errors/0/message", std::string("\"") + key + "\": " + std::string(39, '9'));
        // An arbitration case's remarks are one text.
        const auto remarked = [](Json remarks) {
            // The rows write to the same case, 7703. The text is looked for among the remarks of
            // all cases, and a list is looked for as "[1,2]", the form it would have if it were
            // stored written out.
            return [remarks](quint16 p) {
                return send(p, "PUT", "/screen/n77/update?currentUser=g.papadopoulos%40orvanta.test",
                            Json{{"id", "7703"}, {"arbitrationDetailComments", remarks}}.dump());
            };
        };
        const auto remarksReading = [](std::string text) { return [text](quint16 p) { return remarksHolding(p, text); }; };
        QTest::newRow("N77 remark as a text")
            << Refused::taken(remarked("Ελέγχθηκε ξανά"), remarksReading("Ελέγχθηκε ξανά"), 1);
        QTest::newRow("N77 remark as a list")
            << Refused::refused(remarked(Json::array({1, 2})), "error/errorMessage", "arbitrationDetailComments", remarksReading("[1,2]"));
        // An ER visit names the clinic's clinics, doctors, insurances and
        // outcomes, in the admission wizard's ER save and in W12's store.
        for (const auto &[route, path] : {std::pair<const char *, const char *>{"ER", "/er"}, {"W12", "/er/w12"}}) {
            // Both routes get the same visit with names laid over it, so a rule kept by one and
            // not by the other shows. The path is copied into a text of its own for the function
            // to keep, as it is used when the row runs.
            const auto visitNaming = [path = std::string(path)](Json names) {
                return [path, names](quint16 p) {
                    Json body = {{"ActiveUser", kStaff}, {"ERDate", "2026-03-01 10:00"}, {"ERPatientName", "ΔΟΚΙΜΗ"}};
                    body.update(names);
                    return post(p, path, body);
                };
            };
            const std::string name = route;
            QTest::newRow((name + " visit naming its clinic, doctors, insurance, outcome and time").c_str())
                << Refused::taken(visitNaming({{"ERClinic", "5"}, {"ERDoctor", "101"}, {"ERFamilyDoctor", "201"}, {"ERInsurance", "21"},
                                               {"EROutcome", "2"}, {"ERExaminationTime", "10:30"}}),
                                  visitCount, 1);
            // One unknown code at a time on a visit that is otherwise good, so the message has to
            // name exactly that key, and the number of visits must not change.
            for (const char *key : {"ERClinic", "ERDoctor", "ERFamilyDoctor", "ERInsurance", "EROutcome"})
                QTest::newRow((name + " visit naming " + key + " 987654").c_str())
                    << Refused::refused(visitNaming({{key, "987654"}}), "Errors/0/message", key, visitCount);
            // 25:99 has the shape of a time but neither its hour nor its minutes exist, so
            // checking the pattern of digits alone would let it through.
            QTest::newRow((name + " visit examined at 25:99").c_str())
                << Refused::refused(visitNaming({{"ERExaminationTime", "25:99"}}), "Errors/0/message", "ERExaminationTime", visitCount);
        }
        // A billing line's values are texts and numbers of its lists, and its dates days.
        const auto lineUpdated = [](int line, Json change) {
            // The rows update different lines, 70010 to 70014, so none finds a value that another
            // one left. The line's other fields are not sent.
            return [line, change](quint16 p) {
                Json body = {{"mode", "UPDATE"}, {"pricingDetail", line}};
                body.update(change);
                return post(p, "/pricingDetail", body);
            };
        };
        const auto linesHolding = [](std::string key, std::string value) { return [key, value](quint16 p) { return linesWith(p, key, value); }; };
        // The date is looked for and not the status: many lines may be paid, while the count of
        // lines collected on that day must go up by exactly one.
        QTest::newRow("W111 update of a line's status and collection date")
            << Refused::taken(lineUpdated(70010, {{"pricingDetailStatus", "PAID"}, {"pricingDetailCollectionDate", "2025-01-15"}}),
                              linesHolding("pricingDetailCollectionDate", "2025-01-15"), 1);
        QTest::newRow("W111 update of a line's comments as an object")
            << Refused::refused(lineUpdated(70011, {{"pricingDetailComments", {{"a", 1}}}}), "Errors/0/message", "pricingDetailComments",
                                linesHolding("pricingDetailComments", R"({"a":1})"));
        QTest::newRow("W111 update of a line's comments as a list")
            << Refused::refused(lineUpdated(70012, {{"pricingDetailComments", Json::array({1, 2})}}), "Errors/0/message",
                                "pricingDetailComments", linesHolding("pricingDetailComments", "[1,2]"));
        QTest::newRow("W111 update of a line's status LOST")
            << Refused::refused(lineUpdated(70013, {{"pricingDetailStatus", "LOST"}}), "Errors/0/message", "pricingDetailStatus",
                                linesHolding("pricingDetailStatus", "LOST"));
        QTest::newRow("W111 update of a line's collection date abc")
            << Refused::refused(lineUpdated(70014, {{"pricingDetailCollectionDate", "abc"}}), "Errors/0/message",
                                "pricingDetailCollectionDate", linesHolding("pricingDetailCollectionDate", "abc"));
        // A pricing record names a stay, clinic and status the clinic has.
        const auto pricingUpdated = [](const char *pricing, Json data) {
            // The record is found by Match and changed by Data. The rows use records 5001 to 5004,
            // one each, so a taken change does not touch the record of a refused one.
            return [pricing, data](quint16 p) { return post(p, "/pricing", {{"Match", {{"Pricing", pricing}}}, {"Data", data}}); };
        };
        const auto pricingsHolding = [](std::string key, std::string value) { return [key, value](quint16 p) { return pricingsWith(p, key, value); }; };
        QTest::newRow("W11 update of its clinic, status and completion")
            << Refused::taken(pricingUpdated("5001", {{"PricingClinic", "2"}, {"PricingStatus", "PAID"}, {"PricingCompleted", "1"}}),
                              pricingsHolding("PricingClinic", "2"), 1);
        QTest::newRow("W11 update naming stay 987654")
            << Refused::refused(pricingUpdated("5002", {{"PricingHosp", "987654"}}), "Errors/0/message", "PricingHosp",
                                pricingsHolding("PricingHosp", "987654"));
        QTest::newRow("W11 update naming clinic 987654")
            << Refused::refused(pricingUpdated("5003", {{"PricingClinic", "987654"}}), "Errors/0/message", "PricingClinic",
                                pricingsHolding("PricingClinic", "987654"));
        QTest::newRow("W11 update of status LOST")
            << Refused::refused(pricingUpdated("5004", {{"PricingStatus", "LOST"}}), "Errors/0/message", "PricingStatus",
                                pricingsHolding("PricingStatus", "LOST"));
        // The communication log keeps one text a value, of its lists and staff, as N77's remarks.
        const auto communicated = [](const char *id, Json change) {
            return [id, change](quint16 p) {
                // The whole form is sent, as the page does, and the row's change is laid over it.
                // Its values must be good ones, since a refused row expects the message to name
                // the field it changed.
                Json body = {{"id", id}, {"communicationDone", "1"}, {"communicationDoneBy", "Μαρία Νικολάου"}, {"communicationWay", "EMAIL"},
                             {"docContactClimate", "NEU"}, {"report", "01/03/2026 10:00:00: Ενημερώθηκε."}};
                body.update(change);
                return send(p, "PUT", "/screen/communication/update", body.dump());
            };
        };
        const auto communicationReading = [](const char *id, std::string key, std::string value) {
            return [id, key, value](quint16 p) { return communicationHolds(p, id, key, value); };
        };
        // The record must not hold EMAIL beforehand: the reading has to go from 0 to 1. The rows
        // use records 503 to 506 so that this one does not prepare the others.
        QTest::newRow("N905 update as the form sends it")
            << Refused::taken(communicated("503", Json::object()), communicationReading("503", "communicationWay", "EMAIL"), 1);
        QTest::newRow("N905 update with its report as a list")
            << Refused::refused(communicated("504", {{"report", Json::array({1, 2})}}), "error/errorMessage", "report",
                                communicationReading("504", "report", "[1,2]"));
        QTest::newRow("N905 update done by nobody the clinic knows")
            << Refused::refused(communicated("505", {{"communicationDoneBy", "Κανένας Άγνωστος"}}), "error/errorMessage",
                                "communicationDoneBy", communicationReading("505", "communicationDoneBy", "Κανένας Άγνωστος"));
        QTest::newRow("N905 update by way of a pigeon")
            << Refused::refused(communicated("506", {{"communicationWay", "PIGEON"}}), "error/errorMessage", "communicationWay",
                                communicationReading("506", "communicationWay", "PIGEON"));
        // W300's update keeps the keys a stay has, and its times are times.
        QTest::newRow("W300 update of its admission time")
            << Refused::taken(updatedWith("HospAdmitionTime", "09:47"), staysHolding("HospAdmitionTime", "09:47"), 1);
        QTest::newRow("W300 update of its admission time 25:99")
            << Refused::refused(updatedWith("HospAdmitionTime", "25:99"), "Errors/0/message", "HospAdmitionTime",
                                staysHolding("HospAdmitionTime", "25:99"));
        // The message must name the key. There is no count, because a key that stays do not keep
        // cannot be asked for in their list.
        QTest::newRow("W300 update of a key no stay keeps")
            << Refused::refused(updatedWith("HospColour", "κόκκινο"), "Errors/0/message", "HospColour");
        // Dates that are days, in W4 and W57.
        const auto noteSent = [](std::string day) {
            return [day](quint16 p) {
                // The note is written with a good date first, so what is tested is the update. The
                // new date has to replace 2025-01-01: the list must find one more note under
                // 2025-01-16, or none under abc.
                const Json written = {{"operation", "INSERT"}, {"mednoteHosp", 3051}, {"mednoteSendDate", "2025-01-01"}};
                const std::string note = post(p, "/mednote/w4", written).at("Data/0/mednote");
                return post(p, "/mednote/w4/update", {{"operation", "UPDATE"}, {"mednote", std::atoll(note.c_str())}, {"mednoteSendDate", day}});
            };
        };
        QTest::newRow("W4 update of its send date")
            << Refused::taken(noteSent("2025-01-16"), notesHolding({{"mednoteSendDate", "2025-01-16"}}), 1);
        QTest::newRow("W4 update of its send date abc")
            << Refused::refused(noteSent("abc"), "Errors/0/message", "mednoteSendDate", notesHolding({{"mednoteSendDate", "abc"}}));
        QTest::newRow("W57 update of its send date abc")
            << Refused::refused(mailUpdated({{"sendDate", "abc"}}), "Errors/0/message", "sendDate", mailsHolding("sendDate", "abc"));
        // A patient's family doctor and city are of the register's lists.
        const auto patientWith = [](Json data, Json match) {
            return [data, match](quint16 p) {
                Json body = {{"ActiveUser", kStaff}, {"Data", data}};
                // Without a Match the save makes a new patient; with one it changes the patient
                // named there. The rows pass an empty Json for a new one.
                if (!match.is_null())
                    body["Match"] = match;
                // A row that gives no name gets a new one, so that a new patient is not taken for
                // one already in the register. A name the row gives is kept, as for patient 7002.
                body["Data"]["PatientName"] = body["Data"].value("PatientName", uniqueName("Νέος Ασθενής"));
                return post(p, "/patients", body);
            };
        };
        QTest::newRow("patient with a family doctor and city of the lists")
            << Refused::taken(patientWith({{"FamilyDoctorId", "201"}, {"CityId", "3"}}, Json()), patientCount, 1);
        QTest::newRow("patient with family doctor 987654")
            << Refused::refused(patientWith({{"FamilyDoctorId", "987654"}}, Json()), "Errors/0", "FamilyDoctorId", patientCount);
        QTest::newRow("patient in city 987654") << Refused::refused(patientWith({{"CityId", "987654"}}, Json()), "Errors/0", "CityId", patientCount);
        QTest::newRow("register's save moving a patient to city 987654")
            << Refused::refused(patientWith({{"PatientName", "Νικολάου Ελένη"}, {"CityId", "987654"}}, {{"Patient", "7002"}}), "Errors/0", "CityId");
        // The admission wizard joins the parents' names to the child's and
        // sends them beside it: a child the register holds under its own name
        // is the same patient, unless a parent's name tells them apart.
        const auto admittedChild = [](std::string joined, std::string father) {
            // The joined name and the father are given separately because the register has to
            // compare the two: the father's name is at the end of the joined one and in a field of
            // its own. The date of birth is the same in both rows, so the father alone tells the
            // children apart.
            return [joined, father](quint16 p) {
                return post(p, "/patients", {{"Data", {{"Patient", nullptr}, {"PatientName", joined}, {"DOB", "12/03/2018"}, {"AMKA", ""},
                                                       {"FatherName", father}, {"MotherName", nullptr}, {"Address", nullptr},
                                                       {"Phone", nullptr}, {"FamilyDoctorId", ""}}},
                                             {"Options", {{"StrictNames", "1"}, {"NormalizePhones", "1"}}}});
            };
        };
        // Written out in full because the answer is neither a usual refusal nor a stored record:
        // it is HTTP 200 with ResultCode 12 and the number of patients unchanged.
        QTest::newRow("admission's new patient of a registered child's name and father")
            << Refused{admittedChild("Παπαδόπουλος Γεώργιος Νικόλαος", "Νικόλαος"), 200, "ResultCode", "12", patientCount, 0};
        QTest::newRow("admission's new patient of a registered child's name and another father")
            << Refused::taken(admittedChild("Παπαδόπουλος Γεώργιος Σπυρίδων", "Σπυρίδων"), patientCount, 1);
        // The forms file on the clinic's cases, by its staff, with values of their lists.
        const auto leave = [](Json change) { return [change](quint16 p) { return formSent(p, "POST", "/screen/dutyoff/create", leaveAsSent(), change); }; };
        const auto leaves = [](quint16 p) { return datasetCount(p, "N63List"); };
        // The form creates a record and answers 201, so the expected status is given by hand. No
        // text is looked for in the reply; the proof is one more row in the leaves' list.
        QTest::newRow("N904 leave as the form sends it") << Refused{leave(Json::object()), 201, {}, {}, leaves, 1};
        QTest::newRow("N904 leave of a staff member nobody knows")
            << Refused::refused(leave({{"staff", "nobody@example.test"}}), "error/errorMessage", "staff", leaves);
        QTest::newRow("N904 leave approved by nobody the clinic knows")
            << Refused::refused(leave({{"approvalBy", "Κανένας Άγνωστος"}}), "error/errorMessage", "approvalBy", leaves);
        QTest::newRow("N904 leave for reason WHIM")
            << Refused::refused(leave({{"reason", "WHIM"}}), "error/errorMessage", "reason", leaves);
        // The day and the changes are separate so that the rows file on days of their own and each
        // spoil one more field. The row with the day abc spoils the day itself and sends no other
        // change.
        const auto act = [](const char *day, Json change) {
            return [day, change](quint16 p) { return formSent(p, "PUT", "/screen/n81/update", actAsSent(day), change); };
        };
        const auto acts = [](quint16 p) { return datasetCount(p, "N80List"); };
        QTest::newRow("N81 act as the form sends it") << Refused::taken(act("02/01/2025", Json::object()), acts, 1);
        QTest::newRow("N81 act on case 999999")
            << Refused::refused(act("03/01/2025", {{"npsCode", "999999"}}), "error/errorMessage", "999999", acts);
        QTest::newRow("N81 act performed by nobody the clinic knows")
            << Refused::refused(act("04/01/2025", {{"performingDoctor", "Κανένας Άγνωστος"}}), "error/errorMessage", "performingDoctor", acts);
        QTest::newRow("N81 act XX99") << Refused::refused(act("05/01/2025", {{"medProcedure", "XX99"}}), "error/errorMessage", "medProcedure", acts);
        QTest::newRow("N81 act on day abc") << Refused::refused(act("abc", Json::object()), "error/errorMessage", "executionDate", acts);
        const auto referral = [](const char *specialist, Json change) {
            return [specialist, change](quint16 p) { return formSent(p, "POST", "/screen/n260/create", referralAsSent(specialist), change); };
        };
        const auto referrals = [](quint16 p) { return datasetCount(p, "N26List"); };
        // Answered 201 like the leave, and counted in the list of referrals. The refused rows name
        // other specialists, so this referral cannot be the reason for their refusal.
        QTest::newRow("N260 referral as the form sends it")
            << Refused{referral("Δρ. Σωτηρίου (Νευρολόγος)", Json::object()), 201, {}, {}, referrals, 1};
        QTest::newRow("N260 referral of case 999999")
            << Refused::refused(referral("Δρ. Αλεξίου (Ορθοπαιδικός)", {{"hosp", "999999"}}), "error/errorMessage", "999999", referrals);
        QTest::newRow("N260 referral to a specialist nobody knows")
            << Refused::refused(referral("Δρ. Κανένας", Json::object()), "error/errorMessage", "specialDoctor", referrals);
        // Case 462237 is in hospital and room 51 is asked for by these rows alone, so a refusal
        // comes from the changed field. As they are all refused, the room is still free for the
        // next one.
        const auto bed = [](Json change) {
            return [change](quint16 p) { return formSent(p, "PUT", "/screen/n301/update", bedFor("462237", "51"), change); };
        };
        QTest::newRow("N301 bed in a clinic nobody knows")
            << Refused::refused(bed({{"clinic", "Πουθενά"}}), "error/errorMessage", "clinic", bedCount);
        QTest::newRow("N301 bed charged as 1")
            << Refused::refused(bed({{"billingType", "1"}}), "error/errorMessage", "billingType", bedCount);
        QTest::newRow("N301 bed held from 25:99")
            << Refused::refused(bed({{"admissionTime", "25:99"}}), "error/errorMessage", "admissionTime", bedCount);
    }
    void wrongTypesAndUnknownIdsAreRefused()
    {
        QFETCH(Refused, row);
        // A row without a count is judged by its answer alone. With one, the count is taken on
        // both sides of the request, as the sample data and earlier rows decide what it starts
        // from.
        const int before = row.count ? row.count(port()) : 0;
        const Answer a = row.send(port());
        QVERIFY2(row.readIn(a), qPrintable(QStringLiteral("HTTP %1: %2").arg(a.status).arg(QString::fromStdString(a.body))));
        // For a refusal the change expected is 0, for a taken write the number of records the row
        // names. Preparation done inside send falls between the two counts as well, so it must not
        // add to what is counted, or be part of that number.
        if (row.count)
            QCOMPARE(row.count(port()), before + row.stored);
    }

    // A code left by a stay deleted as entered in error names the stay
    // entered under it anew: its note, and the documents filed under it.
    void codeOfADeletedStayNamesTheNewStay()
    {
        const auto admitted = [this](const std::string &code) {
            return post(port(), "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", newPatient(port()).first}, {"HospNpsCode", code}})
                .at("Data/Hosp");
        };
        const std::string wrong = admitted("981005");
        QVERIFY(!wrong.empty());
        QVERIFY(noErrors(updateStay(port(), {{"Hosp", wrong}, {"Deleted", "ΝΑΙ"}})));
        // The same code with a zero in front. It is the number the deleted stay had, so this save
        // also shows that a deleted stay no longer holds its code in another spelling.
        const std::string right = admitted("0981005");
        QVERIFY(!right.empty());
        // Read by the plain code, though the stay was entered with the zero: the note has to name
        // the new stay, not the deleted one that was found under the code first. The upload does
        // the same with spaces around the code.
        QCOMPARE(send(port(), "GET", "/discharge/981005").json().value("ExitirioHosp", std::string()), right);
        QCOMPARE(upload(port(), " 981005 ").at("Data/0/Hosp"), right);
    }

    // A pricing record's clinic name follows the clinic an update gives it,
    // none when the clinic is taken off, never the one it had before.
    void pricingClinicNameFollowsItsClinic()
    {
        const auto clinicOf = [this](const char *clinic) {
            const Answer a = post(port(), "/pricing", {{"Match", {{"Pricing", "5010"}}}, {"Data", {{"PricingClinic", clinic}}}});
            // A failed check returns from this function and not from the test, which goes on to
            // read the name. The failure is recorded all the same.
            QVERIFY2(noErrors(a), a.body.c_str());
        };
        const auto nameRead = [this] { return post(port(), "/pricing/detail", {{"Filter", {{"Pricing", "5010"}}}}).at("Data/0/pricingClinicName"); };
        // The clinic is set before it is taken off, so that there is a name that could be left
        // behind. In the other order an empty name would prove nothing.
        clinicOf("3");
        QCOMPARE(nameRead(), std::string("Παιδοχειρουργική Κλινική"));
        clinicOf("");
        QCOMPARE(nameRead(), std::string());
    }

    // Every write that can open a stay keeps a child to one open stay: the
    // editor's update moving a stay to a child in hospital, undeleting one or
    // clearing its discharge after the child was admitted again is refused,
    // and stores nothing, as the admission save is; the same writes for a
    // child without another open stay are taken.
    void oneOpenStayOnEveryRoute_data()
    {
        QTest::addColumn<StayScenario>("scenario");
        QTest::addColumn<bool>("refused");
        // ΝΑΙ marks a stay deleted and ΟΧΙ takes the mark off again, so the pair makes a stay stop
        // counting as open and then count once more. Setting and clearing the discharge date does
        // the same below.
        const auto deleting = [](const char *deleted) { return Json{{"Deleted", deleted}}; };
        const auto discharging = [](const char *day) { return Json{{"HospDischargeDate", day}}; };
        // A child's stay after a first change; a second stay first when readmitted.
        const auto changedThen = [](Json first, Json second, bool readmitted, bool throughAdmissionSave) {
            return StayScenario([=](quint16 p) {
                const auto child = newPatient(p);
                const std::string stay = admit(p, child.first);
                Json change = first, write = second;
                change["Hosp"] = stay;
                // This ends the first stay, by deletion or discharge, and has to come before the
                // readmission: while it is open, a second stay for the child would be refused.
                updateStay(p, change);
                if (readmitted)
                    admit(p, child.first);
                write["Hosp"] = stay;
                // The second change goes by the editor's update or by the admission save. Both
                // name the stay by its id, so neither is meant to open another one; they differ in
                // where the message is found and in the user, which updateStay adds by itself.
                if (!throughAdmissionSave)
                    return StayWrite{[write](quint16 q) { return updateStay(q, write); }, "Errors/0/message", child.second, stay};
                write["ActiveUser"] = kStaff;
                return StayWrite{[write](quint16 q) { return post(q, "/hosp", write); }, "Errors/0/Message", child.second, stay};
            });
        };
        const auto movedTo = [](bool inHospital) {
            return StayScenario([inHospital](quint16 p) {
                const auto child = newPatient(p);
                if (inHospital)
                    admit(p, child.first);
                // The stay to be moved belongs to another new child, who is in hospital by it. The
                // name returned is that of the child it moves to, whose open stays are counted at
                // the end.
                const std::string stay = admit(p, newPatient(p).first);
                const Json move = {{"Hosp", stay}, {"HospPatient", child.first}};
                return StayWrite{[move](quint16 q) { return updateStay(q, move); }, "Errors/0/message", child.second, stay};
            });
        };
        QTest::newRow("moved to a child at home") << movedTo(false) << false;
        QTest::newRow("moved to a child in hospital") << movedTo(true) << true;
        QTest::newRow("undeleted, not admitted since") << changedThen(deleting("ΝΑΙ"), deleting("ΟΧΙ"), false, false) << false;
        QTest::newRow("undeleted, admitted since") << changedThen(deleting("ΝΑΙ"), deleting("ΟΧΙ"), true, false) << true;
        QTest::newRow("discharge cleared, not admitted since") << changedThen(discharging("01/03/2026"), discharging(""), false, false) << false;
        QTest::newRow("discharge cleared, admitted since") << changedThen(discharging("01/03/2026"), discharging(""), true, false) << true;
        QTest::newRow("undeleted by the admission save, admitted since")
            << changedThen(deleting("ΝΑΙ"), deleting("ΟΧΙ"), true, true) << true;
    }
    void oneOpenStayOnEveryRoute()
    {
        QFETCH(StayScenario, scenario);
        QFETCH(bool, refused);
        // Calling the scenario does the preparation and returns the last write unsent. The stay's
        // id is checked because an admission refused on the way would leave it empty and the test
        // without a stay to look at.
        const StayWrite write = scenario(port());
        QVERIFY(!write.stay.empty());
        const std::string before = stayAsRead(port(), write.stay);
        const Answer a = write.send(port());
        QCOMPARE(a.status, 200);
        if (refused) {
            QCOMPARE(a.at(write.messageAt), std::string("Υπάρχει ενεργή νοσηλεία για τον ασθενή."));
            // The whole row is compared, so a refused write may not have stored part of what it
            // sent, such as the mark taken off while the stay is reported as refused.
            QCOMPARE(stayAsRead(port(), write.stay), before);
        } else {
            QVERIFY2(noErrors(a), a.body.c_str());
            QVERIFY(stayAsRead(port(), write.stay) != before);
        }
        // One in each row, for different reasons: a taken write opens or moves the child's single
        // stay, and a refused one leaves the stay the child already had.
        QCOMPARE(openStaysNamed(port(), write.patientName), 1);
    }

    // The debit note prints the case in Greek, as the certificate does: the
    // child's name, the code and the headings read as written.
    void debitNotePrintsGreek()
    {
        // The child, the doctor and the insurance are read from the backend and sent back as the
        // client would, so the test does not depend on what the samples call them.
        const Answer stay = post(port(), "/hosp/detail", {{"ActiveUser", kStaff}, {"HospNpsCode", "462232"}});
        const std::string hosp = stay.at("Data/0/Hosp"), name = stay.at("Data/0/PatientName");
        // An empty text is contained in every text, so an empty name would pass the search below
        // without having been printed.
        QVERIFY2(!hosp.empty() && !name.empty(), stay.body.c_str());
        const Answer a = post(port(), "/notePdf/createNotePdf",
                              {{"admissionDate", stay.at("Data/0/HospAdmitionDate")}, {"hosp", hosp}, {"patient", name},
                               {"insurance", stay.at("Data/0/InsuranceName")}, {"pediatrician", ""}, {"recommend", ""},
                               {"therapist", stay.at("Data/0/AttendingDoctorName")}, {"nps", "462232"}, {"activeUser", kStaff}});
        QCOMPARE(a.status, 200);
        QCOMPARE(a.type, std::string("application/pdf"));
        const QString text = pdfText(QByteArray::fromStdString(a.body));
        // The heading is in the list beside the case's own values. It is not sent in the request,
        // so it shows that the Greek the backend writes itself can be read from the PDF too.
        for (const QString &shown : {QString::fromStdString(name), QStringLiteral("Χρεωστικό σημείωμα"), QStringLiteral("462232"),
                                     QString::fromStdString(stay.at("Data/0/AttendingDoctorName"))})
            QVERIFY2(text.contains(shown), qPrintable(shown + QStringLiteral(" not in: ") + text));
    }
};

// The .moc file is included after it because the test class is declared in this source file and
// not in a header: the code that Q_OBJECT needs has to be compiled together with the class.
QTEST_MAIN(TestDevBackendGuards)
#include "tst_dev_backend_guards.moc"
