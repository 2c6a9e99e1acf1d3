/*
 * Tests the patient card from view model to widgets against a loopback backend: loading, saving,
 * the check of the AMKA field, and recovery after failures. The usual path is to register replies
 * on a W500Backend, make a view model with makeCard, start its load, show the page in a ShownCard
 * and wait until it is idle before touching a field. The view model's record is shared with the
 * form, so tests often compare both. Replies must be registered before the request they answer,
 * and delayed replies hold a load, check or save open while the test acts.
 */
#include "w500_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/view_model/ov_detail_card_state.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/widgets/detail/toolbar.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"

#include "../core/kit_test_util.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace {

// An empty id stands for a new patient. The load is not started here, so a test can still register
// replies or show the page first.
std::shared_ptr<W500PatientViewModel> makeCard(W500Backend &b, std::optional<qint64> id)
{
    auto vm = std::make_shared<W500PatientViewModel>(b.city, b.doctor, b.enums, b.insurance, b.insurer, b.patients);
    vm->patientId = id;
    return vm;
}

// The card's page pushed and shown in a window of the card's size.
struct ShownCard {
    TestWindow win{QSize(1280, 900)};
    W500PatientDetail *page;

    // The page is built over whatever state the view model has at that moment. Tests that start
    // the load beforehand therefore see the page open while it is running.
    explicit ShownCard(std::shared_ptr<W500PatientViewModel> vm) : page(new W500PatientDetail(std::move(vm)))
    {
        win.open(page);
    }
};

// Wraps one row as the detail path's answer. Code "0" accompanies a record that loads here,
// whereas the save path treats "0" as a refusal, so the two codes must not be read alike.
QByteArray detailReply(const Json &row)
{
    return QByteArray::fromStdString(Json{{"ResultCode", "0"}, {"Errors", Json::array()}, {"Data", Json::array({row})}}.dump());
}

// Returns a copy that the caller may change. The flag is forced to "0" because a foreigner's AMKA
// is not checked, which would silence the tests of that check.
Json patientRow()
{
    Json row = W500Backend::rows(1, 1009)[0];
    row["IsForeignerId"] = "0";
    return row;
}

// Serves patient 1009 without an AMKA, as a foreigner or not: the card
// whose AMKA the user types.
void serveWithoutAmka(W500Backend &b, const QString &foreigner = QStringLiteral("0"))
{
    Json row = patientRow();
    row["IsForeignerId"] = foreigner.toStdString();
    // Emptied so that what the test types becomes the field's whole text and not an addition to a
    // stored number.
    row["AMKA"] = "";
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(row)));
}

// Covers the load and the store but not a running AMKA check, which tests wait for separately. It
// returns at once if neither command has started, so the action before it must start one
// synchronously or be awaited by its request first.
void waitIdle(W500PatientViewModel &vm)
{
    QTRY_VERIFY_WITH_TIMEOUT(!vm.loadPatient->running() && !vm.storePatient->running(), 10000);
}

// Gives null when the key belongs to another kind of field, such as a select. Most callers
// dereference the result directly, so the key must name a text field.
OVTextFormField *textField(W500PatientDetail &page, const QString &key)
{
    return qobject_cast<OVTextFormField *>(page.fieldWidget(key));
}

// Waits for patient 1009's loaded values to show: they reach the fields from
// the event loop, and a save or an edit before would find them empty.
void waitForThePatient(ShownCard &card, W500PatientViewModel &vm)
{
    QVERIFY(QTest::qWaitForWindowExposed(card.win.window.get()));
    waitIdle(vm);
    QTRY_COMPARE(textField(*card.page, "PatientName")->text(), QString("Παπαδόπουλος Γιώργος 1009"));
}

// A new patient's card, shown once its load has ended with the reference
// list at failing answering 503.
std::unique_ptr<ShownCard> newCardFailingAt(W500Backend &b, const QByteArray &failing)
{
    // Replaces the good answer before the load starts. The local view model may go out of scope at
    // the end, because the page inside the returned card shares ownership of it.
    b.server.on("GET", failing, FixtureServer::Reply::json("[]", 503));
    auto vm = makeCard(b, std::nullopt);
    vm->loadPatient->execute();
    auto shown = std::make_unique<ShownCard>(vm);
    waitIdle(*vm);
    return shown;
}


} // namespace

// A slot named with _data fills the table for the slot without that ending, which Qt Test runs
// once per row. The test functions build their own W500Backend, so request counts start at zero in
// each run.
class TestW500PatientCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }
    void newCardLoadsOnlyReferenceData();
    void existingCardShowsTheRecord();
    void saveOutcomes_data();
    void saveOutcomes();
    void requiredFieldsBlockTheSave();
    void failedLoadSaysSoAndBlocksSaving_data();
    void failedLoadSaysSoAndBlocksSaving();
    void referenceFailureKeepsTheListsBeforeIt_data();
    void referenceFailureKeepsTheListsBeforeIt();
    void amkaHook_data();
    void amkaHook();
    void reloadClearsValidationTexts_data();
    void reloadClearsValidationTexts();
    void saveWaitsForARunningCheck();
    void amkaCheckAnswersForItsOwnText_data();
    void amkaCheckAnswersForItsOwnText();
    void refusedAmkaIsNotSaved_data();
    void refusedAmkaIsNotSaved();
    void newFormForgetsThePatient();
    void newCardRetriesTheListsThatFailed_data();
    void newCardRetriesTheListsThatFailed();
    void saveWithoutAReply_data();
    void saveWithoutAReply();
    void closingTheCardWhileItLoads();
};

