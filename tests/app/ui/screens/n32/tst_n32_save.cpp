#include "n32_fixture.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/screens/n32/widgets/form_widgets/ov_select_form_field.h"
#include "support/reply_gate.h"
#include "utils/account_store.h"
#include "utils/utils.h"

#include "../../core/kit_test_util.h"

#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using Reply = FixtureServer::Reply;

const QString kSaved = QStringLiteral("Αποθηκεύτηκε");

// One stop of the save: what the backend says, what was sent up to the stop,
// what the wizard keeps and what the snack bar reads (and the failure's own
// text, where that is not meant for the user).
struct N32StopRow {
    const char *name;
    std::function<void(N32Backend &)> script;
    QList<QByteArray> sent;
    std::optional<QString> patient;
    std::optional<QString> hosp;
    bool hospStored;
    QString snack;
    ActiveStep step = ActiveStep::admission;
    QString technical = {};
    // What the snack bar adds once part of the admission is stored: which
    // stores went through and which did not.
    QString progress = {};
};

// The stores a stop leaves unsent, from the one after the named step on.
const QString kN32AfterER = QStringLiteral("σύνδεση εισαγωγής με Τ.Ε.Π., ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής.");
const QString kN32AfterHosp = QStringLiteral("Τ.Ε.Π., ") + kN32AfterER;

const QList<N32StopRow> &n32StopRows()
{
    static const QList<N32StopRow> rows{
        {"same name stored (12)",
         [](N32Backend &b) { b.server.on("POST", "/patients", Reply::json(N32Backend::storePatientReply("12", ""))); },
         {"/patients"}, std::nullopt, std::nullopt, false,
         QStringLiteral("Υπάρχει καταχωρημένος ασθενής με ίδιο ονοματεπώνυμο. Προσθέστε πατρώνυμο ή/και "
                        "μητρώνυμο και επαναλάβετε την αποθήκευση.")},
        {"patient code 2 records nothing",
         [](N32Backend &b) { b.server.on("POST", "/patients", Reply::json(N32Backend::storePatientReply("2", "10077"))); },
         {"/patients"}, std::nullopt, std::nullopt, false,
         QStringLiteral("Η αποθήκευση ασθενή δεν έδωσε κωδικό ασθενή.")},
        {"unknown patient code",
         [](N32Backend &b) { b.server.on("POST", "/patients", Reply::json(N32Backend::storePatientReply("7", ""))); },
         {"/patients"}, std::nullopt, std::nullopt, false, QStringLiteral("Μη αναμενόμενο σφάλμα (7)")},
        {"admission refused",
         [](N32Backend &b) { b.server.on("GET", "/hosp/admissionAllowed", Reply::text("false", "text/plain")); },
         {"/patients", "/hosp/admissionAllowed"}, QStringLiteral("10077"), std::nullopt, false,
         QStringLiteral("Υπάρχει ενεργή νοσηλεία για τον ασθενή."), ActiveStep::admission, {},
         QStringLiteral("Αποθηκεύτηκε: ασθενής. Δεν στάλθηκαν: εισαγωγή, ") + kN32AfterHosp},
        {"hospitalization store fails",
         [](N32Backend &b) { b.server.on("POST", "/hosp", Reply::withStatus(500)); },
         {"/patients", "/hosp/admissionAllowed", "/hosp"}, QStringLiteral("10077"), std::nullopt, false,
         OVError::kServerFailureText, ActiveStep::admission, QStringLiteral("Hosp API response: 500"),
         QStringLiteral("Αποθηκεύτηκε: ασθενής. Απέτυχε: εισαγωγή. Δεν στάλθηκαν: ") + kN32AfterHosp},
        {"hospitalization store outdated (412)",
         [](N32Backend &b) { b.server.on("POST", "/hosp", Reply::withStatus(412)); },
         {"/patients", "/hosp/admissionAllowed", "/hosp"}, QStringLiteral("10077"), std::nullopt, false,
         Utils::kUpgradeText, ActiveStep::error, QStringLiteral("Hosp API response: 412"),
         QStringLiteral("Αποθηκεύτηκε: ασθενής. Απέτυχε: εισαγωγή. Δεν στάλθηκαν: ") + kN32AfterHosp},
        {"hospitalization reply with errors",
         [](N32Backend &b) {
             const Json errors = Json::array({{{"Code", "E_REQ"}, {"Field", "HospClinic"}, {"Message", "Λείπει η κλινική"}}});
             b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("", "", errors)));
         },
         {"/patients", "/hosp/admissionAllowed", "/hosp"}, QStringLiteral("10077"), std::nullopt, false,
         QStringLiteral("Λείπει η κλινική (E_REQ / HospClinic)"), ActiveStep::admission, {},
         QStringLiteral("Αποθηκεύτηκε: ασθενής. Απέτυχε: εισαγωγή. Δεν στάλθηκαν: ") + kN32AfterHosp},
        {"hospitalization without id",
         [](N32Backend &b) { b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("", ""))); },
         {"/patients", "/hosp/admissionAllowed", "/hosp"}, QStringLiteral("10077"), std::nullopt, false,
         QStringLiteral("Η αποθήκευση εισαγωγής δεν έδωσε κωδικό εισαγωγής."), ActiveStep::admission, {},
         QStringLiteral("Αποθηκεύτηκε: ασθενής. Απέτυχε: εισαγωγή. Δεν στάλθηκαν: ") + kN32AfterHosp},
        {"ER reply with errors",
         [](N32Backend &b) {
             b.server.on("POST", "/er", Reply::json(N32Backend::storeERReply("", Json::array({{{"code", "ER_LOCKED"}}}))));
         },
         {"/patients", "/hosp/admissionAllowed", "/hosp", "/er"}, QStringLiteral("10077"), QStringLiteral("4001"), true,
         QStringLiteral("Η αποθήκευση Τ.Ε.Π. απέτυχε (κωδικός ER_LOCKED)."), ActiveStep::admission, {},
         QStringLiteral("Αποθηκεύτηκαν: ασθενής, εισαγωγή. Απέτυχε: Τ.Ε.Π. Δεν στάλθηκαν: ") + kN32AfterER},
        {"ER with an empty id",
         [](N32Backend &b) { b.server.on("POST", "/er", Reply::json(N32Backend::storeERReply(""))); },
         {"/patients", "/hosp/admissionAllowed", "/hosp", "/er"}, QStringLiteral("10077"), QStringLiteral("4001"), true,
         QStringLiteral("Η αποθήκευση Τ.Ε.Π. δεν έδωσε κωδικό Τ.Ε.Π."), ActiveStep::admission, {},
         QStringLiteral("Αποθηκεύτηκαν: ασθενής, εισαγωγή. Απέτυχε: Τ.Ε.Π. Δεν στάλθηκαν: ") + kN32AfterER},
        {"link refused",
         [](N32Backend &b) {
             const Json errors = Json::array({{{"Code", "E_LINK"}, {"Field", "HospER"}, {"Message", "Άγνωστη επίσκεψη"}}});
             b.server.onSequence("POST", "/hosp",
                                 {Reply::json(N32Backend::storeHospReply("4001", "452999")),
                                  Reply::json(N32Backend::storeHospReply("", "", errors))});
         },
         {"/patients", "/hosp/admissionAllowed", "/hosp", "/er", "/hosp"}, QStringLiteral("10077"), QStringLiteral("4001"),
         true, QStringLiteral("Άγνωστη επίσκεψη (E_LINK / HospER)"), ActiveStep::admission, {},
         QStringLiteral("Αποθηκεύτηκαν: ασθενής, εισαγωγή, Τ.Ε.Π. Απέτυχε: σύνδεση εισαγωγής με Τ.Ε.Π. Δεν στάλθηκαν: "
                        "ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής.")},
    };
    return rows;
}

// A wizard on the admission step with every required field filled.
struct N32SaveSetup {
    N32Backend b;
    TestWindow win;
    std::shared_ptr<N32ViewModel> vm;
    N32SaveSetup()
    {
        N32Backend::signInDoctor();
        b.answerSave();
        vm = b.makeViewModel();
        await(vm->goToTep());
        N32Backend::fillAdmission(*vm);
    }
    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
    const FixtureServer::Request *last(const QByteArray &path) const
    {
        static std::vector<FixtureServer::Request> kept;
        kept = b.requestsTo(path);
        return kept.empty() ? nullptr : &kept.back();
    }
};

QByteArray n32Query(const FixtureServer::Request &r) { return r.query; }

// An admission of the record, as a save of this client left it.
N32RecordedSave n32Recorded(const QString &id, const QString &hosp, bool whole)
{
    N32RecordedSave save;
    save.id = id;
    save.patient = QStringLiteral("10005");
    save.hosp = hosp;
    save.nps = hosp.isEmpty() ? QString() : QStringLiteral("45") + hosp;
    save.amka = QStringLiteral("01031212345");
    save.admissionDate = QStringLiteral("05/03/2024");
    save.steps.fill(whole ? N32StepOutcome::stored : N32StepOutcome::notSent);
    save.steps[kN32StepPatient] = N32StepOutcome::kept;
    save.steps[kN32StepHosp] = hosp.isEmpty() ? N32StepOutcome::unknown : N32StepOutcome::stored;
    if (whole)
        save.steps.fill(N32StepOutcome::stored);
    return save;
}

