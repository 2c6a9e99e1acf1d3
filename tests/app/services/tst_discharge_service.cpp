/*
 * Exercises how a discharge note travels between the backend's JSON and the client's Discharge
 * object: reading, the printed map, the body sent on saving, and deep copies. Some tests call
 * Discharge::fromJson, toJson and toStoreJson directly; the others go through DischargeRepository
 * to a local FixtureServer that gives a prepared reply and records the request. The init slot
 * gives each test a new server, a signed-in user and a new repository, so replies and request
 * counts do not carry over. Tests with a _data partner run once per row. Expected texts are
 * compared exactly, including key order, because the maps are checked as dumped strings.
 */
#include "models/discharge/discharge.h"
#include "repositories/discharge_repository.h"
#include "support/test_support.h"

#include <QTest>

namespace {

Json parsed(const char *text) { return Json::parse(text); }

// Joins the keys in iteration order, each followed by a bar, so an object with keys a and b gives
// "a|b|". Comparing this one string catches a missing, extra or moved key, and the expected text
// must end with a bar too.
std::string keysOf(const Json &obj)
{
    std::string out;
    for (const auto &[k, v] : obj.items())
        out += k + "|";
    return out;
}

// A realistic note as the backend sends it.
const char *const kSample = R"J({
  "Ονοματεπώνυμο στο ΝΠΣ": "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ",
  "Ονοματεπώνυμο": "ΠΑΠΑΔΟΠΟΥΛΟΣ* ΓΕΩΡΓΙΟΣ",
  "Κωδικός ΝΠΣ": "Ν64-2231",
  "Ημ/νια εισόδου": "14/03/2024",
  "Ημ/νια εξόδου": "17/03/2024",
  "Ώρα εξόδου": "11:30",
  "Κύρια ασφάλιση": "ΕΟΠΥΥ",
  "Δευτερεύουσα ασφάλιση": "INTERAMERICAN",
  "Ποσοστό συμμετοχής": "15",
  "Θεράπων PK": "12",
  "Θεράπων στο ΝΠΣ PK": "7",
  "Θεράπων στο ΝΠΣ": "ΚΩΝΣΤΑΝΤΙΝΟΥ ΕΛΕΝΗ",
  "ExitirioSecondAttending": "3",
  "ExitirioCoAttending": "0",
  "Κλινική": "Παιδιατρική Α",
  "Κλίνη": "204",
  "Πατρώνυμο": "ΝΙΚΟΛΑΟΣ",
  "Φύλο": "Άρρεν",
  "Ημ/νια γέννησης": "02/05/2019",
  "Διεύθυνση": "Λεωφ. Κηφισίας 12, Αθήνα",
  "Τηλέφωνο": "2101234567",
  "ΑΜΚΑ": "02051901234",
  "Έκβαση": "ΙΑΣΗ",
  "Διαγνώσεις εξόδου (ICD-10)": [{"Κωδικός": "J18.9", "Περιγραφή": "Πνευμονία, μη καθορισμένη", "PrimaryFlag": true},
                                 {"Κωδικός": "R50.9"}],
  "Ιατρικές πράξεις": [{"Κωδικός": 17, "Περιγραφή": "Ακτινογραφία θώρακος"}, {"Κωδικός": "18"}, {"Κωδικός": "1Α", "Περιγραφή": "Χ"}],
  "Ιστορικό νοσηλείας": "Πυρετός 3 ημερών.",
  "Οδηγίες εξόδου": "Αντιβίωση 7 ημέρες.",
  "FollowUps": "Επανέλεγχος σε 10 ημέρες",
  "Exitirio": "55", "ExitirioHosp": "3051", "ExitirioNpsCode": "Ν64-2231", "ExitirioDateTime": "2024-03-17 11:30:00",
  "ExitirioStaff": "9", "ExitirioAttending": "7", "ExitirioStatus": "2", "ExitirioOperator": "Χ", "ExitirioModified": "m",
  "ExitirioCreator": "c", "ExitirioCreated": "2024-03-17",
  "PatientIsForeigner": "0",
  "Deleted": "ΟΧΙ",
  "FoolDescription": "2ος όροφος"
})J";

} // namespace