void TestW500PatientCard::newCardLoadsOnlyReferenceData()
{
    W500Backend b;
    auto vm = makeCard(b, std::nullopt);
    await(vm->loadPatient->execute());
    QVERIFY(vm->loadPatient->result()->isOk());
    QVERIFY(vm->isLoaded());
    // Without an id there is nothing to look up, so the load consists of the reference lists and
    // leaves the record empty.
    QCOMPARE(b.requestsTo("/patients/detail").size(), size_t(0));
    QCOMPARE(b.requestsTo(W500Backend::kCardEnumsPath).size(), size_t(1));
    QVERIFY(vm->record.empty());
    // The lookups are offered as the backend sent them, keys as decimal text.
    const QList<Enum> cities = vm->getItems("City");
    QCOMPARE(cities.size(), 3);
    QCOMPARE(cities[1].description, std::optional<QString>("Πειραιάς"));
    QCOMPARE(cities[1].valueText(), QString("31"));
    QCOMPARE(vm->getItems("YesNo").size(), 2);
    // An empty or unknown value finds no item, and a list name that the card does not have gives
    // an empty list. Neither falls back to a first entry.
    QVERIFY(!vm->getItemForValue("City", "").has_value());
    QVERIFY(!vm->getItemForValue("City", "77").has_value());
    QCOMPARE(vm->getItemForValue("City", "44")->description, std::optional<QString>("Λάρισα"));
    QVERIFY(vm->getItems("Clinic").isEmpty());
}

void TestW500PatientCard::existingCardShowsTheRecord()
{
    W500Backend b;
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(patientRow())));
    auto vm = makeCard(b, 1009);
    // Started before the page exists, so that the page opens on a load in progress and its veil
    // can be seen before waitIdle lets the load finish.
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    // The page is first shown under its veil.
    QVERIFY(page->veil());
    waitIdle(*vm);
    QTRY_VERIFY(!page->veil());
    // Compared as text, so the order of the keys and the type of the id count too: the detail
    // request sends 1009 as a number, while a save matches on "1009" as text.
    QCOMPARE(QString::fromUtf8(b.requestsTo("/patients/detail").at(0).body),
             QString(R"({"Top":1,"Filter":{"Patient":1009},"Options":{"IncludeHospCount":1,"IncludeEnumValues":1,"IncludeAge":1},"ActiveUser":"dpapadopoulos"})"));
    QCOMPARE(qobject_cast<OVDisplayField *>(page->fieldWidget("Patient"))->valueLabel()->text(), QString("1009"));
    QTRY_COMPARE(textField(*page, "PatientName")->text(), QString("Παπαδόπουλος Γιώργος 1009"));
    auto *gender = qobject_cast<ui::OVSelect *>(page->fieldWidget("GenderId"));
    QCOMPARE(gender->selectedItem()->description, std::optional<QString>("Άρρεν"));
    auto *city = qobject_cast<ui::OVSelect *>(page->fieldWidget("CityId"));
    QCOMPARE(city->selectedItem()->description, std::optional<QString>("Αθήνα"));
    QCOMPARE(qobject_cast<ui::OVDatePicker *>(page->fieldWidget("DOB"))->value(), QString("14/02/2016"));
    QVERIFY(page->form()->isEnabled());
    QVERIFY(!page->loadFailure());
    QCOMPARE(page->fields().size(), 30);
    saveForGallery(card.win.window.get(), QStringLiteral("w500_card"));
}

void TestW500PatientCard::saveOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("replaced");  // the record became the reply's row
    QTest::addColumn<QString>("banner"); // "" for none

    // The name differs from both the stored one and the one the test types, which shows whether
    // the record was taken from the reply.
    const Json saved = [] {
        Json r = patientRow();
        r["PatientName"] = "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ";
        r["ModifiedBy"] = "dpapadopoulos";
        return r;
    }();
    // Without data the Data key is left out altogether, which is a different reply from one with
    // an empty array.
    auto reply = [&saved](const char *code, Json errors, bool withData) {
        Json r{{"ResultCode", code}, {"Errors", std::move(errors)}};
        if (withData)
            r["Data"] = Json::array({saved});
        return QByteArray::fromStdString(r.dump());
    };
    QTest::newRow("updated") << 200 << reply("2", Json::array(), true) << true << "";
    QTest::newRow("inserted") << 200 << reply("1", Json::array(), true) << true << "";
    // Code "3" without rows still counts as success. There is no row to take over, so the record
    // keeps what the user typed.
    QTest::newRow("success without rows keeps the card") << 200 << reply("3", Json::array(), false) << false << "";
    QTest::newRow("success without rows shows its errors")
        << 200 << reply("3", Json::array({"Το κινητό της μητέρας διορθώθηκε."}), false) << false
        << "Το κινητό της μητέρας διορθώθηκε.";
    // This reply carries a row and must still not replace the record: the result code decides, not
    // the presence of data. The errors are joined with a line break.
    QTest::newRow("refused with errors")
        << 200 << reply("12", Json::array({"Υπάρχει ήδη ασθενής με το ίδιο όνομα.", "Ελέγξτε το ΑΜΚΑ."}), true) << false
        << "Υπάρχει ήδη ασθενής με το ίδιο όνομα.\nΕλέγξτε το ΑΜΚΑ.";
    // With no error text to show, the banner falls back to a general sentence that includes the
    // result code.
    QTest::newRow("refused without errors") << 200 << reply("0", Json::array(), false) << false
                                            << "Η αποθήκευση δεν ολοκληρώθηκε. (ResultCode: 0)";
    QTest::newRow("server failure") << 500 << QByteArray("{}") << false << OVError::kServerFailureText;
    QTest::newRow("outdated client") << 412 << QByteArray("{}") << false
                                     << "Υπάρχει νέα έκδοση της εφαρμογής.\nΑπαιτείται αναβάθμιση.";
    // "*" accepts whatever banner text appears, as long as it is not empty.
    QTest::newRow("unreadable reply") << 200 << QByteArray("not json") << false << "*";
}

