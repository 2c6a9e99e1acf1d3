/*
 * Drives the view model and page that edit one W12 visit, against a fixture server that answers
 * the HTTP calls and keeps the requests for checking. A visit is opened by id, or with an empty id
 * for a new one, then changed through updateField or through real key presses and clicks. A store
 * validates the values, posts them to "/er/w12" and, on success with an id, loads the visit again
 * from "/er/w12/detail". Replies therefore have to be registered before the call that needs them.
 * The checks compare the posted body, the messages for the user and the keys still marked as
 * changed.
 */
#include "w12_fixture.h"
#include "ui/core/widgets/ov_error.h"

#include "../core/kit_test_util.h"

#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w12_er/widgets/detail/w12_detail_toolbar.h"
#include "ui/w12_er/widgets/detail/w12_multiline_field.h"
#include "ui/w12_er/widgets/w12_er_detail.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

// The keys here are in the reply's spelling ("erDate", "hosp"), while the record and the posted
// body use "ERDate" and "ERHosp". The values are picked for the tests: doctor 999 is not among the
// choices, the AMKA has the eleven digits validation asks for, "ναι" is in lower case, and the
// report starts with blanks and ends with a line break that must survive a round trip.
const QByteArray kW12StoredRow = R"({"Data": [{
    "er": 5001, "erDate": "2024-03-05T10:00:00", "clinic": 7, "clinicName": "Παθολογική",
    "doctor": 999, "doctorName": "Δρ. Συνταξιούχος", "familyDoctor": 201, "insurance": 44, "insuranceName": "Παλιά ασφάλεια",
    "hosp": null, "erOutcome": "2", "erScannedOcr": "Y", "erRemakePhoto": "Z", "erAmka": "12345678901",
    "erPerformingNps": "ΠΑΡ-1", "erReport": "  Πυρετός\n", "deleted": "ναι", "erPatientName": "ΠΑΠΑΔΑΚΗΣ"
}], "Errors": []})";

// It carries no "Info" messages, so after this reply the view model shows its own kUpdated text.
const QByteArray kW12Stored = R"({"Data": [{"er": 5001, "action": "UPDATE"}], "Errors": []})";

// The id has to be set before loadER runs, because the load asks for that id. With an empty id the
// result is a blank record for a new visit. The load has finished when this returns, so a caller
// can edit at once.
std::shared_ptr<W12ERDetailViewModel> w12Opened(W12Backend &b, const QString &id)
{
    auto vm = std::make_shared<W12ERDetailViewModel>(b.repository, b.visitOfStay());
    vm->erId = id;
    await(vm->loadER->execute());
    return vm;
}

// Gives the body of the latest store, or a null Json when none was posted. The path is matched
// whole: loads from "/er/w12/detail" are not counted as stores.
Json w12LastStore(const W12Backend &b)
{
    const auto stores = b.requestsTo("/er/w12");
    return stores.empty() ? Json() : bodyJson(stores.back());
}

// A new visit with every required value filled in.
void w12FillRequired(W12ERDetailViewModel &vm)
{
    // The instance code meets the rule that either it or the AMKA is filled, so tests can leave
    // ERAMKA empty and still pass validation.
    vm.updateField("ERDate", QStringLiteral("2024-06-01"));
    vm.updateField("ERDoctor", QStringLiteral("101"));
    vm.updateField("ERFamilyDoctor", QStringLiteral("201"));
    vm.updateField("ERPerformingNPS", QStringLiteral("ΠΑΡ-9"));
    vm.updateField("ERInstanceCodeNPS", QStringLiteral("ΕΠ1"));
}

// The editor of the stored visit 5001, shown, over a backend that stores.
struct W12ShownEditor {
    // The order of these members matters. They are destroyed in reverse, so the window goes before
    // the view model, and the view model before the backend whose repository it was built with.
    W12Backend b;
    std::shared_ptr<W12ERDetailViewModel> vm;
    TestWindow tw;
    // Created in the constructor and pushed on the window's navigator; nothing in this struct
    // deletes it.
    W12ERDetail *page = nullptr;

    W12ShownEditor()
    {
        // Both replies come before w12Opened, which sends the load request straight away.
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(kW12StoredRow));
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(kW12Stored));
        vm = w12Opened(b, "5001");
        page = new W12ERDetail(vm);
        tw.nav->push(page);
        tw.window->show();
    }
};

} // namespace