// The record's file, written over with `content`.
void n32SpoilRecord(const QByteArray &content)
{
    N32SaveRecord::put(Session::key(), n32Recorded(QStringLiteral("spoilt"), QStringLiteral("3051"), false));
    const QDir dir(AccountStore::folder());
    const QStringList files = dir.entryList({QStringLiteral("admission-saves-*.json")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(dir.filePath(files.first()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestN32Save : public QObject {
    Q_OBJECT
    // "Today" is one fixed day while the tests run.
    PinnedClock _clock;
private Q_SLOTS:
    void stops_data();
    void stops();
    void stepBodies();
    void halfDoneAdmissionIsCompleted_data();
    void halfDoneAdmissionIsCompleted();
    void refusedCheckIsConfirmed_data();
    void refusedCheckIsConfirmed();
    void pendingAdmissionOfAPatientInHospital();
    void preconditionsSendNothing_data();
    void preconditionsSendNothing();
    void laterStepFailuresAreNotSuccess_data();
    void laterStepFailuresAreNotSuccess();
    void failedDocumentsInSlotOrder();
    void exceptionInsideAStepLowersTheVeil();
    void newEntryDuringASave();
    void patientLookupsSettleFirst_data();
    void patientLookupsSettleFirst();
    void secondSaveKeepsTheStoredNoteLink();
    void selectAndSaveReadANameAlike_data();
    void selectAndSaveReadANameAlike();
    void admittingDoctorAsTheStaffListNamesThem_data();
    void admittingDoctorAsTheStaffListNamesThem();
    void damagedRecordNeverStopsTheWizard_data();
    void damagedRecordNeverStopsTheWizard();
    void unfinishedAdmissionsToldOnOpen();
    void wholeAdmissionsAreKeptDays_data();
    void wholeAdmissionsAreKeptDays();
    void recordDropsWhatTheBackendShowsDone_data();
    void recordDropsWhatTheBackendShowsDone();
    void unfinishedToldOnlyWhileTrue_data();
    void unfinishedToldOnlyWhileTrue();
    void ownSaveRunningIsNotToldUnfinished();
    void recordHeldByAnotherWindowIsSaidOnTheVeil_data();
    void recordHeldByAnotherWindowIsSaidOnTheVeil();
    void lateLoadOfALeftEntryKeepsToItself();
    void aClaimWhoseRequestNeverLeftIsCleared_data();
    void aClaimWhoseRequestNeverLeftIsCleared();
    void aSearchNamingTheStayKeepsItsEntry();
    void searchOffersWhatTheRecordOwes_data();
    void searchOffersWhatTheRecordOwes();
    void documentsSaidAsWhatCame_data();
    void documentsSaidAsWhatCame();
    void aSlotFoundStoredIsRecordedStored();
};

void TestN32Save::stops_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < n32StopRows().size(); ++i)
        QTest::newRow(n32StopRows()[i].name) << i;
}

void TestN32Save::stops()
{
    QFETCH(int, row);
    const N32StopRow &r = n32StopRows()[row];
    N32SaveSetup s;
    r.script(s.b);
    await(s.vm->saveTepDetails());
    QCOMPARE(s.b.savePaths(), r.sent);
    QCOMPARE(s.vm->patientData().patient.value_or(QString()), r.patient.value_or(QString()));
    QCOMPARE(s.vm->isNewPatient->value(), !r.patient.has_value());
    QCOMPARE(s.vm->hospData().hosp.value_or(QString()), r.hosp.value_or(QString()));
    QCOMPARE(s.vm->isHospStored->value(), r.hospStored);
    QVERIFY(!s.vm->isBusy->value());
    QVERIFY(s.vm->lastError());
    QCOMPARE(s.vm->lastError()->toString(), r.technical.isEmpty() ? r.snack : r.technical);
    QCOMPARE(s.snack(), r.progress.isEmpty() ? r.snack : r.snack + QLatin1Char('\n') + r.progress);
    QVERIFY2(!latinOnly(s.snack()), qPrintable(s.snack()));
    QCOMPARE(s.vm->activeStep->value(), r.step);
    // What was typed stays.
    QCOMPARE(s.vm->lastNameController->text(), QStringLiteral("Παπαδόπουλος"));
    QCOMPARE(s.vm->dateController->text(), QStringLiteral("05/03/2024 10:20"));
}

void TestN32Save::stepBodies()
{
    N32SaveSetup s;
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), kSaved);
    QCOMPARE(s.b.savePaths(), (QList<QByteArray>{"/patients", "/hosp/admissionAllowed", "/hosp", "/er", "/hosp",
                                                 "/mednote/n32/createMednoteLink", "/hosp/intialState"}));

    const Json patient = bodyJson(*s.last("/patients"));
    QStringList keys;
    for (const auto &item : patient.at("Data").items())
        keys << QString::fromStdString(item.key());
    // The save's keys in order (the service appends its own after them).
    QCOMPARE(keys.mid(0, 9), (QStringList{"Patient", "PatientName", "DOB", "AMKA", "FatherName", "MotherName", "Address",
                                         "Phone", "FamilyDoctorId"}));
    // The empty father's name leaves two spaces between the others.
    QCOMPARE(patient["Data"]["PatientName"], Json("Παπαδόπουλος Γιώργος  Μαρία"));
    QCOMPARE(patient["Data"]["DOB"], Json("01/03/2012"));
    QVERIFY(patient["Data"]["FatherName"].is_null());
    QVERIFY(patient["Data"]["Patient"].is_null());
    QCOMPARE(patient["Data"]["FamilyDoctorId"], Json("11"));
    QCOMPARE(patient["Options"], Json({{"StrictNames", "1"}, {"NormalizePhones", "1"}}));
    QCOMPARE(patient["ActiveUser"], Json("gpapadopoulos"));

    const auto hosps = s.b.requestsTo("/hosp");
    const Json hosp = bodyJson(hosps[0]);
    QVERIFY(hosp["HospNpsCode"].is_null());
    QCOMPARE(hosp["HospClinic"], Json("1"));
    QCOMPARE(hosp["HospFamilyDoctor"], Json("11"));
    QVERIFY(hosp["HospReferralDoctor"].is_null()); // no such doctor
    QCOMPARE(hosp["HospTypeOfReferral"], Json("2"));
    QCOMPARE(hosp["HospInsurance"], Json("21"));
    QVERIFY(hosp["HospSecondaryInsurance"].is_null());
    QCOMPARE(hosp["HospPatient"], Json("10077"));
    QVERIFY(hosp["Hosp"].is_null());
    QVERIFY(hosp["HospER"].is_null());
    QCOMPARE(hosp["HospAdmitionDate"], Json(PinnedClock::kNow.date().toString(QStringLiteral("dd/MM/yyyy")).toStdString()));
    // The signed-in doctor, found in the staff list by the staff record.
    QCOMPARE(hosp["HospAdmitionDoctor"], Json("101"));

    const Json er = bodyJson(*s.last("/er"));
    QCOMPARE(er["ERDate"], Json("2024/03/05 10:20:00"));
    QCOMPARE(er["ERDoctor"], Json("12"));
    QCOMPARE(er["ERFamilyDoctor"], Json("11"));
    QCOMPARE(er["ERHosp"], Json("4001"));
    QCOMPARE(er["ERPerformingNPS"], Json("Γεώργιος Παπαδόπουλος"));
    QCOMPARE(er["ERAMKA"], Json("01031212345"));
    QVERIFY(er["ER"].is_null());

    const Json link = bodyJson(hosps[1]);
    QCOMPARE(link["Hosp"], Json("4001"));
    QCOMPARE(link["HospER"], Json("1400"));
    QVERIFY(link["HospClinic"].is_null() && link["HospPatient"].is_null() && link["HospNpsCode"].is_null());

    // The file name travels fully encoded in the query.
    const QString fileName = QStringLiteral("Δρ. Οικονόμου Ελένη 20240305 Παπαδόπουλος Γιώργος");
    const QByteArray query = n32Query(*s.last("/mednote/n32/createMednoteLink"));
    QVERIFY(!query.contains(' ') && !query.contains("Δ"));
    QCOMPARE(QUrl::fromPercentEncoding(query.mid(query.indexOf('=') + 1)), fileName);

    const Json initial = bodyJson(*s.last("/hosp/intialState"));
    keys.clear();
    for (const auto &item : initial.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys.mid(0, 9), (QStringList{"Hosp", "HospAttendingDoctor", "HospRealAttendingDoctor", "HospCommunicationDoctor",
                                         "HospCuratorDoctor", "HospSupervisorDoctor", "HospCoAttendingDoctor", "MedNoteLink",
                                         "PricingStatus"}));
    QCOMPARE(initial["HospAttendingDoctor"], Json("101"));
    QCOMPARE(initial["HospCoAttendingDoctor"], Json("105")); // from the full staff list only
    QVERIFY(initial["HospRealAttendingDoctor"].is_null());
    QCOMPARE(initial["MedNoteLink"], Json("https://docs.orvanta.test/mednote/7"));
    QCOMPARE(initial["PricingStatus"], Json("1"));

    QCOMPARE(s.vm->patientData().patient, std::optional(QStringLiteral("10077")));
    QCOMPARE(s.vm->hospData().hosp, std::optional(QStringLiteral("4001")));
    QCOMPARE(s.vm->hospData().nps, std::optional(QStringLiteral("452999")));
    QCOMPARE(s.vm->erData().er, std::optional(QStringLiteral("1400")));
    QCOMPARE(s.vm->mednoteLink(), std::optional(QStringLiteral("https://docs.orvanta.test/mednote/7")));
    QVERIFY(!s.vm->isNewPatient->value());
    QVERIFY(s.vm->isHospStored->value());
    QVERIFY(!s.vm->isBusy->value());
}

// What the first save of a new admission stopped at, or failed in, while the
// hospitalization was stored.
struct N32HalfDoneRow {
    const char *name;
    QByteArray path;
    size_t nth; // which request to the path fails
    Reply failure;
    QString firstSnack;
    bool noteMade = false;
};

const QList<N32HalfDoneRow> &n32HalfDoneRows()
{
    const Reply erErrors = Reply::json(N32Backend::storeERReply("", Json::array({{{"code", "ER_LOCKED"}}})));
    const Json linkErrors = Json::array({{{"Code", "E_LINK"}, {"Field", "HospER"}, {"Message", "Άγνωστη επίσκεψη"}}});
    static const QList<N32HalfDoneRow> rows{
        {"ER store failed", "/er", 1, Reply::withStatus(500),
         OVError::kServerFailureText + QStringLiteral("\nΑποθηκεύτηκαν: ασθενής, εισαγωγή. Απέτυχε: Τ.Ε.Π. Δεν στάλθηκαν: ") +
             kN32AfterER},
        {"ER without an id", "/er", 1, Reply::json(N32Backend::storeERReply("")),
         QStringLiteral("Η αποθήκευση Τ.Ε.Π. δεν έδωσε κωδικό Τ.Ε.Π.\nΑποθηκεύτηκαν: ασθενής, εισαγωγή. Απέτυχε: Τ.Ε.Π. "
                        "Δεν στάλθηκαν: ") + kN32AfterER},
        {"ER refused", "/er", 1, erErrors,
         QStringLiteral("Η αποθήκευση Τ.Ε.Π. απέτυχε (κωδικός ER_LOCKED).\nΑποθηκεύτηκαν: ασθενής, εισαγωγή. Απέτυχε: Τ.Ε.Π. "
                        "Δεν στάλθηκαν: ") + kN32AfterER},
        {"link refused", "/hosp", 2, Reply::json(N32Backend::storeHospReply("", "", linkErrors)),
         QStringLiteral("Άγνωστη επίσκεψη (E_LINK / HospER)\nΑποθηκεύτηκαν: ασθενής, εισαγωγή, Τ.Ε.Π. Απέτυχε: σύνδεση "
                        "εισαγωγής με Τ.Ε.Π. Δεν στάλθηκαν: ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής.")},
        {"note document failed", "/mednote/n32/createMednoteLink", 1, Reply::withStatus(500),
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου")},
        {"initial state failed", "/hosp/intialState", 1, Reply::withStatus(500),
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Αρχικοποίηση στοιχείων εισαγωγής"), true},
    };
    return rows;
}

void TestN32Save::halfDoneAdmissionIsCompleted_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < n32HalfDoneRows().size(); ++i)
        QTest::newRow(n32HalfDoneRows()[i].name) << i;
}

// A save that stopped, or failed in a step, after the hospitalization was
// stored leaves an admission the next save completes: the backend, like the
// real one, refuses the patient a new admission once the hospitalization is
// there, and the save, which stored it, finds it the patient's one open stay.
void TestN32Save::halfDoneAdmissionIsCompleted()
{
    QFETCH(int, row);
    const N32HalfDoneRow &r = n32HalfDoneRows()[row];
    N32SaveSetup s;
    // The patient's stays: the one the save stores, and another one discharged.
    s.b.answerStays({"4001", "3990"}, {"4001", "5000"});
    auto admitted = std::make_shared<std::atomic<bool>>(false);
    s.b.server.on("GET", "/hosp/admissionAllowed", [admitted](const FixtureServer::Request &) {
        return Reply::text(*admitted ? "false" : "true", "text/plain");
    });
    auto seen = std::make_shared<std::atomic<size_t>>(0);
    const auto answer = [admitted, seen, r](const FixtureServer::Request &request) {
        const bool failing = ++*seen == r.nth;
        if (request.path == "/hosp" && !bodyJson(request)["Hosp"].is_string())
            *admitted = true;
        if (failing)
            return r.failure;
        if (request.path == "/er")
            return Reply::json(N32Backend::storeERReply("1400"));
        if (request.path == "/hosp")
            return Reply::json(N32Backend::storeHospReply("4001", "452999"));
        if (request.path == "/hosp/intialState")
            return Reply::json(N32Backend::initialStateReply(false));
        return Reply::text("https://docs.orvanta.test/mednote/7", "text/plain");
    };
    s.b.server.on("POST", r.path, answer);
    if (r.path != "/hosp")
        s.b.server.on("POST", "/hosp", [admitted](const FixtureServer::Request &request) {
            if (!bodyJson(request)["Hosp"].is_string())
                *admitted = true;
            return Reply::json(N32Backend::storeHospReply("4001", "452999"));
        });
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), r.firstSnack);
    QCOMPARE(s.vm->hospData().hosp, std::optional(QStringLiteral("4001")));
    QVERIFY(*admitted);
    const Json firstStore = bodyJson(s.b.requestsTo("/hosp").front());

    // Completed the next day.
    struct NextDay {
        NextDay() { Clock::setOverride([] { return PinnedClock::kNow.addDays(1); }); }
        ~NextDay() { Clock::setOverride([] { return PinnedClock::kNow; }); }
    } nextDay;
    s.b.server.clear();
    s.win.host->messenger()->clearSnackBars();
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), kSaved);
    // The patient is not stored again; the check is asked, its refusal is
    // confirmed to concern this stay alone, and the hospitalization is
    // updated and everything after it is sent.
    QVERIFY(!s.b.savePaths().contains("/patients"));
    QCOMPARE(s.b.requestsTo("/hosp/admissionAllowed").size(), size_t(1));
    QCOMPARE(s.b.requestsTo("/hosp/admissionAllowed").front().query, QByteArray("patient=10077"));
    QCOMPARE(bodyJson(s.b.requestsTo("/hosp/w300/list").front())["HospPatient"], Json("10077"));
    QList<QByteArray> sent{"/hosp/admissionAllowed", "/hosp/w300/list", "/patients/no_discharge", "/hosp", "/er", "/hosp"};
    // The note document the first save made is not made again.
    if (!r.noteMade)
        sent << "/mednote/n32/createMednoteLink";
    sent << "/hosp/intialState";
    QCOMPARE(s.b.savePaths(), sent);
    const Json hosp = bodyJson(s.b.requestsTo("/hosp").front());
    QCOMPARE(hosp["Hosp"], Json("4001"));
    QVERIFY(hosp["HospPatient"].is_null());
    // The stay keeps the day it was stored on.
    QCOMPARE(hosp["HospAdmitionDate"], firstStore["HospAdmitionDate"]);
    // The code field is not rewritten by a save, so its text goes as typed.
    QVERIFY(hosp["HospNpsCode"].is_null());
    QCOMPARE(bodyJson(*s.last("/er"))["ERHosp"], Json("4001"));
    const Json link = bodyJson(s.b.requestsTo("/hosp").back());
    QCOMPARE(link["Hosp"], Json("4001"));
    QCOMPARE(link["HospER"], Json("1400"));
    QCOMPARE(bodyJson(*s.last("/hosp/intialState"))["Hosp"], Json("4001"));
    QCOMPARE(bodyJson(*s.last("/hosp/intialState"))["MedNoteLink"], Json("https://docs.orvanta.test/mednote/7"));
}