// Loads a patient, edits the name, saves, and checks the request first and then what the reply did
// to the record, the field and the banner.
void TestW500PatientCard::saveOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, replaced);
    QFETCH(QString, banner);

    W500Backend b;
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(patientRow())));
    b.server.on("POST", "/patients", FixtureServer::Reply::json(reply, status));
    auto vm = makeCard(b, 1009);
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    QVERIFY(QTest::qWaitForWindowExposed(card.win.window.get()));
    waitIdle(*vm);

    // The user edits the name.
    OVTextFormField *name = textField(*page, "PatientName");
    // The loaded name must have arrived before the edit, or it could overwrite the typed text
    // afterwards.
    QTRY_COMPARE(name->text(), QString("Παπαδόπουλος Γιώργος 1009"));
    name->lineEdit()->selectAll();
    typeText(name->lineEdit(), "Παπαδόπουλος Γεώργιος");
    QCOMPARE(vm->record["PatientName"].get<std::string>(), std::string("Παπαδόπουλος Γεώργιος"));

    QTest::mouseClick(page->toolbar()->saveButton(), Qt::LeftButton);
    // The request is awaited before the idle check, which could otherwise pass before the store
    // had begun.
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients").size(), size_t(1), 10000);
    waitIdle(*vm);
    const Json sent = bodyJson(b.requestsTo("/patients")[0]);
    // The stored patient is matched by its key as text; a new patient is sent with a null here, as
    // requiredFieldsBlockTheSave shows.
    QCOMPARE(QString::fromStdString(sent["Match"].dump()), QString(R"({"Patient":"1009"})"));
    QCOMPARE(sent["Data"]["PatientName"].get<std::string>(), std::string("Παπαδόπουλος Γεώργιος"));
    // The flag is expected under PatientIsForeignerId, although the detail row and the form field
    // call it IsForeignerId.
    QCOMPARE(sent["Data"]["PatientIsForeignerId"].get<std::string>(), std::string("0"));
    QCOMPARE(QString::fromStdString(sent["Options"].dump()), QString(R"({"StrictNames":1,"NormalizePhones":1})"));
    QCOMPARE(sent["ActiveUser"].get<std::string>(), std::string("dpapadopoulos"));

    if (replaced) {
        QCOMPARE(vm->record["PatientName"].get<std::string>(), std::string("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ"));
        QTRY_COMPARE(name->text(), QString("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ"));
    } else {
        // What the user typed stays.
        QCOMPARE(vm->record["PatientName"].get<std::string>(), std::string("Παπαδόπουλος Γεώργιος"));
        QCOMPARE(name->text(), QString("Παπαδόπουλος Γεώργιος"));
    }
    if (banner.isEmpty()) {
        // That no banner appears can be checked only once the network is quiet; before that it
        // might merely be late.
        QVERIFY(networkSettled());
        QVERIFY(!page->banner());
    } else {
        // Never shown as success: the card says what went wrong.
        QTRY_VERIFY(page->banner());
        // The row's tag becomes part of the picture's name, with spaces as underscores: "server
        // failure" gives w500_card_save_server_failure.
        saveForGallery(card.win.window.get(), QStringLiteral("w500_card_save_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        if (banner != u"*")
            QCOMPARE(page->bannerText(), banner);
        else
            QVERIFY(!page->bannerText().isEmpty());
        // "Κατάλαβα" hides it.
        auto *ok = page->banner()->findChild<QPushButton *>();
        QCOMPARE(ok->text(), QString("Κατάλαβα"));
        ok->click();
        QVERIFY(!page->banner());
    }
}

// Saves an empty new card, which must mark the required fields and send nothing, then fills the
// record and saves it through a second page.
void TestW500PatientCard::requiredFieldsBlockTheSave()
{
    W500Backend b;
    b.server.on("POST", "/patients", FixtureServer::Reply::json(R"({"ResultCode":"1","Data":[]})"));
    auto vm = makeCard(b, std::nullopt);
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    waitIdle(*vm);
    page->save();
    QCOMPARE(textField(*page, "PatientName")->errorText(), QString("Υποχρεωτικό πεδίο"));
    QCOMPARE(qobject_cast<ui::OVSelect *>(page->fieldWidget("CityId"))->errorText(), QString("Υποχρεωτικό πεδίο"));
    QCOMPARE(qobject_cast<ui::OVDatePicker *>(page->fieldWidget("DOB"))->errorText(), QString("Υποχρεωτικό πεδίο"));
    // The AMKA is not a required field, so an empty one leaves no message.
    QVERIFY(textField(*page, "AMKA")->errorText().isEmpty());
    QVERIFY(networkSettled());
    QCOMPARE(b.requestsTo("/patients").size(), size_t(0));

    // Filled in, a new patient is saved with a null match.
    vm->updateField("PatientName", "Νέος Ασθενής");
    vm->updateField("GenderId", "2");
    vm->updateField("DOB", "01/01/2020");
    vm->updateField("CityId", "31");
    // A page built over the filled record, as the user would see it.
    auto *filled = new W500PatientDetail(vm);
    card.win.nav->push(filled);
    QTRY_COMPARE(textField(*filled, "PatientName")->text(), QString("Νέος Ασθενής"));
    filled->save();
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients").size(), size_t(1), 10000);
    QCOMPARE(QString::fromStdString(bodyJson(b.requestsTo("/patients")[0])["Match"].dump()), QString(R"({"Patient":null})"));
}

void TestW500PatientCard::failedLoadSaysSoAndBlocksSaving_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("detail request") << QByteArray("/patients/detail") << 500 << QByteArray("{}");
    // The HTTP status is fine but no row comes back. For a card opened on an id this must count as
    // a failed load and not as an empty patient.
    QTest::newRow("no such patient") << QByteArray("/patients/detail") << 200 << QByteArray(R"({"ResultCode":"0","Data":[]})");
    QTest::newRow("a lookup") << QByteArray("/insurer/for_dropdown") << 503 << QByteArray("[]");
}

// Each way for a stored patient's load to fail must lock the form and the save button and show the
// failure, until a repeated load succeeds.
void TestW500PatientCard::failedLoadSaysSoAndBlocksSaving()
{
    QFETCH(QByteArray, failing);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    W500Backend b;
    // The detail path is a POST and the lookups are GETs, so the method follows from the path.
    b.server.on(failing == "/patients/detail" ? "POST" : "GET", failing, FixtureServer::Reply::json(body, status));
    b.server.on("POST", "/patients", FixtureServer::Reply::json(R"({"ResultCode":"1","Data":[]})"));
    auto vm = makeCard(b, 1009);
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    waitIdle(*vm);

    QVERIFY(vm->loadPatient->result()->isError());
    QVERIFY(!vm->isLoaded());
    QTRY_VERIFY(page->loadFailure());
    QVERIFY(page->loadFailure()->isVisibleTo(page));
    QVERIFY(!page->form()->isEnabled());
    QVERIFY(!page->toolbar()->saveButton()->isEnabled());
    saveForGallery(card.win.window.get(), QStringLiteral("w500_card_load_failed_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    // Even when asked directly, nothing is sent: it would create a second patient.
    await(vm->storePatient->execute());
    QVERIFY(vm->storePatient->result()->isError());
    QCOMPARE(b.requestsTo("/patients").size(), size_t(0));
    // The id survives the failure. Without it the repeated load would treat the card as a new
    // patient.
    QCOMPARE(vm->patientId, std::optional<qint64>(1009));

    // "Update" tries again; once the load succeeds the card is usable.
    b.server.on("GET", "/insurer/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"101","name":"ΕΟΠΥΥ"}])"));
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(patientRow())));
    QTest::mouseClick(page->toolbar()->updateButton(), Qt::LeftButton);
    waitIdle(*vm);
    QVERIFY(vm->isLoaded());
    QTRY_VERIFY(!page->loadFailure());
    QVERIFY(page->form()->isEnabled());
    QVERIFY(page->toolbar()->saveButton()->isEnabled());
}

