// Every repository of the application against the development backend, made
// by the application's own registry: each call the screens make reaches a
// route that answers it, the reply reads as the screens read it, and the
// sample lists agree with each other and with the signed-in staff member.

#include "models/er/get_er_response.h"
#include "models/hosp/get_hosp_response.h"
#include "models/medImage/get_med_image_request.h"
#include "models/note_pdf/create_note_pdf_request.h"
#include "models/medImage/get_med_image_response.h"
#include "models/medImage/set_med_image_request.h"
#include "models/medImage/set_med_image_response.h"
#include "models/room/get_room_request.h"
#include "models/room/get_room_response.h"
#include "registry.h"
#include "repositories/city_repository.h"
#include "repositories/clinic_repository.h"
#include "repositories/discharge_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/icd10_repository.h"
#include "repositories/image_repository.h"
#include "repositories/institution_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/mailer_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/note_pdf_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/pricing_detail_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/print_repository.h"
#include "repositories/room_repository.h"
#include "repositories/specialty_repository.h"
#include "repositories/staff_repository.h"
#include "repositories/w12_repository.h"
#include "support/dev_backend.h"
#include "support/pdf_text.h"
#include "support/test_support.h"

#include <QTest>

#include <functional>

namespace {

// Every enumeration name the screens ask the backend for.
const QStringList kEnumerations = {"Attendance", "MedImageType", "Gender", "ExitirioStatus", "MednoteStatus",
                                   "MednotePhysicalFileLocation", "MedNotePriority", "Deleted", "YesNo", "DoctorState",
                                   "DoctorActive", "DoctorCooperation", "DoctorLogistirioStatus", "IncludeDeleted",
                                   "FamilyStatus", "HospCustomerSatisfaction", "HandlingSuccessRate"};

// Fetches the repository from the application's registry at each use, so the tests exercise the
// same wiring as the screens and no constructor arguments appear here.
template <typename T>
std::shared_ptr<T> repo()
{
    return registry().get<T>();
}

// A record without a name gives an empty entry, so the result has one entry per record and keeps
// their order.
template <typename T>
QStringList namesOf(const QList<T> &records)
{
    QStringList names;
    for (const T &r : records)
        names << r.name.value_or(QString());
    return names;
}

// The pk of each record as text, the way the screens key their choices.
template <typename T>
QStringList keysOf(const QList<T> &records)
{
    // A record without a pk likewise gives an empty entry. Numbers become plain decimal text, so
    // pk 3 is "3" and can be compared with a code read as text.
    QStringList keys;
    for (const T &r : records)
        keys << (r.pk ? QString::number(*r.pk) : QString());
    return keys;
}

// The counterpart of keysOf() for enumerations, whose entries are identified by their value
// instead of a pk.
QStringList valuesOf(const QList<Enum> &items)
{
    QStringList values;
    for (const Enum &e : items)
        values << e.valueText();
    return values;
}

// A drop-down list as a screen offers it: not empty, every entry with a key and a name.
template <typename T>
void verifyDropdown(const Result<QList<T>> &reply)
{
    // A failed QVERIFY returns from this helper and not from its caller. The test is marked as
    // failed, but the lines after the call still run.
    QVERIFY2(reply.isOk(), qPrintable(reply.errorText()));
    QVERIFY(!reply.value().isEmpty());
    for (const T &r : reply.value()) {
        // has_value() is tested first because the pk is dereferenced right after it. Zero and
        // negative keys count as missing.
        QVERIFY(r.pk.has_value() && *r.pk > 0);
        QVERIFY(!r.name.value_or(QString()).trimmed().isEmpty());
    }
}

// Reads the staff member that signing in leaves in StaffManager, so it may be called only after
// initTestCase() has signed in.
QString signedInRealName()
{
    return StaffManager::instance().staff()->staffRealName;
}

using Check = std::function<void()>;
using Names = std::function<QStringList()>;

} // namespace

// Lets the two function types be stored in a test table and fetched again with QFETCH. The macros
// specialise a Qt template, so they have to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Names)

