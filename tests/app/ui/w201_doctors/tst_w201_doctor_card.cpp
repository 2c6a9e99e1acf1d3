/*
 * Exercises the doctor card from typed fields to the bodies posted and back to the record, mostly
 * with the page shown in a window against a fixture server. A typical test starts loadDoctor,
 * waits with waitIdle(), types into fields, sets the next reply with setStoreReply() and calls
 * save(); then it checks the last body sent to /doctors, the record and the banner. Several tests
 * turn on the id the card holds, because it goes into "Match" and so tells an update from an
 * insert. Others count the writes, to show when saving is refused.
 */
#include "w201_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/view_model/ov_detail_card_state.h"
#include "ui/core/widgets/ov_detail_card.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/w201_doctors/widgets/detail/toolbar.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

#include "../core/kit_test_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A doctor page pushed into its own window. win is declared before page and so is built first; the
// page is a plain pointer that this struct does not delete.
struct ShownDoctorCard {
    TestWindow win{QSize(1280, 900)};
    W201DoctorDetail *page;

    // The view model is moved into the page and the struct keeps no shared pointer of its own.
    // closingWhileLoadingIsSafe() needs this, as an extra owner here would keep the view model
    // alive.
    explicit ShownDoctorCard(std::shared_ptr<W201DoctorViewModel> vm) : page(new W201DoctorDetail(std::move(vm)))
    {
        win.nav->push(page);
        win.window->show();
    }
    // Goes through the page on each call, so it may be used only while the page exists.
    W201DoctorViewModel &vm() const { return *page->viewModel(); }
    // Waits up to 10 seconds until neither a load nor a store is running. If none has begun it
    // returns at once, so the action must have been started before the call.
    void waitIdle() const
    {
        QTRY_VERIFY_WITH_TIMEOUT(!vm().loadDoctor->running() && !vm().storeDoctor->running(), 10000);
        // The fields take a new value after the current event, as on screen.
        QCoreApplication::processEvents();
    }
    // Gives null for a field shown by another kind of widget, such as DoctorTotalVisits, which is
    // an OVDisplayField. Use it only with the keys of editable text fields.
    OVTextFormField *text(const char *key) const
    {
        return qobject_cast<OVTextFormField *>(page->fieldWidget(QString::fromLatin1(key)));
    }
    QPushButton *saveButton() const { return page->toolbar()->saveButton(); }
};

// Taking a Json lets callers write the object in braces: a list of pairs that each start with a
// string, such as {{"ResultCode", 1}}, turns into a JSON object.
QByteArray w201Json(const Json &j) { return QByteArray::fromStdString(j.dump()); }

} // namespace