void TestW500PatientCard::referenceFailureKeepsTheListsBeforeIt_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<int>("before"); // reference lists loaded before the failing one
    // The paths come in load order, so the index of the failing path equals the number of lists
    // loaded before it: cities are paths[1], with one list ahead of them.
    const QList<QByteArray> paths = W500Backend::lookupPaths(W500Backend::kCardEnumsPath);
    QTest::newRow("enumerations") << paths[0] << 0;
    QTest::newRow("cities") << paths[1] << 1;
    QTest::newRow("doctors") << paths[2] << 2;
    QTest::newRow("insurances") << paths[3] << 3;
    QTest::newRow("insurers") << paths[4] << 4;
}

// Lists load one after another and the load stops at the first failure. This is checked on a new
// card, where later lists stay empty, and on a loaded one, where they keep their old entries.
void TestW500PatientCard::referenceFailureKeepsTheListsBeforeIt()
{
    QFETCH(QByteArray, failing);
    QFETCH(int, before);
    // The select of each reference list, in load order, and how many choices
    // the first answers give it.
    const QStringList selects{"GenderId", "CityId", "FamilyDoctorId", "PrimaryInsuranceId", "InsurerId"};
    // Same order as selects. If the doctors fail, before is 2, so the new card must show 2, 3, 0,
    // 0 and 0 entries.
    const QList<int> firstCounts{2, 3, 3, 2, 1};

    // A new card whose load fails part way offers the lists that came in.
    W500Backend b;
    const std::unique_ptr<ShownCard> shown = newCardFailingAt(b, failing);
    auto *page = shown->page;
    QVERIFY(page->viewModel()->loadPatient->result()->isError());
    for (int i = 0; i < selects.size(); ++i) {
        auto *select = qobject_cast<ui::OVSelect *>(page->fieldWidget(selects[i]));
        QCOMPARE(select->dropdown()->entries().size(), i < before ? firstCounts[i] : 0);
    }

    // A card that loaded in full, reloaded with new answers that fail at the
    // same list: the lists before it are new, the later ones keep theirs.
    b.answerLookups();
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(patientRow())));
    auto loaded = makeCard(b, 1009);
    await(loaded->loadPatient->execute());
    QVERIFY(loaded->isLoaded());
    auto *card = new W500PatientDetail(loaded);
    shown->win.nav->push(card);
    // Registered after the full load, so the reload alone meets the new answers and the failure.
    b.answerLookupsAnew(W500Backend::kCardEnumsPath, failing);
    QTest::mouseClick(card->toolbar()->updateButton(), Qt::LeftButton);
    waitIdle(*loaded);
    QVERIFY(loaded->loadPatient->result()->isError());
    const QList<bool> renewed = W500Backend::renewedLists(*loaded, loaded->getItems("Gender"));
    for (int i = 0; i < selects.size(); ++i) {
        // Needed besides the entry count: the insurers have one entry in the first answers as
        // well, so a count of 1 cannot tell an old list from a renewed one there.
        QVERIFY2(renewed[i] == (i < before), qPrintable(selects[i]));
        auto *select = qobject_cast<ui::OVSelect *>(card->fieldWidget(selects[i]));
        // A renewed list has one entry. If the doctors fail, the counts are 1, 1, 3, 2 and 1.
        QCOMPARE(select->dropdown()->entries().size(), i < before ? 1 : firstCounts[i]);
    }
}

void TestW500PatientCard::amkaHook_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("foreigner");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("error"); // the field's error text afterwards

    QTest::newRow("answer replaces") << "1402160012" << "0" << 200 << QByteArray("14021600123") << true << "14021600123" << "";
    // The answer may arrive as a quoted JSON text; the quotes must not reach the field.
    QTest::newRow("answer as a JSON text") << "1402160012" << "0" << 200 << QByteArray("\"01402160012\"") << true << "01402160012" << "";
    // An answer that is not 11 digits is taken as a message: the typed text stays and the answer
    // stands under the field.
    QTest::newRow("answer not 11 digits") << "1402160012" << "0" << 200 << QByteArray("Μη έγκυρο ΑΜΚΑ") << true << "1402160012"
                                          << "Μη έγκυρο ΑΜΚΑ";
    QTest::newRow("refusal as a JSON text") << "1402160012" << "0" << 200 << QByteArray("\"Μη έγκυρο ΑΜΚΑ\"") << true
                                            << "1402160012" << "Μη έγκυρο ΑΜΚΑ";
    // Twelve digits are not an AMKA either, so the answer becomes the error text even though it
    // equals what was typed.
    QTest::newRow("twelve digits") << "140216001234" << "0" << 200 << QByteArray("140216001234") << true << "140216001234"
                                   << "140216001234";
    // An empty answer and a failed request, as in the next row, say nothing about the number, so
    // the text stays and no error is shown.
    QTest::newRow("empty answer") << "1402160012" << "0" << 200 << QByteArray("") << true << "1402160012" << "";
    QTest::newRow("failed check") << "1402160012" << "0" << 500 << QByteArray("") << true << "1402160012" << "";
    QTest::newRow("foreigner is not checked") << "1402160012" << "1" << 200 << QByteArray("14021600123") << false << "1402160012" << "";
    QTest::newRow("empty is not checked") << "" << "0" << 200 << QByteArray("14021600123") << false << "" << "";
}