// A refused check of a save that continues the stay an earlier save stored:
// the patient's stays, as the register lists them, and the clinic's open
// ones; what the save says, and whether it goes on.
struct N32ConfirmRow {
    const char *name;
    QStringList patientStays;
    QStringList open;
    qint64 total = -1;
    int openStatus = 200;
    QString snack = {};
};

const QString kN32InHospital = QStringLiteral("Υπάρχει ενεργή νοσηλεία για τον ασθενή.");

const QList<N32ConfirmRow> &n32ConfirmRows()
{
    static const QList<N32ConfirmRow> rows{
        {"its stay the patient's one open stay", {"4001"}, {"5000", "4001"}, -1, 200, kSaved},
        {"another stay of the patient, discharged", {"4001", "3990"}, {"4001"}, -1, 200, kSaved},
        {"another open stay of the patient", {"4001", "3990"}, {"4001", "3990"}, -1, 200, kN32InHospital},
        {"its stay no longer open", {"4001", "3990"}, {"3990"}, -1, 200, kN32InHospital},
        {"more stays than a page lists", {"4001"}, {"4001"}, 140, 200, kN32InHospital},
        {"open stays unreadable", {"4001"}, {"4001"}, -1, 500, OVError::kServerFailureText},
    };
    return rows;
}

void TestN32Save::refusedCheckIsConfirmed_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < n32ConfirmRows().size(); ++i)
        QTest::newRow(n32ConfirmRows()[i].name) << i;
}

// The check is asked of every save. Once the first save stored the stay
// (and stopped at the ER step), the backend refuses the patient a new
// admission: the save goes on only when the patient's one open stay is the
// one it continues.
void TestN32Save::refusedCheckIsConfirmed()
{
    QFETCH(int, row);
    const N32ConfirmRow &r = n32ConfirmRows()[row];
    N32SaveSetup s;
    s.b.server.onSequence("POST", "/er", {Reply::withStatus(500), Reply::json(N32Backend::storeERReply("1400"))});
    await(s.vm->saveTepDetails());
    QCOMPARE(s.vm->hospData().hosp, std::optional(QStringLiteral("4001")));

    s.b.server.on("GET", "/hosp/admissionAllowed", Reply::text("false", "text/plain"));
    s.b.answerStays(r.patientStays, r.open, r.total);
    if (r.openStatus != 200)
        s.b.server.on("GET", "/patients/no_discharge", Reply::withStatus(r.openStatus));
    s.b.server.clear();
    s.win.host->messenger()->clearSnackBars();
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), r.snack);
    QCOMPARE(s.b.requestsTo("/hosp/admissionAllowed").size(), size_t(1));
    QCOMPARE(s.b.requestsTo("/hosp/w300/list").size(), size_t(1));
    QCOMPARE(bodyJson(s.b.requestsTo("/hosp/w300/list").front())["HospPatient"], Json("10077"));
    // Nothing after the check unless it was confirmed.
    QCOMPARE(s.b.requestsTo("/hosp").empty(), r.snack != kSaved);
    QCOMPARE(s.b.requestsTo("/er").empty(), r.snack != kSaved);
    QVERIFY(!s.vm->isBusy->value());
}