class TestRepositoriesDevserver : public QObject {
    Q_OBJECT
    DevBackend backend;

private Q_SLOTS:
    // Runs once, before the tests and their data functions, and the one backend then serves them
    // all. What a test saves is therefore still there for the tests that follow.
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so a build without the backend reports a
        // skip and not a row of failures.
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        // startSignedIn() answers with an empty text when it worked and otherwise with the reason,
        // which is what the next check prints.
        const QString failed = backend.startSignedIn(QStringLiteral("g.papadopoulos@orvanta.test"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(!signedInRealName().isEmpty());
    }

    // Defined below the class because the table is long: it has one row per repository.
    void everyRepository_data();
    void everyRepository()
    {
        // The row holds a function, so its requests are made while that row is running and a
        // failure is reported under the repository's name. A failed check inside it returns from
        // that function.
        QFETCH(Check, check);
        check();
    }

    // Each enumeration alone, as the doctors register and the W300 card ask.
    void enumeration_data()
    {
        // One row per name, so a missing enumeration is reported by itself and the others are
        // still tried.
        QTest::addColumn<QString>("name");
        for (const QString &name : kEnumerations)
            QTest::newRow(qPrintable(name)) << name;
    }
    void enumeration()
    {
        QFETCH(QString, name);
        const auto reply = await(repo<EnumsRepository>()->getEnumValues(name));
        QVERIFY2(reply.isOk(), qPrintable(reply.errorText()));
        QVERIFY(!reply.value().isEmpty());
        QStringList values;
        for (const Enum &e : reply.value()) {
            QVERIFY(!e.description.value_or(QString()).trimmed().isEmpty());
            // A value may occur once per list, because screens and filters identify an entry by
            // it. Two entries with the same value could not be told apart when a saved code is
            // read back.
            QVERIFY(!values.contains(e.valueText()));
            values << e.valueText();
        }
    }

    // Several in one request, as the patient register and the discharge ask.
    void enumerationsTogether()
    {
        // The names travel as one comma-separated text.
        const auto reply = await(repo<EnumsRepository>()->getMultipleEnumValues(kEnumerations.join(',')));
        QVERIFY2(reply.isOk(), qPrintable(reply.errorText()));
        // Compares order as well as content: the lists must come back under the names requested,
        // in the order of kEnumerations, with none missing and none added.
        QCOMPARE(reply.value().keys(), kEnumerations);
    }

    // The admission looks the signed-in doctor up by full name among the
    // doctors, and the forms offer him among the staff doctors.
    void signedInDoctorIsListed_data()
    {
        // The column holds functions instead of finished lists, so each request is made by the row
        // that needs it and not while the table is filled.
        QTest::addColumn<Names>("names");
        QTest::newRow("doctors for drop-down") << Names([] {
            return namesOf(await(repo<DoctorRepository>()->getDoctorsForDropdown()).value());
        });
        QTest::newRow("attending doctors") << Names([] { return namesOf(await(repo<StaffRepository>()->getAttendingDoctors()).value()); });
        QTest::newRow("all doctors") << Names([] { return namesOf(await(repo<StaffRepository>()->getAllDoctors()).value()); });
    }
    void signedInDoctorIsListed()
    {
        QFETCH(Names, names);
        // The request is made here. On a miss, the names that did come back are printed, which
        // shows a difference in spelling at once.
        const QStringList listed = names();
        QVERIFY2(listed.contains(signedInRealName()), qPrintable(listed.join(", ")));
    }

    // Every code of a register row is one that its filter's list names.
    void doctorsRegisterCodesAreListed()
    {
        // A large page, so that one request brings many rows to compare with the lists.
        Json request = {{"PageKey", "1"}, {"PageMaxSize", "100"}};
        const auto page = await(repo<DoctorRepository>()->getDoctorsList(request));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QVERIFY(!page.value().doctors.isEmpty());
        // Maps a field of a register row to the codes allowed in it. The lists are fetched once,
        // before the loop over the rows. DoctorCurrentCommunication is looked up among the
        // attending doctors' keys, while the last four fields are looked up in the enumerations of
        // the same name.
        const QMap<std::string, QStringList> lists = {
            {"DoctorSpecialty", keysOf(await(repo<SpecialtyRepository>()->getSpecialtiesForDropdown()).value())},
            {"DoctorInstitution", keysOf(await(repo<InstitutionRepository>()->getInstitutionsForDropdown()).value())},
            {"DoctorCity", keysOf(await(repo<CityRepository>()->getCitiesForDropdown()).value())},
            {"DoctorCurrentCommunication", keysOf(await(repo<StaffRepository>()->getAttendingDoctors()).value())},
            {"DoctorState", valuesOf(await(repo<EnumsRepository>()->getEnumValues("DoctorState")).value())},
            {"DoctorActive", valuesOf(await(repo<EnumsRepository>()->getEnumValues("DoctorActive")).value())},
            {"DoctorCooperation", valuesOf(await(repo<EnumsRepository>()->getEnumValues("DoctorCooperation")).value())},
            {"DoctorLogistirioStatus", valuesOf(await(repo<EnumsRepository>()->getEnumValues("DoctorLogistirioStatus")).value())},
        };
        for (const Json &row : page.value().doctors)
            for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
                // The field may be absent, in which case find() gives null and the code becomes
                // "". That passes only if the list itself has an empty entry.
                const Json *value = json::find(row, it.key());
                const QString code = value ? json::textForm(*value).value_or(QString()) : QString();
                // Both sides are text: a row's city code is compared with the "3" that keysOf()
                // made from pk 3. The message names the field and the code that was not found.
                QVERIFY2(it.value().contains(code), qPrintable(QString::fromStdString(it.key()) + " " + code));
            }
    }

