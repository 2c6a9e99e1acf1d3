/*
 * Drives the admission wizard's view model against a running development backend and then asks
 * that backend what it really stored. The backend is started and signed in once, before the first
 * test, and its data lives through the whole run, so what one test stores is still there for the
 * next; the tests therefore name different patients, visits or codes. A typical test opens a view
 * model, fills its controllers, waits for the lookup, saves, and reads the result back through the
 * repositories or through a second view model. The snack bar and the result sheets on the shared
 * window tell what the user was shown, and the sheets have to be closed between saves for a later
 * check to count only its own.
 */
#include "n32_fixture.h"

#include "models/medImage/get_med_image_request.h"
#include "models/medImage/get_med_image_response.h"
#include "models/patient/patient_request.h"
#include "repositories/discharge_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/patients_repository.h"
#include "support/dev_backend.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "utils/bottom_sheet_service.h"
#include "utils/session.h"

#include "../../core/kit_test_util.h"

#include <QBuffer>
#include <QTest>

namespace {

// A one-colour picture encoded as PNG in memory. Different colours give different bytes, which
// lets a test tell by comparing bytes which picture came back from which slot.
QByteArray n32DevPng(QColor colour)
{
    QImage image(320, 240, QImage::Format_RGB32);
    // QImage leaves its pixels uninitialised on construction, so without the fill the bytes could
    // differ from run to run.
    image.fill(colour);
    QByteArray bytes;
    // QBuffer writes straight into `bytes`, so the array is complete once save() returns, with no
    // close or flush before it is handed back.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// The stored documents of a case, as the backend lists them now.
QList<GetMedImageResponseData> n32DevDocuments(const QString &nps, const QList<Enum> &types)
{
    // Goes past the view model to the repository, so the list is the backend's own answer and not
    // what the wizard remembers. A failed request gives an empty list, just as a case without
    // documents does; the tests that call this also check for 2 or 3 documents and so fail on
    // either.
    MedImageRepository repo(std::make_shared<MedImageService>());
    GetMedImageRequest request;
    request.filter.npsOnCreation = nps;
    Json map = request.toJson();
    const Result<Json> reply = await(repo.getMedImage(map));
    if (reply.isError())
        return {};
    return GetMedImageResponse::fromJson(reply.value(), types).data;
}

} // namespace

// The test functions run in the order they are declared, on one object. `backend` is declared
// before `win`, so the window is destroyed first and the backend outlasts it.
class TestN32Devserver : public QObject {
    Q_OBJECT
    DevBackend backend;
    TestWindow win;

    // Gives an empty text when no snack bar is on show. Reading does not clear the bar, so a test
    // that saves twice has to expect a different text, or check something else as well, to know
    // which save spoke.
    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }

    // The note document's line of the result sheets shown, closing them.
    QStringList noteLines() const
    {
        // Collects the matching messages over the open sheets, one entry for each line found, so a
        // caller can also check that the note was reported once. Several callers drop the result:
        // they call it just to close the sheets of an earlier save.
        QStringList out;
        for (OVModal *sheet : OVModal::shownIn(win.window.get())) {
            // A modal that holds no result sheet gives null here; it adds nothing to the list but
            // is closed like the others.
            if (auto *shown = sheet->findChild<ExecutionResultSheet *>())
                for (const auto &line : shown->lines())
                    if (line.name == QStringLiteral("Ενημερωτικό έγγραφο"))
                        out << line.message;
            sheet->close();
        }
        return out;
    }

private Q_SLOTS:
    // A skip or a failure in this function keeps QtTest from running the test functions below, so
    // none of them has to check for itself that the backend is up.
    void initTestCase()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        // The returned text is the reason of a failure and is empty on success, which is why
        // emptiness is what gets verified.
        const QString failed = backend.startSignedIn(QStringLiteral("g.papadopoulos@orvanta.test"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Checks one admission with two documents at three levels: the ids the save gave the view
    // model, the rows the repositories return for its code, and the fields of a second view model
    // opened on the visit.
    void newPatientsAdmissionIsStoredAndReadBack()
    {
        auto vm = N32Backend::makeViewModel();
        // Without an argument the wizard opens an empty form; with a visit's id, as further down,
        // it loads that visit.
        await(vm->goToTep());
        QVERIFY(!vm->lastError());
        // Setting the AMKA starts the patient lookup. The names are filled in only once it has
        // ended and `isNewPatient` tells that the register has nobody under this number.
        vm->amkaController->setText(QStringLiteral("15051512399"));
        QTRY_VERIFY(!vm->isBusy->value());
        QVERIFY(vm->isNewPatient->value());
        vm->lastNameController->setText(QStringLiteral("Δοκιμαστική"));
        vm->firstNameController->setText(QStringLiteral("Ιφιγένεια"));
        vm->fatherNameController->setText(QStringLiteral("Αλέξανδρος"));
        vm->dateController->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 09:30"));
        vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->referralDoctorController->setText(QStringLiteral("Δρ. Νικολάου Ιωάννης"));
        vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        vm->insuranceController->setText(QStringLiteral("Interamerican"));
        vm->clinicController->setText(QStringLiteral("Ορβάντα"));
        // Two colours, so that documents returned in each other's slots would fail the byte
        // comparison at the end of the test.
        const QByteArray first = n32DevPng(Qt::darkGreen);
        const QByteArray second = n32DevPng(Qt::darkBlue);
        vm->onUpdateERImage1(N32PickedFile{first, QStringLiteral("αίτηση.png")});
        vm->onUpdateAdmissionImage6(N32PickedFile{second, QStringLiteral("ιστορικό.png")});

        await(vm->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Αποθηκεύτηκε"));
        // These ids are optionals that are dereferenced further down. A failed QVERIFY returns
        // from the test, so the later dereferences are reached only when the save filled them.
        QVERIFY(vm->patientData().patient);
        QVERIFY(vm->hospData().hosp);
        QVERIFY(vm->erData().er);
        QVERIFY(vm->isHospStored->value());
        const QString nps = vm->npsCode().value_or(QString());
        QVERIFY(!nps.isEmpty());

        // The hospitalization names the new patient and the visit.
        HospRepository hosps(std::make_shared<HospService>());
        const Result<Json> hosp = await(hosps.searchWithNpsCode(nps));
        QVERIFY(hosp.isOk());
        const Json row = hosp.value().at("Data").at(0);
        QCOMPARE(QString::fromStdString(row.at("HospPatient").get<std::string>()), *vm->patientData().patient);
        QCOMPARE(QString::fromStdString(row.at("HospER").get<std::string>()), *vm->erData().er);
        // The signed-in doctor admitted the patient: the backend's own staff
        // record and staff list agree on who that is.
        QCOMPARE(QString::fromStdString(row.at("HospAdmitionDoctor").get<std::string>()), QStringLiteral("101"));

        // Both documents are found again under their types, with their own bytes.
        const auto docs = n32DevDocuments(nps, vm->imageTypes());
        // The count comes first: with the comparison of types below it shows that each picture was
        // stored once and no further document was added.
        QCOMPARE(docs.size(), 2);
        QStringList types;
        for (const auto &d : docs)
            types << d.type.value_or(QString());
        // Compared as a list, so the order in which the backend returns the two documents counts
        // too.
        QCOMPARE(types, (QStringList{"50", "57"}));

        // A second entry reads the same admission back, documents included.
        auto again = N32Backend::makeViewModel();
        // Opened by the visit's id alone: the patient, the hospitalization and the documents have
        // to be found from there through the links the save stored.
        await(again->goToTep(*vm->erData().er));
        QVERIFY2(!again->lastError(), qPrintable(again->lastError() ? again->lastError()->toString() : QString()));
        QCOMPARE(again->patientData().patient, vm->patientData().patient);
        // The hospitalization reads back with the names it was saved with.
        QCOMPARE(again->hospData().admissionDoctor, std::optional(QStringLiteral("Γεώργιος Παπαδόπουλος")));
        QCOMPARE(again->admissionDoctorController->text(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(again->hospData().insurance, std::optional(QStringLiteral("Interamerican")));
        QCOMPARE(again->hospData().typeOfReferral, std::optional(QStringLiteral("Παραπομπή ιατρού")));
        // The bytes have to equal the picked file exactly, so a picture encoded anew on its way to
        // the backend or back would fail here.
        QCOMPARE(again->erRawImage1(), std::optional(first));
        QCOMPARE(again->admissionRawImage6(), std::optional(second));
    }

    // A new patient admitted through the wizard is registered under the
    // child's last and first names, the parents' names kept beside them (the
    // wizard joins all four into the name it sends): the register, the
    // discharge and a second entry read the child's names back.
    void newPatientIsRegisteredUnderTheChildsNames()
    {
        auto vm = N32Backend::makeViewModel();
        await(vm->goToTep());
        QVERIFY(!vm->lastError());
        vm->amkaController->setText(QStringLiteral("18081812377"));
        QTRY_VERIFY(!vm->isBusy->value());
        QVERIFY(vm->isNewPatient->value());
        vm->lastNameController->setText(QStringLiteral("Ονοματάκη"));
        vm->firstNameController->setText(QStringLiteral("Ελένη"));
        vm->fatherNameController->setText(QStringLiteral("Γιώργος"));
        // Both parents' names are given here, because the register is checked for each of them
        // apart from the child's name.
        vm->motherNameController->setText(QStringLiteral("Άννα"));
        vm->dateController->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 10:15"));
        vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->referralDoctorController->setText(QStringLiteral("Δρ. Νικολάου Ιωάννης"));
        vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        vm->insuranceController->setText(QStringLiteral("Interamerican"));
        vm->clinicController->setText(QStringLiteral("Ορβάντα"));
        await(vm->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Αποθηκεύτηκε"));
        QVERIFY(vm->patientData().patient);
        const QString nps = vm->npsCode().value_or(QString());
        QVERIFY(!nps.isEmpty());

        // Asks the register by the id the save returned, not by name, so a badly stored name shows
        // up as a wrong value and not as a patient that is not found.
        GetPatientRequest asked;
        asked.filter = GetPatientRequestFilter{};
        asked.filter->patient = vm->patientData().patient;
        Json map = asked.toJson();
        PatientsRepository patients(std::make_shared<PatientsService>());
        const Result<Json> found = await(patients.getPatient(map));
        QVERIFY2(found.isOk(), qPrintable(found.errorText()));
        const Json row = found.value().at("Data").at(0);
        // The register's name is the last name and then the first name, with neither parent's name
        // in it.
        QCOMPARE(QString::fromStdString(row.value("PatientName", std::string())), QStringLiteral("Ονοματάκη Ελένη"));
        QCOMPARE(QString::fromStdString(row.value("FatherName", std::string())), QStringLiteral("Γιώργος"));
        QCOMPARE(QString::fromStdString(row.value("MotherName", std::string())), QStringLiteral("Άννα"));

        DischargeRepository discharges(std::make_shared<DischargeService>());
        const Result<Discharge> note = await(discharges.getDischarge(nps));
        QVERIFY2(note.isOk(), qPrintable(note.errorText()));
        // The discharge gives the names in capitals without accents: Ονοματάκη comes back as
        // ΟΝΟΜΑΤΑΚΗ and Ελένη as ΕΛΕΝΗ. The comparison is exact, so the accent has to be gone as
        // well.
        QCOMPARE(note.value().patient->lastName, std::optional<QString>(QStringLiteral("ΟΝΟΜΑΤΑΚΗ")));
        QCOMPARE(note.value().patient->firstName, std::optional<QString>(QStringLiteral("ΕΛΕΝΗ")));

        auto again = N32Backend::makeViewModel();
        await(again->goToTep(*vm->erData().er));
        QVERIFY2(!again->lastError(), qPrintable(again->lastError() ? again->lastError()->toString() : QString()));
        // The register holds one joined name, and the form has to split it again into its two
        // fields, in the spelling that was typed and not the discharge's capitals.
        QCOMPARE(again->lastNameController->text(), QStringLiteral("Ονοματάκη"));
        QCOMPARE(again->firstNameController->text(), QStringLiteral("Ελένη"));
    }

    // Visit 1501 already has its patient, its hospitalization and some documents stored. The save
    // has to upload the new picture for a slot that is taken and remove the document it replaces,
    // leaving the others as they were.
    void pendingAdmissionIsCompletedWithAReplacement()
    {
        auto vm = N32Backend::makeViewModel();
        await(vm->goToTep(QStringLiteral("1501")));
        QVERIFY2(!vm->lastError(), qPrintable(vm->lastError() ? vm->lastError()->toString() : QString()));
        QVERIFY(!vm->isNewPatient->value());
        QVERIFY(vm->isHospStored->value());
        // Its stored documents.
        QVERIFY(vm->erData().erImage2.medImage);
        QVERIFY(vm->erRawImage2());
        // Copied before the new picture is picked, since after the save the same slot names the
        // new document. The dereference relies on the backend's data having a document in this
        // slot.
        const QString replacedId = *vm->admissionData().admissionImage1.medImage;
        const QByteArray picked = n32DevPng(Qt::darkRed);
        vm->onUpdateAdmissionImage1(N32PickedFile{picked, QStringLiteral("νέο.png")});
        await(vm->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Αποθηκεύτηκε"));
        const QString nps = vm->npsCode().value_or(QString());
        const auto docs = n32DevDocuments(nps, vm->imageTypes());
        QStringList ids;
        for (const auto &d : docs)
            ids << d.medImage;
        QVERIFY(!ids.contains(replacedId));
        QVERIFY(ids.contains(*vm->admissionData().admissionImage1.medImage));
        // Three with the replacement counted. If the old document had stayed beside the new one
        // there would be four, and if an untouched one had been lost, two.
        QCOMPARE(docs.size(), 3);
    }

    // A save that ended part way (the client went away: here the account
    // changed under it) leaves a half-done admission in the backend. After a
    // restart the wizard finds it again and its save sends what is still
    // owed, once, though the backend refuses the patient a new admission now:
    // stopped once the ER visit was stored, it is among the pending ones of
    // its AMKA; stopped before the ER step, its visit does not name it (or
    // there is none), and it is found by its code, also a real one.
    void halfDoneAdmissionIsCompletedAfterARestart_data()
    {
        // An empty `visit` means the admission starts from an empty form with `amka` typed in. An
        // empty `nps` means no code is typed, and the restarted wizard then searches by AMKA
        // instead of by code. `lastName` differs from row to row, so it can be looked for in the
        // messages.
        QTest::addColumn<QString>("visit");
        QTest::addColumn<QString>("amka");
        QTest::addColumn<QString>("nps");
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<QString>("lastName");
        // These have to match the view model's busy messages letter for letter, because the test
        // recognises the step to stop at by its text. With a text that never appears the account
        // would not change, and the check on what was said at the change would fail.
        const QString link = QStringLiteral("Σύνδεση εισαγωγής με Τ.Ε.Π. ...");
        const QString er = QStringLiteral("Αποθηκεύει Τ.Ε.Π. ...");
        QTest::newRow("stopped at the link") << QString() << QStringLiteral("16061612399") << QString() << link << QStringLiteral("Μισοτελειωμένη");
        QTest::newRow("stopped before the ER step, no visit") << QString() << QStringLiteral("17071712399")
                                                               << QStringLiteral("471100") << er << QStringLiteral("Ανολοκλήρωτη");
        // Visit 1300 exists beforehand, so its AMKA is not typed but expected from the loaded
        // visit. The hospitalization is stored before the ER step is reached, so the visit does
        // not name it yet.
        QTest::newRow("stopped before the ER step, from a visit") << QStringLiteral("1300") << QStringLiteral("14021901111")
                                                                  << QStringLiteral("471200") << er << QStringLiteral("Εκκρεμής");
    }

    // Runs in two halves: a first view model whose save is cut short by a change of account, then
    // a second one that finds the admission, opens it and saves again. The backend is asked before
    // and after the second save, to show that it added just what was missing.
    void halfDoneAdmissionIsCompletedAfterARestart()
    {
        QFETCH(QString, visit);
        QFETCH(QString, amka);
        QFETCH(QString, nps);
        QFETCH(QString, stopAt);
        QFETCH(QString, lastName);
        const QString day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 10:15");
        auto vm = N32Backend::makeViewModel();
        await(visit.isEmpty() ? vm->goToTep() : vm->goToTep(visit));
        QVERIFY2(!vm->lastError(), qPrintable(vm->lastError() ? vm->lastError()->toString() : QString()));
        if (visit.isEmpty())
            vm->amkaController->setText(amka);
        QTRY_VERIFY(!vm->isBusy->value());
        QCOMPARE(vm->amkaController->text(), amka);
        QVERIFY(vm->isNewPatient->value());
        vm->lastNameController->setText(lastName);
        vm->firstNameController->setText(QStringLiteral("Αθηνά"));
        vm->dateController->setText(day);
        vm->npsController->setText(nps);
        vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        vm->clinicController->setText(QStringLiteral("Ορβάντα"));
        // A copy of the staff record, because the handler below replaces the one in the manager
        // and the original account has to be put back afterwards.
        const legacy::Staff signedIn = *StaffManager::instance().staff();
        QString said;
        // The handler runs inside the save's own `changed` signal, so the account changes while
        // that step is in progress. Only the e-mail differs, and that has to be enough to end the
        // session. The message is read at once, while it is on show. `vm` is captured by
        // reference: a captured shared pointer would be one more owner, while the end of the test
        // waits for the view model to be gone.
        const auto away = connect(vm.get(), &N32ViewModel::changed, this, [this, &vm, &said, signedIn, stopAt] {
            if (vm->busyMessage() != stopAt)
                return;
            legacy::Staff other = signedIn;
            other.staffeMail = QStringLiteral("someone.else@orvanta.test");
            StaffManager::instance().setStaff(other);
            said = snack();
        });
        await(vm->saveTepDetails());
        // Disconnected before the account is put back, so that a late signal cannot switch it
        // again; the handler also refers to locals of this function.
        disconnect(away);
        StaffManager::instance().setStaff(signedIn);
        // Told as the session ended, with the form it was saved from; the
        // save's own end, in a later session, says nothing.
        QVERIFY2(said.startsWith(SessionScope::kChangedText), qPrintable(said));
        QVERIFY2(!snack().contains(lastName), qPrintable(snack()));
        // Closes what the interrupted save left open, so that the note lines read after the second
        // save are that save's alone.
        noteLines();
        HospRepository hosps(std::make_shared<HospService>());
        ERRepository visits(std::make_shared<ERService>());
        const auto visitsOf = [&visits](const QString &amka) {
            const Result<Json> found = await(visits.searchWithAMKA(amka));
            return found.isOk() ? found.value().value("Data", Json::array()) : Json::array();
        };
        // Counted between the two saves, to tell a visit that the second save adds from one that
        // was already there.
        const qsizetype visitsBefore = visitsOf(amka).size();

        // Restarted.
        auto again = N32Backend::makeViewModel();
        // The user's two ways back to an unfinished admission: by the patient's AMKA when no code
        // was given, otherwise by the code.
        if (nps.isEmpty()) {
            again->amkaSearchController->setText(amka);
            await(again->onSearchForPendingAdmissions());
        } else {
            again->npsSearchController->setText(nps);
            await(again->onSearchForPendingAdmissionsByNps());
        }
        QCOMPARE(again->tempER().size(), 1);
        const TempER card = again->tempER().first();
        if (!nps.isEmpty())
            QCOMPARE(card.er, visit);
        // Opened from the card and not by a visit's id, since the row that stopped before the ER
        // step without a visit has no such id to give.
        await(again->goToTep(card));
        QVERIFY2(!again->lastError(), qPrintable(again->lastError() ? again->lastError()->toString() : QString()));
        // The form has to know that the hospitalization is stored. The id is kept from here and
        // compared after the save, to show that the save went on with the same one.
        QVERIFY(again->isHospStored->value());
        const QString hosp = again->hospData().hosp.value_or(QString());
        QVERIFY(!hosp.isEmpty());
        QVERIFY(!again->isNewPatient->value());
        QCOMPARE(again->amkaController->text(), amka);
        // Shows that the backend would turn down a new admission of this patient now, so the
        // success of the save below cannot come from a second hospitalization being let through.
        const Result<bool> allowed = await(hosps.admissionAllowed(again->patientData().patient.value_or(QString())));
        QVERIFY(allowed.isOk());
        QVERIFY(!allowed.value());
        // A visit never stored has no date to show: the user gives it again.
        if (again->dateController->text().isEmpty())
            again->dateController->setText(day);

        await(again->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Αποθηκεύτηκε"));
        QCOMPARE(again->hospData().hosp, std::optional(hosp));
        // The whole list is compared, so the note has to be reported once and as newly linked.
        QCOMPARE(noteLines(), QStringList{QStringLiteral("Συνδέθηκε με τη νοσηλεία.")});
        // One hospitalization under its code, linked to one visit of the
        // patient that names it back, with its note document.
        const QString code = again->npsCode().value_or(QString());
        const Result<Json> stored = await(hosps.searchWithNpsCode(code));
        QVERIFY(stored.isOk());
        QCOMPARE(stored.value().at("Data").size(), size_t(1));
        const Json row = stored.value().at("Data").at(0);
        QCOMPARE(QString::fromStdString(row.at("Hosp").get<std::string>()), hosp);
        QVERIFY(!row.value("MedNoteLink", std::string()).empty());
        const QString linked = QString::fromStdString(row.value("HospER", std::string()));
        if (!visit.isEmpty())
            QCOMPARE(linked, visit);
        const Json patientVisits = visitsOf(amka);
        // With no visit before the second save, max(0, 1) expects the one it adds; with one or
        // more already there, the number has to stay the same.
        QCOMPARE(qsizetype(patientVisits.size()), std::max<qsizetype>(visitsBefore, 1));
        QCOMPARE(QString::fromStdString(patientVisits.at(0).value("er", std::string())), linked);
        QCOMPARE(QString::fromStdString(patientVisits.at(0).value("hospNpsCode", std::string())), code);
        // Both entries gone before the next row changes the session: one
        // still open then would tell that end too, in the same message.
        const std::weak_ptr<N32ViewModel> first = vm, restarted = again;
        // Drops the owners held here. The check that follows waits with the event loop running, so
        // work that still holds a view model can finish and let go of it.
        vm.reset();
        again.reset();
        QTRY_VERIFY2(first.expired() && restarted.expired(), "an entry outlived its row");
    }

    // A stay without an ER visit may be complete: these were admitted
    // elsewhere (the register's own), and no save of this client stopped on
    // them, so the search by their code lists no admission to complete.
    void admittedStayIsNoPendingAdmission_data()
    {
        // The codes are kept as text: 000341 read as a number would lose its leading zeros and no
        // longer match.
        QTest::addColumn<QString>("code");
        QTest::newRow("462246") << QStringLiteral("462246");
        QTest::newRow("000341") << QStringLiteral("000341");
    }

    // First makes sure that the stay exists, names no visit and is not discharged. Without that,
    // an empty search result could simply mean that the code is unknown or the stay is over.
    void admittedStayIsNoPendingAdmission()
    {
        QFETCH(QString, code);
        HospRepository hosps(std::make_shared<HospService>());
        const Result<Json> stay = await(hosps.searchWithNpsCode(code));
        QVERIFY(stay.isOk());
        QCOMPARE(stay.value().at("Data").size(), size_t(1));
        QVERIFY(stay.value().at("Data").at(0).value("HospER", std::string()).empty());
        QVERIFY(stay.value().at("Data").at(0).value("HospDischargeDate", std::string()).empty());

        auto vm = N32Backend::makeViewModel();
        vm->npsSearchController->setText(code);
        await(vm->onSearchForPendingAdmissionsByNps());
        // A search that failed could leave the list empty too, so the absence of an error is
        // checked before the count.
        QVERIFY2(!vm->lastError(), qPrintable(vm->lastError() ? vm->lastError()->toString() : QString()));
        QCOMPARE(vm->tempER().size(), 0);
    }

    // The patient of the pending visit 1503 admitted through the wizard
    // first: the pending admission's save is then refused by the admission
    // check, and the patient keeps one open stay.
    void patientInHospitalIsNotAdmittedAgain()
    {
        const QString amka = QStringLiteral("21112030135");
        auto vm = N32Backend::makeViewModel();
        await(vm->goToTep());
        QVERIFY(!vm->lastError());
        vm->amkaController->setText(amka);
        QTRY_VERIFY(!vm->isBusy->value());
        // This AMKA is on the register, so the lookup fills in the patient and the test types no
        // names.
        QCOMPARE(vm->patientData().patient, std::optional(QStringLiteral("20003")));
        vm->dateController->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 11:40"));
        vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        vm->clinicController->setText(QStringLiteral("Ορβάντα"));
        await(vm->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Αποθηκεύτηκε"));
        // Closes the first save's sheets. The empty list expected after the refused save would
        // otherwise contain the note line of this one.
        noteLines();
        const QString admitted = vm->hospData().hosp.value_or(QString());
        QVERIFY(!admitted.isEmpty());

        auto pending = N32Backend::makeViewModel();
        await(pending->goToTep(QStringLiteral("1503")));
        QVERIFY2(!pending->lastError(), qPrintable(pending->lastError() ? pending->lastError()->toString() : QString()));
        QCOMPARE(pending->patientData().patient, std::optional(QStringLiteral("20003")));
        const QString waiting = pending->hospData().hosp.value_or(QString());
        // The pending visit already has a hospitalization of its own, 3103, different from the one
        // just stored, so the patient now has two that could be open.
        QCOMPARE(waiting, QStringLiteral("3103"));
        await(pending->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Υπάρχει ενεργή νοσηλεία για τον ασθενή."));
        QVERIFY(noteLines().isEmpty());

        // Of the two stays, only the one admitted is open.
        PatientsRepository patients(std::make_shared<PatientsService>());
        // The list covers the whole backend, including stays that other tests left open, so it is
        // narrowed to the two ids of this patient.
        const Result<QList<HospCase>> open = await(patients.getPatientsWithoutDischarge());
        QVERIFY(open.isOk());
        QStringList openOfPatient;
        for (const HospCase &c : open.value())
            if (c.hosp == admitted || c.hosp == waiting)
                openOfPatient << c.hosp.value_or(QString());
        QCOMPARE(openOfPatient, QStringList{admitted});
    }

    // Another clerk admits the same child between this save's admission
    // check and its store: the backend refuses the second stay as the check
    // would have, and the save says so; the child keeps one open stay.
    void admissionStoredMeanwhileIsRefused()
    {
        const QString patient = QStringLiteral("7003");
        HospRepository hosps(std::make_shared<HospService>());
        // The patient has to be admissible at the start; otherwise the refusal further down could
        // come from an older stay and not from the one stored during the save.
        QVERIFY(await(hosps.admissionAllowed(patient)).value());
        auto vm = N32Backend::makeViewModel();
        await(vm->goToTep());
        QVERIFY(!vm->lastError());
        vm->amkaController->setText(QStringLiteral("22111709876"));
        QTRY_VERIFY(!vm->isBusy->value());
        QCOMPARE(vm->patientData().patient, std::optional(patient));
        vm->dateController->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 12:10"));
        vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        vm->clinicController->setText(QStringLiteral("Ορβάντα"));
        // Holds the other clerk's hospitalization id and also marks that the store was done: once
        // it is filled, later signals with the same busy message do nothing. A failed store leaves
        // `failed` here, so it is not tried again and is told apart from an id.
        QString other;
        const auto meanwhile = connect(vm.get(), &N32ViewModel::changed, this, [&] {
            if (!other.isEmpty() || vm->busyMessage() != QStringLiteral("Αποθηκεύει εισαγωγή ..."))
                return;
            Json admission = {{"ActiveUser", "Μαρία Νικολάου"}, {"HospClinic", "1"}, {"HospPatient", patient.toStdString()}};
            // Awaited inside the signal's handler, so the emit returns, and the save goes on from
            // there, only after the other stay has its answer. The request goes through the
            // repository and not through a second wizard.
            const Result<Json> stored = await(hosps.storeHosp(SessionScope(), admission));
            other = stored.isOk() ? json::textFormOf(stored.value().at("Data"), "Hosp") : QStringLiteral("failed");
        });
        await(vm->saveTepDetails());
        disconnect(meanwhile);
        QVERIFY2(!other.isEmpty() && other != QStringLiteral("failed"), qPrintable(other));
        // Only the start is compared, as the message may go on after the refusal.
        QVERIFY2(snack().startsWith(QStringLiteral("Υπάρχει ενεργή νοσηλεία για τον ασθενή.")), qPrintable(snack()));
        QVERIFY(!vm->isHospStored->value());
        noteLines();

        PatientsRepository patients(std::make_shared<PatientsService>());
        const Result<QList<HospCase>> open = await(patients.getPatientsWithoutDischarge());
        QVERIFY(open.isOk());
        QStringList openOfPatient;
        for (const HospCase &c : open.value()) {
            // The other stay's id is known, but one stored wrongly by this save would have an
            // unknown id. Each open stay is therefore looked up by its code and kept if it belongs
            // to the patient, so an extra one would lengthen the list.
            const Result<Json> row = await(hosps.searchWithNpsCode(c.npsCode.value_or(QString())));
            if (row.isOk() && json::textFormOf(row.value().at("Data").at(0), "HospPatient") == patient)
                openOfPatient << c.hosp.value_or(QString());
        }
        QCOMPARE(openOfPatient, QStringList{other});
    }

    // The initial state sent again with the link the hospitalization has
    // links nothing new: its reply does not say it did.
    void initialStateSentAgainSaysTheLinkWasThere()
    {
        auto vm = N32Backend::makeViewModel();
        await(vm->goToTep(QStringLiteral("1502")));
        QVERIFY2(!vm->lastError(), qPrintable(vm->lastError() ? vm->lastError()->toString() : QString()));
        // Leaves no sheet of an earlier test open, so the lines read after the save are its own.
        noteLines();
        await(vm->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Αποθηκεύτηκε"));
        const QStringList first = noteLines();
        QVERIFY2(first.contains(QStringLiteral("Συνδέθηκε με τη νοσηλεία.")), qPrintable(first.join(QLatin1Char('|'))));

        HospRepository hosps(std::make_shared<HospService>());
        const Result<Json> stored = await(hosps.searchWithNpsCode(vm->npsCode().value_or(QString())));
        QVERIFY(stored.isOk());
        const Json row = stored.value().at("Data").at(0);
        // The link is taken from the stored row, so the request below repeats exactly what the
        // hospitalization already has.
        const std::string link = row.value("MedNoteLink", std::string());
        QVERIFY(!link.empty());
        Json again = {{"Hosp", row.at("Hosp")}, {"MedNoteLink", link}, {"ActiveUser", "Γεώργιος Παπαδόπουλος"}};
        const Result<Json> reply = await(hosps.storeHospInitialState(SessionScope(), again));
        QVERIFY(reply.isOk());
        // The reply reports on its steps in `Info`; only the note document's messages are kept.
        // Compared as a list, they have to be the single message that the link was already there,
        // not the one the first save was given.
        QStringList said;
        for (const Json &info : reply.value().at("Info"))
            if (info.value("StepName", std::string()) == "Ενημερωτικό έγγραφο")
                said << QString::fromStdString(info.value("StepMessage", std::string()));
        QCOMPARE(said, QStringList{QStringLiteral("Ο σύνδεσμος εγγράφου ήταν ήδη συνδεδεμένος με τη νοσηλεία.")});
    }
};

QTEST_MAIN(TestN32Devserver)
#include "tst_n32_devserver.moc"