// A pending admission opened from the search has a stay that no save of this
// client stored: a refused check stops its save, whatever the open stays.
void TestN32Save::pendingAdmissionOfAPatientInHospital()
{
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    b.answerSave();
    b.answerPending("1201", "452000");
    b.server.on("GET", "/hosp/admissionAllowed", Reply::text("false", "text/plain"));
    b.answerStays({"3051"}, {"3051"});
    auto vm = b.makeViewModel();
    await(vm->goToTep(QStringLiteral("1201")));
    QCOMPARE(vm->hospData().hosp, std::optional(QStringLiteral("3051")));
    vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
    vm->dateController->setText(QStringLiteral("05/03/2024 10:20"));
    await(vm->saveTepDetails());
    Messenger *m = win.host->messenger();
    QCOMPARE(m && m->currentSnackBar() ? m->currentText() : QString(), kN32InHospital);
    QCOMPARE(b.requestsTo("/hosp/admissionAllowed").size(), size_t(1));
    QCOMPARE(b.requestsTo("/hosp/admissionAllowed").front().query, QByteArray("patient=10005"));
    QVERIFY(b.requestsTo("/hosp").empty());
    QVERIFY(b.requestsTo("/er").empty());
    QVERIFY(b.requestsTo("/hosp/w300/list").empty());
}

void TestN32Save::preconditionsSendNothing_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("realName");
    QTest::addColumn<QString>("snack");
    const QString badDate = QStringLiteral("Η ημερομηνία παραγγελίας δεν είναι έγκυρη.");
    const QString noDoctor = QStringLiteral("Ο χρήστης δεν υπάρχει στη λίστα ιατρών.");
    QTest::newRow("unreadable date") << "31/02/2024 10:20" << "Γεώργιος Παπαδόπουλος" << badDate;
    QTest::newRow("empty date") << "" << "Γεώργιος Παπαδόπουλος" << badDate;
    QTest::newRow("staff not among doctors") << "05/03/2024" << "Άγνωστος Ιατρός" << noDoctor;
}

void TestN32Save::preconditionsSendNothing()
{
    QFETCH(QString, date);
    QFETCH(QString, realName);
    QFETCH(QString, snack);
    N32SaveSetup s;
    s.vm->dateController->setText(date);
    legacy::Staff staff = *StaffManager::instance().staff();
    staff.staffRealName = realName;
    StaffManager::instance().setStaff(staff);
    await(s.vm->saveTepDetails());
    QVERIFY(s.b.savePaths().isEmpty());
    QCOMPARE(s.snack(), snack);
    QVERIFY(!s.vm->isBusy->value());
    QVERIFY(s.vm->isNewPatient->value());
}

void TestN32Save::laterStepFailuresAreNotSuccess_data()
{
    QTest::addColumn<bool>("linkFails");
    QTest::addColumn<int>("initialState"); // 0 fine, 1 its reply lists errors, 2 a failed call
    QTest::addColumn<QString>("snack");
    QTest::newRow("document link failed")
        << true << 0 << QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου");
    QTest::newRow("initial state listed errors")
        << false << 1 << QStringLiteral("Αποθηκεύτηκε με σφάλματα: Αρχικοποίηση στοιχείων εισαγωγής");
    QTest::newRow("both failed")
        << true << 2
        << QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου, Αρχικοποίηση στοιχείων εισαγωγής");
}

void TestN32Save::laterStepFailuresAreNotSuccess()
{
    QFETCH(bool, linkFails);
    QFETCH(int, initialState);
    QFETCH(QString, snack);
    N32SaveSetup s;
    if (linkFails)
        s.b.server.on("POST", "/mednote/n32/createMednoteLink", Reply::withStatus(500));
    if (initialState == 1)
        s.b.server.on("POST", "/hosp/intialState", Reply::json(N32Backend::initialStateReply(true)));
    if (initialState == 2)
        s.b.server.on("POST", "/hosp/intialState", Reply::withStatus(500));
    // A picked document is still stored after them.
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("png-bytes"), QStringLiteral("scan.png")});
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), snack);
    QCOMPARE(s.b.requestsTo("/medImage").size(), size_t(1));
    const Json initial = bodyJson(*s.last("/hosp/intialState"));
    QCOMPARE(initial["MedNoteLink"].is_null(), linkFails);
    QVERIFY(!s.vm->isBusy->value());
}

void TestN32Save::failedDocumentsInSlotOrder()
{
    N32SaveSetup s;
    auto count = std::make_shared<int>(0);
    // The first and third uploads fail: slots erImage2 and admissionImage4.
    s.b.server.on("POST", "/medImage", [count](const FixtureServer::Request &) {
        const int n = (*count)++;
        return n == 1 ? Reply::json(N32Backend::imageReply("9100", "https://drive.test/9100")) : Reply::withStatus(500);
    });
    s.vm->onUpdateERImage2(N32PickedFile{QByteArray("a"), QStringLiteral("a.png")});
    s.vm->onUpdateAdmissionImage2(N32PickedFile{QByteArray("b"), QStringLiteral("b.png")});
    s.vm->onUpdateAdmissionImage4(N32PickedFile{QByteArray("c"), QStringLiteral("c.jpg")});
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), QStringLiteral("Κάποια έγγραφα δεν αποθηκεύτηκαν\n[Φύλλο Ασθενούς Τ.Ε.Π., Δήλωση συγκατάθεσης - Σελίδα 1]"));
    // The stored one is not uploaded by the next save; the failed ones are.
    QCOMPARE(s.vm->admissionRawImage2(), std::optional(QByteArray("b")));
    QCOMPARE(s.vm->admissionData().admissionImage2.medImage, std::optional(QStringLiteral("9100")));
    QVERIFY(!s.vm->erRawImage2());
}

void TestN32Save::exceptionInsideAStepLowersTheVeil()
{
    N32SaveSetup s;
    // An ER reply without a row makes the step throw.
    s.b.server.on("POST", "/er", Reply::json(R"({"Data": [], "Errors": [], "Warnings": [], "Info": []})"));
    await(s.vm->saveTepDetails());
    QVERIFY(!s.vm->isBusy->value());
    QCOMPARE(s.snack(), QStringLiteral("Η αποθήκευση Τ.Ε.Π. επέστρεψε κενή απάντηση.\nΑποθηκεύτηκαν: ασθενής, εισαγωγή. "
                                       "Απέτυχε: Τ.Ε.Π. Δεν στάλθηκαν: ") + kN32AfterER);
    QVERIFY(!s.b.savePaths().contains("/mednote/n32/createMednoteLink"));
    QCOMPARE(s.vm->hospData().hosp, std::optional(QStringLiteral("4001")));
}

// The patient lookup fills what a save sends. A save started while it runs
// takes the patient it finds (and stores none anew); an AMKA typed over one
// still being looked up is looked up itself, and never gets the earlier
// AMKA's patient.
void TestN32Save::patientLookupsSettleFirst_data()
{
    QTest::addColumn<bool>("retyped");
    QTest::newRow("saved while the lookup runs") << false;
    QTest::newRow("another AMKA typed while it runs") << true;
}

void TestN32Save::patientLookupsSettleFirst()
{
    QFETCH(bool, retyped);
    N32SaveSetup s;
    const QString known = QStringLiteral("02031212345");
    const QString unknown = QStringLiteral("03031212345");
    // The backend knows the first AMKA's patient, and answers for it late.
    s.b.server.on("POST", "/patients/detail", [known](const FixtureServer::Request &r) {
        const bool isKnown = r.body.contains(known.toUtf8());
        Reply reply = Reply::json(N32Backend::patientReply(isKnown ? Json::array({N32Backend::patientRow(known.toStdString())})
                                                                   : Json::array()));
        reply.delayMs = isKnown ? 400 : 0;
        return reply;
    });
    s.vm->amkaController->setText(known);
    QVERIFY(s.vm->isBusy->value());
    if (retyped) {
        s.vm->amkaController->setText(unknown);
        QTRY_VERIFY(!s.vm->isBusy->value());
        QVERIFY(networkSettled());
        QCOMPARE(s.vm->amkaController->text(), unknown);
        QCOMPARE(s.vm->patientData().patient.value_or(QString()), QString());
        QVERIFY(s.vm->isNewPatient->value());
        int asked = 0;
        for (const auto &r : s.b.requestsTo("/patients/detail"))
            asked += r.body.contains(unknown.toUtf8());
        QCOMPARE(asked, 1);
        return;
    }
    await(s.vm->saveTepDetails());
    QVERIFY2(!s.b.savePaths().contains("/patients"), s.b.savePaths().join(' ').constData());
    QCOMPARE(s.vm->patientData().patient.value_or(QString()), QStringLiteral("10005"));
    const auto hosp = s.b.requestsTo("/hosp");
    QVERIFY(!hosp.empty());
    QVERIFY2(hosp.front().body.contains("10005"), hosp.front().body.constData());
}

void TestN32Save::newEntryDuringASave()
{
    N32SaveSetup s;
    Reply slow = Reply::json(N32Backend::storeHospReply("4001", "452999"));
    slow.delayMs = 300;
    s.b.server.on("POST", "/hosp", slow);
    auto save = s.vm->saveTepDetails();
    QTRY_VERIFY(!s.b.requestsTo("/hosp").empty());
    const auto saving = std::exchange(s.vm, s.vm->wizard()->open());
    QVERIFY(!s.vm->isBusy->value());
    QTRY_VERIFY(!s.b.requestsTo("/hosp/intialState").empty());
    QVERIFY(networkSettled());
    // The save went on with what it started with, and wrote nothing into
    // the new entry: only into its own.
    const Json er = bodyJson(*s.last("/er"));
    QCOMPARE(er["ERAMKA"], Json("01031212345"));
    QCOMPARE(er["ERDate"], Json("2024/03/05 10:20:00"));
    QVERIFY(!s.vm->hospData().hosp);
    QVERIFY(!s.vm->isHospStored->value());
    QVERIFY(!s.vm->isBusy->value());
    QVERIFY(s.vm->isNewPatient->value());
    QCOMPARE(s.vm->amkaController->text(), QString());
    QCOMPARE(s.vm->activeStep->value(), ActiveStep::search);
    QCOMPARE(saving->hospData().hosp, std::optional(QStringLiteral("4001")));
    QVERIFY(!saving->isBusy->value());
}