// Types an AMKA, leaves the field and checks whether the backend was asked, with which body, and
// what the answer did to the field, the record and the message.
void TestW500PatientCard::amkaHook()
{
    QFETCH(QString, typed);
    QFETCH(QString, foreigner);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, asked);
    QFETCH(QString, after);
    QFETCH(QString, error);

    W500Backend b;
    serveWithoutAmka(b, foreigner);
    b.server.on("POST", "/patients/validate_amka", FixtureServer::Reply::text(reply, "text/plain; charset=utf-8", status));
    auto vm = makeCard(b, 1009);
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    QVERIFY(QTest::qWaitForWindowExposed(card.win.window.get()));
    waitIdle(*vm);

    OVTextFormField *amka = textField(*page, "AMKA");
    typeText(amka->lineEdit(), typed);
    // Leaving the field runs the check.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(amka->lineEdit(), &leave);
    if (asked) {
        QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/validate_amka").size(), size_t(1), 10000);
        // The birth date goes along from the record, with its format named. The test has not
        // touched it, so it is the stored 14/02/2016.
        QCOMPARE(QString::fromUtf8(b.requestsTo("/patients/validate_amka")[0].body),
                 QString(R"({"AMKA":"%1","DOB":"14/02/2016","DOBFormat":"dd/MM/yyyy"})").arg(typed));
        // The server logs the request before the answer has been applied, so the field is read
        // after its check has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!amka->isChecking(), 10000);
    } else {
        QVERIFY(networkSettled());
        QCOMPARE(b.requestsTo("/patients/validate_amka").size(), size_t(0));
    }
    QCOMPARE(amka->text(), after);
    QCOMPARE(vm->record["AMKA"].get<std::string>(), after.toStdString());
    // A refusal stands under the field, in the error colour (the field's own check has nothing against it).
    QCOMPARE(amka->errorText(), error);
    // A refusal is kept apart from the field's own validation: errorText reports it while
    // validationError stays empty.
    QVERIFY(amka->validationError().isEmpty());
    if (!error.isEmpty()) {
        auto *message = amka->findChild<QLabel *>(QStringLiteral("ovMessage"));
        QVERIFY(message->isVisible());
        QCOMPARE(message->text(), error);
        saveForGallery(card.win.window.get(), QStringLiteral("w500_card_amka_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        // Typing again takes the refusal away until the next check.
        QTest::keyClick(amka->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(amka->errorText(), QString());
    }
}

void TestW500PatientCard::reloadClearsValidationTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text"); // shown under the field before the reload

    QTest::newRow("required text emptied") << "PatientName" << "Υποχρεωτικό πεδίο";
    QTest::newRow("required choice cleared") << "CityId" << "Υποχρεωτικό πεδίο";
    QTest::newRow("refused AMKA") << "AMKA" << "Μη έγκυρο ΑΜΚΑ";
}

// Brings a message under a field by emptying a required value or by a refused AMKA, then reloads
// and checks that the message is gone along with the edit.
void TestW500PatientCard::reloadClearsValidationTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    W500Backend b;
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(patientRow())));
    b.server.on("POST", "/patients/validate_amka", FixtureServer::Reply::text("Μη έγκυρο ΑΜΚΑ", "text/plain; charset=utf-8"));
    auto vm = makeCard(b, 1009);
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    QVERIFY(QTest::qWaitForWindowExposed(card.win.window.get()));
    waitIdle(*vm);
    auto *field = qobject_cast<OVFieldFrame *>(page->fieldWidget(key));
    QVERIFY(field);

    // The user empties the field and saves, or has the AMKA refused.
    if (auto *select = qobject_cast<ui::OVSelect *>(field)) {
        // The stored choice has to be there first, or there would be nothing to clear and the card
        // would hold no edit.
        QTRY_VERIFY(select->selectedItem());
        QTest::mouseClick(select->dropdown()->clearButton(), Qt::LeftButton);
        page->save();
    } else if (key == u"AMKA") {
        auto *amka = qobject_cast<OVTextFormField *>(field);
        typeText(amka->lineEdit(), "1");
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(amka->lineEdit(), &leave);
        QTRY_VERIFY_WITH_TIMEOUT(!amka->isChecking(), 10000);
    } else {
        auto *edit = qobject_cast<OVTextFormField *>(field);
        // As with the select, an early edit would be undone by the stored text arriving from the
        // event loop.
        QTRY_VERIFY(!edit->text().isEmpty());
        edit->lineEdit()->selectAll();
        QTest::keyClick(edit->lineEdit(), Qt::Key_Backspace);
        page->save();
    }
    QCOMPARE(field->errorText(), text);
    // Neither the failed validation nor the AMKA check may have sent a save.
    QCOMPARE(b.requestsTo("/patients").size(), size_t(0));

    // "Update", once the user agrees to drop the edit, brings the stored
    // values back, and nothing stale stays under them.
    QTest::mouseClick(page->toolbar()->updateButton(), Qt::LeftButton);
    // The card asks because the record has been edited; answering yes lets the reload go ahead.
    QVERIFY(answerQuestion(card.win.window.get(), true));
    // Two requests: the first load and this reload. Waiting for the second keeps waitIdle from
    // passing before the reload starts.
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/detail").size(), size_t(2), 10000);
    waitIdle(*vm);
    QTRY_VERIFY(!page->veil());
    QCOMPARE(field->errorText(), QString());
    // The label is looked at as well, because errorText could be empty while the old words were
    // still on screen.
    QVERIFY(field->findChild<QLabel *>(QStringLiteral("ovMessage"))->text() != text);
}