// Qt Test runs the private slots in declaration order, and pairs a slot with the one of the same
// name ending in _data.
class TestDischargeService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    // Built again in init, after the host has been pointed at the current server.
    std::unique_ptr<DischargeRepository> repo;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. The server has
    // to exist before its baseUrl can be used as the host, and the repository is made last, when
    // host and user are both set.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
        repo = std::make_unique<DischargeRepository>(std::make_shared<DischargeService>());
    }

    // Rows for the split of a full name into last and first name. The NPS name is used when it is
    // not empty, otherwise the plain name without its asterisk. Two words split 1+1, three 1+2 and
    // four 2+2; other word counts leave both parts empty and keep the whole text as the full name.
    void nameSplit_data()
    {
        QTest::addColumn<QString>("npsName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("patientName");
        QTest::addColumn<QString>("fullName"); // stored and printed
        // The plain name has no influence on the split here: it ends up only in patientName, while
        // both parts and the full name come from the NPS name.
        QTest::newRow("four words") << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΚΩΣΤΑΣ ΓΕΩΡΓΙΟΣ ΝΙΚΟΣ" << "Χ"
                                    << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΚΩΣΤΑΣ" << "ΓΕΩΡΓΙΟΣ ΝΙΚΟΣ" << "Χ" << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΚΩΣΤΑΣ ΓΕΩΡΓΙΟΣ ΝΙΚΟΣ";
        // With an empty NPS name the plain name is split, after its asterisk is dropped: one word
        // for the last name, the remaining two for the first name.
        QTest::newRow("three words from the name") << "" << "ΠΑΠΑΔΟΠΟΥΛΟΣ* ΓΕΩΡΓΙΟΣ ΝΙΚΟΣ"
                                                   << "ΠΑΠΑΔΟΠΟΥΛΟΣ" << "ΓΕΩΡΓΙΟΣ ΝΙΚΟΣ" << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ ΝΙΚΟΣ"
                                                   << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ ΝΙΚΟΣ";
        QTest::newRow("two words") << "ΟΙΚΟΝΟΜΟΥ ΜΑΡΙΑ" << "ΟΙΚΟΝΟΜΟΥ ΜΑΡΙΑ*" << "ΟΙΚΟΝΟΜΟΥ" << "ΜΑΡΙΑ" << "ΟΙΚΟΝΟΜΟΥ ΜΑΡΙΑ"
                                   << "ΟΙΚΟΝΟΜΟΥ ΜΑΡΙΑ";
        // The split is at single blanks, so two blanks in a row give three pieces with an empty
        // one in the middle. The first name is then the empty piece, a blank and ΜΑΡΙΑ, which is
        // why it begins with a blank, and joining the parts restores the double blank.
        QTest::newRow("double blank") << "ΟΙΚΟΝΟΜΟΥ  ΜΑΡΙΑ" << "" << "ΟΙΚΟΝΟΜΟΥ" << " ΜΑΡΙΑ" << "" << "ΟΙΚΟΝΟΜΟΥ  ΜΑΡΙΑ";
        QTest::newRow("five words keep the text") << "Α Β Γ Δ Ε" << "Α Β Γ Δ Ε*" << "" << "" << "Α Β Γ Δ Ε" << "Α Β Γ Δ Ε";
        QTest::newRow("one word keeps the text") << "" << "ΠΑΠΑΔΟΠΟΥΛΟΣ" << "" << "" << "ΠΑΠΑΔΟΠΟΥΛΟΣ" << "ΠΑΠΑΔΟΠΟΥΛΟΣ";
        // A one-word NPS name cannot be split, yet the two-word plain name is not tried in its
        // place, so both parts stay empty.
        QTest::newRow("NPS name wins even unsplit") << "ΜΟΝΟΛΕΞΗ" << "ΔΥΟ ΛΕΞΕΙΣ" << "" << "" << "ΔΥΟ ΛΕΞΕΙΣ" << "ΜΟΝΟΛΕΞΗ";
        QTest::newRow("no name at all") << "" << "" << "" << "" << "" << "";
    }
    void nameSplit()
    {
        QFETCH(QString, npsName);
        QFETCH(QString, name);
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(QString, patientName);
        QFETCH(QString, fullName);
        Json form = Json::object();
        form["Ονοματεπώνυμο στο ΝΠΣ"] = npsName.toStdString();
        form["Ονοματεπώνυμο"] = name.toStdString();
        // Both keys are present in every row, so an empty column tests an empty text, not a
        // missing key.
        const Discharge d = Discharge::fromJson(form);
        QCOMPARE(d.patient->lastName, std::optional<QString>(lastName));
        QCOMPARE(d.patient->firstName, std::optional<QString>(firstName));
        QCOMPARE(d.patient->name, std::optional<QString>(patientName));
        // The full name goes out under different keys: the print map uses the plain name key, the
        // store body the NPS one. Both must carry the same text.
        QCOMPARE(d.toJson()["Ονοματεπώνυμο"], Json(fullName.toStdString()));
        QCOMPARE(d.toJson()["Επώνυμο"], Json(lastName.toStdString()));
        QCOMPARE(d.toStoreJson(QString("x"))["Ονοματεπώνυμο στο ΝΠΣ"], Json(fullName.toStdString()));
    }

    // An empty object must still give a complete Discharge: the nested parts exist, so callers can
    // follow them without checking, and absent values get the defaults checked below.
    void defaults()
    {
        const Discharge d = Discharge::fromJson(Json::object());
        QVERIFY(d.hosp && d.patient && d.outcome && d.exitirio && d.mdiagnosis && d.medProcedures);
        QVERIFY(d.hosp->insurance && d.hosp->secondaryInsurance && d.hosp->clinic && d.hosp->room && d.hosp->attendingDoctor &&
                d.hosp->secondaryAttendingDoctor && d.hosp->coAttendingDoctor);
        QCOMPARE(d.outcome->description, std::optional<QString>("ΙΑΣΗ - ΒΕΛΤΙΩΣΗ"));
        // The attending doctor in NPS has a default name and pk, unlike the plain attending
        // doctor, whose pk falls back to 0, and the insurance, whose pk stays unset.
        QCOMPARE(d.hosp->attendingDoctorInNps->name, std::optional<QString>("ΜΕΡΤΙΚΑΣ"));
        QCOMPARE(d.hosp->attendingDoctorInNps->pk, std::optional<qint64>(1));
        QCOMPARE(d.hosp->attendingDoctor->pk, std::optional<qint64>(0));
        QVERIFY(!(d.hosp->insurance->pk).has_value());
        QCOMPARE(d.hosp->npsCode, std::optional<QString>(""));
        // Deleted stays unset when its key is missing, whereas missing texts such as npsCode
        // become "". The print map shows the difference: null for Deleted, "" for the clinic code.
        QVERIFY(!(d.deleted).has_value());
        QCOMPARE(d.exitirio->exitirioStatus, std::optional<QString>(""));
        const Json print = d.toJson();
        QCOMPARE(print["Θεράπων Στο ΝΠΣ"], Json("ΜΕΡΤΙΚΑΣ"));
        QCOMPARE(print["Θεράπων Στο ΝΠΣ PK"], Json(1));
        QCOMPARE(print["Deleted"], Json(nullptr));
        QCOMPARE(print["Κωδικός Κλινικής"], Json(""));
        QCOMPARE(print["Έκβαση"], Json("ΙΑΣΗ - ΒΕΛΤΙΩΣΗ"));
        QCOMPARE(d.toStoreJson(QString("x"))["Θεράπων στο ΝΠΣ PK"], Json(1));
    }

    // A pk that is present but not numeric is not an error and does not fall back to the default
    // number 1. It is left unset, which the print map shows as the text "1" and the store body as
    // null.
    void attendingPkNotANumber()
    {
        const Discharge d = Discharge::fromJson(parsed(R"J({"Θεράπων στο ΝΠΣ PK":"ΑΒ","Θεράπων στο ΝΠΣ":"Χ"})J"));
        QVERIFY(!(d.hosp->attendingDoctorInNps->pk).has_value());
        QCOMPARE(d.toJson()["Θεράπων Στο ΝΠΣ PK"], Json("1")); // the text, not the number
        QCOMPARE(d.toJson()["Θεράπων Στο ΝΠΣ"], Json("Χ"));
        QCOMPARE(d.toStoreJson(QString("x"))["Θεράπων στο ΝΠΣ PK"], Json(nullptr));
    }

    // Each reply has one fault, and each must make the whole call fail instead of yielding a
    // partly filled note. Pks of doctors must come as text, so even a plain 12 is refused, while a
    // procedure code may be a number or a text but not a boolean.
    void wrongTypesFailTheCall_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("PK as number") << QByteArray(R"J({"Θεράπων PK":12})J");
        QTest::newRow("NPS PK as number") << QByteArray(R"J({"Θεράπων στο ΝΠΣ PK":1})J");
        QTest::newRow("text as number") << QByteArray(R"J({"Κωδικός ΝΠΣ":64})J");
        QTest::newRow("text as boolean") << QByteArray(R"J({"Έκβαση":true})J");
        QTest::newRow("name as list") << QByteArray(R"J({"Ονοματεπώνυμο":["Α"]})J");
        QTest::newRow("diagnoses as object") << QByteArray(R"J({"Διαγνώσεις εξόδου (ICD-10)":{}})J");
        QTest::newRow("diagnosis as text") << QByteArray(R"J({"Διαγνώσεις εξόδου (ICD-10)":["J18"]})J");
        QTest::newRow("PrimaryFlag as text") << QByteArray(R"J({"Διαγνώσεις εξόδου (ICD-10)":[{"PrimaryFlag":"true"}]})J");
        QTest::newRow("diagnosis code as number") << QByteArray(R"J({"Διαγνώσεις εξόδου (ICD-10)":[{"Κωδικός":18}]})J");
        QTest::newRow("procedures as text") << QByteArray(R"J({"Ιατρικές πράξεις":"x"})J");
        QTest::newRow("procedure code as boolean") << QByteArray(R"J({"Ιατρικές πράξεις":[{"Κωδικός":true}]})J");
        QTest::newRow("Exitirio field as number") << QByteArray(R"J({"ExitirioStatus":2})J");
        QTest::newRow("Deleted as number") << QByteArray(R"J({"Deleted":0})J");
        QTest::newRow("floor as object") << QByteArray(R"J({"FoolDescription":{}})J");
        QTest::newRow("a list") << QByteArray(R"J([])J");
        // Cut off after the colon, so the parser itself fails; the rows above are valid JSON of
        // the wrong shape.
        QTest::newRow("not JSON") << QByteArray(R"J({"Κλίνη":)J");
        // A pk the client cannot hold whole is refused, never saved back as no doctor.
        QTest::newRow("PK at 2^63") << QByteArray(R"J({"Θεράπων PK":"9223372036854775808"})J");
        // This value fits an unsigned 64-bit integer but not a signed one. Reading it as unsigned
        // and converting would turn it into -1, so the range has to be checked against qint64.
        QTest::newRow("NPS PK at 2^64 - 1") << QByteArray(R"J({"Θεράπων στο ΝΠΣ PK":"18446744073709551615"})J");
        QTest::newRow("second attending below -2^63") << QByteArray(R"J({"ExitirioSecondAttending":"-9223372036854775809"})J");
        QTest::newRow("co-attending at 2^64") << QByteArray(R"J({"ExitirioCoAttending":"18446744073709551616"})J");
        // The same limit for a code sent as a JSON number: the greatest qint64 is
        // 9223372036854775807, one less than this. The next row sends its code as text, so both
        // ways of reading are covered.
        QTest::newRow("procedure code at 2^63") << QByteArray(R"J({"Ιατρικές πράξεις":[{"Κωδικός":9223372036854775808}]})J");
        QTest::newRow("procedure code text at 2^64 - 1") << QByteArray(R"J({"Ιατρικές πράξεις":[{"Κωδικός":"18446744073709551615"}]})J");
    }
    // The bad reply arrives with a normal status, so the failure comes from reading the body. It
    // must reach the caller as an error result of kind Format, not as an exception.
    void wrongTypesFailTheCall()
    {
        QFETCH(QByteArray, reply);
        server->on("GET", "/discharge/3051", FixtureServer::Reply::json(reply));
        const auto r = await(repo->getDischarge("3051"));
        QVERIFY(r.isError());
        QCOMPARE(r.error().kind(), FailureKind::Format);
    }

    // Values chosen to change if a 32-bit integer is used on the way: 4294967308 is 2^32 + 12 and
    // would shrink to 12, and -2147483649 is one below the smallest 32-bit value. The first
    // procedure code is the greatest qint64, so the limit itself is still accepted.
    void pksPastThirtyTwoBitsAreKept()
    {
        const Discharge d = Discharge::fromJson(
            parsed(R"J({"Θεράπων PK":"4294967308","ExitirioCoAttending":"-2147483649","Ιατρικές πράξεις":[{"Κωδικός":9223372036854775807},{"Κωδικός":"2147483648"}]})J"));
        QCOMPARE(d.hosp->attendingDoctor->pk, std::optional<qint64>(4294967308));
        QCOMPARE(d.hosp->coAttendingDoctor->pk, std::optional<qint64>(-2147483649));
        QCOMPARE((*d.medProcedures)[0].pk, std::optional<qint64>(9223372036854775807));
        QCOMPARE((*d.medProcedures)[1].pk, std::optional<qint64>(2147483648));
    }

    void getDischargeReadsTheSample()
    {
        signInAs(QString()); // needs nobody
        // The code is percent-encoded as UTF-8: the Greek capital Ν becomes %CE%9D and the slash
        // %2F. An unencoded slash would split the code into two path segments and miss this route.
        server->on("GET", "/discharge/%CE%9D64%2F2231", FixtureServer::Reply::json(kSample));
        const auto r = await(repo->getDischarge("Ν64/2231"));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(server->lastRequest()->target, QByteArray("/discharge/%CE%9D64%2F2231"));
        const Discharge &d = r.value();
        // Read from the reply, which has a hyphen, and not copied from the requested code, which
        // has a slash.
        QCOMPARE(d.hosp->npsCode, std::optional<QString>("Ν64-2231"));
        QCOMPARE(d.hosp->insurance->name, std::optional<QString>("ΕΟΠΥΥ"));
        QCOMPARE(d.hosp->attendingDoctor->pk, std::optional<qint64>(12));
        // The sample gives only a pk for this doctor, so the name stays unset instead of becoming
        // "".
        QVERIFY(!(d.hosp->attendingDoctor->name).has_value());
        QCOMPARE(d.hosp->secondaryAttendingDoctor->pk, std::optional<qint64>(3));
        QCOMPARE(d.hosp->room->name, std::optional<QString>("204"));
        QCOMPARE(d.patient->lastName, std::optional<QString>("ΠΑΠΑΔΟΠΟΥΛΟΣ"));
        QCOMPARE(d.patient->name, std::optional<QString>("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"));
        QCOMPARE(d.mdiagnosis->size(), 2);
        QCOMPARE((*d.mdiagnosis)[0].primaryFlag, std::optional<bool>(true));
        // The second diagnosis has only a code. Its missing flag is read as false and its missing
        // description as "", whereas MDiagnosis::fromJson on its own leaves the name unset, as the
        // icd10Entry rows show.
        QCOMPARE((*d.mdiagnosis)[1].primaryFlag, std::optional<bool>(false));
        QCOMPARE((*d.mdiagnosis)[1].name, std::optional<QString>(""));
        QCOMPARE(d.medProcedures->size(), 3);
        QCOMPARE((*d.medProcedures)[0].pk, std::optional<qint64>(17));
        // The first code is sent as the number 17 and this one as the text "18"; both end up as
        // integers.
        QCOMPARE((*d.medProcedures)[1].pk, std::optional<qint64>(18));
        QCOMPARE((*d.medProcedures)[1].name, std::optional<QString>(""));
        // "1Α" is not a number, so the pk is unset but the row is kept with its description. A
        // numeric code that is too large fails the whole call instead.
        QVERIFY(!((*d.medProcedures)[2].pk).has_value());
        QCOMPARE(d.exitirio->exitirioHosp, std::optional<QString>("3051"));
        QCOMPARE(d.floorDescription, std::optional<QString>("2ος όροφος"));
        QCOMPARE(d.deleted, std::optional<QString>("ΟΧΙ"));
        QCOMPARE(d.outcome->description, std::optional<QString>("ΙΑΣΗ"));
    }

    // Fixes the names and the order of the printed keys. This relies on Json keeping insertion
    // order, as the expected list is not alphabetical.
    void printMap()
    {
        const Json print = Discharge::fromJson(parsed(kSample)).toJson();
        QCOMPARE(keysOf(print),
                 std::string("Κωδικός ΝΠΣ|Ημ/νια εισόδου|Ημ/νια εξόδου|Ώρα εξόδου|Κύρια ασφάλιση|Δευτερεύουσα ασφάλιση|Ποσοστό συμμετοχής|"
                             "Θεράπων Στο ΝΠΣ|Θεράπων Στο ΝΠΣ PK|Θεράπων|Συνθεράπων|Συνπαρακολούθηση|Κλινική|Κωδικός Κλινικής|Κλίνη|"
                             "Επώνυμο|Όνομα|Ονοματεπώνυμο|Πατρώνυμο|Φύλο|Ημ/νια γέννησης|Διεύθυνση|Τηλέφωνο|ΑΜΚΑ|Έκβαση|"
                             "Διαγνώσεις εξόδου (ICD-10)|Ιατρικές πράξεις|Ιστορικό νοσηλείας|Οδηγίες εξόδου|FollowUps|Exitirio|"
                             "ExitirioHosp|ExitirioNpsCode|ExitirioDateTime|ExitirioStaff|ExitirioAttending|ExitirioStatus|"
                             "ExitirioOperator|ExitirioModified|ExitirioCreator|ExitirioCreated|PatientIsForeigner|Deleted|"));
        QCOMPARE(print["Θεράπων Στο ΝΠΣ"], Json("ΚΩΝΣΤΑΝΤΙΝΟΥ ΕΛΕΝΗ"));
        QCOMPARE(print["Θεράπων Στο ΝΠΣ PK"], Json(7));
        // These three entries print names, not pks. The sample gives no names for these doctors,
        // so they print null.
        QCOMPARE(print["Θεράπων"], Json(nullptr));
        QCOMPARE(print["Συνθεράπων"], Json(nullptr));
        QCOMPARE(print["Συνπαρακολούθηση"], Json(nullptr));
        // The floor description is printed under the clinic code key and has no key of its own in
        // the map.
        QCOMPARE(print["Κωδικός Κλινικής"], Json("2ος όροφος"));
        QCOMPARE(print["Ονοματεπώνυμο"], Json("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"));
        QCOMPARE(print["Διαγνώσεις εξόδου (ICD-10)"].dump(),
                 std::string(R"J([{"Κωδικός":"J18.9","Περιγραφή":"Πνευμονία, μη καθορισμένη","PrimaryFlag":true},)J"
                             R"J({"Κωδικός":"R50.9","Περιγραφή":"","PrimaryFlag":false}])J"));
        // The unreadable code of the third procedure prints as null, and the row stays in its
        // place with its description.
        QCOMPARE(print["Ιατρικές πράξεις"].dump(),
                 std::string(R"J([{"Κωδικός":17,"Περιγραφή":"Ακτινογραφία θώρακος"},{"Κωδικός":18,"Περιγραφή":""},)J"
                             R"J({"Κωδικός":null,"Περιγραφή":"Χ"}])J"));
        QCOMPARE(print["ExitirioStatus"], Json("2"));
    }

    // A Discharge that never went through fromJson still prints all 43 keys. Only the NPS doctor
    // has a fallback, and its pk is the text "1" here, whereas an empty object read by fromJson
    // prints the number 1.
    void emptyDischargePrintMap()
    {
        const Json print = Discharge{}.toJson();
        QCOMPARE(int(print.size()), 43);
        for (const auto &[k, v] : print.items()) {
            if (k == "Θεράπων Στο ΝΠΣ")
                QCOMPARE(v, Json("ΜΕΡΤΙΚΑΣ"));
            else if (k == "Θεράπων Στο ΝΠΣ PK")
                QCOMPARE(v, Json("1"));
            else
                QVERIFY2(v.is_null(), k.c_str());
        }
    }

    // A successful status with an empty plain-text body counts as stored, so the reply is not
    // required to be JSON.
    void storeBody()
    {
        server->on("POST", "/discharge", FixtureServer::Reply::text("", "text/plain"));
        Discharge d = Discharge::fromJson(parsed(kSample));
        // Replaces the "2" from the sample, so the body below proves that the status key is filled
        // from this field at the time of saving.
        d.exitirio->exitirioStatus = "ΟΡΙΣΤΙΚΟ";
        const auto r = await(repo->storeDischarge(SessionScope(), d));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const Json body = bodyJson(*server->lastRequest());
        // The store body is narrower than the print map: procedures, insurance and room are not
        // sent, and diagnoses go without their descriptions. The user name comes from the session
        // and not from the note.
        QCOMPARE(body.dump(),
                 std::string(R"J({"Κωδικός ΝΠΣ":"Ν64-2231","ActiveUser":"ΓΙΑΤΡΟΣ1","Ονοματεπώνυμο στο ΝΠΣ":"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ",)J"
                             R"J("Κατάσταση":"ΟΡΙΣΤΙΚΟ","Πατρώνυμο":"ΝΙΚΟΛΑΟΣ","Φύλο":"Άρρεν","Ημ/νια γέννησης":"02/05/2019",)J"
                             R"J("Διεύθυνση":"Λεωφ. Κηφισίας 12, Αθήνα","Τηλέφωνο":"2101234567","ΑΜΚΑ":"02051901234",)J"
                             R"J("Θεράπων στο ΝΠΣ PK":7,"ExitirioDateTime":"2024-03-17 11:30:00","Έκβαση":"ΙΑΣΗ",)J"
                             R"J("Ιστορικό νοσηλείας":"Πυρετός 3 ημερών.","Οδηγίες εξόδου":"Αντιβίωση 7 ημέρες.",)J"
                             R"J("FollowUps":"Επανέλεγχος σε 10 ημέρες",)J"
                             R"J("Διαγνώσεις εξόδου (ICD-10)":[{"Κωδικός":"J18.9","PrimaryFlag":true},{"Κωδικός":"R50.9","PrimaryFlag":false}]})J"));
    }

    // Saving a note does not need a signed-in user: the request goes out with ActiveUser null. The
    // body keeps its 17 keys even for an empty Discharge, so absent values are sent as null or
    // empty instead of being left out.
    void storeWithoutStaffStillSends()
    {
        signInAs(QString());
        server->on("POST", "/discharge", FixtureServer::Reply::json("{}"));
        const auto r = await(repo->storeDischarge(SessionScope(), Discharge{}));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const Json body = bodyJson(*server->lastRequest());
        QCOMPARE(body["ActiveUser"], Json(nullptr));
        QCOMPARE(int(body.size()), 17);
    }

    void statusFailures()
    {
        server->on("POST", "/discharge", FixtureServer::Reply::withStatus(412));
        server->on("GET", "/discharge/7", FixtureServer::Reply::withStatus(404));
        QCOMPARE(await(repo->storeDischarge(SessionScope(), Discharge{})).errorText(), QString("Discharge API response: 412"));
        QCOMPARE(await(repo->getDischarge("7")).errorText(), QString("Discharge API response: 404"));
        // This id fails before a request is made. The count below proves it: only the POST and the
        // GET for 7 reached the server.
        QVERIFY(await(repo->getDischarge("..")).isError());
        QCOMPARE(int(server->requests().size()), 2);
    }

    // Changes a copy at several depths, from a direct part to a list entry and a doctor inside
    // hosp, and checks that the original keeps its values. A new nested part has to be covered by
    // copy() too, or the two objects could share it.
    void copyIsIndependent()
    {
        const Discharge original = Discharge::fromJson(parsed(kSample));
        Discharge copy = original.copy();
        copy.outcome->description = "ΘΑΝΑΤΟΣ";
        (*copy.mdiagnosis)[0].pk = "A00";
        // The copy now has three diagnoses; the original must still have two, so the list itself
        // is separate and not just its entries.
        copy.mdiagnosis->append(MDiagnosis{"B00", "x", false});
        copy.hosp->room->name = "301 Α";
        copy.hosp->attendingDoctor->name = "Δρ. Χ";
        copy.patient->firstName = "ΝΙΚΟΣ";
        QCOMPARE(original.outcome->description, std::optional<QString>("ΙΑΣΗ"));
        QCOMPARE((*original.mdiagnosis)[0].pk, std::optional<QString>("J18.9"));
        QCOMPARE(original.mdiagnosis->size(), 2);
        QCOMPARE(original.hosp->room->name, std::optional<QString>("204"));
        QVERIFY(!(original.hosp->attendingDoctor->name).has_value());
        QCOMPARE(original.patient->firstName, std::optional<QString>("ΓΕΩΡΓΙΟΣ"));
        // and the other way round
        Discharge source = original.copy();
        // Here the source is changed after the copy was taken, and the copy must keep the earlier
        // room.
        const Discharge snapshot = source.copy();
        source.hosp->room->name = "999";
        QCOMPARE(snapshot.hosp->room->name, std::optional<QString>("204"));
    }

    // Rows for one diagnosis entry read alone. When readable is false the last two columns are
    // placeholders, since no object exists to compare.
    void icd10Entry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("hasName");
        QTest::addColumn<bool>("primary");
        QTest::newRow("full") << QByteArray(R"J({"Κωδικός":"A00","Περιγραφή":"Χολέρα","PrimaryFlag":true})J") << true << true << true;
        QTest::newRow("no flag") << QByteArray(R"J({"Κωδικός":"A00","Περιγραφή":"Χολέρα"})J") << true << true << false;
        QTest::newRow("no description") << QByteArray(R"J({"Κωδικός":"A00"})J") << true << false << false;
        // A null flag counts as missing and gives false, but the number 1 in the next row is
        // refused: numbers are not converted to booleans.
        QTest::newRow("null flag") << QByteArray(R"J({"PrimaryFlag":null})J") << true << false << false;
        QTest::newRow("flag a number") << QByteArray(R"J({"PrimaryFlag":1})J") << false << false << false;
        QTest::newRow("code a number") << QByteArray(R"J({"Κωδικός":1})J") << false << false << false;
    }
    void icd10Entry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, readable);
        QFETCH(bool, hasName);
        QFETCH(bool, primary);
        // Reading an entry directly throws OVFailure. The check of readable in each branch makes
        // the test fail both when a bad entry is accepted and when a good one is refused.
        try {
            const MDiagnosis d = MDiagnosis::fromJson(Json::parse(entry.constData()));
            QVERIFY(readable);
            QCOMPARE(d.name.has_value(), hasName);
            // The flag must be set to false, not left unset, when the entry has none.
            QCOMPARE(d.primaryFlag, std::optional<bool>(primary));
        } catch (const OVFailure &f) {
            QVERIFY(!readable);
            QCOMPARE(f.kind(), FailureKind::Format);
        }
    }
};

// Runs without a GUI but still with a Qt event loop. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDischargeService)
#include "tst_discharge_service.moc"