void TestN32Save::secondSaveKeepsTheStoredNoteLink()
{
    N32SaveSetup s;
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), kSaved);
    // The second save's link step fails: the link of the first one stays.
    s.b.server.on("POST", "/mednote/n32/createMednoteLink", Reply::withStatus(500));
    await(s.vm->saveTepDetails());
    QCOMPARE(s.b.requestsTo("/hosp/intialState").size(), size_t(2));
    const Json initial = bodyJson(*s.last("/hosp/intialState"));
    QCOMPARE(initial["MedNoteLink"], Json("https://docs.orvanta.test/mednote/7"));
    QCOMPARE(s.vm->mednoteLink(), std::optional(QStringLiteral("https://docs.orvanta.test/mednote/7")));
}

void TestN32Save::selectAndSaveReadANameAlike_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key"); // empty: null
    QTest::newRow("as listed") << "Interamerican" << "21";
    QTest::newRow("in capitals") << "INTERAMERICAN" << "21";
    QTest::newRow("in small letters") << "interamerican" << "21";
    QTest::newRow("another name") << "Interamerica" << "";
}

// What the select shows as chosen is what the save sends a key for.
void TestN32Save::selectAndSaveReadANameAlike()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    N32SaveSetup s;
    s.vm->insuranceController->setText(typed);
    QStringList names;
    for (const Insurance &i : s.vm->insurances())
        names << i.name.value_or(QString());
    const std::optional<int> shown = OVSelectFormField::selectionFor(typed, names);
    QVERIFY(shown);
    QCOMPARE(*shown >= 0 ? names[*shown] : QString(), key.isEmpty() ? QString() : QStringLiteral("Interamerican"));
    await(s.vm->saveTepDetails());
    const Json hosp = bodyJson(s.b.requestsTo("/hosp").front());
    QCOMPARE(hosp["HospInsurance"], key.isEmpty() ? Json(nullptr) : Json(key.toStdString()));
}

QTEST_MAIN(TestN32Save)
#include "tst_n32_save.moc"

void TestN32Save::admittingDoctorAsTheStaffListNamesThem_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("sent"); // empty: null
    const QString full = QStringLiteral("Γεώργιος Παπαδόπουλος");
    QTest::newRow("named in full") << QByteArray(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"}])") << full << QStringLiteral("101");
    QTest::newRow("named by user name") << QByteArray(R"([{"pk":"101","name":"gpapadopoulos"}])")
                                        << QStringLiteral("gpapadopoulos") << QStringLiteral("101");
    QTest::newRow("both names listed") << QByteArray(R"([{"pk":"102","name":"Γεώργιος Παπαδόπουλος"},{"pk":"101","name":"gpapadopoulos"}])")
                                       << QStringLiteral("gpapadopoulos") << QStringLiteral("101");
    QTest::newRow("not listed") << QByteArray(R"([{"pk":"103","name":"Άλλη Ιατρός"}])") << full << QString();
}

// The new admission's admitting doctor is the signed-in one as the staff list
// names them: a list of user names finds them by the staff record's user
// name, a list of full names by the full name; the field shows it and the
// save sends that entry's key. So too on the next entry, the list known.
void TestN32Save::admittingDoctorAsTheStaffListNamesThem()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, preset);
    QFETCH(QString, sent);
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    b.answerSave();
    b.server.on("GET", "/staff/attending_doctors", Reply::json(list));
    auto vm = b.makeViewModel();
    for (int entry = 0; entry < 2; ++entry) {
        if (entry)
            vm->onInit();
        await(vm->goToTep());
        QCOMPARE(vm->admissionDoctorController->text(), preset);
    }
    N32Backend::fillAdmission(*vm);
    await(vm->saveTepDetails());
    Messenger *m = win.host->messenger();
    QCOMPARE(m && m->currentSnackBar() ? m->currentText() : QString(), kSaved);
    const Json doctor = bodyJson(b.requestsTo("/hosp").front())["HospAdmitionDoctor"];
    QCOMPARE(doctor, sent.isEmpty() ? Json(nullptr) : Json(sent.toStdString()));
}

void TestN32Save::damagedRecordNeverStopsTheWizard_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the record as written
    QTest::newRow("the record as written") << QByteArray();
    QTest::newRow("cut short") << QByteArray(R"({"host": "http://127.0.0.1", "acc)");
    QTest::newRow("null host") << QByteArray(R"({"host": null, "account": "g.papadopoulos@orvanta.test", "kept": {}})");
    QTest::newRow("a number for the account") << QByteArray(R"({"host": "x", "account": 7, "kept": {}})");
}

// A damaged record of the wizard's saves is set aside, the user is told so
// once in Greek, and the search and the saves go on; the record as written
// is the ordinary case beside it.
void TestN32Save::damagedRecordNeverStopsTheWizard()
{
    QFETCH(QByteArray, content);
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    b.answerSave();
    if (content.isEmpty())
        N32SaveRecord::put(Session::key(), n32Recorded(QStringLiteral("spoilt"), QStringLiteral("3051"), false));
    else
        n32SpoilRecord(content);
    const auto snack = [&win] {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    };
    auto vm = b.makeViewModel();
    const QString aside = N32SaveRecord::kSetAsideText.section(QLatin1Char('('), 0, 0);
    QVERIFY(networkSettled());
    // Said as the wizard opens, once; the set-aside copy goes once said.
    QString told = snack();
    QVERIFY2(QDir(AccountStore::folder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).isEmpty(),
             qPrintable(QDir(AccountStore::folder()).entryList().join(QLatin1Char(' '))));
    QCOMPARE(told.contains(aside), !content.isEmpty());
    // The record as written names its unfinished admission.
    QCOMPARE(told.contains(N32ViewModel::kUnfinishedText), content.isEmpty());
    win.host->messenger()->clearSnackBars();
    b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array({N32Backend::hospRow("453051", "")}))));
    vm->npsSearchController->setText(QStringLiteral("453051"));
    await(vm->onSearchForPendingAdmissionsByNps());
    QVERIFY2(!vm->lastError(), qPrintable(vm->lastError() ? vm->lastError()->toString() : QString()));
    told += snack();
    QVERIFY2(!told.contains(QStringLiteral("json.exception")), qPrintable(told));
    win.host->messenger()->clearSnackBars();
    b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array(), true)));
    await(vm->goToTep());
    N32Backend::fillAdmission(*vm);
    await(vm->saveTepDetails());
    QVERIFY2(snack().startsWith(kSaved), qPrintable(snack()));
    QVERIFY2(!snack().contains(aside), qPrintable(snack()));
    QCOMPARE(b.requestsTo("/hosp/intialState").size(), size_t(1));
    // What the save stored is on a good record now.
    QVERIFY(N32SaveRecord::findStay(Session::key(), QStringLiteral("4001"), QStringLiteral("10077"), std::nullopt));
}

// The wizard, opened, names once the admissions of this backend and account
// that the record holds unfinished, and how each is completed; a whole one
// and another account's are not named.
void TestN32Save::unfinishedAdmissionsToldOnOpen()
{
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    N32SaveRecord::put(Session::key(), n32Recorded(QStringLiteral("a"), QStringLiteral("3051"), false));
    N32SaveRecord::put(Session::key(), n32Recorded(QStringLiteral("b"), QString(), false));
    N32SaveRecord::put(Session::key(), n32Recorded(QStringLiteral("c"), QStringLiteral("3052"), true));
    SessionKey other = Session::key();
    other.account = QStringLiteral("someone.else@orvanta.test");
    N32SaveRecord::put(other, n32Recorded(QStringLiteral("d"), QStringLiteral("3053"), false));
    const auto snack = [&win] {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    };
    auto vm = b.makeViewModel();
    QVERIFY(networkSettled());
    const QStringList lines = snack().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], N32ViewModel::kUnfinishedText);
    QVERIFY2(lines.filter(QStringLiteral("κωδικός ΝΠΣ 453051")).size() == 1, qPrintable(snack()));
    QVERIFY(lines.filter(N32ViewModel::kUnfinishedByCodeText).size() == 1);
    QVERIFY(lines.filter(N32ViewModel::kUnfinishedByAmkaText).size() == 1);
    QVERIFY(!snack().contains(QStringLiteral("453052")) && !snack().contains(QStringLiteral("453053")));
    win.host->messenger()->clearSnackBars();
    vm->onInit();
    QVERIFY(networkSettled());
    QCOMPARE(snack(), QString());
}

void TestN32Save::wholeAdmissionsAreKeptDays_data()
{
    QTest::addColumn<int>("days");  // since its last change
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("kept");
    QTest::newRow("unfinished, a month old") << 30 << false << true;
    QTest::newRow("whole, past the days") << N32SaveRecord::kKeptDays + 1 << true << false;
    QTest::newRow("whole, within the days") << N32SaveRecord::kKeptDays - 1 << true << true;
    QTest::newRow("whole, today") << 0 << true << true;
}