// Asks for a save while an AMKA check is still open. The store must wait for the answer and send
// the corrected number, not the one in the record when it was asked.
void TestW500PatientCard::saveWaitsForARunningCheck()
{
    W500Backend b;
    Json row = patientRow();
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(row)));
    FixtureServer::Reply slow = FixtureServer::Reply::text("01402160012", "text/plain", 200);
    // Long enough for the store to be requested while the check is open; an immediate answer would
    // leave nothing to wait for.
    slow.delayMs = 400;
    b.server.on("POST", "/patients/validate_amka", slow);
    b.server.on("POST", "/patients", FixtureServer::Reply::json(R"({"ResultCode":"2","Data":[]})"));
    auto vm = makeCard(b, 1009);
    await(vm->loadPatient->execute());

    // The AMKA field hands each keystroke to the record before it is checked.
    vm->updateField(QStringLiteral("AMKA"), json::fromText(QStringLiteral("1402160012")));
    auto check = vm->sanitizeField(QStringLiteral("fnAMKA"), QStringLiteral("1402160012"));
    // The check counts as running as soon as sanitizeField returns, which is what the store
    // started next has to notice.
    QCOMPARE(vm->runningChecks(), 1);
    vm->storePatient->execute();
    QTRY_VERIFY_WITH_TIMEOUT(!vm->storePatient->running(), 10000);
    const auto saves = b.requestsTo("/patients");
    QCOMPARE(saves.size(), size_t(1));
    // Sent after the check answered, with its answer.
    QCOMPARE(bodyJson(saves[0])["Data"]["AMKA"].get<std::string>(), std::string("01402160012"));
    const auto all = b.server.requests();
    // The save is the last request the server received, so the check was not sent after it or
    // alongside a second one.
    QCOMPARE(all.back().path, QByteArray("/patients"));
    QCOMPARE(vm->runningChecks(), 0);
}

void TestW500PatientCard::amkaCheckAnswersForItsOwnText_data()
{
    QTest::addColumn<QString>("first");      // typed, then the field is left
    QTest::addColumn<QString>("firstReply"); // the backend answers it late
    QTest::addColumn<QString>("then");       // typed over it and the field left; "+x" types x after it and stays
    QTest::addColumn<QString>("thenReply");
    QTest::addColumn<QString>("shown"); // in the field and the record at the end
    QTest::addColumn<QString>("error"); // under the field

    // The late answer to 1402160012 must not replace 02602160013, which the second check has
    // already put in the field.
    QTest::newRow("left again with another AMKA")
        << "1402160012" << "01402160012" << "2602160013" << "02602160013" << "02602160013" << "";
    QTest::newRow("an older refusal") << "abc" << "Μη έγκυρο ΑΜΚΑ" << "2602160013" << "02602160013" << "02602160013" << "";
    // The opposite case: the older answer is a valid AMKA, but the newer text was refused, so text
    // and refusal both stay.
    QTest::newRow("an older AMKA for a newer refusal")
        << "1402160012" << "01402160012" << "xyz" << "Μη έγκυρο ΑΜΚΑ" << "xyz" << "Μη έγκυρο ΑΜΚΑ";
    // No second check runs, because the field is not left again. The added 5 makes 14021600125,
    // and the answer for the shorter text must be dropped.
    QTest::newRow("typed on without leaving") << "1402160012" << "01402160012" << "+5" << "" << "14021600125" << "";
}

// The check's answer belongs to the text it was asked about: a newer text
// is checked in its turn, and an older answer neither replaces it nor
// speaks against it.
void TestW500PatientCard::amkaCheckAnswersForItsOwnText()
{
    QFETCH(QString, first);
    QFETCH(QString, firstReply);
    QFETCH(QString, then);
    QFETCH(QString, thenReply);
    QFETCH(QString, shown);
    QFETCH(QString, error);

    W500Backend b;
    serveWithoutAmka(b);
    // Answers by the text asked about and not by the order of arrival. The texts are captured by
    // value, so the handler does not depend on this function's variables when the server calls it.
    b.server.on("POST", "/patients/validate_amka", [=](const FixtureServer::Request &r) {
        const QString amka = QString::fromStdString(bodyJson(r)["AMKA"].get<std::string>());
        FixtureServer::Reply reply =
            FixtureServer::Reply::text((amka == first ? firstReply : thenReply).toUtf8(), "text/plain; charset=utf-8");
        // The first answer comes last when the second is asked at all.
        if (amka == first)
            reply.delayMs = 400;
        return reply;
    });
    auto vm = makeCard(b, 1009);
    vm->loadPatient->execute();
    ShownCard card(vm);
    waitForThePatient(card, *vm);
    // A failed check inside waitForThePatient returns from that helper alone, so the failure has
    // to be looked up here to end the test.
    if (QTest::currentTestFailed())
        return;

    OVTextFormField *amka = textField(*card.page, "AMKA");
    const auto leave = [amka] {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(amka->lineEdit(), &e);
    };
    typeText(amka->lineEdit(), first);
    leave();
    const bool leavesAgain = !then.startsWith(u'+');
    if (leavesAgain) {
        amka->lineEdit()->selectAll();
        typeText(amka->lineEdit(), then);
        leave();
    } else {
        // Moves the cursor to the end without selecting, so the next character is added and does
        // not replace the text.
        amka->lineEdit()->end(false);
        typeText(amka->lineEdit(), then.mid(1));
    }
    // Typing on without leaving asks nothing new, so one request is expected there and two
    // otherwise.
    const size_t asked = leavesAgain ? 2 : 1;
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/validate_amka").size(), asked, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(vm->runningChecks() == 0 && !amka->isChecking(), 10000);
    QVERIFY(networkSettled());
    // One more turn of the event loop lets a late answer reach the field, so a wrong overwrite
    // would show in the checks below.
    QCoreApplication::processEvents();

    QCOMPARE(amka->text(), shown);
    QCOMPARE(QString::fromStdString(vm->record["AMKA"].get<std::string>()), shown);
    QCOMPARE(amka->errorText(), error);
}

void TestW500PatientCard::refusedAmkaIsNotSaved_data()
{
    QTest::addColumn<QString>("then"); // what the user does after leaving the field
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("sentAmka");
    QTest::newRow("saves once the refusal shows") << "wait" << false << QString();
    QTest::newRow("saves while the check runs") << "save" << false << QString();
    QTest::newRow("empties the field, then saves") << "empty" << true << "";
    // A foreigner's AMKA is not checked: the refusal no longer stands.
    QTest::newRow("marks the patient foreign, then saves") << "foreign" << true << "abc12";
}

