// A day of one case against the development backend, through the screens'
// own view models and actions: a clerk records an ER visit (W12), a doctor
// admits it (N32), the case is found in the hospitalizations (W300) and is
// billed (W11, W111), its medical note is written (W4), it is found in the
// case search (N314), a picture of it is taken (N903), it is referred to a
// specialist, an act is recorded and a bed is given to it (N260, N81, N301),
// its discharge note is written and made active and its certificate stored
// (N908), its debit note is made and a billing line is added for it (W111);
// the case search, the debit-note archive (N34) and the dataset screens of
// the clinic's cases, beds, patients, pictures, certificates, communications
// and priced work then list it. Each step finds what the one before stored;
// the functions run in order and share the case. The same day a doctor asks
// for leave (N904, N63) and the log of communications with doctors (N905) is
// worked through.

#include "app/ui/screens/forms/forms_fixture.h"
#include "models/filter.h"
#include "models/hosp/get_hosp_response.h"
#include "models/hosp/set_hosp_request.h"
#include "models/legacy/navigation.h"
#include "registry.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/icd10_repository.h"
#include "repositories/image_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/pricing_detail_repository.h"
#include "repositories/staff_repository.h"
#include "repositories/w12_repository.h"
#include "services/legacy/list_detail_service.h"
#include "support/dataset_pages.h"
#include "support/dev_backend.h"
#include "support/pdf_text.h"
#include "support/scripted_auth.h"
#include "support/test_support.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ui_host.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/view_model/n908_entry.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/n908_discharge/widgets/n908_print_sequence.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/form_page/token_form.h"
#include "ui/screens/n12/n12_screen.h"
#include "ui/screens/n115/n115_screen.h"
#include "ui/screens/n130/n130_screen.h"
#include "ui/screens/n314/n314_actions.h"
#include "ui/screens/n314/n314_related_list_screen.h"
#include "ui/screens/n314/n314_view_model.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n300/n300_screen.h"
#include "ui/screens/n320/n320_screen.h"
#include "ui/screens/n330/n330_screen.h"
#include "ui/screens/n34/n34_screen.h"
#include "ui/screens/n470/n470_screen.h"
#include "ui/screens/n500/n500_screen.h"
#include "ui/screens/n63/n63_screen.h"
#include "ui/screens/n64/n64_screen.h"
#include "ui/screens/n82/n82_screen.h"
#include "ui/screens/n260/n260.h"
#include "ui/screens/n301/n301.h"
#include "ui/screens/n81/n81.h"
#include "ui/screens/n903_capture_image/capture_image.h"
#include "ui/screens/n904_dutty_off/dutty_off_form_page.h"
#include "ui/screens/n905_communication/communication_form_page.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "utils/file_picker.h"
#include "utils/session.h"

#include "ui/core/kit_test_util.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// The child of the day: a name with accents and a final sigma, an AMKA that
// names nobody in the register yet, and the NPS code the doctor types.
const QString kDaySurname = QStringLiteral("Σαρρής");
const QString kDayFirstName = QStringLiteral("Ευστάθιος");
const QString kDayNpsName = QStringLiteral("ΣΑΡΡΗΣ ΕΥΣΤΑΘΙΟΣ");
const QString kDayAmka = QStringLiteral("02021812345");
const QString kDayNps = QStringLiteral("455501");

QString dayText(const QDate &date, const char *format) { return date.toString(QString::fromLatin1(format)); }

// The signed-in doctor's full name, as the clinic's lists name him.
QString dayDoctorName() { return StaffManager::instance().staff() ? StaffManager::instance().staff()->staffRealName : QString(); }

// The dataset screens that list the clinic's records, by route key.
const legacy::DataSetScreenEntry &dayScreen(const QString &route)
{
    static const QHash<QString, const legacy::DataSetScreenEntry &(*)()> screens{
        {QStringLiteral("n12"), legacy::n12Screen},   {QStringLiteral("n64"), legacy::n64Screen},
        {QStringLiteral("n82"), legacy::n82Screen},   {QStringLiteral("n115"), legacy::n115Screen},
        {QStringLiteral("n130"), legacy::n130Screen}, {QStringLiteral("n300"), legacy::n300Screen},
        {QStringLiteral("n320"), legacy::n320Screen}, {QStringLiteral("n330"), legacy::n330Screen},
        {QStringLiteral("n470"), legacy::n470Screen}, {QStringLiteral("n500"), legacy::n500Screen},
    };
    return screens.value(route)();
}

// The rows of a screen's first tab, or (every) of its dataset without a
// condition, as N320's "Κλινική" tab asks for them; empty after a failure,
// which failure then holds.
QList<legacy::DataSetRow> dayRows(const QString &route, bool every, QString &failure)
{
    const legacy::DataSetScreenEntry &entry = dayScreen(route);
    const auto rows = every ? allDatasetRows(entry.listDataSet, {}, *entry.fields) : defaultTabRows(entry);
    if (rows.isError())
        failure = rows.errorText();
    return rows.isOk() ? rows.value() : QList<legacy::DataSetRow>();
}

// The first row whose field holds the text ("key": the row's key).
std::optional<legacy::DataSetRow> dayRowWith(const QList<legacy::DataSetRow> &rows, const QString &field, const QString &text)
{
    for (const legacy::DataSetRow &row : rows)
        if ((field == QLatin1String("key") ? QString::number(row.key()) : row.text(field)) == text)
            return row;
    return std::nullopt;
}

// The row of a screen's first tab whose field holds the text; without one,
// failure says why (the list's failure, or which row is missing).
std::optional<legacy::DataSetRow> dayRowOf(const QString &route, const QString &field, const QString &text, QString &failure)
{
    const auto row = dayRowWith(dayRows(route, false, failure), field, text);
    if (!row && failure.isEmpty())
        failure = route + QStringLiteral(" lists no row with ") + field + QStringLiteral(" = ") + text;
    return row;
}

} // namespace