// Whole admissions stay some days after their last change, however many the
// record holds, and then go; an unfinished one stays until the backend shows
// it ended, however old.
void TestN32Save::wholeAdmissionsAreKeptDays()
{
    QFETCH(int, days);
    QFETCH(bool, whole);
    QFETCH(bool, kept);
    N32Backend b;
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    N32RecordedSave aged = n32Recorded(QStringLiteral("aged"), QStringLiteral("3000"), whole);
    aged.changedAt = now - qint64(days) * 24 * 3600 * 1000;
    N32SaveRecord::put(Session::key(), aged);
    // A busy clinic's week of admissions after it.
    for (int i = 0; i < 250; ++i)
        N32SaveRecord::put(Session::key(), n32Recorded(QString::number(i), QString::number(4000 + i), true));
    QCOMPARE(bool(N32SaveRecord::find(Session::key(), QStringLiteral("aged"))), kept);
    QCOMPARE(N32SaveRecord::all(Session::key()).size(), 250 + (kept ? 1 : 0));
}

void TestN32Save::recordDropsWhatTheBackendShowsDone_data()
{
    QTest::addColumn<QByteArray>("more"); // the stay's row beside its code and patient
    QTest::addColumn<bool>("whole");      // the record's admission
    QTest::addColumn<bool>("kept");
    QTest::newRow("open, owed") << QByteArray(R"({})") << false << true;
    QTest::newRow("open, whole") << QByteArray(R"({})") << true << true;
    QTest::newRow("discharged") << QByteArray(R"({"HospDischargeDate": "01/03/2024"})") << false << false;
    QTest::newRow("deleted") << QByteArray(R"({"Deleted": "ΝΑΙ"})") << true << false;
    // The row cannot show the initial staff: what it shows is taken as done,
    // and the rest stays owed.
    QTest::newRow("shown whole, owed") << QByteArray(R"({"HospER": "1201", "MedNoteLink": "https://docs.orvanta.test/mednote/3"})")
                                       << false << true;
}

// A stay the backend shows discharged or deleted, or shown complete while
// the record says it is owed, leaves the record once the search reads it.
void TestN32Save::recordDropsWhatTheBackendShowsDone()
{
    QFETCH(QByteArray, more);
    QFETCH(bool, whole);
    QFETCH(bool, kept);
    N32Backend b;
    N32SaveRecord::put(Session::key(), n32Recorded(QStringLiteral("a"), QStringLiteral("3051"), whole));
    Json row = N32Backend::hospRow("453051", "");
    row["HospPatient"] = "10005";
    row.update(json::parse(more));
    b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array({row}))));
    b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", "453051")}))));
    auto vm = b.makeViewModel();
    vm->npsSearchController->setText(QStringLiteral("453051"));
    await(vm->onSearchForPendingAdmissionsByNps());
    QVERIFY(!vm->lastError());
    const std::optional<N32RecordedSave> now = N32SaveRecord::find(Session::key(), QStringLiteral("a"));
    QCOMPARE(bool(now), kept);
    // The initial staff, which no row shows, is still owed.
    if (now && !whole)
        QCOMPARE(now->steps[kN32StepInitial], N32StepOutcome::notSent);
}

// An unfinished admission of the record, and what the backend shows of it
// when the wizard opens.
struct N32UnfinishedRow {
    const char *name;
    // The stay its save stored ("" for an insert without a reply) and the
    // stores it still owes.
    QString hosp;
    QList<N32StoreStep> owed;
    // The stay's row as the search by code finds it (empty: no such row, or
    // one the backend does not answer).
    QByteArray row;
    // The patient's stays as the register lists them, and the open ones; a
    // status other than 200 for the list.
    QStringList stays;
    QStringList open;
    int staysStatus = 200;
    // A save of it runs in another window of the account.
    bool savingElsewhere = false;
    // What the wizard says of it, if anything, and whether the record keeps it.
    QString told;
    bool kept = true;
};

const QString kN32Day = QStringLiteral("05/03/2024");
const QList<N32StoreStep> kN32OwedAfterStay{kN32StepER, kN32StepLink, kN32StepNote, kN32StepInitial};

const QList<N32UnfinishedRow> &n32UnfinishedRows()
{
    static const QList<N32UnfinishedRow> rows{
        {"stay owed, open", QStringLiteral("3051"), kN32OwedAfterStay, R"({})", {}, {}, 200, false,
         N32ViewModel::kUnfinishedByCodeText, true},
        {"stay owed, discharged", QStringLiteral("3051"), kN32OwedAfterStay, R"({"HospDischargeDate": "06/03/2024"})", {}, {},
         200, false, {}, false},
        {"visit and note shown, the doctors owed", QStringLiteral("3051"), kN32OwedAfterStay,
         R"({"HospER": "1201", "MedNoteLink": "https://docs.orvanta.test/mednote/3"})", {}, {}, 200, false,
         N32ViewModel::kUnfinishedByCodeText, true},
        {"visit and note shown, nothing else owed", QStringLiteral("3051"), {kN32StepER, kN32StepLink, kN32StepNote},
         R"({"HospER": "1201", "MedNoteLink": "https://docs.orvanta.test/mednote/3"})", {}, {}, 200, false, {}, true},
        {"stay unanswered", QStringLiteral("3051"), kN32OwedAfterStay, {}, {}, {}, 200, false,
         N32ViewModel::kUnfinishedByCodeText, true},
        {"insert lost, the patient has no stay", {}, kN32OwedAfterStay, {}, {}, {}, 200, false, {}, false},
        {"insert lost, an open stay of that day", {}, kN32OwedAfterStay, {}, {"3060"}, {"3060"}, 200, false,
         N32ViewModel::kUnfinishedByAmkaText, true},
        {"insert lost, that stay discharged", {}, kN32OwedAfterStay, {}, {"3060"}, {}, 200, false, {}, false},
        {"insert lost, the stays unanswered", {}, kN32OwedAfterStay, {}, {}, {}, 500, false,
         N32ViewModel::kUnfinishedByAmkaText, true},
        {"its save runs in another window", QStringLiteral("3051"), kN32OwedAfterStay, R"({})", {}, {}, 200, true, {}, true},
    };
    return rows;
}

void TestN32Save::unfinishedToldOnlyWhileTrue_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < n32UnfinishedRows().size(); ++i)
        QTest::newRow(n32UnfinishedRows()[i].name) << i;
}

// The wizard, opened, tells an unfinished admission only while the backend
// does not show it ended, and with advice that works: a stay discharged, or
// an insert without a reply that stored no stay still open, ends; what the
// stay's row shows done is done, and the initial staff, which no row shows,
// stays owed; a save of it that runs is no earlier save's.
void TestN32Save::unfinishedToldOnlyWhileTrue()
{
    QFETCH(int, row);
    const N32UnfinishedRow &r = n32UnfinishedRows()[row];
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    N32RecordedSave save = n32Recorded(QStringLiteral("a"), r.hosp, false);
    save.patient = QStringLiteral("10005");
    save.admissionDate = kN32Day;
    for (int step = kN32StepER; step < kN32StepCount; ++step)
        save.steps[step] = r.owed.contains(N32StoreStep(step)) ? N32StepOutcome::notSent : N32StepOutcome::stored;
    const QString otherWindow = QStringLiteral("another window");
    WriterMarks::enter(otherWindow);
    const auto gone = qScopeGuard([&otherWindow] { WriterMarks::leave(otherWindow); });
    if (r.savingElsewhere)
        save.saving = WriterMark::now(otherWindow);
    N32SaveRecord::put(Session::key(), save);
    if (!r.row.isEmpty()) {
        Json stay = N32Backend::hospRow("453051", "");
        stay["HospPatient"] = "10005";
        stay.update(json::parse(r.row));
        b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array({stay}))));
    }
    b.answerStays(r.stays, r.open, -1, kN32Day);
    if (r.staysStatus != 200)
        b.server.on("POST", "/hosp/w300/list", Reply::withStatus(r.staysStatus));
    const auto snack = [&win] {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    };
    auto vm = b.makeViewModel();
    QVERIFY(networkSettled());
    if (r.told.isEmpty()) {
        QVERIFY2(!snack().contains(N32ViewModel::kUnfinishedText), qPrintable(snack()));
    } else {
        QVERIFY2(snack().startsWith(N32ViewModel::kUnfinishedText), qPrintable(snack()));
        QVERIFY2(snack().endsWith(r.told), qPrintable(snack()));
    }
    const std::optional<N32RecordedSave> now = N32SaveRecord::find(Session::key(), QStringLiteral("a"));
    QCOMPARE(bool(now), r.kept);
    if (now && !r.hosp.isEmpty() && !r.savingElsewhere)
        QCOMPARE(now->steps[kN32StepInitial], r.owed.contains(kN32StepInitial) ? N32StepOutcome::notSent : N32StepOutcome::stored);
}

// The wizard entered again while its own save waits for the ER store: that
// save is not told as unfinished from an earlier one; its own end says how
// it went.
void TestN32Save::ownSaveRunningIsNotToldUnfinished()
{
    N32SaveSetup s;
    ReplyGate er;
    er.hold(s.b.server, "POST", "/er", Reply::json(N32Backend::storeERReply("1400")));
    bool done = false;
    auto saving = [](std::shared_ptr<N32ViewModel> vm, bool &done) -> QCoro::Task<> {
        co_await vm->saveTepDetails();
        done = true;
    }(s.vm, done);
    QTRY_COMPARE(s.b.requestsTo("/er").size(), size_t(1));
    QVERIFY(N32SaveRecord::findStay(Session::key(), QStringLiteral("4001"), QStringLiteral("10077"), std::nullopt));
    auto again = s.vm->wizard()->open();
    // Once the record has been read for the new entry.
    QTRY_COMPARE(AccountStore::pending(), 0);
    QCoreApplication::processEvents();
    QVERIFY2(!s.snack().contains(N32ViewModel::kUnfinishedText), qPrintable(s.snack()));
    er.release();
    QTRY_VERIFY(done);
    QVERIFY(networkSettled());
    QVERIFY2(s.snack().contains(kSaved), qPrintable(s.snack()));
    QVERIFY2(!s.snack().contains(N32ViewModel::kUnfinishedText), qPrintable(s.snack()));
}