// Has the text abc12 refused and then tries to save in four ways. A standing refusal blocks the
// save; emptying the field or marking the patient as a foreigner lifts it.
void TestW500PatientCard::refusedAmkaIsNotSaved()
{
    QFETCH(QString, then);
    QFETCH(bool, sent);
    QFETCH(QString, sentAmka);
    W500Backend b;
    serveWithoutAmka(b);
    FixtureServer::Reply refusal = FixtureServer::Reply::text("Μη έγκυρο ΑΜΚΑ", "text/plain; charset=utf-8", 200);
    // Keeps the check open long enough for the "save" row to ask for the save before the refusal
    // is known.
    refusal.delayMs = 300;
    b.server.on("POST", "/patients/validate_amka", refusal);
    b.server.on("POST", "/patients", FixtureServer::Reply::json(R"({"ResultCode":"2","Data":[]})"));
    auto vm = makeCard(b, 1009);
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    waitForThePatient(card, *vm);
    if (QTest::currentTestFailed())
        return;

    OVTextFormField *amka = textField(*page, "AMKA");
    typeText(amka->lineEdit(), QStringLiteral("abc12"));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(amka->lineEdit(), &leave);
    if (then == u"save") {
        // Makes sure that the save below really falls into the running check; otherwise this row
        // would repeat the "wait" row.
        QVERIFY(amka->isChecking());
        page->save();
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!amka->isChecking(), 10000);
        QCOMPARE(amka->errorText(), QStringLiteral("Μη έγκυρο ΑΜΚΑ"));
        if (then == u"empty") {
            amka->lineEdit()->selectAll();
            QTest::keyClick(amka->lineEdit(), Qt::Key_Backspace);
        } else if (then == u"foreign") {
            auto *foreigner = qobject_cast<ui::OVSelect *>(page->fieldWidget("IsForeignerId"));
            const auto &entries = foreigner->dropdown()->entries();
            int yes = -1;
            // The entry is found by its text, so the test does not depend on the order of the
            // choices.
            for (int i = 0; i < entries.size(); ++i)
                if (entries[i].text == u"ΝΑΙ")
                    yes = i;
            QVERIFY(yes >= 0);
            // The dropdown's signal is emitted directly, which makes the choice without opening
            // the popup.
            Q_EMIT foreigner->dropdown()->chosen(yes);
            QCOMPARE(json::textFormOf(vm->record, "IsForeignerId"), QString("1"));
            // The refusal goes as soon as the flag changes, before any save and without a new
            // check.
            QCOMPARE(amka->errorText(), QString());
        }
        QTest::mouseClick(page->toolbar()->saveButton(), Qt::LeftButton);
    }
    // In the "save" row the store waits for the check, so both have to end before the requests are
    // counted.
    QTRY_VERIFY_WITH_TIMEOUT(!amka->isChecking() && !vm->storePatient->running(), 10000);
    waitIdle(*vm);
    const auto saves = b.requestsTo("/patients");
    QCOMPARE(saves.size(), size_t(sent ? 1 : 0));
    if (sent) {
        // The emptied field is sent as an empty text and not left out, and the foreigner's abc12
        // goes exactly as typed.
        QCOMPARE(bodyJson(saves[0])["Data"]["AMKA"], nlohmann::ordered_json(sentAmka.toStdString()));
    } else {
        // The field keeps what was typed, and says why nothing was saved.
        QCOMPARE(amka->text(), QStringLiteral("abc12"));
        QCOMPARE(amka->errorText(), QStringLiteral("Μη έγκυρο ΑΜΚΑ"));
        // Here the save was requested before the refusal arrived, so the reason must also be found
        // in the view model's storeFailure.
        if (then == u"save")
            QVERIFY2(vm->storeFailure == std::optional<QString>(QStringLiteral("Μη έγκυρο ΑΜΚΑ")),
                     qPrintable(vm->storeFailure.value_or(QStringLiteral("(no failure)"))));
    }
}

void TestW500PatientCard::newFormForgetsThePatient()
{
    W500Backend b;
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(patientRow())));
    auto vm = makeCard(b, 1009);
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    waitIdle(*vm);
    QTRY_COMPARE(textField(*page, "PatientName")->text(), QString("Παπαδόπουλος Γιώργος 1009"));
    // Drops the requests logged so far, so the counts below belong to the new form: no detail
    // request and one for the enumerations. The registered answers still serve.
    b.server.clear();
    QTest::mouseClick(page->toolbar()->newFormButton(), Qt::LeftButton);
    waitIdle(*vm);
    // The id must be gone along with the record; a form that kept it would save the next patient
    // over 1009.
    QVERIFY(!vm->patientId);
    QVERIFY(vm->record.empty());
    QCOMPARE(b.requestsTo("/patients/detail").size(), size_t(0));
    QCOMPARE(b.requestsTo(W500Backend::kCardEnumsPath).size(), size_t(1));
    QTRY_COMPARE(textField(*page, "PatientName")->text(), QString());
    QVERIFY(!qobject_cast<ui::OVSelect *>(page->fieldWidget("CityId"))->selectedItem());
    // A new card with its reference data is a card that may be saved.
    QVERIFY(page->toolbar()->saveButton()->isEnabled());
}

void TestW500PatientCard::newCardRetriesTheListsThatFailed_data()
{
    QTest::addColumn<QByteArray>("failing");
    // The first, second and last list of the load order are taken, so the failure comes at the
    // start, early on and at the very end.
    const QList<QByteArray> paths = W500Backend::lookupPaths(W500Backend::kCardEnumsPath);
    QTest::newRow("enumerations") << paths[0];
    QTest::newRow("cities") << paths[1];
    QTest::newRow("insurers") << paths[4];
}

// A new patient's card whose lists fail stays a form the user can fill in: it
// says which part failed and reads the lists again, keeping what was typed.
void TestW500PatientCard::newCardRetriesTheListsThatFailed()
{
    QFETCH(QByteArray, failing);
    W500Backend b;
    const std::unique_ptr<ShownCard> card = newCardFailingAt(b, failing);
    auto *page = card->page;
    auto vm = page->viewModel();
    QTRY_VERIFY(page->loadFailure());
    const QString shown = page->loadFailure()->findChild<QLabel *>("stripText")->text();
    // Just the first line is compared; the text after the line break depends on which list failed.
    QVERIFY2(shown.startsWith(QStringLiteral("Οι λίστες επιλογών δεν φορτώθηκαν.\n")), qPrintable(shown));
    // Unlike the card of a stored patient, whose form is locked after a failed load, a new card
    // has no stored values that could be lost.
    QVERIFY(page->form()->isEnabled());
    // Typed between the failure and the retry, so the retry has something to preserve.
    typeText(textField(*page, "PatientName")->lineEdit(), QStringLiteral("Νέος Ασθενής"));

    QPushButton *retry = buttonWithText(page->loadFailure(), QStringLiteral("Δοκιμάστε ξανά"));
    QVERIFY(retry);
    // The good answers must be back before the click, because the retry sends its requests from
    // there.
    b.answerLookups();
    QTest::mouseClick(retry, Qt::LeftButton);
    waitIdle(*vm);
    // The failing path is asked twice, once by the first load and once by the retry.
    QCOMPARE(b.requestsTo(failing).size(), size_t(2));
    QTRY_VERIFY(!page->loadFailure());
    QCOMPARE(qobject_cast<ui::OVSelect *>(page->fieldWidget("InsurerId"))->dropdown()->entries().size(), 1);
    QCOMPARE(textField(*page, "PatientName")->text(), QStringLiteral("Νέος Ασθενής"));
    QVERIFY(page->toolbar()->saveButton()->isEnabled());
}