// Each test has its own W201Backend. Tests that concern only the view model await loadDoctor
// directly and show no page; the others use ShownDoctorCard.
class TestW201DoctorCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this once before the first test, so every card is built with the theme already
    // applied.
    void initTestCase() { OVTheme::apply(*qApp); }

    void detailRequestForDoctor42()
    {
        W201Backend b;
        ShownDoctorCard c(b.cardViewModel(42));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        const auto sent = b.requestsTo("/doctors/detail");
        QCOMPARE(sent.size(), size_t(1));
        const auto body = bodyJson(sent[0]);
        // The id and "Top" travel as texts. The comparison is by JSON type as well as value, so a
        // number 42 would not equal "42".
        QCOMPARE(body["Filter"]["Doctor"], nlohmann::ordered_json("42"));
        QCOMPARE(body["Filter"]["IncludeDeleted"], nlohmann::ordered_json("ΝΑΙ"));
        QCOMPARE(body["Top"], nlohmann::ordered_json("1"));
        QCOMPARE(body["OrderBy"], nlohmann::ordered_json("Doctor ASC"));
        QCOMPARE(c.text("DoctorName")->text(), QString("ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ 42"));
        // A read-only statistic is shown, not edited.
        auto *visits = qobject_cast<OVDisplayField *>(c.page->fieldWidget("DoctorTotalVisits"));
        QVERIFY(visits);
        QCOMPARE(visits->valueLabel()->text(), QString("17"));
        auto *specialty = qobject_cast<ui::OVSelect *>(c.page->fieldWidget("DoctorSpecialty"));
        // The select shows a description, which means that the code in the record was found in the
        // specialty list.
        QCOMPARE(specialty->selectedItem()->description, std::optional<QString>("Παιδίατρος"));
        QVERIFY(c.saveButton()->isEnabled());
        saveForGallery(c.win.window.get(), "w201_doctor_card");
    }

    // Codes 0, 1 and 2 are accepted, as text or as number, while 5 and 9 are refused. The banner
    // columns matter only for refused replies.
    void storeReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("failureColour");
        const Json stored = W201Backend::row(42);
        QTest::newRow("code 2 as text") << w201Json({{"ResultCode", "2"}, {"Data", Json::array({stored})}}) << true
                                        << QString() << false;
        QTest::newRow("code 1 as number") << w201Json({{"ResultCode", 1}, {"Data", Json::array({stored})}}) << true
                                          << QString() << false;
        QTest::newRow("code 0") << w201Json({{"ResultCode", "0"}, {"Data", Json::array({stored})}}) << true << QString()
                                << false;
        // Messages from the backend fill the banner one to a line, in the ordinary colour. Without
        // messages, as in the next row, a fixed text with the code is shown in the error colour
        // instead.
        QTest::newRow("two errors") << w201Json({{"ResultCode", "9"}, {"Errors", {"Λάθος email.", "Λάθος κινητό."}}})
                                    << false << QString("Λάθος email.\nΛάθος κινητό.") << false;
        QTest::newRow("refused without errors") << w201Json({{"ResultCode", "5"}, {"Data", Json::array()}}) << false
                                                << QString("Η αποθήκευση δεν ολοκληρώθηκε. (ResultCode: 5)") << true;
    }

    // Types a mobile number, saves, and then looks at what became of the edit: an accepted reply
    // replaces it, a refused one leaves it in the field.
    void storeReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(QString, banner);
        QFETCH(bool, failureColour);
        W201Backend b;
        ShownDoctorCard c(b.cardViewModel(42));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        c.text("DoctorMobile")->lineEdit()->setFocus();
        QTest::keyClicks(c.text("DoctorMobile")->lineEdit(), "6900000001");
        // The typed digits reach the record at once, before any save.
        QCOMPARE(json::textFormOf(c.vm().data(), "DoctorMobile"), QString("6900000001"));
        b.setStoreReply(reply);
        c.page->save();
        c.waitIdle();
        QCOMPARE(b.requestsTo("/doctors").size(), size_t(1));
        const auto body = b.lastBodyTo("/doctors");
        QCOMPARE(body["Match"]["Doctor"], nlohmann::ordered_json("42"));
        // The read-only count of visits is sent back along with the edited fields, as the text
        // "17".
        QCOMPARE(body["Data"]["DoctorTotalVisits"], nlohmann::ordered_json("17"));
        QCOMPARE(body["Options"]["StrictNames"], nlohmann::ordered_json(1));
        // The fixture's row 42 comes back without a mobile number, so the typed 6900000001 must be
        // gone. This shows that the record is taken from the reply and not kept from the form.
        if (accepted) {
            // The stored row is the record.
            QCOMPARE(json::textFormOf(c.vm().data(), "DoctorMobile"), QString());
            QVERIFY(c.vm().errors().isEmpty());
            // Lets queued updates run first, so that a banner on its way would be there to be
            // found.
            QCoreApplication::processEvents();
            QVERIFY(!c.page->banner());
        } else {
            // The edit stays.
            QCOMPARE(c.text("DoctorMobile")->text(), QString("6900000001"));
            QTRY_VERIFY(c.page->banner());
            QCOMPARE(c.page->bannerText(), banner);
            QCOMPARE(c.page->banner()->palette().color(QPalette::Window),
                     failureColour ? OVColors::error() : OVColors::primary());
        }
        // The id stays 42 whether the store was accepted or refused.
        QCOMPARE(c.vm().doctor(), std::optional<qint64>(42));
    }

    // A value may be a code or a description. Surrounding spaces are ignored, and so is the letter
    // case of a description: "  ενεργός" finds Ενεργός. An unknown code such as 99 finds nothing.
    void itemForValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("description"); // "" for none
        QTest::newRow("code") << "DoctorSpecialty" << "7" << "Καρδιολόγος";
        QTest::newRow("code with spaces") << "DoctorSpecialty" << " 7 " << "Καρδιολόγος";
        QTest::newRow("name in another case") << "DoctorState" << "  ενεργός" << "Ενεργός";
        QTest::newRow("unknown pk") << "DoctorSpecialty" << "99" << "";
        QTest::newRow("empty") << "DoctorSpecialty" << "" << "";
        // The key decides which list is searched, so "1" is looked up among the entries of
        // DoctorActive alone.
        QTest::newRow("active from its own list") << "DoctorActive" << "1" << "Ναι";
    }

    void itemForValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, description);
        W201Backend b;
        // Without an id there is no doctor to ask for, but the load still fetches the lists that
        // the lookup needs.
        auto vm = b.cardViewModel(std::nullopt);
        await(vm->loadDoctor->execute());
        const auto item = vm->getItemForValue(key, value);
        // An empty description in the table means that no item is returned at all, not that the
        // empty choice is.
        QCOMPARE(item.has_value(), !description.isEmpty());
        if (item)
            QCOMPARE(item->description, std::optional<QString>(description));
        // The list begins with a choice whose description is an empty text and not a missing one.
        QCOMPARE(vm->getItems(key).first().description, std::optional<QString>(QString()));
    }

    void failedLookupLeavesTheEmptyChoice_data()
    {
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<QStringList>("emptied"); // the reference keys left with the empty item alone
        QTest::newRow("cities") << QByteArray("/city/for_dropdown") << QStringList{"DoctorCity"};
        QTest::newRow("specialties") << QByteArray("/specialty/for_dropdown") << QStringList{"DoctorSpecialty"};
        QTest::newRow("institutions") << QByteArray("/institution/for_dropdown") << QStringList{"DoctorInstitution"};
        // One lookup feeds two fields, so its failure empties both drop-downs.
        QTest::newRow("attending doctors") << QByteArray("/staff/attending_doctors")
                                           << QStringList{"DoctorCurrrentCooperation", "DoctorCurrentCommunication"};
    }

    // A lookup list that fails leaves its drop-downs with the empty choice
    // alone; the load goes on to the others and to the record.
    void failedLookupLeavesTheEmptyChoice()
    {
        QFETCH(QByteArray, failing);
        QFETCH(QStringList, emptied);
        W201Backend b;
        // The body is a well-formed empty list, so it is the status 503 that marks the lookup as
        // failed.
        b.server.on("GET", failing, FixtureServer::Reply::json("[]", 503));
        auto vm = b.cardViewModel(42);
        await(vm->loadDoctor->execute());
        QVERIFY(vm->loadDoctor->result()->isOk());
        QCOMPARE(json::textFormOf(vm->data(), "DoctorName"), QString("ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ 42"));
        // All five keys are checked for each failing lookup, so a failure that spread to another
        // drop-down would be caught too.
        for (const char *key : {"DoctorCity", "DoctorSpecialty", "DoctorInstitution", "DoctorCurrrentCooperation",
                                "DoctorCurrentCommunication"}) {
            const QList<Enum> items = vm->getItems(key);
            QVERIFY2(!items.isEmpty() && items.first().description == std::optional<QString>(QString()), key);
            // Compares two yes-or-no answers, which checks both ways: an emptied list has exactly
            // one item, and the others have more.
            QCOMPARE(items.size() == 1, emptied.contains(QString::fromLatin1(key)));
        }
        // The states do not come from the four lookups in the table, so both items are there
        // whichever of those failed.
        QCOMPARE(vm->getItems("DoctorState").size(), 2);
    }

    // newForm() on a loaded doctor drops the held id 42, so the next save is an insert. The id in
    // its reply, 777, is then held, and a second save becomes an update of that doctor.
    void newFormThenSaveStoresANewDoctor()
    {
        W201Backend b;
        ShownDoctorCard c(b.cardViewModel(42));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        c.page->newForm();
        c.waitIdle();
        QCOMPARE(c.text("DoctorName")->text(), QString());
        QVERIFY(!c.vm().doctor());
        QTest::keyClicks(c.text("DoctorName")->lineEdit(), "NEW DOCTOR");
        Json stored = W201Backend::row(777);
        stored["DoctorName"] = "NEW DOCTOR";
        b.setStoreReply(w201Json({{"ResultCode", "1"}, {"Data", Json::array({stored})}}));
        c.page->save();
        c.waitIdle();
        const auto body = b.lastBodyTo("/doctors");
        // An insert still names the key, with null as its value. contains() comes first because []
        // on a const Json requires the key to exist.
        QVERIFY(body["Match"].contains("Doctor"));
        QVERIFY(body["Match"]["Doctor"].is_null());
        // The new doctor's id is held from then on.
        QCOMPARE(c.vm().doctor(), std::optional<qint64>(777));
        QCOMPARE(qobject_cast<OVDisplayField *>(c.page->fieldWidget("Doctor"))->valueLabel()->text(), QString("777"));
        // The same reply is served again; what matters is that "Match" now carries 777 and not
        // null.
        c.page->save();
        c.waitIdle();
        QCOMPARE(b.lastBodyTo("/doctors")["Match"]["Doctor"], nlohmann::ordered_json("777"));
    }

    // The name is checked before anything is sent: the error appears at the field and no request
    // reaches the server.
    void emptyNameIsRequired()
    {
        W201Backend b;
        ShownDoctorCard c(b.cardViewModel(std::nullopt));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        c.page->save();
        c.waitIdle();
        QCOMPARE(c.text("DoctorName")->errorText(), QString("Υποχρεωτικό πεδίο"));
        QCOMPARE(b.requestsTo("/doctors").size(), size_t(0));
    }

    // "Match" names the id the card holds, whatever the record says, and a
    // store never clears it.
    void matchNamesTheHeldId()
    {
        W201Backend b;
        // The loaded record claims id 55 although the card was opened for 42, so the two sources
        // of the id can be told apart.
        Json other = W201Backend::row(42);
        other["Doctor"] = "55";
        b.setDoctor(other);
        ShownDoctorCard c(b.cardViewModel(42));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        // The reply has no id at all. One that overwrote the held id with what the row says would
        // lose the 42.
        Json stored = W201Backend::row(42);
        stored.erase("Doctor");
        b.setStoreReply(w201Json({{"ResultCode", "2"}, {"Data", Json::array({stored})}}));
        c.page->save();
        c.waitIdle();
        QCOMPARE(b.lastBodyTo("/doctors")["Match"]["Doctor"], nlohmann::ordered_json("42"));
        QCOMPARE(c.vm().doctor(), std::optional<qint64>(42));
        // A second save shows that the id survived the first reply.
        c.page->save();
        c.waitIdle();
        QCOMPARE(b.lastBodyTo("/doctors")["Match"]["Doctor"], nlohmann::ordered_json("42"));
    }

    // A reply with status 200 but no doctor in it counts as a failed load, just like a 500. A * at
    // the end of a note stands for further text that is not compared.
    void failedLoadRefusesSaving_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("note");
        QTest::newRow("no row") << 200 << "Τα στοιχεία του ιατρού δεν φορτώθηκαν.\nΔεν βρέθηκε ιατρός με κωδικό 42.";
        QTest::newRow("500") << 500 << "Τα στοιχεία του ιατρού δεν φορτώθηκαν.\n*";
    }

    void failedLoadRefusesSaving()
    {
        QFETCH(int, status);
        QFETCH(QString, note);
        W201Backend b;
        if (status == 200)
            b.setDoctor(Json(nullptr));
        else
            b.server.on("POST", "/doctors/detail", FixtureServer::Reply::json("{}", status));
        ShownDoctorCard c(b.cardViewModel(42));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        QTRY_VERIFY(c.page->loadFailure());
        const QString shown = c.page->loadFailure()->findChild<QLabel *>("stripText")->text();
        // chopped(1) takes off the *, so the shown text must begin with the rest. As note.size()
        // still counts the *, at least two more characters have to follow.
        if (note.endsWith(u'*'))
            QVERIFY2(shown.startsWith(note.chopped(1)) && shown.size() > note.size(), qPrintable(shown));
        else
            QCOMPARE(shown, note);
        QVERIFY(!c.saveButton()->isEnabled());
        // Even when asked directly, nothing is stored.
        await(c.vm().storeDoctor->execute());
        // The disabled button is only one barrier. The store command itself also refuses, so
        // calling it past the button sends nothing and leaves the reason in storeFailure().
        QCOMPARE(b.requestsTo("/doctors").size(), size_t(0));
        QCOMPARE(*c.vm().storeFailure(), W201DoctorViewModel::kNotLoadedText);
        // A load that succeeds lifts the refusal.
        b.setDoctor(W201Backend::row(42));
        // The page's update() loads the doctor again, now with a good reply in place, and saving
        // becomes possible once that load succeeds.
        c.page->update();
        c.waitIdle();
        QTRY_VERIFY(!c.page->loadFailure());
        QVERIFY(c.saveButton()->isEnabled());
    }

    // A new doctor has no record to load, so the failure shown is that of the lists. The retry
    // button in the strip must fetch them again and then make the strip go away.
    void newDoctorRetriesTheListsThatFailed()
    {
        W201Backend b;
        b.server.on("GET", W201Backend::kCardEnumsPath, FixtureServer::Reply::json("{}", 503));
        ShownDoctorCard c(b.cardViewModel(std::nullopt));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        QTRY_VERIFY(c.page->loadFailure());
        const QString shown = c.page->loadFailure()->findChild<QLabel *>("stripText")->text();
        QVERIFY2(shown.startsWith(W201DoctorViewModel::kListsNotLoadedText + u'\n'), qPrintable(shown));
        // The list is wholly empty here, without even the empty choice that a failed lookup leaves
        // in its drop-downs.
        QVERIFY(c.vm().getItems("DoctorState").isEmpty());
        QPushButton *retry = buttonWithText(c.page->loadFailure(), QStringLiteral("Δοκιμάστε ξανά"));
        QVERIFY(retry);
        // The good reply has to be in place before the click, as the click starts the load that
        // asks for it.
        b.server.on("GET", W201Backend::kCardEnumsPath,
                    FixtureServer::Reply::json(R"({"DoctorState": [{"description": "Ενεργός", "value": "A"}]})"));
        QTest::mouseClick(retry, Qt::LeftButton);
        c.waitIdle();
        // One request from the first load and one from the retry.
        QCOMPARE(b.requestsTo(W201Backend::kCardEnumsPath).size(), size_t(2));
        QTRY_VERIFY(!c.page->loadFailure());
        QVERIFY(!c.vm().getItems("DoctorState").isEmpty());
    }

    // The insert is accepted but its reply names no id. Another save could only be a second
    // insert, so saving is switched off until newForm() starts another doctor.
    void newDoctorStoredWithoutIdRefusesSaving()
    {
        W201Backend b;
        ShownDoctorCard c(b.cardViewModel(std::nullopt));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        QTest::keyClicks(c.text("DoctorName")->lineEdit(), "NO ID");
        Json stored = W201Backend::row(1);
        stored.erase("Doctor");
        b.setStoreReply(w201Json({{"ResultCode", "1"}, {"Data", Json::array({stored})}}));
        c.page->save();
        c.waitIdle();
        QTRY_VERIFY(c.page->banner());
        QCOMPARE(c.page->bannerText(), W201DoctorViewModel::kNoIdText);
        QVERIFY(!c.saveButton()->isEnabled());
        // Asks the store directly, past the disabled button; the count must stay at the one write
        // already made.
        await(c.vm().storeDoctor->execute());
        QCOMPARE(b.requestsTo("/doctors").size(), size_t(1));
        // "New form" starts another doctor that may be saved.
        c.page->newForm();
        c.waitIdle();
        QVERIFY(c.saveButton()->isEnabled());
    }

    // A store call that fails with status 503 is shown in the error colour, and the typed phone
    // number stays in its field for another try.
    void failedStoreCallShowsInTheErrorColour()
    {
        W201Backend b;
        ShownDoctorCard c(b.cardViewModel(42));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        QTest::keyClicks(c.text("DoctorPhone")->lineEdit(), "2101234567");
        b.setStoreReply("{}", 503);
        c.page->save();
        c.waitIdle();
        QTRY_VERIFY(c.page->banner());
        // Only the first line is fixed. The cause follows after the line break and is not
        // compared.
        QVERIFY(c.page->bannerText().startsWith("Η αποθήκευση δεν ολοκληρώθηκε.\n"));
        QCOMPARE(c.page->banner()->palette().color(QPalette::Window), OVColors::error());
        QCOMPARE(c.text("DoctorPhone")->text(), QString("2101234567"));
    }

    void saveWithoutAReply_data()
    {
        QTest::addColumn<bool>("newDoctor");
        QTest::addColumn<int>("writesAfterSecondSave"); // a press and a direct store more
        // An insert sent again could store a second doctor; an update only
        // writes the same values again.
        QTest::newRow("new doctor") << true << 1;
        // For doctor 42 the first press, the second press and the direct store each send a write,
        // which makes 3. For a new doctor the last two are stopped, which leaves 1.
        QTest::newRow("doctor 42") << false << 3;
    }

    // The backend stores the doctor but its reply never comes: the user reads
    // that it may have been stored, the typed values stay, and a new doctor
    // is not inserted a second time.
    void saveWithoutAReply()
    {
        QFETCH(bool, newDoctor);
        QFETCH(int, writesAfterSecondSave);
        // Has to live until the test ends, as the shortened limit must run out before the reply,
        // which is held back for 3000 ms.
        ShortInactivityTimeout shortTimeout;
        W201Backend b;
        auto withheld = FixtureServer::Reply::json(w201Json({{"ResultCode", "1"}, {"Data", Json::array({W201Backend::row(777)})}}));
        withheld.delayMs = 3000;
        b.server.on("POST", "/doctors", withheld);
        ShownDoctorCard c(b.cardViewModel(newDoctor ? std::nullopt : std::optional<qint64>(42)));
        c.vm().loadDoctor->execute();
        c.waitIdle();
        // Selects the loaded name so that typing replaces it; for a new doctor the field is empty
        // and this changes nothing.
        c.text("DoctorName")->lineEdit()->selectAll();
        typeText(c.text("DoctorName")->lineEdit(), QStringLiteral("ΝΕΟΣ ΙΑΤΡΟΣ"));

        QTest::mouseClick(c.saveButton(), Qt::LeftButton);
        // Makes sure the write has reached the server. Only then is the outcome in doubt, and not
        // simply a request that was never sent.
        QTRY_COMPARE_WITH_TIMEOUT(b.requestsTo("/doctors").size(), size_t(1), 10000);
        c.waitIdle();
        QTRY_VERIFY(c.page->banner());
        QCOMPARE(c.page->bannerText(), OVError::kOutcomeUnknownText);
        // It may have been stored: not told on the failure colour.
        QVERIFY(c.page->banner()->palette().color(QPalette::Window) != OVColors::error());
        QCOMPARE(c.text("DoctorName")->text(), QStringLiteral("ΝΕΟΣ ΙΑΤΡΟΣ"));
        // Saving stays on for doctor 42 and goes off for a new one.
        QCOMPARE(c.saveButton()->isEnabled(), !newDoctor);

        // A second press, and the store asked for directly.
        QTest::mouseClick(c.saveButton(), Qt::LeftButton);
        c.waitIdle();
        // Run after the press has settled, so that each of the two attempts is counted by itself.
        await(c.vm().storeDoctor->execute());
        QCOMPARE(b.requestsTo("/doctors").size(), size_t(writesAfterSecondSave));
        QTRY_VERIFY(c.page->banner());
        if (newDoctor) {
            // Saving is off for the reason the banner gave.
            QCOMPARE(c.saveButton()->toolTip(), OVError::kOutcomeUnknownText);
            // A new form is a new doctor, who may be saved.
            c.page->newForm();
            c.waitIdle();
            QVERIFY(c.saveButton()->isEnabled());
        } else {
            QCOMPARE(c.page->bannerText(), OVError::kOutcomeUnknownText);
        }
        QVERIFY(networkSettled());
    }

    // Closes the page while its request is still unanswered and checks that nothing holds on to
    // the view model afterwards.
    void closingWhileLoadingIsSafe()
    {
        W201Backend b;
        auto slow = FixtureServer::Reply::json(w201Json({{"Data", Json::array({W201Backend::row(42)})}}));
        slow.delayMs = 300;
        b.server.on("POST", "/doctors/detail", slow);
        auto vm = b.cardViewModel(42);
        std::weak_ptr<W201DoctorViewModel> weak = vm;
        {
            ShownDoctorCard c(vm);
            // Gives up the test's own share, which leaves the page side as the owner; the weak
            // pointer could not expire otherwise.
            vm.reset();
            c.vm().loadDoctor->execute();
            // Waits until the detail request has arrived, so the close falls within the 300 ms
            // before its reply.
            QTRY_VERIFY(b.server.lastRequest() && b.server.lastRequest()->path == "/doctors/detail");
            c.win.nav->close(c.page);
            // deleteLater() takes effect only when its event is handled. Sending these events by
            // hand deletes a page marked that way here, while the window still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Polled, because a load still under way may hold the view model until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(weak.expired(), 5000);
    }
};

// Supplies main() with an application object; the .moc include below belongs to it, since the test
// class is declared in this .cpp file.
QTEST_MAIN(TestW201DoctorCard)
#include "tst_w201_doctor_card.moc"