void TestN32Save::recordHeldByAnotherWindowIsSaidOnTheVeil_data()
{
    QTest::addColumn<int>("heldMs"); // -1: not held; past the wait: held throughout
    QTest::newRow("free") << -1;
    QTest::newRow("held, freed during the wait") << 600;
    QTest::newRow("held throughout") << 60000;
}

// Another window holds the record's lock: the veil says that the save waits
// for it as the wait begins; freed, the save goes on; held past the wait,
// nothing is sent, since what another window has on its way could not be
// read, and the save says so and what to do.
void TestN32Save::recordHeldByAnotherWindowIsSaidOnTheVeil()
{
    QFETCH(int, heldMs);
    N32SaveSetup s;
    N32SaveRecord::put(Session::key(), n32Recorded(QStringLiteral("older"), QStringLiteral("3051"), true));
    const QStringList files =
        QDir(AccountStore::folder()).entryList({QStringLiteral("admission-saves-*.json")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    auto lock = std::make_unique<QLockFile>(QDir(AccountStore::folder()).filePath(files.first()) + QStringLiteral(".lock"));
    QTimer freed;
    freed.setSingleShot(true);
    connect(&freed, &QTimer::timeout, this, [&lock] { lock->unlock(); });
    if (heldMs >= 0) {
        QVERIFY(lock->tryLock(0));
        freed.start(heldMs);
    }
    QStringList veil;
    connect(s.vm.get(), &N32ViewModel::changed, this, [&veil, vm = s.vm.get()] {
        if (vm->busyMessage() && (veil.isEmpty() || veil.last() != *vm->busyMessage()))
            veil << *vm->busyMessage();
    });
    await(s.vm->saveTepDetails());
    lock.reset();
    const QString waiting = QStringLiteral("χρησιμοποιείται από άλλο παράθυρο");
    QCOMPARE(veil.filter(waiting).size(), heldMs >= 0 ? 1 : 0);
    if (heldMs > AccountStore::kLockWaitMs) {
        QVERIFY2(s.snack() == N32ViewModel::kRecordUnreadText.arg(AccountStore::kBusyText), qPrintable(s.snack()));
        QVERIFY2(s.b.savePaths().isEmpty(), s.b.savePaths().join(' ').constData());
        return;
    }
    // Said before anything was sent.
    if (heldMs >= 0)
        QCOMPARE(veil.indexOf(QRegularExpression(waiting)) < veil.indexOf(QStringLiteral("Αποθηκεύει εισαγωγή ...")), true);
    QVERIFY2(s.snack().startsWith(kSaved), qPrintable(s.snack()));
    QVERIFY(!s.snack().contains(AccountStore::kBusyText));
    QCOMPARE(s.b.requestsTo("/hosp/intialState").size(), size_t(1));
}

// An entry of the stay left while its load waits, and a newer entry of the
// same stay, loaded before another window stored the visit: the left
// entry's late load marks nothing for the newer one, whose save takes the
// visit as another window's and does not send it again.
void TestN32Save::lateLoadOfALeftEntryKeepsToItself()
{
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    b.answerSave();
    b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("3051", "452801")));
    b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1501", "452801")}))));
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array({N32Backend::patientRow("01031212345")}))));
    // Not linked to its visit yet: the link is still owed.
    Json stay = N32Backend::hospRow("452801", "");
    stay["HospPatient"] = "10005";
    const Reply stayReply = Reply::json(N32Backend::hospReply(Json::array({stay})));
    ReplyGate firstLoad;
    auto loads = std::make_shared<int>(0);
    b.server.on("POST", "/hosp/detail", [loads, stayReply, gate = firstLoad.state](const FixtureServer::Request &) {
        if (++*loads == 1)
            gate->wait();
        return stayReply;
    });
    N32RecordedSave save = n32Recorded(QStringLiteral("a"), QStringLiteral("3051"), false);
    save.nps = QStringLiteral("452801");
    save.er = QStringLiteral("1501");
    save.revision = 1;
    N32SaveRecord::put(Session::key(), save);

    auto left = b.makeViewModel();
    bool leftLoaded = false;
    auto leftLoad = [](std::shared_ptr<N32ViewModel> vm, bool &done) -> QCoro::Task<> {
        co_await vm->goToTep(QStringLiteral("1501"));
        done = true;
    }(left, leftLoaded);
    QTRY_COMPARE(*loads, 1);
    auto shown = left->wizard()->open();
    await(shown->goToTep(QStringLiteral("1501")));
    QVERIFY(!shown->lastError());

    // Another window stores the visit.
    save.steps[kN32StepER] = N32StepOutcome::stored;
    save.stepBy[kN32StepER] = QStringLiteral("another window");
    save.stepAt[kN32StepER] = 2;
    save.revision = 2;
    N32SaveRecord::put(Session::key(), save);
    firstLoad.release();
    QTRY_VERIFY(leftLoaded);
    QVERIFY(networkSettled());

    N32Backend::fillAdmission(*shown);
    const size_t visits = b.requestsTo("/er").size();
    await(shown->saveTepDetails());
    Messenger *m = win.host->messenger();
    const QString said = m && m->currentSnackBar() ? m->currentText() : QString();
    QVERIFY2(said.contains(N32ViewModel::kDoneElsewhereText.arg(QStringLiteral("Τ.Ε.Π."))), qPrintable(said));
    QCOMPARE(b.requestsTo("/er").size(), visits);
}

void TestN32Save::aClaimWhoseRequestNeverLeftIsCleared_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("store"); // the store whose claim waits for the record
    for (const QString &how : sessionEnds())
        for (const char *store : {"stay", "picture"})
            QTest::addRow("%s, %s", store, sessionEndText(how)) << how << QString::fromLatin1(store);
}

// A claim waits for the record another window holds, and the session ends
// meanwhile: the claim is taken, but its request never leaves. The record
// does not say that it was sent: no stay of unknown outcome (the wizard
// would advise completing an admission never sent), no picture of unknown
// outcome (the next save would take another document of its type for it
// and delete that one). Back in the session, the next save sends it as
// any first one, looking nothing up.
void TestN32Save::aClaimWhoseRequestNeverLeftIsCleared()
{
    QFETCH(QString, how);
    QFETCH(QString, store);
    const bool picture = store == u"picture";
    N32SaveSetup s;
    FixtureServer other;
    const SessionKey key = Session::key();
    // A record of another admission, so that its file and lock exist.
    N32SaveRecord::put(key, n32Recorded(QStringLiteral("older"), QStringLiteral("3051"), true));
    const QStringList files = QDir(AccountStore::folder()).entryList({QStringLiteral("admission-saves-*.json")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QLockFile lock(QDir(AccountStore::folder()).filePath(files.first()) + QStringLiteral(".lock"));
    if (picture)
        s.vm->onUpdateAdmissionImage1(N32PickedFile{makePng(), QStringLiteral("referral.png")});
    // The request before the claim waits: the record is taken meanwhile.
    ReplyGate before;
    if (picture)
        before.hold(s.b.server, "POST", "/hosp/intialState", Reply::json(N32Backend::initialStateReply(false)));
    else
        before.hold(s.b.server, "GET", "/hosp/admissionAllowed", Reply::text("true", "text/plain"));
    int waits = 0;
    connect(s.vm.get(), &N32ViewModel::changed, this, [&waits, vm = s.vm.get(), last = QString()]() mutable {
        const QString now = vm->busyMessage().value_or(QString());
        if (now != last && now == N32ViewModel::kRecordBusyText)
            ++waits;
        last = now;
    });
    bool done = false;
    auto saving = [](std::shared_ptr<N32ViewModel> vm, bool &done) -> QCoro::Task<> {
        co_await vm->saveTepDetails();
        done = true;
    }(s.vm, done);
    QTRY_COMPARE(s.b.requestsTo(picture ? "/hosp/intialState" : "/hosp/admissionAllowed").size(), size_t(1));
    QVERIFY(lock.tryLock(0));
    before.release();
    // The picture's claim is the second wait: the initial staff's outcome
    // waits first.
    QTRY_VERIFY_WITH_TIMEOUT(waits == (picture ? 2 : 1), 10000);
    endSession(how, other.baseUrl());
    lock.unlock();
    QTRY_VERIFY(done);
    QVERIFY(networkSettled());
    QVERIFY(s.b.requestsTo(picture ? "/medImage" : "/hosp").empty());
    QVERIFY(other.requests().empty());

    const QList<N32RecordedSave> all = N32SaveRecord::all(key);
    for (const N32RecordedSave &r : all) {
        QVERIFY2(r.id == QStringLiteral("older") || !r.stayUnknown(), qPrintable(r.id));
        for (const auto &[type, u] : r.uploads) {
            QVERIFY2(u.outcomeNow() != N32StepOutcome::unknown, qPrintable(type));
            QVERIFY(u.onItsWay.isEmpty());
        }
        for (const WriterMark &mark : r.onItsWay)
            QVERIFY(mark.isEmpty());
    }

    // Back in the session: the next save sends it, looking nothing up.
    if (how == u"environment")
        Config::overrideHost(s.b.server.baseUrl());
    else
        N32Backend::signInDoctor();
    s.win.host->messenger()->clearSnackBars();
    auto again = s.vm->wizard()->open();
    QVERIFY(networkSettled());
    QVERIFY2(!s.snack().contains(N32ViewModel::kUnfinishedText), qPrintable(s.snack()));
    await(again->goToTep());
    N32Backend::fillAdmission(*again);
    if (picture)
        again->onUpdateAdmissionImage1(N32PickedFile{makePng(), QStringLiteral("referral.png")});
    const size_t looks = s.b.requestsTo("/medImage/detail").size();
    await(again->saveTepDetails());
    QVERIFY2(s.snack().startsWith(kSaved), qPrintable(s.snack()));
    // One insert of it: the stay's (the link goes to the same path), or the
    // picture's.
    const auto sent = s.b.requestsTo(picture ? "/medImage" : "/hosp");
    const auto isInsert = [picture](const FixtureServer::Request &r) { return picture || !bodyJson(r)["Hosp"].is_string(); };
    QCOMPARE(std::count_if(sent.begin(), sent.end(), isInsert), 1);
    QCOMPARE(s.b.requestsTo("/medImage/detail").size(), looks);
    QVERIFY(s.b.requestsTo("/medImage/delete").empty());
}

// The wizard opens while an admission whose stay's insert lost its reply is
// in the record, and its check of the clinic's open stays answers late;
// meanwhile the search by the stay's code names the entry's stay. The late
// check decides on the record as it is then: the entry, named now, is not
// another admission naming that stay, and it stays, so the stay can be
// completed from the search's card.
void TestN32Save::aSearchNamingTheStayKeepsItsEntry()
{
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    b.answerSave();
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array({N32Backend::patientRow("01031212345")}))));
    b.server.on("GET", "/hosp/admissionAllowed", Reply::text("false", "text/plain"));
    const SessionKey key = Session::key();
    N32RecordedSave lost = n32Recorded(QStringLiteral("a"), QString(), false);
    lost.admissionDate = kN32Day;
    N32SaveRecord::put(key, lost);
    b.answerStays({QStringLiteral("3060")}, {QStringLiteral("3060")}, -1, kN32Day);
    ReplyGate open;
    open.hold(b.server, "GET", "/patients/no_discharge",
              Reply::json(R"([{"hosp": "3060", "npsCode": "453060", "patientName": "ΑΣΘΕΝΗΣ"}])"));
    Json stay = N32Backend::hospRow("453060", "", "3060");
    stay["HospPatient"] = "10005";
    stay["HospAdmitionDate"] = kN32Day.toStdString();
    b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array({stay}))));
    b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("3060", "453060")));

    auto vm = b.makeViewModel();
    QTRY_COMPARE(b.requestsTo("/patients/no_discharge").size(), size_t(1));
    vm->npsSearchController->setText(QStringLiteral("453060"));
    await(vm->onSearchForPendingAdmissionsByNps());
    QCOMPARE(vm->tempER().size(), 1);
    open.release();
    QVERIFY(networkSettled());
    QTRY_COMPARE(AccountStore::pending(), 0);
    const std::optional<N32RecordedSave> kept = N32SaveRecord::find(key, QStringLiteral("a"));
    QVERIFY(kept);
    QCOMPARE(kept->hosp, QStringLiteral("3060"));

    win.host->messenger()->clearSnackBars();
    await(vm->goToTep(vm->tempER().first()));
    QVERIFY(!vm->lastError());
    N32Backend::fillAdmission(*vm);
    await(vm->saveTepDetails());
    Messenger *m = win.host->messenger();
    const QString said = m && m->currentSnackBar() ? m->currentText() : QString();
    QVERIFY2(said.startsWith(kSaved), qPrintable(said));
    for (const auto &r : b.requestsTo("/hosp"))
        QCOMPARE(bodyJson(r)["Hosp"], Json("3060"));
}