void TestW500PatientCard::saveWithoutAReply_data()
{
    QTest::addColumn<bool>("newPatient");
    QTest::addColumn<int>("writesAfterSecondSave"); // a press and a direct store more
    // An insert sent again could store a second patient; an update only
    // writes the same values again.
    QTest::newRow("new patient") << true << 1;
    // Three writes: the first save, the second press and the direct store. For the new patient the
    // first one stays alone.
    QTest::newRow("stored patient") << false << 3;
}

// The backend stores the save but its reply never comes: the user reads that
// it may have been saved, and a new patient is not inserted a second time.
void TestW500PatientCard::saveWithoutAReply()
{
    QFETCH(bool, newPatient);
    QFETCH(int, writesAfterSecondSave);
    // Declared first, so the shortened timeout is in force for the whole test.
    ShortInactivityTimeout shortTimeout;
    W500Backend b;
    b.server.on("POST", "/patients/detail", FixtureServer::Reply::json(detailReply(patientRow())));
    FixtureServer::Reply withheld = FixtureServer::Reply::json(R"({"ResultCode":"1","Data":[]})");
    // Longer than the shortened timeout, so the client gives up although the server has received
    // the save.
    withheld.delayMs = 3000;
    b.server.on("POST", "/patients", withheld);
    auto vm = makeCard(b, newPatient ? std::nullopt : std::optional<qint64>(1009));
    vm->loadPatient->execute();
    ShownCard card(vm);
    auto *page = card.page;
    waitIdle(*vm);
    // A new patient needs the other required fields too, or validation would stop the save before
    // it was sent. The name is typed below in both cases.
    if (newPatient) {
        vm->updateField("GenderId", "2");
        vm->updateField("DOB", "01/01/2020");
        vm->updateField("CityId", "31");
    } else {
        QTRY_COMPARE(textField(*page, "PatientName")->text(), QString("Παπαδόπουλος Γιώργος 1009"));
        textField(*page, "PatientName")->lineEdit()->selectAll();
    }
    typeText(textField(*page, "PatientName")->lineEdit(), QStringLiteral("Νέος Ασθενής"));
    QCoreApplication::processEvents();

    QTest::mouseClick(page->toolbar()->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients").size(), size_t(1), 10000);
    waitIdle(*vm);
    QTRY_VERIFY(page->banner());
    QCOMPARE(page->bannerText(), OVError::kOutcomeUnknownText);
    // It may have been stored: not told on the failure colour.
    QVERIFY(page->banner()->palette().color(QPalette::Window) != OVColors::error());
    QCOMPARE(textField(*page, "PatientName")->text(), QStringLiteral("Νέος Ασθενής"));
    // A new patient's save button is switched off, since a repeated insert could store a second
    // one; for a stored patient it stays usable.
    QCOMPARE(page->toolbar()->saveButton()->isEnabled(), !newPatient);

    // A second press, and the store asked for directly.
    QTest::mouseClick(page->toolbar()->saveButton(), Qt::LeftButton);
    waitIdle(*vm);
    // For the new patient the press lands on a disabled button and does nothing. Calling the
    // command directly shows that the view model refuses the second insert by itself.
    await(vm->storePatient->execute());
    QCOMPARE(b.requestsTo("/patients").size(), size_t(writesAfterSecondSave));
    QTRY_VERIFY(page->banner());
    if (newPatient) {
        // Saving is off for the reason the banner gave.
        QCOMPARE(page->toolbar()->saveButton()->toolTip(), OVError::kOutcomeUnknownText);
        // A new form is a new patient, who may be saved.
        b.server.on("POST", "/patients", FixtureServer::Reply::json(R"({"ResultCode":"1","Data":[]})"));
        QTest::mouseClick(page->toolbar()->newFormButton(), Qt::LeftButton);
        waitIdle(*vm);
        QVERIFY(page->toolbar()->saveButton()->isEnabled());
    } else {
        QCOMPARE(page->bannerText(), OVError::kOutcomeUnknownText);
    }
    QVERIFY(networkSettled());
}

// Closes the page while its load is running. The load has to end without touching a destroyed
// object, and the view model must then be released.
void TestW500PatientCard::closingTheCardWhileItLoads()
{
    W500Backend b;
    FixtureServer::Reply slow = FixtureServer::Reply::json(detailReply(patientRow()));
    slow.delayMs = 300;
    b.server.on("POST", "/patients/detail", slow);
    TestWindow win(QSize(1280, 900));
    // A plain page at the bottom gives pop something to return to, and leaves a depth of 1 at the
    // end.
    win.nav->push(new QWidget);
    std::weak_ptr<W500PatientViewModel> weak;
    {
        // The inner block drops the test's own reference, so weak can show when the last owner
        // lets go.
        auto vm = makeCard(b, 1009);
        weak = vm;
        vm->loadPatient->execute();
        win.nav->push(new W500PatientDetail(vm));
    }
    QVERIFY(!weak.expired());
    // The request has arrived but its answer is held for 300 ms, so the pop below falls inside the
    // load.
    QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/patients/detail").size(), size_t(1), 10000);
    win.nav->pop();
    // The load ends on a live view model, which then goes with its page.
    QTRY_VERIFY_WITH_TIMEOUT(weak.expired(), 10000);
    QCOMPARE(win.nav->depth(), 1);
}

QTEST_MAIN(TestW500PatientCard)
#include "tst_w500_patient_card.moc"