    // The note is saved with status names and diagnosis codes only; read
    // back, it carries the status code and the ICD-10 descriptions.
    void dischargeSaveReadsBack_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("code");
        // Data functions run after initTestCase(), so the backend can already be asked here. The
        // rows follow its own list, and a new status is tested without a change to this file.
        const auto statuses = await(repo<EnumsRepository>()->getEnumValues("ExitirioStatus"));
        QVERIFY(statuses.isOk() && !statuses.value().isEmpty());
        // The description names the row and is also what gets saved; the value is what must be
        // read back.
        for (const Enum &e : statuses.value())
            QTest::newRow(qPrintable(*e.description)) << *e.description << e.valueText();
    }
    void dischargeSaveReadsBack()
    {
        QFETCH(QString, status);
        QFETCH(QString, code);
        const auto icd10 = await(repo<ICD10Repository>()->getICD10List());
        // Two different diagnoses are needed, because a single one could not show whether their
        // order is kept.
        QVERIFY(icd10.isOk() && icd10.value().size() >= 2);
        // Starts from the stored note so that its other parts are saved back as they were. Each
        // status row overwrites the same case, so a row starts from what the previous one left.
        auto loaded = await(repo<DischargeRepository>()->getDischarge("462232"));
        QVERIFY2(loaded.isOk(), qPrintable(loaded.errorText()));
        Discharge note = loaded.value();
        // The second entry of the list goes first. If the backend sorted the diagnoses in list
        // order instead of keeping the order given, the comparison below would fail.
        note.mdiagnosis = QList<MDiagnosis>{icd10.value()[1], icd10.value()[0]};
        (*note.mdiagnosis)[0].primaryFlag = true;
        // Saved by name. The reread note must hold the matching code in this same member, so its
        // content differs between writing and reading.
        note.exitirio->exitirioStatus = status;

        const auto stored = await(repo<DischargeRepository>()->storeDischarge(SessionScope(), note));
        QVERIFY2(stored.isOk(), qPrintable(stored.errorText()));
        const auto reread = await(repo<DischargeRepository>()->getDischarge("462232"));
        QVERIFY2(reread.isOk(), qPrintable(reread.errorText()));
        // For a row whose description is saved with value "1", for instance, the text expected
        // here is "1" and not the description.
        QCOMPARE(reread.value().exitirio->exitirioStatus, std::optional<QString>(code));
        const QList<MDiagnosis> diagnoses = *reread.value().mdiagnosis;
        QCOMPARE(diagnoses.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // With i = 0 this is entry 1 of the list and with i = 1 it is entry 0, the reversed
            // order that was saved.
            QCOMPARE(diagnoses[i].pk, icd10.value()[1 - i].pk);
            QCOMPARE(diagnoses[i].name, icd10.value()[1 - i].name);
        }
        // The mark was set on the first diagnosis before saving and must come back on that same
        // one.
        QCOMPARE(diagnoses[0].primaryFlag, std::optional<bool>(true));
    }

    // A child registered under a name of four words (as the admission once
    // joined the parents' names to it) is split wrongly by the discharge; the
    // doctor corrects the last and first names in N908 and saves. Read back,
    // the note splits them as the doctor gave them, and its certificate and
    // the case's debit note print them.
    void dischargeKeepsTheNamesTheDoctorGave()
    {
        // This one code ties the stay, the discharge note and the debit note together, so the
        // admission below must use the same value as the later requests.
        const QString code = QStringLiteral("981020");
        // The patient is registered first, because the stay is stored under the id that this reply
        // returns.
        Json patient = {{"Match", {{"Patient", nullptr}}}, {"Data", {{"PatientName", "ΔΙΟΡΘΩΣΗ ΕΛΕΝΗ ΓΙΩΡΓΟΣ ΑΝΝΑ"}}}};
        const auto stored = await(repo<PatientsRepository>()->storePatient(SessionScope(), patient));
        QVERIFY2(stored.isOk(), qPrintable(stored.errorText()));
        // at() throws if the reply has no Data list or no first row. A row without "Patient" gives
        // an empty id instead.
        const std::string id = stored.value().at("Data").at(0).value("Patient", std::string());
        Json stay = {{"ActiveUser", "Γεώργιος Παπαδόπουλος"}, {"HospClinic", "1"}, {"HospPatient", id}, {"HospNpsCode", json::str(code)}};
        const auto admitted = await(repo<HospRepository>()->storeHosp(SessionScope(), stay));
        QVERIFY2(admitted.isOk(), qPrintable(admitted.errorText()));
        // For a stay, "Data" is read as a single object, whereas the patient reply above holds a
        // list. The number found here is needed again for the debit note.
        const QString hosp = json::textFormOf(admitted.value().at("Data"), "Hosp");
        QVERIFY(!hosp.isEmpty());

        auto loaded = await(repo<DischargeRepository>()->getDischarge(code));
        QVERIFY2(loaded.isOk(), qPrintable(loaded.errorText()));
        Discharge note = loaded.value();
        // Pins the starting point: of the four words, the first two were taken as the last name.
        // Without this check the correction below might change nothing and the test would still
        // pass.
        QCOMPARE(note.patient->lastName, std::optional<QString>(QStringLiteral("ΔΙΟΡΘΩΣΗ ΕΛΕΝΗ")));
        // The same two words are now divided between last and first name, and the remaining two
        // are dropped from both.
        note.patient->lastName = QStringLiteral("ΔΙΟΡΘΩΣΗ");
        note.patient->firstName = QStringLiteral("ΕΛΕΝΗ");
        note.exitirio->exitirioStatus = QStringLiteral("Ενεργό");
        note.exitirio->exitirioDateTime = QStringLiteral("2026-03-01 12:00:00");
        const auto saved = await(repo<DischargeRepository>()->storeDischarge(SessionScope(), note));
        QVERIFY2(saved.isOk(), qPrintable(saved.errorText()));

        // Loaded again, because the local note already holds the corrected names and would prove
        // nothing about what was stored.
        const auto reread = await(repo<DischargeRepository>()->getDischarge(code));
        QVERIFY2(reread.isOk(), qPrintable(reread.errorText()));
        QCOMPARE(reread.value().patient->lastName, std::optional<QString>(QStringLiteral("ΔΙΟΡΘΩΣΗ")));
        QCOMPARE(reread.value().patient->firstName, std::optional<QString>(QStringLiteral("ΕΛΕΝΗ")));

        // A print request maps a heading to a list of notes. The reread note is used, so the
        // certificate shows the names as they were saved.
        Json print = Json::object();
        print["Ασθενείς"] = Json::array({reread.value().toJson()});
        const auto certificate = await(repo<PrintRepository>()->generateDocument(json::qs(print.dump())));
        QVERIFY2(certificate.isOk(), qPrintable(certificate.errorText()));
        CreateNotePdfRequest debit;
        debit.hosp = hosp;
        debit.nps = code;
        // The request still carries the old four-word name on purpose. The debit note can leave
        // out ΓΙΩΡΓΟΣ only if the names come from the saved discharge and not from this text.
        debit.patient = QStringLiteral("ΔΙΟΡΘΩΣΗ ΕΛΕΝΗ ΓΙΩΡΓΟΣ ΑΝΝΑ");
        Json debitBody = debit.toJson();
        const auto debitNote = await(repo<NotePdfRepository>()->createNotePdf(SessionScope(), debitBody));
        QVERIFY2(debitNote.isOk(), qPrintable(debitNote.errorText()));
        // The two documents must agree: last name followed directly by first name, and no trace of
        // the third word of the registered name.
        for (const QByteArray &pdf : {certificate.value(), debitNote.value()}) {
            const QString text = pdfText(pdf);
            QVERIFY2(text.contains(QStringLiteral("ΔΙΟΡΘΩΣΗ ΕΛΕΝΗ")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("ΓΙΩΡΓΟΣ")), qPrintable(text));
        }
    }
};