class TestClinicDayDevserver : public QObject {
    Q_OBJECT
    DevBackend backend;
    TestWindow win;
    // The forms' submissions ask for an access token; this one has none.
    ScriptedAuth auth{backendDoctor(QStringLiteral("100000000000000000101"))};
    // What each step stored, for the next one.
    QString er, hosp, patient, patientName, mednote;
    // The diagnosis its discharge note gives, and the day it sends as the
    // exit (the clinic's day, which past midnight there is not this machine's).
    MDiagnosis diagnosis;
    QDate exitDay;
    // The lines the admission billed, and the one the clerk added.
    qsizetype admissionLines = 0;
    QString billingLine;
    // The pictures filed on the case, two different ones: the admission's
    // document and a photograph.
    const QByteArray admissionDocument = makePng(QSize(64, 48));
    const QByteArray photograph = makePng(QSize(80, 40));

    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }

    // The open cases the discharge list shows now.
    QStringList openCodes()
    {
        auto discharge = registry().get<N908DischargeViewModel>();
        await(discharge->loadHospCases->execute());
        const auto &loaded = discharge->loadHospCases->result();
        if (!loaded || loaded->isError())
            return {QStringLiteral("failed: ") + (loaded ? loaded->errorText() : QString())};
        QStringList codes;
        for (const HospCase &c : discharge->hospCases())
            codes << c.npsCode.value_or(QString());
        return codes;
    }

    // The lists of the clinic's cases, beds and patients, and what each holds
    // of the case: in hospital, then discharged.
    void listsData(bool discharged)
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("every");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("listed");
        // N300's first tab: the doctor's cases of the last days and those still in hospital.
        QTest::newRow("N300 Με αφορούν") << "n300" << false << "npsCode" << kDayNps << true;
        // N320: the in-patients, the doctor's first and then the whole clinic.
        QTest::newRow("N320 Με αφορούν") << "n320" << false << "nps" << kDayNps << !discharged;
        QTest::newRow("N320 Κλινική") << "n320" << true << "nps" << kDayNps << !discharged;
        // N330: the beds held; a discharged case's reservation has ended.
        QTest::newRow("N330") << "n330" << false << "roomNpsCode" << kDayNps << !discharged;
        // N500: the patients in the clinic and those who left in the last ten days.
        QTest::newRow("N500") << "n500" << false << "key" << patient << true;
    }
    void checkLists()
    {
        QFETCH(QString, route);
        QFETCH(bool, every);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, listed);
        QVERIFY(!hosp.isEmpty());
        QString failure;
        const QList<legacy::DataSetRow> rows = dayRows(route, every, failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(dayRowWith(rows, field, value).has_value(), listed);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        const QString failed = backend.startSignedIn(QStringLiteral("g.papadopoulos@orvanta.test"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        AuthService::setInstance(&auth);
        // The page the case search's actions open their pages over.
        win.nav->push(new QLabel(QStringLiteral("Αναζήτηση περιστατικού")));
        win.window->show();
    }
    void cleanupTestCase() { AuthService::setInstance(nullptr); }

    // The clerk records the child's visit in the ER register.
    void aClerkRecordsTheVisit()
    {
        auto visit = std::make_shared<W12ERDetailViewModel>(registry().get<W12Repository>(),
                                                            OVVisitOfStay::fromRegistry(registry()));
        await(visit->loadER->execute());
        QVERIFY(!visit->loadError());
        const QDate today = QDate::currentDate();
        const std::pair<const char *, QString> typed[] = {
            {"ERPatientName", kDayNpsName},      {"ERPatientNameNPS", kDayNpsName},
            {"ERAMKA", kDayAmka},                {"ERDate", dayText(today, "yyyy-MM-dd")},
            {"ERExaminationTime", "09:40"},      {"ERClinic", "Ορβάντα"},
            {"ERDoctor", "Γεώργιος Παπαδόπουλος"}, {"ERFamilyDoctor", "Δρ. Οικονόμου Ελένη"},
            {"ERPerformingNPS", "Γεώργιος Παπαδόπουλος"}, {"EROutcome", "Εισαγωγή"},
            {"ERReport", "Πυρετός 39°C από χθες, βήχας."}};
        for (const auto &[key, value] : typed)
            visit->updateField(QString::fromLatin1(key), value);
        await(visit->storeER->execute());
        QVERIFY2(visit->saveErrors().isEmpty(), qPrintable(visit->saveErrors().join('\n')));
        er = visit->erId;
        QVERIFY(!er.isEmpty());
        // Read back, it names its clinic and doctor from the clinic's lists.
        QCOMPARE(visit->getValue("ClinicName"), QStringLiteral("Ορβάντα"));
        QCOMPARE(visit->getValue("DoctorName"), QStringLiteral("Γεώργιος Παπαδόπουλος"));
    }

    // The outpatient visits (N12) list the visit, with the child's name as
    // the ER wrote it and its doctor.
    void theVisitIsAmongTheOutpatientVisits()
    {
        QVERIFY(!er.isEmpty());
        QString failure;
        const auto visit = dayRowOf(QStringLiteral("n12"), QStringLiteral("key"), er, failure);
        QVERIFY2(visit, qPrintable(failure));
        QCOMPARE(visit->text("patient"), kDayNpsName);
        QCOMPARE(visit->text("executingDoctor"), QStringLiteral("Γεώργιος Παπαδόπουλος"));
    }

    // The admission wizard lists the visit among the pending admissions.
    void theWizardFindsTheVisit_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("its AMKA") << "amka";
        QTest::newRow("today's date") << "date";
    }
    void theWizardFindsTheVisit()
    {
        QFETCH(QString, by);
        QVERIFY(!er.isEmpty());
        auto wizard = registry().get<N32Wizard>()->open();
        if (by == QLatin1String("amka")) {
            wizard->amkaSearchController->setText(kDayAmka);
            await(wizard->onSearchForPendingAdmissions());
        } else {
            wizard->dateSearchController->setText(dayText(QDate::currentDate(), "dd/MM/yyyy"));
            await(wizard->onSearchForPendingAdmissionsByDate());
        }
        QVERIFY2(!wizard->lastError(), qPrintable(wizard->lastError() ? wizard->lastError()->toString() : QString()));
        QStringList found;
        for (const TempER &card : wizard->tempER())
            found << card.er;
        QVERIFY2(found.contains(er), qPrintable(found.join(", ")));
    }

    // The doctor continues from the visit's card and admits the child.
    void aDoctorAdmitsIt()
    {
        QVERIFY(!er.isEmpty());
        auto wizard = registry().get<N32Wizard>()->open();
        await(wizard->goToTep(er));
        QVERIFY2(!wizard->lastError(), qPrintable(wizard->lastError() ? wizard->lastError()->toString() : QString()));
        QCOMPARE(wizard->erData().er, std::optional<QString>(er));
        QCOMPARE(wizard->patientData().amka, std::optional<QString>(kDayAmka));
        QVERIFY(wizard->isNewPatient->value());
        wizard->lastNameController->setText(kDaySurname);
        wizard->firstNameController->setText(kDayFirstName);
        wizard->fatherNameController->setText(QStringLiteral("Νικόλαος"));
        wizard->npsController->setText(kDayNps);
        wizard->clinicController->setText(QStringLiteral("Ορβάντα"));
        wizard->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        wizard->referralDoctorController->setText(QStringLiteral("Δρ. Νικολάου Ιωάννης"));
        wizard->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        wizard->insuranceController->setText(QStringLiteral("Interamerican"));
        wizard->admissionDoctorController->setText(QStringLiteral("Γεώργιος Παπαδόπουλος"));
        wizard->attendingDoctorController->setText(QStringLiteral("Γεώργιος Παπαδόπουλος"));
        wizard->curatorDoctorController->setText(QStringLiteral("Μαρία Νικολάου"));
        wizard->supervisorDoctorController->setText(QStringLiteral("Γεώργιος Παπαδόπουλος"));
        wizard->onUpdateAdmissionImage1(N32PickedFile{admissionDocument, QStringLiteral("παραπεμπτικό.png")});
        await(wizard->saveTepDetails());
        QCOMPARE(snack(), QStringLiteral("Αποθηκεύτηκε"));
        QCOMPARE(wizard->npsCode(), std::optional<QString>(kDayNps));
        hosp = wizard->hospData().hosp.value_or(QString());
        patient = wizard->patientData().patient.value_or(QString());
        QVERIFY(!hosp.isEmpty());
        QVERIFY(!patient.isEmpty());
        // The doctor reads the save's steps and closes them.
        for (OVModal *shown : OVModal::shownIn(win.window.get()))
            shown->close();
        QTRY_VERIFY(OVModal::shownIn(win.window.get()).isEmpty());
    }

    // The hospitalization register finds the admission by its code and by
    // the child's surname typed in capitals without accents, as staff type it.
    void theRegisterFindsTheAdmission_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::newRow("NPS code") << "HospNpsCode" << kDayNps;
        QTest::newRow("surname in capitals without accents") << "PatientName" << "ΣΑΡΡΗΣ";
        QTest::newRow("surname in small letters without accents") << "PatientName" << "σαρρης";
        QTest::newRow("surname as written") << "PatientName" << kDaySurname;
    }
    void theRegisterFindsTheAdmission()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QVERIFY(!hosp.isEmpty());
        auto list = registry().get<W300HospViewModel>();
        await(list->loadList->execute());
        auto filter = std::make_shared<TextFilter>(key, key);
        filter->value = typed;
        list->applyFilter(FilterList{filter});
        QTRY_VERIFY_WITH_TIMEOUT(!list->loadList->running(), 10000);
        QVERIFY2(list->lastErrorText().isEmpty(), qPrintable(list->lastErrorText()));
        const Json *row = nullptr;
        for (const Json &r : list->rows())
            if (json::textFormOf(r, "hosp") == hosp)
                row = &r;
        QVERIFY2(row, qPrintable(QString::number(list->rows().size()) + " rows"));
        QCOMPARE(json::textFormOf(*row, "hospNpsCode"), kDayNps);
        QVERIFY2(json::textFormOf(*row, "patientName").startsWith(kDaySurname + QLatin1Char(' ') + kDayFirstName),
                 qPrintable(json::textFormOf(*row, "patientName")));
        patientName = json::textFormOf(*row, "patientName");
        // The row's code is the one the debit-note flow looks the case up by.
        auto debit = registry().get<XreostikaViewModel>();
        await(debit->getHosp->execute(json::textFormOf(*row, "hospNpsCode")));
        QVERIFY(!debit->lastError());
        QCOMPARE(debit->hospData().hosp, std::optional<QString>(hosp));
    }

    // The stay was admitted to be priced: the billing clerk finds its pricing
    // record by the child's surname (W11), and its lines (W111) price the
    // work of its doctors, each line to the doctor who did it.
    void theAdmissionIsBilled()
    {
        QVERIFY(!hosp.isEmpty());
        auto pricings = registry().get<W11PricingViewModel>();
        await(pricings->loadList->execute());
        auto surname = std::make_shared<TextFilter>(QStringLiteral("PatientName"), QStringLiteral("PatientName"));
        surname->value = kDaySurname;
        pricings->applyFilter(FilterList{surname});
        QTRY_VERIFY_WITH_TIMEOUT(!pricings->loadList->running(), 10000);
        QVERIFY2(pricings->lastErrorText().isEmpty(), qPrintable(pricings->lastErrorText()));
        QStringList billed;
        for (const Json &row : pricings->rows())
            billed << json::textFormOf(row, "pricingHosp");
        QVERIFY2(billed.contains(hosp), qPrintable(billed.join(", ")));

        const auto lines = await(registry().get<PricingDetailRepository>()->getPricingDetailList(
            Json{{"hosp", hosp.toStdString()}, {"page", 1}, {"pageSize", 50}}));
        QVERIFY2(lines.isOk(), qPrintable(lines.errorText()));
        QStringList doctors;
        for (const Json &line : lines.value().rows) {
            QCOMPARE(json::textFormOf(line, "hospNpsCode"), kDayNps);
            doctors << json::textFormOf(line, "pricingDetailRecipientName");
        }
        doctors.sort();
        QCOMPARE(doctors, (QStringList{dayDoctorName(), dayDoctorName(), QStringLiteral("Μαρία Νικολάου")}));
        admissionLines = lines.value().rows.size();
    }

    // The doctor writes the case's medical note; the open case is one a note
    // may be written on.
    void aDoctorWritesTheMedicalNote()
    {
        QVERIFY(!hosp.isEmpty());
        Registry &r = registry();
        auto note = std::make_shared<W4MednoteDetailViewModel>(r.get<ClinicRepository>(), r.get<EnumsRepository>(),
                                                               r.get<MednoteRepository>(), r.get<StaffRepository>());
        await(note->loadMednote->execute());
        QVERIFY2(note->loadErrors().isEmpty(), qPrintable(note->loadErrors().join('\n')));
        QStringList cases;
        for (const Enum &c : note->getItems("ActiveHospCases"))
            cases << c.valueText();
        QVERIFY2(cases.contains(hosp), qPrintable(cases.join(", ")));
        note->updateField("mednoteHosp", hosp);
        note->updateField("mednoteStatus", "1");
        note->updateField("mednoteComments", "Πρώτο ενημερωτικό της νοσηλείας");
        await(note->saveMednote->execute());
        QVERIFY2(note->writeErrors().isEmpty(), qPrintable(note->writeErrors().join('\n')));
        mednote = note->getValue("mednote");
        QVERIFY(!mednote.isEmpty());
        QCOMPARE(note->getValue("hospNpsCode"), kDayNps);
    }

    // The note opens, from its card in the archive of notes (N82), the note
    // document the admission made and linked to the case.
    void theMedicalNoteOpensItsDocument()
    {
        QVERIFY(!mednote.isEmpty());
        const auto stored = await(registry().get<HospRepository>()->searchWithNpsCode(kDayNps));
        QVERIFY2(stored.isOk(), qPrintable(stored.errorText()));
        const QString linked = json::textFormOf(stored.value().at("Data").at(0), "MedNoteLink");
        QVERIFY(!linked.isEmpty());
        QString failure;
        const auto card = dayRowOf(QStringLiteral("n82"), QStringLiteral("key"), mednote, failure);
        QVERIFY2(card, qPrintable(failure));
        QCOMPARE(card->text("noteLink"), linked);
    }

    // The case search lists it among the current cases, among the doctor's
    // own and by its code, and its actions open its hospitalization and its
    // discharge note.
    void theCaseSearchOpensTheCase()
    {
        QVERIFY(!hosp.isEmpty());
        auto search = std::make_shared<N314ViewModel>(registry().get<HospRepository>(), registry().get<PatientsRepository>(),
                                                      registry().get<StaffRepository>());
        const auto caseOf = [&search, this]() -> std::optional<N314Case> {
            for (const N314Case &c : search->cases())
                if (c.hosp() == hosp)
                    return c;
            return std::nullopt;
        };
        await(search->loadAll->execute());
        QVERIFY(!search->lastError());
        QVERIFY(caseOf());
        QVERIFY2(search->warnings().isEmpty(), qPrintable(search->warnings().join('\n')));
        await(search->loadMine->execute());
        QVERIFY(caseOf());
        await(search->quickSearchCases->execute(kDayNps));
        const std::optional<N314Case> found = caseOf();
        QVERIFY(found);
        QCOMPARE(found->npsCode(), kDayNps);
        QCOMPARE(found->patientId(), patient);
        QCOMPARE(found->er(), er);
        QCOMPARE(found->attendingDoctor(), QStringLiteral("Γεώργιος Παπαδόπουλος"));

        n314OpenAction(win.nav->current(), N314Action::hospDetails, *found);
        auto *details = qobject_cast<W300HospDetail *>(win.nav->current());
        QVERIFY(details);
        QTRY_VERIFY_WITH_TIMEOUT(!details->viewModel()->loadHosp->running(), 10000);
        QVERIFY2(!details->viewModel()->lastError(),
                 qPrintable(details->viewModel()->lastError() ? details->viewModel()->lastError()->toString() : QString()));
        QCOMPARE(details->viewModel()->getValue("HospNpsCode"), kDayNps);
        win.nav->pop();

        n314OpenAction(win.nav->current(), N314Action::discharge, *found);
        auto *notePage = qobject_cast<N908DischargeScreen *>(win.nav->current());
        QVERIFY(notePage);
        const auto &opened = notePage->entry();
        QTRY_VERIFY_WITH_TIMEOUT(!opened->loadDischarge()->running(), 10000);
        QVERIFY2(!opened->lastError(), qPrintable(opened->lastError() ? opened->lastError()->toString() : QString()));
        QCOMPARE(opened->discharge().hosp->npsCode, std::optional<QString>(kDayNps));
        win.nav->pop();
    }

    // A photograph of the child is filed on the case (N903). The photo archive
    // (N470) lists it under the case's code and category beside the document
    // the admission uploaded, and each opens as the picture that was sent.
    void aPictureIsTakenOfTheCase()
    {
        QVERIFY(!patientName.isEmpty());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("φωτογραφία.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(photograph) == photograph.size());
        file.close();
        FilePicker::setOverride([path] { return std::optional<QString>(path); });
        const auto unpick = qScopeGuard([] { FilePicker::setOverride({}); });
        Screens::navigateToScreen(win.nav->current(), QStringLiteral("capture_image"));
        auto *page = qobject_cast<CaptureImage *>(win.nav->current());
        QVERIFY(page);
        const auto leave = qScopeGuard([this, page] {
            if (win.nav->current() == page)
                win.nav->pop();
        });
        QTRY_VERIFY_WITH_TIMEOUT(page->state() != FormPage::State::Loading, 10000);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        chooseFirstRequiredChoices(page);
        QVERIFY(tapDropdownItem(page->patientPicker()->nameSelect()->dropdown(), patientName));
        QTRY_COMPARE(page->patientPicker()->codeController()->text(), kDayNps);
        QTest::mouseClick(page->imageField()->folderButton(), Qt::LeftButton);
        QTRY_VERIFY(page->imageField()->pickedFile().has_value());
        win.host->messenger()->clearSnackBars();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("Αποθηκεύτηκε"), 10000);
        QTRY_VERIFY(!page->isBusy());

        QString failure;
        QHash<QString, QByteArray> kept; // category → the bytes its link gives back
        for (const legacy::DataSetRow &row : dayRows(QStringLiteral("n470"), false, failure)) {
            if (row.text("npsCode") != kDayNps)
                continue;
            QCOMPARE(row.text("patient"), patientName);
            const auto bytes = await(registry().get<ImageRepository>()->getImageByGoogleDriveLink(row.text("pictureLink")));
            QVERIFY2(bytes.isOk(), qPrintable(bytes.errorText()));
            kept.insert(row.text("category"), bytes.value());
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.value(QStringLiteral("Ακτινογραφία")), photograph);
        QVERIFY(kept.values().contains(admissionDocument));
    }

    // The forms that file something on an in-patient offer the case and file
    // on it: the child's name brings its code; the medical act brings its
    // insurer and price and has the signed-in doctor as performing doctor, by
    // name; the room form gives it bed 1 of room 14.
    void theFormsFileOnTheCase_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("referral") << "n260";
        QTest::newRow("medical act") << "n81";
        QTest::newRow("room") << "n301";
    }
    void theFormsFileOnTheCase()
    {
        QFETCH(QString, route);
        QVERIFY(!patientName.isEmpty());
        Screens::navigateToScreen(win.nav->current(), route);
        auto *page = qobject_cast<TokenFormPage *>(win.nav->current());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->state() != FormPage::State::Loading, 10000);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        PatientPicker *picker = page->patientPicker();
        QVERIFY(tapDropdownItem(picker->nameSelect()->dropdown(), patientName));
        QTRY_COMPARE(picker->codeController()->text(), kDayNps);
        QCOMPARE(picker->matchedName(), patientName);
        if (auto *act = qobject_cast<N81 *>(page)) {
            QCOMPARE(act->performingController()->text(), dayDoctorName());
            QTRY_COMPARE_WITH_TIMEOUT(act->insuranceController()->text(), QStringLiteral("Interamerican"), 10000);
            QVERIFY(tapDropdownItem(act->actionSelect()->dropdown(), QStringLiteral("Οσφυονωτιαία παρακέντηση")));
            QTRY_COMPARE_WITH_TIMEOUT(act->priceController()->text(), QStringLiteral("120.00"), 10000);
        } else if (auto *referral = qobject_cast<N260 *>(page)) {
            referral->commentsController()->setText(QStringLiteral("Εμμένουσα ταχυκαρδία"));
        } else if (auto *room = qobject_cast<N301 *>(page)) {
            room->roomController()->setText(QStringLiteral("14"));
        }
        chooseFirstRequiredChoices(page);
        // The form before said the same; only this one's answer counts.
        win.host->messenger()->clearSnackBars();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("Αποθηκεύτηκε"), 10000);
        QTRY_VERIFY(!page->isBusy());
        win.nav->pop();
    }

    // The bed the room form gave is the one the certificate prints: the
    // discharge module's room lookup reads it, every value a text. The room
    // list (N330) shows it held by the case.
    void theBedIsTextAndListed()
    {
        QVERIFY(!hosp.isEmpty());
        const auto room = await(registry().get<N908DischargeViewModel>()->fetchRoom(hosp, SessionScope()));
        QVERIFY2(room.isOk(), qPrintable(room.isOk() ? QString() : room.errorText()));
        QVERIFY2(room.value().room.startsWith(QStringLiteral("14 ")) && room.value().room.size() > 3, qPrintable(room.value().room));
        QVERIFY(!room.value().floor.isEmpty());
        QString failure;
        const auto bed = dayRowOf(QStringLiteral("n330"), QStringLiteral("roomNpsCode"), kDayNps, failure);
        QVERIFY2(bed, qPrintable(failure));
        QCOMPARE(bed->text("room"), QStringLiteral("14"));
        QCOMPARE(bed->text("patientName"), patientName);
    }

    void theClinicListsHoldTheInPatient_data() { listsData(false); }
    void theClinicListsHoldTheInPatient() { checkLists(); }

    // The doctor writes the discharge note and makes it active: the case
    // leaves the open cases, and the note reads back as written.
    void theDischargeNoteDischargesTheCase()
    {
        QVERIFY(!hosp.isEmpty());
        QVERIFY(openCodes().contains(kDayNps));
        const auto discharge = N908Entry::open(registry().get<N908DischargeViewModel>(), kDayNps);
        await(discharge->load());
        QVERIFY2(discharge->loadDischarge()->result() && discharge->loadDischarge()->result()->isOk(),
                 qPrintable(discharge->lastError() ? discharge->lastError()->toString() : QString()));
        Discharge note = discharge->discharge().copy();
        QCOMPARE(note.patient->amka, std::optional<QString>(kDayAmka));
        // The certificate names the attending doctor the admission chose.
        QCOMPARE(note.hosp->attendingDoctorInNps->name, std::optional<QString>(dayDoctorName()));
        QCOMPARE(note.toJson()["Θεράπων Στο ΝΠΣ"], Json(dayDoctorName().toStdString()));
        QCOMPARE(note.patient->lastName, std::optional<QString>(QStringLiteral("ΣΑΡΡΗΣ")));
        // It is in the bed the room form gave it.
        QCOMPARE(note.hosp->room->name, std::optional<QString>(QStringLiteral("14")));
        QCOMPARE(note.exitirio->exitirioHosp, std::optional<QString>(hosp));
        const auto icd10 = await(registry().get<ICD10Repository>()->getICD10List());
        QVERIFY(icd10.isOk() && !icd10.value().isEmpty());
        diagnosis = icd10.value().first();
        diagnosis.primaryFlag = true;
        note.mdiagnosis = QList<MDiagnosis>{diagnosis};
        note.history = QStringLiteral("Εισήχθη με πυρετό. Ανταποκρίθηκε στην αγωγή.");
        // An hour ago on the clinic's clock: the stay has ended, whatever the
        // time of day the test runs at (the lists compare with Greek time).
        const QDateTime greek = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Europe/Athens")).addSecs(-3600);
        const QDateTime exit(greek.date(), QTime(greek.time().hour(), greek.time().minute()));
        exitDay = exit.date();
        const QString exitField = QLocale(QLocale::Greek, QLocale::Greece).toString(exit, n908::kExitFormat);
        const Discharge active = n908::enrichDischarge(note, n908::kActive, exitField);
        auto save = registry().get<N908SaveDialogViewModel>();
        await(save->storeDischarge->execute(active));
        QVERIFY2(save->storeDischarge->result() && save->storeDischarge->result()->isOk(),
                 qPrintable(save->lastError() ? save->lastError()->toString() : QString()));

        QVERIFY(!openCodes().contains(kDayNps));
        discharge->loadDischarge()->clearResult();
        await(discharge->load());
        QVERIFY2(discharge->loadDischarge()->result() && discharge->loadDischarge()->result()->isOk(),
                 qPrintable(discharge->lastError() ? discharge->lastError()->toString() : QString()));
        const Discharge &back = discharge->discharge();
        QCOMPARE(back.exitirio->exitirioStatus, std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(back.history, note.history);
        QCOMPARE(back.mdiagnosis->size(), 1);
        QCOMPARE(back.mdiagnosis->first().pk, diagnosis.pk);
        QCOMPARE(back.hosp->dischargeDate, std::optional<QString>(dayText(exit.date(), "dd/MM/yyyy")));
        // Discharged, the child may be admitted again.
        const auto allowed = await(registry().get<HospRepository>()->admissionAllowed(patient));
        QVERIFY(allowed.isOk() && allowed.value());
    }

    // The certificate of the note made active is stored as the discharge
    // module stores it after the save; the archive of certificates (N64)
    // lists it, opening the document stored.
    void itsCertificateIsArchived()
    {
        QVERIFY(!hosp.isEmpty());
        auto discharge = registry().get<N908DischargeViewModel>();
        await(n908::finishSave(std::make_shared<N908Entry>(discharge, kDayNps), true, QPointer<QWidget>(), SessionScope()));
        const auto stored = await(discharge->findCertificates(hosp, SessionScope()));
        QVERIFY2(stored.isOk(), qPrintable(stored.isOk() ? QString() : stored.errorText()));
        QCOMPARE(stored.value().size(), 1);
        QString failure;
        const auto archived = dayRowOf(QStringLiteral("n64"), QStringLiteral("npsCode"), kDayNps, failure);
        QVERIFY2(archived, qPrintable(failure));
        QCOMPARE(archived->text("exitLink"), stored.value().first().link);
        QCOMPARE(archived->text("patientName"), patientName);
        QVERIFY2(archived->text("exitDate").startsWith(dayText(exitDay, "dd/MM/yyyy")), qPrintable(archived->text("exitDate")));
        // What the archive opens is the case's own certificate: the child,
        // the code, the bed, the diagnosis and the attending doctor.
        const auto opened = await(registry().get<ImageRepository>()->getImageByGoogleDriveLink(archived->text("exitLink")));
        QVERIFY2(opened.isOk(), qPrintable(opened.isOk() ? QString() : opened.errorText()));
        const QString printed = pdfText(opened.value());
        for (const QString &named : QStringList{kDayNpsName, kDayNps, QStringLiteral("14"), dayDoctorName(), diagnosis.pk.value_or(QString()),
                                                diagnosis.name.value_or(QString())})
            QVERIFY2(!named.isEmpty() && printed.contains(named), qPrintable(named + QStringLiteral(" is not in: ") + printed));
    }

    // Discharged, the case has left the in-patients and its bed; it stays
    // among the doctor's cases and the patients who left in the last days.
    void theClinicListsFollowTheDischarge_data() { listsData(true); }
    void theClinicListsFollowTheDischarge() { checkLists(); }

    // The bed the discharged case left is free: the room form gives it to
    // another case, and the room list shows it held by that one.
    void theBedLeftIsGivenAgain()
    {
        const QString other = QStringLiteral("000341");
        Screens::navigateToScreen(win.nav->current(), QStringLiteral("n301"));
        auto *page = qobject_cast<N301 *>(win.nav->current());
        QVERIFY(page);
        // A failure here leaves the next step the page it expects.
        const auto leave = qScopeGuard([this, page] {
            if (win.nav->current() == page)
                win.nav->pop();
        });
        QTRY_VERIFY_WITH_TIMEOUT(page->state() != FormPage::State::Loading, 10000);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        chooseFirstRequiredChoices(page);
        page->patientPicker()->codeController()->setText(other);
        QTRY_VERIFY(!page->patientPicker()->matchedName().isEmpty());
        page->roomController()->setText(QStringLiteral("14"));
        win.host->messenger()->clearSnackBars();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("Αποθηκεύτηκε"), 10000);
        QTRY_VERIFY(!page->isBusy());
        QString failure;
        const auto bed = dayRowOf(QStringLiteral("n330"), QStringLiteral("roomNpsCode"), QString::number(other.toLongLong()), failure);
        QVERIFY2(bed, qPrintable(failure));
        QCOMPARE(bed->text("room"), QStringLiteral("14"));
    }

    // The discharge asked that the family doctor be told: the doctor, who
    // supervises the case, finds that communication among his own (N130).
    void theDoctorIsToTellTheFamilyDoctor()
    {
        QVERIFY(!patientName.isEmpty());
        QString failure;
        const auto told = dayRowOf(QStringLiteral("n130"), QStringLiteral("patient"), patientName, failure);
        QVERIFY2(told, qPrintable(failure));
        QCOMPARE(told->text("doctorName"), QStringLiteral("Δρ. Οικονόμου Ελένη"));
        QCOMPARE(told->text("communicationStatus"), QStringLiteral("ΟΧΙ"));
    }

    // A note saved while its case had no attending doctor names nobody of
    // its own: once the admission's initial state gives the case one, the
    // note names him.
    void aNoteNamesTheAttendingDoctorGivenLater()
    {
        const QString code = QStringLiteral("455502");
        HospRepository &hosps = *registry().get<HospRepository>();
        SetHospRequest admission;
        admission.npsCode = code;
        admission.patient = QStringLiteral("7002");
        admission.clinic = QStringLiteral("1");
        Json body = admission.toJson();
        const auto stored = await(hosps.storeHosp(SessionScope(), body));
        QVERIFY2(stored.isOk(), qPrintable(stored.errorText()));
        const QString stay = json::textFormOf(stored.value().at("Data"), "Hosp");
        QVERIFY(!stay.isEmpty());

        const auto discharge = N908Entry::open(registry().get<N908DischargeViewModel>(), code);
        await(discharge->load());
        QVERIFY2(discharge->loadDischarge()->result() && discharge->loadDischarge()->result()->isOk(),
                 qPrintable(discharge->lastError() ? discharge->lastError()->toString() : QString()));
        auto save = registry().get<N908SaveDialogViewModel>();
        await(save->storeDischarge->execute(n908::enrichDischarge(discharge->discharge().copy(), n908::kDraft, QString())));
        QVERIFY2(save->storeDischarge->result() && save->storeDischarge->result()->isOk(),
                 qPrintable(save->lastError() ? save->lastError()->toString() : QString()));

        SetHospInitialStateRequest initial;
        initial.hosp = stay;
        initial.hospAttendingDoctor = QStringLiteral("104");
        Json state = initial.toJson();
        const auto given = await(hosps.storeHospInitialState(SessionScope(), state));
        QVERIFY2(given.isOk(), qPrintable(given.errorText()));
        discharge->loadDischarge()->clearResult();
        await(discharge->load());
        QVERIFY(discharge->loadDischarge()->result() && discharge->loadDischarge()->result()->isOk());
        QCOMPARE(discharge->discharge().hosp->attendingDoctorInNps->name, std::optional<QString>(QStringLiteral("Πέτρος Αλεξίου")));
    }

    // Its debit note is made for the same hospitalization.
    void itsDebitNoteIsMade()
    {
        QVERIFY(!hosp.isEmpty());
        auto debit = registry().get<XreostikaViewModel>();
        await(debit->getHosp->execute(kDayNps));
        QVERIFY(!debit->lastError());
        QCOMPARE(debit->hospData().hosp, std::optional<QString>(hosp));
        QCOMPARE(debit->hospData().admissionDate, std::optional<QString>(dayText(QDate::currentDate(), "dd/MM/yyyy")));
        await(debit->getNumberOfNotePdfs->execute(hosp));
        QVERIFY(!debit->lastError());
        QCOMPARE(debit->numberOfNotePdfs(), qint64(0));
        await(debit->createNotePdf->execute(debit->hospData().toRequest()));
        QVERIFY2(!debit->lastError(), qPrintable(debit->lastError() ? debit->lastError()->toString() : QString()));
        QVERIFY(debit->pdf() && debit->pdf()->startsWith("%PDF-"));
        await(debit->getNumberOfNotePdfs->execute(hosp));
        QCOMPARE(debit->numberOfNotePdfs(), qint64(1));
    }

    // The billing clerk adds a billing line to the stay by its code: the line
    // names the stay and its patient, and the register lists it under the
    // stay, after the admission's own.
    void aBillingLineIsAddedForTheStay()
    {
        QVERIFY(!hosp.isEmpty());
        auto line = std::make_shared<W111PricingDetailDetailViewModel>(registry().get<PricingDetailRepository>());
        await(line->loadPricingDetail->execute());
        QVERIFY2(line->loadErrors().isEmpty(), qPrintable(line->loadErrors().join('\n')));
        const std::pair<const char *, QString> typed[] = {{"hospNpsCode", kDayNps},         {"pricingDetailRecipient", "101"},
                                                          {"pricingDetailTypeOfPay", "1"},   {"pricingDetailPriceCategory", "A"},
                                                          {"pricingDetailQuantity", "1"},    {"pricingDetailTotal", "45,00"}};
        for (const auto &[key, value] : typed)
            line->updateField(QString::fromLatin1(key), value);
        await(line->savePricingDetail->execute());
        QVERIFY2(line->saveErrors().isEmpty(), qPrintable(line->saveErrors().join('\n')));
        QCOMPARE(line->getValue("hosp"), hosp);
        QCOMPARE(line->getValue("hospPatientName"), patientName);
        const auto lines = await(registry().get<PricingDetailRepository>()->getPricingDetailList(
            Json{{"hosp", hosp.toStdString()}, {"page", 1}, {"pageSize", 50}}));
        QVERIFY2(lines.isOk(), qPrintable(lines.errorText()));
        QCOMPARE(lines.value().rows.size(), admissionLines + 1);
        billingLine = line->getValue("pricingDetail");
        QStringList ids;
        for (const Json &row : lines.value().rows)
            ids << json::textFormOf(row, "pricingDetail");
        QVERIFY2(ids.contains(billingLine), qPrintable(ids.join(", ")));
    }

    // The line pays the signed-in doctor: he finds it among his priced work
    // (N115), with the stay's code and patient, on the list's first page:
    // his work is listed newest first, the lines priced today before the
    // samples of the days before.
    void theDoctorFindsHisPricedWork()
    {
        QVERIFY(!billingLine.isEmpty());
        QString failure;
        const QList<legacy::DataSetRow> rows = dayRows(QStringLiteral("n115"), false, failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto work = dayRowWith(rows, QStringLiteral("key"), billingLine);
        QVERIFY2(work, "n115 lists no row of the line added");
        QCOMPARE(work->text("npsCode"), kDayNps);
        QCOMPARE(work->text("patientName"), patientName);
        QCOMPARE(work->real("pricingTotal"), 45.0);
        QStringList days;
        for (const legacy::DataSetRow &row : rows)
            days << row.text("issueDate");
        for (qsizetype i = 1; i < days.size(); ++i) {
            const QDate before = QDate::fromString(days[i - 1], QStringLiteral("dd/MM/yyyy"));
            const QDate after = QDate::fromString(days[i], QStringLiteral("dd/MM/yyyy"));
            QVERIFY2(before.isValid() && after.isValid() && before >= after,
                     qPrintable(QStringLiteral("row %1 of %2: %3 after %4").arg(i + 1).arg(days.size()).arg(days[i], days[i - 1])));
        }
        qsizetype position = 0;
        while (position < rows.size() && QString::number(rows[position].key()) != billingLine)
            ++position;
        QVERIFY2(position < 20, qPrintable(QStringLiteral("the line is row %1 of %2").arg(position + 1).arg(rows.size())));
        QCOMPARE(days.first(), dayText(QDate::currentDate(), "dd/MM/yyyy"));
    }

    // The case search lists the case's papers: its medical note, its debit
    // note and its act, found by the case's code, and its referral, found by
    // the child's name.
    void theCaseSearchListsItsPapers_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("rowTitle");
        QTest::addColumn<QString>("rowSubtitle");
        const QString code = QStringLiteral("ΝΠΣ: ") + kDayNps;
        QTest::newRow("medical note") << int(N314Action::mednote) << "Ενημερωτικό" << patientName << code;
        QTest::newRow("debit note") << int(N314Action::xreostiko) << "Χρεωστικό" << patientName << code;
        QTest::newRow("medical act") << int(N314Action::procedures) << "Πράξεις" << "Οσφυονωτιαία παρακέντηση" << patientName;
        QTest::newRow("referral") << int(N314Action::referrals) << "Παραπομπές" << patientName
                                  << "Δρ. Λαμπρόπουλος (Καρδιολόγος)";
    }
    void theCaseSearchListsItsPapers()
    {
        QFETCH(int, action);
        QFETCH(QString, title);
        QFETCH(QString, rowTitle);
        QFETCH(QString, rowSubtitle);
        QVERIFY(!mednote.isEmpty());
        auto search = std::make_shared<N314ViewModel>(registry().get<HospRepository>(), registry().get<PatientsRepository>(),
                                                      registry().get<StaffRepository>());
        await(search->quickSearchCases->execute(kDayNps));
        std::optional<N314Case> found;
        for (const N314Case &c : search->cases())
            if (c.hosp() == hosp)
                found = c;
        QVERIFY(found);
        n314OpenAction(win.nav->current(), N314Action(action), *found);
        auto *list = qobject_cast<N314RelatedListScreen *>(win.nav->current());
        QVERIFY(list);
        QCOMPARE(list->title(), title);
        QTRY_VERIFY_WITH_TIMEOUT(list->state() != N314RelatedListScreen::State::Loading, 10000);
        QCOMPARE(list->state(), N314RelatedListScreen::State::Loaded);
        QCOMPARE(list->countText(), QStringLiteral("1 εγγραφή"));
        QCOMPARE(list->rows().size(), 1);
        const N314RelatedItem item = list->rows().first().item;
        QCOMPARE(item.title, rowTitle);
        QCOMPARE(item.subtitle, rowSubtitle);
        if (N314Action(action) == N314Action::mednote || N314Action(action) == N314Action::procedures)
            QVERIFY2(item.trailing.startsWith(dayText(QDate::currentDate(), "dd/MM/yyyy")), qPrintable(item.trailing));
        win.nav->pop();
    }

    // The archive of debit notes lists the note among those not deleted, with
    // the case's curator by name, its bed and a link to the note itself.
    void theDebitNoteIsInTheArchive()
    {
        const legacy::DataSetScreenEntry &n34 = legacy::n34Screen();
        const QList<legacy::DataSetFilter> filters =
            n34.defaultFilters(n34.currentIdentity()) +
            QList{legacy::DataSetFilter::connective(legacy::Connective::And),
                  legacy::DataSetFilter::compare("Κωδικός ΝΠΣ*", legacy::Comparison::Equal, kDayNps)};
        const auto page = await(legacy::ListService{n34.listDataSet}.fetchRows(filters, 1, *n34.fields));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QCOMPARE(page.value().entities.size(), 1);
        const legacy::DataSetRow &row = page.value().entities.first();
        QCOMPARE(row.text("patientName"), patientName);
        QCOMPARE(row.text("curatorName"), QStringLiteral("Μαρία Νικολάου"));
        QCOMPARE(row.text("roomName"), QStringLiteral("14"));
        QVERIFY(!row.text("pdfLink").isEmpty());
    }

    // The doctor asks for three days of leave: his list of requests names
    // him, not his user name, and counts the days of every request it lists.
    void aDoctorAsksForLeave()
    {
        auto *beneath = win.nav->current();
        Screens::navigateToScreen(beneath, QStringLiteral("dutty_off"));
        auto *form = qobject_cast<DuttyOffFormPage *>(win.nav->current());
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->state() != FormPage::State::Loading, 10000);
        QCOMPARE(form->state(), FormPage::State::Loaded);
        const QDate start = QDate::currentDate().addDays(50);
        form->startController()->setText(dayText(start, "dd/MM/yyyy"));
        form->endController()->setText(dayText(start.addDays(2), "dd/MM/yyyy"));
        chooseFirstRequiredChoices(form);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(win.nav->current(), beneath, 10000);
        QCOMPARE(snack(), DuttyOffFormPage::kSaved);

        const legacy::DataSetScreenEntry &n63 = legacy::n63Screen();
        const auto mine = await(legacy::ListService{n63.listDataSet}.fetchRows(n63.defaultFilters(n63.currentIdentity()), 1, *n63.fields));
        QVERIFY2(mine.isOk(), qPrintable(mine.errorText()));
        QVERIFY(!mine.value().entities.isEmpty());
        bool asked = false;
        for (const legacy::DataSetRow &row : mine.value().entities) {
            const QDate from = QDate::fromString(row.text("startDate").left(10), QStringLiteral("dd/MM/yyyy"));
            const QDate to = QDate::fromString(row.text("endDate").left(10), QStringLiteral("dd/MM/yyyy"));
            QVERIFY2(from.isValid() && to.isValid(), qPrintable(row.text("startDate") + " - " + row.text("endDate")));
            QCOMPARE(row.text("offDuration"), QString::number(from.daysTo(to) + 1));
            QCOMPARE(row.text("doctor"), dayDoctorName());
            asked = asked || from == start;
        }
        QVERIFY(asked);
    }

    // The log of communications with doctors leads, record by record, through
    // the clinic's own cases, each about its patient and the case's family
    // doctor; the discharged case's doctor is among those to be told.
    void theCommunicationLogLeadsThroughTheClinic()
    {
        Screens::navigateToScreen(win.nav->current(), QStringLiteral("n905"));
        auto *log = qobject_cast<CommunicationFormPage *>(win.nav->current());
        QVERIFY(log);
        const auto shown = [log](qint64 id) {
            return log->state() == FormPage::State::Loaded && log->communication() && log->communication()->id == id;
        };
        QTRY_VERIFY_WITH_TIMEOUT(log->state() == FormPage::State::Loaded && log->communication(), 10000);
        // Back to the first record.
        for (int steps = 0; log->communication()->previousId != log->communication()->id; ++steps) {
            QVERIFY(steps < 1000);
            const qint64 previous = log->communication()->previousId;
            log->turnPage(1);
            QTRY_VERIFY_WITH_TIMEOUT(shown(previous), 10000);
        }
        QStringList codes;
        for (int steps = 0;; ++steps) {
            QVERIFY(steps < 1000);
            const N905Communication c = *log->communication();
            const auto found = await(registry().get<HospRepository>()->searchWithNpsCode(c.npsCode));
            QVERIFY2(found.isOk(), qPrintable(found.errorText()));
            const Json *rows = json::find(found.value(), "Data");
            QVERIFY2(rows && rows->is_array() && rows->size() == 1, qPrintable(c.npsCode));
            QCOMPARE(c.patientName, json::textFormOf(rows->at(0), "PatientName"));
            QCOMPARE(c.doctorName, json::textFormOf(rows->at(0), "FamilyDoctorName"));
            QCOMPARE(c.doctorMobile, json::textFormOf(rows->at(0), "FamilyDoctorMobile"));
            QVERIFY2(!c.doctorName.isEmpty(), qPrintable(c.npsCode));
            codes << c.npsCode;
            if (c.nextId == c.id)
                break;
            log->turnPage(-1);
            QTRY_VERIFY_WITH_TIMEOUT(shown(c.nextId), 10000);
            QCOMPARE(log->communication()->previousId, c.id);
        }
        QVERIFY2(codes.contains(kDayNps), qPrintable(codes.join(", ")));
        win.nav->pop();
    }
};

QTEST_MAIN(TestClinicDayDevserver)
#include "tst_clinic_day_devserver.moc"