void TestN32Save::searchOffersWhatTheRecordOwes_data()
{
    QTest::addColumn<bool>("initialOwed");
    QTest::newRow("the initial staff owed") << true;
    QTest::newRow("nothing owed") << false;
}

// The stay's row shows its visit and note link, but the record says its
// initial staff is still owed (its store was applied although answered with
// a failure): the search by code offers it, as the wizard's advice says,
// and its save sends the initial staff. One owing nothing is not offered.
void TestN32Save::searchOffersWhatTheRecordOwes()
{
    QFETCH(bool, initialOwed);
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    b.answerSave();
    N32RecordedSave save = n32Recorded(QStringLiteral("a"), QStringLiteral("3051"), true);
    save.er = QStringLiteral("1201");
    save.linkedEr = save.er;
    save.noteLink = QStringLiteral("https://docs.orvanta.test/mednote/3");
    if (initialOwed)
        save.steps[kN32StepInitial] = N32StepOutcome::failed;
    N32SaveRecord::put(Session::key(), save);
    Json stay = N32Backend::hospRow("453051", "1201");
    stay["HospPatient"] = "10005";
    stay["MedNoteLink"] = save.noteLink.toStdString();
    b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array({stay}))));
    b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", "453051")}))));
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array({N32Backend::patientRow("01031212345")}))));
    b.server.on("GET", "/hosp/admissionAllowed", Reply::text("false", "text/plain"));
    b.answerStays({QStringLiteral("3051")}, {QStringLiteral("3051")});
    b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("3051", "453051")));
    auto vm = b.makeViewModel();
    QVERIFY(networkSettled());
    vm->npsSearchController->setText(QStringLiteral("453051"));
    await(vm->onSearchForPendingAdmissionsByNps());
    QVERIFY(!vm->lastError());
    QCOMPARE(vm->tempER().size(), initialOwed ? 1 : 0);
    if (!initialOwed)
        return;
    await(vm->goToTep(vm->tempER().first()));
    QVERIFY(!vm->lastError());
    N32Backend::fillAdmission(*vm);
    await(vm->saveTepDetails());
    Messenger *m = win.host->messenger();
    const QString said = m && m->currentSnackBar() ? m->currentText() : QString();
    QVERIFY2(said.startsWith(kSaved), qPrintable(said));
    QCOMPARE(b.requestsTo("/hosp/intialState").size(), size_t(1));
    QVERIFY(b.requestsTo("/mednote/n32/createMednoteLink").empty());
    QVERIFY(N32SaveRecord::find(Session::key(), QStringLiteral("a"))->whole());
}

void TestN32Save::documentsSaidAsWhatCame_data()
{
    QTest::addColumn<QString>("reply"); // what the referral's upload gets
    QTest::addColumn<QString>("said");  // the line that names it
    QTest::addColumn<QString>("unsure"); // the outcome's own line, if any
    const QString referral = QStringLiteral("Παραπεμπτικό εισαγωγής");
    QTest::newRow("a failure") << "500" << QStringLiteral("Κάποια έγγραφα δεν αποθηκεύτηκαν\n[") + referral + QLatin1Char(']')
                               << QString();
    QTest::newRow("no reply") << "drop" << N32ViewModel::kSlotsUnknownText.arg(referral) << OVError::kOutcomeUnknownText;
    QTest::newRow("a page instead of the record") << "page" << N32ViewModel::kSlotsUnknownText.arg(referral)
                                                  << OVError::kOutcomeUnconfirmedText;
}

// A picture's upload is said as what came of it: one that failed as not
// stored; one without a reply, or answered with something that is not the
// record, as not known, never as both, and with what came (no reply, or a
// reply that does not confirm).
void TestN32Save::documentsSaidAsWhatCame()
{
    QFETCH(QString, reply);
    QFETCH(QString, said);
    QFETCH(QString, unsure);
    N32SaveSetup s;
    Reply answer = reply == u"500" ? Reply::withStatus(500) : Reply::text("<html><body>Πύλη</body></html>", "text/html");
    answer.drop = reply == u"drop";
    s.b.server.on("POST", "/medImage", answer);
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("png-bytes"), QStringLiteral("scan.png")});
    await(s.vm->saveTepDetails());
    const QString snack = s.snack();
    QVERIFY2(snack.contains(said), qPrintable(snack));
    QCOMPARE(snack.contains(QStringLiteral("δεν αποθηκεύτηκαν")), reply == u"500");
    for (const QString &text : OVError::outcomeUnknownTexts())
        QCOMPARE(snack.contains(text), text == unsure);
}

// An upload the record holds as of unknown outcome, and the stay's document
// of its type that a later save finds (loaded with the admission): the
// record takes it as stored, and no later save looks for it again.
void TestN32Save::aSlotFoundStoredIsRecordedStored()
{
    N32Backend b;
    TestWindow win;
    N32Backend::signInDoctor();
    b.answerSave();
    N32RecordedSave save = n32Recorded(QStringLiteral("a"), QStringLiteral("3051"), false);
    save.nps = QStringLiteral("452000");
    N32RecordedUpload upload;
    upload.outcome = N32StepOutcome::unknown;
    save.uploads[QStringLiteral("52")] = upload;
    N32SaveRecord::put(Session::key(), save);
    b.answerPending("1201", "452000");
    b.server.on("POST", "/medImage/detail", Reply::json(R"({"Ok": "1", "Entity": "MedImage", "Data": [{"MedImage": "9050",
        "MedImageNPSOnCreation": "452000", "MedImageLink": "https://drive.test/9050",
        "MedImageTypeDescription": "Παραπεμπτικό εισαγωγής"}], "Warnings": "", "Error": ""})"));
    b.server.on("POST", "/acquireImage", Reply::json(R"({"base64Image": "cG5n"})"));
    b.server.on("GET", "/hosp/admissionAllowed", Reply::text("false", "text/plain"));
    b.answerStays({QStringLiteral("3051")}, {QStringLiteral("3051")});
    b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("3051", "452000")));
    auto vm = b.makeViewModel();
    await(vm->goToTep(QStringLiteral("1201")));
    QVERIFY2(!vm->lastError(), qPrintable(vm->lastError() ? vm->lastError()->toString() : QString()));
    QCOMPARE(vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("9050")));
    N32Backend::fillAdmission(*vm);
    await(vm->saveTepDetails());
    const std::optional<N32RecordedSave> now = N32SaveRecord::find(Session::key(), QStringLiteral("a"));
    QVERIFY(now);
    QCOMPARE(int(now->uploads.at(QStringLiteral("52")).outcomeNow()), int(N32StepOutcome::stored));
    QCOMPARE(now->uploads.at(QStringLiteral("52")).image, QStringLiteral("9050"));
}