// Fills the table for everyRepository(). Nothing is requested while it is being filled; each
// function runs later, when its row is executed. A new repository gets a row here.
void TestRepositoriesDevserver::everyRepository_data()
{
    QTest::addColumn<Check>("check");
    // Shortens the rows below. Taking a Check lets each lambda convert to the one function type
    // that the column stores.
    auto row = [](const char *name, Check check) { QTest::newRow(name) << check; };

    row("CityRepository", [] { verifyDropdown(await(repo<CityRepository>()->getCitiesForDropdown())); });
    // Keeps the reply in a variable, since it is looked at twice: once as a drop-down and once for
    // a particular name.
    row("ClinicRepository", [] {
        const auto clinics = await(repo<ClinicRepository>()->getClinicsForDropdown());
        verifyDropdown(clinics);
        // A new admission's clinic field holds the clinic's own name.
        QVERIFY(namesOf(clinics.value()).contains("Ορβάντα"));
    });
    // Reads a sample case without changing it. The tests that save discharges use other codes, so
    // the names and diagnoses expected here are not disturbed by them.
    row("DischargeRepository", [] {
        const auto note = await(repo<DischargeRepository>()->getDischarge("462231"));
        QVERIFY2(note.isOk(), qPrintable(note.errorText()));
        QCOMPARE(note.value().patient->lastName, std::optional<QString>("ΠΑΠΑΔΟΠΟΥΛΟΣ"));
        QVERIFY(!note.value().mdiagnosis->isEmpty());
    });
    // Covers both forms in which the doctors are served: the short list of keys and names, and the
    // paged register.
    row("DoctorRepository", [] {
        verifyDropdown(await(repo<DoctorRepository>()->getDoctorsForDropdown()));
        Json filter = {{"PageKey", "1"}, {"PageMaxSize", "25"}};
        const auto page = await(repo<DoctorRepository>()->getDoctorsList(filter));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        // More doctors than a page: the page is full and the count is the register's.
        QVERIFY(page.value().totalMatches > 25);
        QCOMPARE(page.value().doctors.size(), qsizetype(25));
    });
    row("EnumsRepository", [] {
        const auto genders = await(repo<EnumsRepository>()->getEnumValues("Gender"));
        QVERIFY2(genders.isOk(), qPrintable(genders.errorText()));
        QVERIFY(!genders.value().isEmpty());
    });
    // The repository returns plain JSON and the typed response is made from it, as a screen would
    // do. Exactly one visit must match, so a search that ignored the number would fail.
    row("ERRepository", [] {
        const auto reply = await(repo<ERRepository>()->searchWithER("1201"));
        QVERIFY2(reply.isOk(), qPrintable(reply.errorText()));
        const GetERResponse visits = GetERResponse::fromJson(reply.value());
        QCOMPARE(visits.data.size(), 1);
        QCOMPARE(visits.data[0].er, std::optional<QString>("1201"));
    });
    // Searching by code must give the one stay that has it. The second call asks about a patient,
    // not a stay, and answers with a plain yes or no.
    row("HospRepository", [] {
        const auto reply = await(repo<HospRepository>()->searchWithNpsCode("462231"));
        QVERIFY2(reply.isOk(), qPrintable(reply.errorText()));
        const GetHospResponse hosps = GetHospResponse::fromJson(reply.value());
        QCOMPARE(hosps.data.size(), 1);
        QCOMPARE(hosps.data[0].npsCode, std::optional<QString>("462231"));
        // A patient of the register who left hospital.
        const auto allowed = await(repo<HospRepository>()->admissionAllowed("7002"));
        QVERIFY2(allowed.isOk() && allowed.value(), qPrintable(allowed.errorText()));
    });
    row("ICD10Repository", [] {
        const auto list = await(repo<ICD10Repository>()->getICD10List());
        QVERIFY2(list.isOk(), qPrintable(list.errorText()));
        QVERIFY(!list.value().isEmpty());
        // The presence of both members is tested on the first entry alone; neither value is
        // checked.
        QVERIFY(list.value()[0].pk && list.value()[0].name);
    });
    // The link goes in as a user would paste it, and the reply is the content of the image as
    // bytes. Just its presence is checked, not its format.
    row("ImageRepository", [] {
        const auto bytes = await(repo<ImageRepository>()->getImageByGoogleDriveLink("https://drive.google.com/file/d/1OrvantaSample0/view"));
        QVERIFY2(bytes.isOk(), qPrintable(bytes.errorText()));
        QVERIFY(!bytes.value().isEmpty());
    });
    row("InstitutionRepository", [] { verifyDropdown(await(repo<InstitutionRepository>()->getInstitutionsForDropdown())); });
    row("InsuranceRepository", [] { verifyDropdown(await(repo<InsuranceRepository>()->getInsurancesForDropdown())); });
    row("InsurerRepository", [] { verifyDropdown(await(repo<InsurerRepository>()->getInsurersForDropdown())); });
    row("MailerRepository", [] {
        // The data for this screen arrives as one result made of several lists. The staff list
        // stands for the rest.
        const auto data = await(repo<MailerRepository>()->getW57Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().staff.isEmpty());
    });
    row("MedImageRepository", [] {
        // An admission document is stored under its type's code and read back
        // by the type's description.
        SetMedImageRequest store;
        // The case code links the image to its stay, and the query further down finds it again
        // through the same code.
        store.npsOnCreation = "462232";
        store.sender = StaffManager::instance().staff()->staffName;
        store.type = "52";
        Json storeMap = store.toJson();
        // A few bytes that begin and end like a PDF are enough for the upload. The map holds the
        // description of the image and is passed apart from its content.
        const auto stored = await(repo<MedImageRepository>()->storeMedImageBytes(SessionScope(), storeMap, QByteArray("%PDF-1.4\n%%EOF\n"), "Παραπεμπτικό.pdf"));
        QVERIFY2(stored.isOk(), qPrintable(stored.errorText()));
        const SetMedImageResponse saved = SetMedImageResponse::fromJson(stored.value());
        QCOMPARE(saved.data.size(), 1);
        // The type was sent as "52" and the reply names it in words, which is why the later read
        // needs the enumeration to get back to the code.
        QCOMPARE(saved.data[0].typeDescription, QString("Παραπεμπτικό εισαγωγής"));

        GetMedImageRequest query;
        query.filter.npsOnCreation = "462232";
        Json queryMap = query.toJson();
        const auto found = await(repo<MedImageRepository>()->getMedImage(queryMap));
        QVERIFY2(found.isOk(), qPrintable(found.errorText()));
        // fromJson() takes the enumeration along with the reply and uses it to turn the
        // description of each row back into a code.
        const auto types = await(repo<EnumsRepository>()->getEnumValues("MedImageType"));
        const GetMedImageResponse rows = GetMedImageResponse::fromJson(found.value(), types.value());
        // The case may have other images, so the one just stored is picked by its own id and not
        // by position.
        const auto mine = std::find_if(rows.data.begin(), rows.data.end(), [&](const GetMedImageResponseData &r) { return r.medImage == saved.data[0].medImage; });
        QVERIFY(mine != rows.data.end());
        QCOMPARE(mine->type, std::optional<QString>("52"));

        // Removes the stored image by its id, so the case does not gain a document with every run
        // against the same data. It also covers the delete call.
        SetMedImageRequest remove;
        remove.medImage = saved.data[0].medImage;
        Json removeMap = remove.toJson();
        QVERIFY(await(repo<MedImageRepository>()->deleteMedImage(SessionScope(), removeMap)).isOk());
    });
    row("MednoteRepository", [] {
        const auto data = await(repo<MednoteRepository>()->getW4Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        // Open stays are what this screen's data is checked for, so the sample data must keep at
        // least one.
        QVERIFY(!data.value().activeHospCases.isEmpty());
    });
    row("NotePdfRepository", [] {
        const auto count = await(repo<NotePdfRepository>()->numberOfNotePdfs("3051"));
        QVERIFY2(count.isOk(), qPrintable(count.errorText()));
        // Zero is a valid answer for a stay without documents. What matters is that the reply
        // could be read as a number.
        QVERIFY(count.value() >= 0);
    });
    row("PatientsRepository", [] {
        Json filter = {{"PageKey", "1"}, {"PageMaxSize", "5"}};
        const auto page = await(repo<PatientsRepository>()->getPatientsList(filter));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        // A full page of five shows that the page size is respected and that the sample register
        // has at least that many patients.
        QCOMPARE(page.value().patients.size(), 5);
        const auto open = await(repo<PatientsRepository>()->getPatientsWithoutDischarge());
        QVERIFY2(open.isOk(), qPrintable(open.errorText()));
        QVERIFY(!open.value().isEmpty());
        const auto amka = await(repo<PatientsRepository>()->callAmkaFn(AmkaFnRequest{"1234", "01/01/2020", "dd/MM/yyyy"}));
        QVERIFY2(amka.isOk(), qPrintable(amka.errorText()));
        // The four digits come back filled with seven zeros on the left, to the eleven digits of
        // an AMKA.
        QCOMPARE(amka.value(), QString("00000001234"));
    });
    // As with the other combined screen data, one list that must not be empty is checked in place
    // of them all.
    row("PricingDetailRepository", [] {
        const auto data = await(repo<PricingDetailRepository>()->getW111Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().doctors.isEmpty());
    });
    row("PricingRepository", [] {
        const auto data = await(repo<PricingRepository>()->getW11Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().pricingStatus.isEmpty());
    });
    // Needs a note to print, so it loads one first. A failure there ends the row before a document
    // is requested.
    row("PrintRepository", [] {
        const auto note = await(repo<DischargeRepository>()->getDischarge("462231"));
        QVERIFY(note.isOk());
        const Json print = {{"Ασθενείς", Json::array({note.value().toJson()})}};
        const auto pdf = await(repo<PrintRepository>()->generateDocument(QString::fromStdString(print.dump())));
        QVERIFY2(pdf.isOk(), qPrintable(pdf.errorText()));
        // Looks at the first bytes alone, which tell a PDF from an error page. The text inside is
        // checked where the corrected names are printed.
        QVERIFY(pdf.value().startsWith("%PDF-"));
    });
    // The filter goes into a request model, then into JSON. The map is a variable and not a
    // temporary, as with the other calls that take the request map.
    row("RoomRepository", [] {
        GetRoomRequest request;
        request.filter.hospNpsCode = "462231";
        Json map = request.toJson();
        const auto reply = await(repo<RoomRepository>()->getRoom(map));
        QVERIFY2(reply.isOk(), qPrintable(reply.errorText()));
        const GetRoomResponse rooms = GetRoomResponse::fromJson(reply.value());
        // One stay must give one room, so a filter that was ignored would be noticed here.
        QCOMPARE(rooms.data.size(), 1);
        QCOMPARE(rooms.data[0].roomName, QString("201"));
    });
    row("SpecialtyRepository", [] { verifyDropdown(await(repo<SpecialtyRepository>()->getSpecialtiesForDropdown())); });
    // The attending doctors must be a part of all doctors, so a key chosen from the shorter list
    // can also be found in the longer one. The keys are compared, since two doctors may share a
    // name.
    row("StaffRepository", [] {
        const auto all = await(repo<StaffRepository>()->getAllDoctors());
        const auto attending = await(repo<StaffRepository>()->getAttendingDoctors());
        verifyDropdown(all);
        verifyDropdown(attending);
        for (const QString &key : keysOf(attending.value()))
            QVERIFY(keysOf(all.value()).contains(key));
    });
    row("W12Repository", [] {
        const auto data = await(repo<W12Repository>()->getW12Data());
        QVERIFY2(data.isOk(), qPrintable(data.errorText()));
        QVERIFY(!data.value().clinics.isEmpty());
    });
}

// No GUI is started. The awaited calls run on the event loop of a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestRepositoriesDevserver)
#include "tst_repositories_devserver.moc"