// Qt Test pairs each slot with the "_data" slot of the same name and runs it once per row. Every
// run builds its own backend and view model, so no row depends on what another one stored.
class TstW12ERDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected messages are compared as a whole list, so their order counts too: the missing
    // required fields first, then the rule on AMKA or instance code.
    void validation_data()
    {
        QTest::addColumn<QString>("amka");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QStringList>("messages");
        const QString amkaLen = QStringLiteral("Το ERAMKA πρέπει να έχει ακριβώς 11 ψηφία.");
        const QString oneOf = QStringLiteral("Πρέπει να συμπληρωθεί τουλάχιστον ένα από ERAMKA ή ERInstanceCodeNPS.");
        QTest::newRow("nothing filled") << "" << "" << false
                                        << QStringList{"Το ERDate είναι υποχρεωτικό.", "Το ERDoctor είναι υποχρεωτικό.",
                                                       "Το ERFamilyDoctor είναι υποχρεωτικό.",
                                                       "Το ERPerformingNPS είναι υποχρεωτικό.", oneOf};
        QTest::newRow("ten digits with an instance code") << "1234567890" << "ΕΠ1" << true << QStringList{amkaLen};
        // Eleven characters, but the last is a letter: counting the length alone would let this
        // through.
        QTest::newRow("letters") << "1234567890a" << "" << true << QStringList{amkaLen};
        QTest::newRow("empty amka with an instance code") << "" << "ΕΠ1" << true << QStringList{};
        QTest::newRow("eleven digits") << "12345678901" << "" << true << QStringList{};
        // An instance code of a single blank counts as empty, so the either-or rule still refuses
        // it.
        QTest::newRow("neither") << "" << " " << true << QStringList{oneOf};
    }
    // Checks validateForSave directly and then through a real store: a message must both show up
    // as a save error and keep the request from being sent.
    void validation()
    {
        QFETCH(QString, amka);
        QFETCH(QString, instance);
        QFETCH(bool, required);
        QFETCH(QStringList, messages);
        W12Backend b;
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(R"({"Data": [], "Errors": []})"));
        auto vm = w12Opened(b, QString());
        if (required)
            w12FillRequired(*vm);
        // Has to follow w12FillRequired, which sets an instance code of its own that would hide
        // the row's value.
        vm->updateField("ERInstanceCodeNPS", instance);
        vm->updateField("ERAMKA", amka);
        QCOMPARE(vm->validateForSave(), messages);
        await(vm->storeER->execute());
        QCOMPARE(vm->saveErrors().isEmpty(), messages.isEmpty());
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(b.requestsTo("/er/w12").size(), size_t(messages.isEmpty() ? 1 : 0));
    }

    // Pins the exact shape of an insert: which keys are sent, how empty values are written, and
    // how the visit gets its id afterwards.
    void newVisitBody()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(R"({"Data": [], "Metrics": {"TARGETer": 6001}, "Errors": []})"));
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(R"({"Data": [{"er": 6001}], "Errors": []})"));
        auto vm = w12Opened(b, QString());
        // The record holds more than is posted: of these 43 keys 33 go into the body, and
        // "ActiveUser" makes 34.
        QCOMPARE(vm->record().size(), size_t(43));
        w12FillRequired(*vm);
        // The name and the report both get outer blanks on purpose. The name is trimmed before it
        // is sent, the report goes exactly as typed.
        vm->updateField("ERPatientName", QStringLiteral("  ΝΕΟΣ ΑΣΘΕΝΗΣ  "));
        vm->updateField("ERReport", QStringLiteral("  γραμμή 1\nγραμμή 2  "));
        vm->updateField("Deleted", QStringLiteral("ναι"));
        // nullopt stands for a cleared choice and must reach the body as null, not as an empty
        // string.
        vm->updateField("ERClinic", std::nullopt);
        await(vm->storeER->execute());
        const Json body = w12LastStore(b);
        // A new visit has no id yet, so the key is left out altogether and not sent as null.
        QVERIFY(!body.contains("ER"));
        QCOMPARE(body.size(), size_t(34)); // the 33 record keys and "ActiveUser"
        // Json keeps the order in which keys were added. Sorted by name, "ActiveUser" would come
        // first and this would fail.
        QCOMPARE(body.begin().key(), std::string("ERClinic"));
        QCOMPARE(body["ERClinic"], Json(nullptr));
        QCOMPARE(body["ERHosp"], Json(nullptr));
        QCOMPARE(body["ERInsurance"], Json(nullptr));
        // Codes travel as text, hence "101" and not the number 101.
        QCOMPARE(body["ERDoctor"], Json("101"));
        // Unset codes of this kind are sent as an empty string, unlike the clinic, stay and
        // insurance above, which are sent as null.
        QCOMPARE(body["EROutcome"], Json(""));
        QCOMPARE(body["ERScannedOCR"], Json(""));
        QCOMPARE(body["ERRemakePhoto"], Json(""));
        QCOMPARE(body["Deleted"], Json("ΝΑΙ"));
        QCOMPARE(body["ERPatientName"], Json("ΝΕΟΣ ΑΣΘΕΝΗΣ"));
        QCOMPARE(body["ERReport"], Json("  γραμμή 1\nγραμμή 2  "));
        // The id came in the metrics: the visit is loaded by it.
        QCOMPARE(vm->erId, QStringLiteral("6001"));
        // The reply gave the number 6001, yet the load that follows asks for it as text.
        QCOMPARE(bodyJson(b.requestsTo("/er/w12/detail").back())["ER"], Json("6001"));
        QCOMPARE(vm->saveInfo(), QStringList{W12ERDetailViewModel::kInserted});
    }

    // Deleted is null when it was not set, where EROutcome in the same state is an empty string.
    // The reply also spells its id key "ER", which must be accepted like "er".
    void deletedUnsetIsNull()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(R"({"Data": [{"ER": 6002}], "Errors": []})"));
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(R"({"Data": [{"er": 6002}], "Errors": []})"));
        auto vm = w12Opened(b, QString());
        w12FillRequired(*vm);
        await(vm->storeER->execute());
        QCOMPARE(w12LastStore(b)["Deleted"], Json(nullptr));
        QCOMPARE(vm->erId, QStringLiteral("6002"));
    }

    // Rows for the places a store's reply may carry the visit's id: "er" or "ER" in the data row,
    // or "TargetER" in the metrics. With none of them the id the record already had stays in use.
    void targetId_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("info");
        QTest::newRow("row er") << QByteArray(R"({"Data": [{"er": 77}]})") << "77" << QStringList{W12ERDetailViewModel::kUpdated};
        // An empty "er" does not count as an id, so the search goes on to "ER" and finds 78.
        QTest::newRow("row ER") << QByteArray(R"({"Data": [{"er": "", "ER": "78"}]})") << "78" << QStringList{W12ERDetailViewModel::kUpdated};
        // A message in the reply's "Info" takes the place of the view model's own kUpdated text.
        QTest::newRow("metrics TargetER") << QByteArray(R"({"Data": [], "Metrics": {"TargetER": 79}, "Info": [{"message": "Αποθηκεύτηκε"}]})")
                                          << "79" << QStringList{"Αποθηκεύτηκε"};
        QTest::newRow("no id keeps the record's") << QByteArray(R"({"Data": []})") << "5001" << QStringList{W12ERDetailViewModel::kUpdated};
    }
    // Whatever id the reply names, the store itself is sent under 5001; only the load after it
    // uses the new id.
    void targetId()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, target);
        QFETCH(QStringList, info);
        W12Backend b;
        // The stored visit, or a visit of the asked id.
        b.server.on("POST", "/er/w12/detail", [](const FixtureServer::Request &r) {
            // The load after the store may ask for another id, so the answer is built from the
            // request. Asked for "77", it returns {"Data": [{"er": "77"}]}.
            const Json asked = bodyJson(r)["ER"];
            if (asked == Json("5001"))
                return FixtureServer::Reply::json(kW12StoredRow);
            return FixtureServer::Reply::json(QByteArray::fromStdString(Json{{"Data", {{{"er", asked}}}}}.dump()));
        });
        auto vm = w12Opened(b, "5001");
        // Without a change the store would send nothing and there would be no reply to read an id
        // from.
        vm->updateField("ERComments", QStringLiteral("νέο σχόλιο"));
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(reply));
        await(vm->storeER->execute());
        QCOMPARE(w12LastStore(b)["ER"], Json("5001"));
        QCOMPARE(vm->erId, target);
        QCOMPARE(vm->saveInfo(), info);
        QCOMPARE(bodyJson(b.requestsTo("/er/w12/detail").back())["ER"], Json(target.toStdString()));
        // The load after the store makes the loaded values the new baseline, so no key counts as
        // changed.
        QVERIFY(vm->dirtyKeys().isEmpty());
    }

    // Changed keys are judged against the loaded value, not by whether the user touched them. The
    // stored row has no comments, so "x" followed by an empty text is back where it began.
    void noChangeSendsNothing()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(kW12StoredRow));
        auto vm = w12Opened(b, "5001");
        vm->updateField("ERComments", QStringLiteral("x"));
        vm->updateField("ERComments", QString());
        QVERIFY(vm->dirtyKeys().isEmpty());
        await(vm->storeER->execute());
        QVERIFY(b.requestsTo("/er/w12").empty());
        QCOMPARE(vm->saveInfo(), QStringList{W12ERDetailViewModel::kNoChanges});
    }

    // A store that sent nothing says so under a card that claims no success;
    // one that stored says so under "Επιτυχία".
    void storeOutcomeCard_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing changed") << false << "Πληροφορίες αποθήκευσης" << "Επιτυχία" << W12ERDetailViewModel::kNoChanges;
        QTest::newRow("stored") << true << "Επιτυχία" << "Πληροφορίες αποθήκευσης" << W12ERDetailViewModel::kUpdated;
    }
    // Goes through the toolbar button, not the command, so the way from click to visible card is
    // covered too.
    void storeOutcomeCard()
    {
        QFETCH(bool, edited);
        QFETCH(QString, card);
        QFETCH(QString, other);
        QFETCH(QString, line);
        W12ShownEditor e;
        auto &vm = e.vm;
        auto *page = e.page;
        if (edited)
            vm->updateField("ERComments", QStringLiteral("νέο σχόλιο"));
        QTest::mouseClick(page->toolbar()->saveButton(), Qt::LeftButton);
        // The click only starts the store. QTRY_VERIFY keeps the event loop running until it has
        // ended; a plain check here could look too early.
        QTRY_VERIFY(!vm->storeER->running());
        QCOMPARE(e.b.requestsTo("/er/w12").size(), size_t(edited ? 1 : 0));
        OVMessageCard *shown = page->messageCard(card);
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->lines(), QStringList{line});
        // The page has both cards from the start and shows one or the other, so the second must be
        // found and be hidden, not be missing.
        OVMessageCard *hidden = page->messageCard(other);
        QVERIFY(hidden);
        QVERIFY(!hidden->isVisible());
    }

    // A stored code that the lists do not offer must not be lost because the user saved some other
    // field. Selects that show no choice still leave the loaded code in the record.
    void unknownLoadedCodesAreKept()
    {
        W12ShownEditor e;
        auto &b = e.b;
        auto &vm = e.vm;
        auto *page = e.page;
        // The retired doctor: no choice shown, the name still there.
        auto *doctor = qobject_cast<ui::OVSelect *>(page->fieldWidget("ERDoctor"));
        QVERIFY(doctor);
        QVERIFY(!doctor->selectedItem());
        QCOMPARE(qobject_cast<OVDisplayField *>(page->fieldWidget("DoctorName"))->valueLabel()->text(),
                 QStringLiteral("Δρ. Συνταξιούχος"));
        auto *clinic = qobject_cast<ui::OVSelect *>(page->fieldWidget("ERClinic"));
        QCOMPARE(clinic->selectedItem()->description, std::optional<QString>("Παθολογική"));
        vm->updateField("ERPassportNumber", QStringLiteral("ΑΚ123"));
        // The kept 999 satisfies the required doctor even though the select shows nothing.
        QVERIFY(vm->validateForSave().isEmpty());
        await(vm->storeER->execute());
        Json body = w12LastStore(b);
        // The reply had the numbers 999, 44 and 7; they go back as text, like codes chosen by the
        // user.
        QCOMPARE(body["ERDoctor"], Json("999"));
        QCOMPARE(body["ERInsurance"], Json("44"));
        QCOMPARE(body["ERClinic"], Json("7"));
        QCOMPARE(body["EROutcome"], Json("2"));
        QCOMPARE(body["ERScannedOCR"], Json("Y"));
        QCOMPARE(body["ERRemakePhoto"], Json("Z"));
        // Loaded as "ναι" and sent in capitals, the same as a value set by hand.
        QCOMPARE(body["Deleted"], Json("ΝΑΙ"));
        QCOMPARE(body["ERReport"], Json("  Πυρετός\n"));
        // A doctor the user chose replaces the kept code; a cleared choice is sent empty.
        vm->updateField("ERDoctor", QStringLiteral("101"));
        vm->updateField("ERInsurance", std::nullopt);
        await(vm->storeER->execute());
        body = w12LastStore(b);
        QCOMPARE(body["ERDoctor"], Json("101"));
        QCOMPARE(body["ERInsurance"], Json(nullptr));
    }

    // When an insert succeeds but its reply names no id, a second store would insert the visit
    // twice. The view model therefore refuses further stores, while the user's text stays in the
    // form.
    void insertWithoutIdIsNotRepeated()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(R"({"Data": [{"action": "INSERT"}], "Errors": []})"));
        auto vm = w12Opened(b, QString());
        w12FillRequired(*vm);
        await(vm->storeER->execute());
        QCOMPARE(b.requestsTo("/er/w12").size(), size_t(1));
        // The first store did succeed, so the missing id is only a warning beside the kInserted
        // message. On the second attempt the same text is an error.
        QCOMPARE(vm->saveWarnings(), QStringList{W12ERDetailViewModel::kInsertedWithoutId});
        QCOMPARE(vm->saveInfo(), QStringList{W12ERDetailViewModel::kInserted});
        // A fresh change, so that the refusal below cannot be the plain case of nothing to store.
        vm->updateField("ERComments", QStringLiteral("δεύτερη φορά"));
        await(vm->storeER->execute());
        QCOMPARE(b.requestsTo("/er/w12").size(), size_t(1));
        QCOMPARE(vm->saveErrors(), QStringList{W12ERDetailViewModel::kInsertedWithoutId});
        QCOMPARE(vm->getValue("ERComments"), QStringLiteral("δεύτερη φορά"));
    }

    // An answer without errors but without rows still counts as a failed load. Until a later load
    // succeeds, a store is refused, since the form does not hold the visit it would overwrite.
    void visitWithoutRowsIsALoadFailure()
    {
        W12Backend b;
        // The replies are used in turn: the first load gets no rows, the reload further down gets
        // the stored visit.
        b.server.onSequence("POST", "/er/w12/detail",
                            {FixtureServer::Reply::json(R"({"Data": [], "Errors": []})"), FixtureServer::Reply::json(kW12StoredRow)});
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(kW12Stored));
        auto vm = w12Opened(b, "5001");
        TestWindow tw;
        auto *page = new W12ERDetail(vm);
        tw.nav->push(page);
        tw.window->show();
        // The id is kept after the failure; the reload needs it to ask for the same visit.
        QCOMPARE(vm->erId, QStringLiteral("5001"));
        QVERIFY(vm->loadError());
        QVERIFY(vm->loadError()->toString().contains("5001"));
        OVMessageCard *card = page->messageCard("Αποτυχία φόρτωσης");
        QVERIFY(card->isVisible());
        QCOMPARE(card->lines(), QStringList{vm->loadError()->toString()});
        // All required values are present, so the refusal can come only from the failed load and
        // not from validation.
        w12FillRequired(*vm);
        QTest::mouseClick(page->toolbar()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!vm->storeER->running());
        QVERIFY(b.requestsTo("/er/w12").empty());
        QCOMPARE(vm->saveErrors(), QStringList{W12ERDetailViewModel::kNotLoaded});
        // The reload drops what was typed: it asks first.
        QTest::mouseClick(page->toolbar()->reloadButton(), Qt::LeftButton);
        // Answers yes to the question; the reload starts only after that.
        QVERIFY(answerQuestion(tw.window.get(), true));
        QTRY_VERIFY(!vm->loadER->running());
        QVERIFY(!vm->loadError());
        QVERIFY(!card->isVisible());
        vm->updateField("ERComments", QStringLiteral("σχόλιο"));
        await(vm->storeER->execute());
        QCOMPARE(b.requestsTo("/er/w12").size(), size_t(1));
    }

    // Two ways to fail: an HTTP status other than success, and a 200 whose body lists errors. The
    // second message has blanks around it that must be gone when it is shown.
    void failedStoreKeepsTheEdits_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");
        QTest::newRow("status") << 500 << QByteArray() << OVError::kServerFailureText;
        QTest::newRow("reply errors") << 200 << QByteArray(R"({"Data": [], "Errors": [{"message": " Διπλή εγγραφή "}], "Warnings": [{"message": "Έλεγχος"}]})")
                                      << "Διπλή εγγραφή";
    }
    void failedStoreKeepsTheEdits()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        W12Backend b;
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(kW12StoredRow));
        b.server.on("POST", "/er/w12", status == 200 ? FixtureServer::Reply::json(reply) : FixtureServer::Reply::withStatus(status));
        auto vm = w12Opened(b, "5001");
        // The blanks are trimmed as the value is taken in, so the form keeps "6941111111".
        vm->updateField("ERMobilePhone", QStringLiteral(" 6941111111 "));
        await(vm->storeER->execute());
        QCOMPARE(vm->saveErrors().size(), 1);
        QCOMPARE(vm->saveErrors()[0], line);
        QVERIFY2(!latinOnly(vm->saveErrors()[0]), qPrintable(vm->saveErrors()[0]));
        if (status == 200)
            QCOMPARE(vm->saveWarnings(), QStringList{"Έλεγχος"});
        QCOMPARE(vm->getValue("ERMobilePhone"), QStringLiteral("6941111111"));
        // The key is still marked as changed, so a second try sends the edit and is not taken for
        // a store with no changes.
        QCOMPARE(vm->dirtyKeys(), QSet<QString>{"ERMobilePhone"});
    }

    // A visit linked to a stay («Hosp») is that stay's child's: a store that
    // links it, or changes the AMKA of a linked visit, goes only when the
    // visit's row names the stay's patient or, naming none, carries the
    // AMKA of the patient card; otherwise nothing goes, the user reads why
    // (the check of W300's «Κωδικός επειγόντων») and the values stay.
    void hospLinkIsChecked_data()
    {
        // "=" is a marker for leaving the field alone, needed because an empty string already
        // means that the value is emptied.
        QTest::addColumn<QString>("er");         // the stored visit; "" for a new one
        QTest::addColumn<QString>("storedHosp"); // its stored link
        QTest::addColumn<QString>("hosp");       // the link after the edit; "=" unchanged
        QTest::addColumn<QString>("amka");       // the AMKA after the edit; "=" unchanged
        QTest::addColumn<QByteArray>("failing"); // a lookup answering 500
        QTest::addColumn<bool>("asked");         // the stay is looked up
        QTest::addColumn<QString>("refusal");    // what the user reads; "" when the store goes
        using VM = W12ERDetailViewModel;
        // The numbers in the names are the patients: stay 3051 belongs to patient 77 and stay 3052
        // to patient 78, as the expected texts show.
        const QString amka77 = QStringLiteral("02021507701"), amka78 = QStringLiteral("02021507802");
        QTest::newRow("a new visit linked to its child's stay") << "" << "" << "3051" << amka77 << QByteArray() << true << "";
        QTest::newRow("a new visit linked to another child's stay")
            << "" << "" << "3052" << amka77 << QByteArray() << true
            << VM::kStayAmkasDiffer.arg("3052", "78", "επίσκεψη: 02021507701, ασθενής: 02021507802");
        // Validation passes here thanks to the instance code from w12FillRequired, so the refusal
        // is the stay check's own. An empty AMKA is written as "κενό" in the message.
        QTest::newRow("a new visit without an AMKA linked to a stay")
            << "" << "" << "3051" << "" << QByteArray() << true
            << VM::kStayAmkasDiffer.arg("3051", "77", "επίσκεψη: κενό, ασθενής: 02021507701");
        // The patient named in the visit's row decides before the AMKA does, so a mistyped AMKA is
        // no reason to refuse.
        QTest::newRow("a visit whose row names the stay's patient, its AMKA mistyped")
            << "5005" << "" << "3051" << "=" << QByteArray() << true << "";
        QTest::newRow("another patient's visit") << "5002" << "" << "3051" << "=" << QByteArray() << true
                                                 << VM::kStayOfAnotherPatient.arg("3051", "77", "78");
        QTest::newRow("a linked visit's AMKA changed to another child's")
            << "5003" << "3051" << "=" << amka78 << QByteArray() << true
            << VM::kStayAmkasDiffer.arg("3051", "77", "επίσκεψη: 02021507802, ασθενής: 02021507701");
        QTest::newRow("a linked visit's AMKA corrected to its child's") << "5004" << "3051" << "=" << amka77 << QByteArray()
                                                                        << true << "";
        QTest::newRow("the link emptied") << "5002" << "3051" << "" << "=" << QByteArray() << false << "";
        // Visit 5002 belongs to patient 78 and stay 3051 to patient 77, so a check would refuse
        // this. The store goes because the check runs only when the link or the AMKA changes.
        QTest::newRow("neither the link nor the AMKA changed") << "5002" << "3051" << "=" << "=" << QByteArray() << false
                                                               << "";
        // A lookup that fails counts as a refusal, not as consent. The user reads two lines: which
        // check could not be made, then the server failure.
        QTest::newRow("the stay lookup answered 500")
            << "" << "" << "3051" << amka77 << QByteArray("/hosp/w300/detail") << true
            << VM::kStayCheckFailed.arg("3051") + QLatin1Char('\n') + OVError::kServerFailureText;
        // Here the stay itself is found and the second lookup, for the patient card, fails; the
        // outcome must be the same.
        QTest::newRow("the patient lookup answered 500")
            << "" << "" << "3051" << amka77 << QByteArray("/patients/detail") << true
            << VM::kStayCheckFailed.arg("3051") + QLatin1Char('\n') + OVError::kServerFailureText;
    }
    void hospLinkIsChecked()
    {
        QFETCH(QString, er);
        QFETCH(QString, storedHosp);
        QFETCH(QString, hosp);
        QFETCH(QString, amka);
        QFETCH(QByteArray, failing);
        QFETCH(bool, asked);
        QFETCH(QString, refusal);
        W12Backend b;
        if (!er.isEmpty()) {
            // The er of a row must be one of ClinicChildren::kVisits, since the entry found is
            // used directly for its AMKA.
            const auto child = std::find_if(ClinicChildren::kVisits.cbegin(), ClinicChildren::kVisits.cend(),
                                            [&er](const ClinicChildren::Visit &v) { return v.er == er; });
            // Starts from the common stored row and replaces only id, AMKA and link, so the
            // required values stay filled.
            Json stored = Json::parse(kW12StoredRow.toStdString());
            stored["Data"][0]["er"] = er.toStdString();
            stored["Data"][0]["erAmka"] = child->amka.toStdString();
            stored["Data"][0]["hosp"] = storedHosp.isEmpty() ? Json(nullptr) : Json(storedHosp.toStdString());
            b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(QByteArray::fromStdString(stored.dump())));
        }
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(kW12Stored));
        if (!failing.isEmpty())
            b.server.on("POST", failing, FixtureServer::Reply::withStatus(500));
        auto vm = w12Opened(b, er);
        QVERIFY(!vm->loadError());
        if (er.isEmpty())
            w12FillRequired(*vm);
        // Gives every row something to store, also the one that leaves both link and AMKA
        // unchanged.
        vm->updateField("ERComments", QStringLiteral("σχόλιο"));
        if (hosp != u"=")
            vm->updateField("ERHosp", hosp);
        if (amka != u"=")
            vm->updateField("ERAMKA", amka);
        // Read back from the view model and not from the columns, where "=" would be no real
        // value.
        const QString typedHosp = vm->getValue("ERHosp"), typedAmka = vm->getValue("ERAMKA");
        // Drops the requests made while opening, so the counts below cover the store alone. The
        // registered replies are still needed after this.
        b.server.clear();
        await(vm->storeER->execute());

        QCOMPARE(!b.requestsTo("/hosp/w300/detail").empty(), asked);
        const auto stores = b.requestsTo("/er/w12");
        if (refusal.isEmpty()) {
            QVERIFY2(vm->saveErrors().isEmpty(), qPrintable(vm->saveErrors().join(" | ")));
            QCOMPARE(stores.size(), size_t(1));
            QCOMPARE(json::textFormOf(bodyJson(stores[0]), "ERHosp"), typedHosp);
            return;
        }
        QVERIFY(stores.empty());
        QCOMPARE(vm->saveErrors(), QStringList{refusal});
        QVERIFY(refusal.contains(QStringLiteral("«Hosp»")));
        QCOMPARE(vm->getValue("ERHosp"), typedHosp);
        QCOMPARE(vm->getValue("ERAMKA"), typedAmka);
        // The refused edit stays marked as changed, so it goes with the next store.
        QVERIFY(vm->dirtyKeys().contains("ERComments"));
    }

    // A leading kind name such as "FormatException:" is cut off and the rest trimmed. The text
    // before a colon is not always a kind name: "W12 API response (x): 500" stays whole. If
    // nothing is left, a general Greek text takes its place.
    void failureMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("kind name removed") << "  FormatException:  κακό σώμα " << "κακό σώμα";
        QTest::newRow("plain text kept") << "W12 API response (x): 500" << "W12 API response (x): 500";
        QTest::newRow("empty") << "  " << "Η αποθήκευση απέτυχε.";
        QTest::newRow("kind name alone") << "Exception:" << "Η αποθήκευση απέτυχε.";
    }
    void failureMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(W12ERDetailViewModel::toFailureMessage(text), shown);
    }

    // Counts the changed signals as well as the keys: an edit that makes no difference must stay
    // silent, a real one must notify exactly once.
    void editingTracksDirtyKeys()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(kW12StoredRow));
        auto vm = w12Opened(b, "5001");
        int notified = 0;
        connect(vm.get(), &W12ERDetailViewModel::changed, this, [&notified] { ++notified; });
        vm->updateField("ERPatientName", QStringLiteral(" ΠΑΠΑΔΑΚΗΣ "));
        QCOMPARE(notified, 0); // trimmed it equals the value: no change
        // ER is a field like the others, but changing it also moves erId, the id used for loading.
        vm->updateField("ER", QStringLiteral("5009"));
        QCOMPARE(vm->erId, QStringLiteral("5009"));
        QCOMPARE(vm->dirtyKeys(), QSet<QString>{"ER"});
        QCOMPARE(notified, 1);
    }

    // Follows the page from the running load to the filled form, then types into it.
    void pageShowsTheRecord()
    {
        W12Backend b;
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(kW12StoredRow));
        auto vm = std::make_shared<W12ERDetailViewModel>(b.repository, b.visitOfStay());
        vm->erId = "5001";
        TestWindow tw;
        // Deliberately not awaited: the page must be built while the load is still running,
        // otherwise there would be no veil to see.
        vm->loadER->execute();
        auto *page = new W12ERDetail(vm);
        tw.nav->push(page);
        tw.window->show();
        QVERIFY(page->veil());
        // Save waits for the visit it would store.
        QVERIFY(!page->toolbar()->saveButton()->isEnabled());
        QTRY_VERIFY(!page->veil());
        QVERIFY(page->toolbar()->saveButton()->isEnabled());
        // The stored "2024-03-05T10:00:00" is shown day first and without its time.
        QCOMPARE(qobject_cast<ui::OVDatePicker *>(page->fieldWidget("ERDate"))->value(), QStringLiteral("05/03/2024"));
        auto *amka = qobject_cast<OVTextFormField *>(page->fieldWidget("ERAMKA"));
        QCOMPARE(amka->lineEdit()->maxLength(), 11);
        amka->lineEdit()->selectAll();
        // The letter is dropped as it is typed: "12a3" leaves "123" in the view model.
        QTest::keyClicks(amka->lineEdit(), "12a3");
        QCOMPARE(vm->getValue("ERAMKA"), QStringLiteral("123"));
        auto *report = qobject_cast<w12::detail::MultilineTextField *>(page->fieldWidget("ERReport"));
        QCOMPARE(report->text(), QStringLiteral("  Πυρετός\n"));
        // The text fills fewer than three lines, so this height comes from the editor's minimum
        // and not from its content.
        QVERIFY(report->editor()->height() >= 3 * report->editor()->fontMetrics().lineSpacing());
        saveForGallery(tw.window.get(), "w12_editor");
    }

    // Guards against trimmed values being written back into a field while the user types. In "ΑΒ
    // Γ\bΔ" the Backspace leaves "ΑΒ " for a moment; if the field took the trimmed "ΑΒ" then, the
    // next key would give "ΑΒΔ" in place of "ΑΒ Δ".
    void typingKeepsTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("script"); // "\b" is Backspace
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent");
        QTest::newRow("a name, a word taken back") << "ERPatientName" << "ΑΒ Γ\bΔ" << "ΑΒ Δ" << "ΑΒ Δ";
        QTest::newRow("a code, a word taken back") << "ERPerformingNPS" << "AB C\bD" << "AB D" << "AB D";
        QTest::newRow("a link, two letters taken back") << "ERLink" << "http://x/a bc\b\bd" << "http://x/a d" << "http://x/a d";
        QTest::newRow("a trailing blank is shown, not sent") << "ERPatientName" << "ΑΒ " << "ΑΒ " << "ΑΒ";
        QTest::newRow("a leading blank is shown, not sent") << "ERMobilePhone" << " 69" << " 69" << "69";
        // The same danger with a line break: once the x is taken back the text ends in a new line,
        // which must still be there when y is typed.
        QTest::newRow("the report, a word and a line taken back") << "ERReport" << "ΑΒ Γ\bΔ\nx\by" << "ΑΒ Δ\ny" << "ΑΒ Δ\ny";
    }
    void typingKeepsTheTextAsTyped()
    {
        QFETCH(QString, key);
        QFETCH(QString, script);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        W12Backend b;
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(R"({"Data": [{"er": 6003}], "Errors": []})"));
        b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(R"({"Data": [{"er": 6003}], "Errors": []})"));
        auto vm = w12Opened(b, QString());
        w12FillRequired(*vm);
        TestWindow tw;
        auto *page = new W12ERDetail(vm);
        tw.nav->push(page);
        tw.window->show();
        // Must run before the typing, or the record's values could arrive later and overwrite it.
        QCoreApplication::processEvents(); // the fields take the record's values
        if (auto *lines = qobject_cast<w12::detail::MultilineTextField *>(page->fieldWidget(key))) {
            lines->editor()->setFocus();
            // Selecting everything makes the first key replace what the field holds, such as the
            // "ΠΑΡ-9" that w12FillRequired put into ERPerformingNPS.
            lines->editor()->selectAll();
            typeScript(lines->editor(), script);
            QCOMPARE(lines->text(), shown);
        } else {
            auto *field = qobject_cast<OVTextFormField *>(page->fieldWidget(key));
            QVERIFY(field);
            field->lineEdit()->setFocus();
            field->lineEdit()->selectAll();
            typeScript(field->lineEdit(), script);
            QCOMPARE(field->text(), shown);
        }
        await(vm->storeER->execute());
        QCOMPARE(w12LastStore(b)[key.toStdString()], Json(sent.toStdString()));
    }

    // Tests the widget alone, without page or view model: a value set from outside must leave the
    // caret in place as far as the new text allows.
    void multilineKeepsTheCaret()
    {
        w12::detail::MultilineTextField field(QStringLiteral("Report"), 3);
        field.setValue(QStringLiteral("αβγδεζ"));
        QTextCursor c = field.editor()->textCursor();
        // Position 4 lies within the six letters but beyond the two that follow, so the caret has
        // to move to the end, position 2.
        c.setPosition(4);
        field.editor()->setTextCursor(c);
        field.setValue(QStringLiteral("αβ"));
        QCOMPARE(field.text(), QStringLiteral("αβ"));
        QCOMPARE(field.editor()->textCursor().position(), 2);
        QVERIFY(!field.editor()->textCursor().hasSelection());
        const int shortHeight = field.editor()->height();
        field.setValue(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QVERIFY(field.editor()->height() > shortHeight);
        // The same value again leaves what the user typed since.
        field.editor()->setPlainText(QStringLiteral("typed"));
        // The new value is compared with the last one set, not with the text on screen. A refresh
        // with an unchanged value therefore cannot wipe out typing.
        field.setValue(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QCOMPARE(field.text(), QStringLiteral("typed"));
    }
};

// Supplies main with the application object that widgets need. The include below it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstW12ERDetail)
#include "tst_w12_er_detail.moc"
