// The registers' one rule for a save that came back as an insert the editor
// cannot name: no second insert until the user has reloaded.
#include "../w111_pricing_detail/w111_fixture.h"
#include "../w12_er/w12_fixture.h"
#include "../w300_hosp/w300_fixture.h"
#include "../w4_mednotes/w4_fixture.h"
#include "../w57_mailer_log/w57_fixture.h"
#include "../w201_doctors/w201_fixture.h"
#include "../w500_patients/w500_fixture.h"
#include "kit_test_util.h"
#include "support/spoiled_reply.h"

#include "repositories/mailer_repository.h"
#include "services/mailer_service.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"
#include "ui/core/view_model/ov_detail_card_state.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_screen.h"
#include "ui/w12_er/widgets/w12_er_detail.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "ui/w4_mednotes/widgets/w4_mednote_screen.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// One register's editor as the table drives it: an edit that may be saved,
// the save, the reload the user asks for, the writes the backend received,
// and the texts the editor shows about its last save.
struct LockedEditor {
    // lockedEditorOf() hands editors out as pointers to this base, so the destructor must be
    // virtual. Otherwise deleting one would be undefined, and its backend and view model would not
    // be released properly.
    virtual ~LockedEditor() = default;
    // Each call has to make a real change to a record that may be saved. Every register therefore
    // appends to a text field instead of setting a fixed value: a second call with the same text
    // would leave nothing new to save.
    virtual void edit() = 0;
    // The tests read writes() and saveTexts() right after this call, so an implementation must
    // return only when the save has ended.
    virtual void save() = 0;
    virtual void reload() = 0;
    virtual FixtureServer &server() = 0;
    // The tests use this path twice, to count the inserts and to replace the POST reply, so it
    // must be the exact path the register saves to.
    virtual QByteArray writePath() const = 0;
    // This is a running total for the life of the fixture and is not reset by reload(). A refused
    // save leaves it at 1, and the first save let through after a reload makes it 2.
    size_t writes() { return server().requestsTo(writePath()).size(); }
    // The list may hold empty strings, as W57, W500 and W201 add one when there is no failure.
    // Look for a given text in it and do not test whether it is empty.
    virtual QStringList saveTexts() const = 0;
    virtual QString lockText() const = 0;
    // The editor's page over the same view model.
    virtual OVRegisterEditorPage *page() = 0;
};

struct W12Locked : LockedEditor {
    // The backend must stay declared above the view model, here and in the other editors. Members
    // are initialised in order of declaration and vm is built from b, and they are destroyed in
    // reverse, so b goes last.
    W12Backend b;
    std::shared_ptr<W12ERDetailViewModel> vm = std::make_shared<W12ERDetailViewModel>(b.repository, b.visitOfStay());
    W12Locked()
    {
        // The reply reports an INSERT but gives no id, so the editor cannot tell which record it
        // now shows.
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(R"({"Data": [{"action": "INSERT"}], "Errors": []})"));
        await(vm->loadER->execute());
    }
    void edit() override
    {
        // The whole form is filled on each call, because a reload in between may have put the
        // fields back. Only ERComments differs from call to call: a comment "x" becomes "x+", then
        // "x++".
        vm->updateField("ERDate", QStringLiteral("2024-06-01"));
        vm->updateField("ERDoctor", QStringLiteral("101"));
        vm->updateField("ERFamilyDoctor", QStringLiteral("201"));
        vm->updateField("ERPerformingNPS", QStringLiteral("ΠΑΡ-9"));
        vm->updateField("ERInstanceCodeNPS", QStringLiteral("ΕΠ1"));
        vm->updateField("ERComments", vm->getValue("ERComments") + QLatin1Char('+'));
    }
    void save() override { await(vm->storeER->execute()); }
    void reload() override { await(vm->loadER->execute()); }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/er/w12"; }
    QStringList saveTexts() const override { return vm->saveErrors(); }
    QString lockText() const override { return W12ERDetailViewModel::kInsertedWithoutId; }
    // Each call makes a new page without a parent, so the caller must take it over. The tests call
    // it once and pass it to the test window.
    OVRegisterEditorPage *page() override { return new W12ERDetail(vm); }
};

struct W300Locked : LockedEditor {
    W300Backend b;
    std::shared_ptr<W300HospDetailViewModel> vm = b.makeDetail();
    W300Locked()
    {
        // The editor has record 4100 open, but the reply reports an insert under 4999. What was
        // stored is then not the record on the screen, and another save could add one more.
        b.server.on("POST", "/hosp/w300/update",
                    FixtureServer::Reply::json(R"({"Data": {"Hosp": "4999", "IsInsert": "1"}, "Errors": []})"));
        // The id must be set before the load, which is started without arguments.
        vm->hospId = QStringLiteral("4100");
        await(vm->loadHosp->execute());
    }
    void edit() override { vm->updateField("HospComments", vm->getValue("HospComments") + QLatin1Char('+')); }
    void save() override { await(vm->updateHosp->execute()); }
    void reload() override { await(vm->loadHosp->execute()); }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/hosp/w300/update"; }
    QStringList saveTexts() const override { return vm->saveErrors(); }
    QString lockText() const override { return W300HospDetailViewModel::kReloadFirst; }
    OVRegisterEditorPage *page() override { return new W300HospDetail(vm); }
};

struct W4Locked : LockedEditor {
    W4Backend b;
    // No id is passed, so the editor opens on a new note and its save is an insert.
    std::shared_ptr<W4MednoteDetailViewModel> vm = b.detailViewModel(std::nullopt);
    W4Locked()
    {
        // An empty Data list is a reply without a row, so there is no id to take over from it.
        b.setReply("/mednote/w4", Json{{"Data", Json::array()}});
        await(vm->loadMednote->execute());
    }
    void edit() override
    {
        vm->updateField("mednoteHosp", QStringLiteral("3051"));
        vm->updateField("mednoteComments", vm->getValue("mednoteComments") + QLatin1Char('+'));
    }
    void save() override { await(vm->saveMednote->execute()); }
    void reload() override { await(vm->loadMednote->execute()); }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/mednote/w4"; }
    QStringList saveTexts() const override { return vm->writeErrors(); }
    QString lockText() const override { return W4MednoteDetailViewModel::kNoIdText; }
    OVRegisterEditorPage *page() override { return new W4MednoteScreen(vm); }
};

struct W57Locked : LockedEditor {
    W57Backend b;
    std::shared_ptr<W57MailerLogDetailViewModel> vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
    W57Locked()
    {
        b.server.on("POST", "/mailer/w57", FixtureServer::Reply::json(R"({"Data": []})"));
        // A new entry has no reload: its "Εκκαθάριση" starts it again.
        await(vm->initializeCreate->execute());
    }
    void edit() override
    {
        vm->updateField("fromAddress", Json("noreply@orvanta.test"));
        vm->updateField("cc", Json("goneis@example.gr"));
        vm->updateField("mailerTypeDescription", Json("Ενημέρωση"));
        vm->updateField("daemon", Json("1"));
        vm->updateField("sendSuccessDescription", Json("Επιτυχία"));
        // The sum of two strings goes through json::str() because this view model takes Json
        // values, while getValue() gives text.
        vm->updateField("comments", Json(json::str(vm->getValue("comments") + QLatin1Char('+'))));
    }
    void save() override { await(vm->saveMailer->execute()); }
    void reload() override { await(vm->initializeCreate->execute()); }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/mailer/w57"; }
    QStringList saveTexts() const override
    {
        // The reason for a refusal may arrive as an error, as information or as the last error, so
        // all three are joined. Without a last error an empty string takes its place.
        return vm->saveErrors() + vm->saveInfo() + QStringList{vm->lastError() ? vm->lastError()->toString() : QString()};
    }
    QString lockText() const override { return W57MailerLogDetailViewModel::kNoIdText; }
    OVRegisterEditorPage *page() override { return new W57MailerLogDetail(vm); }
};

struct W111Locked : LockedEditor {
    W111Backend b;
    std::shared_ptr<W111PricingDetailDetailViewModel> vm = std::make_shared<W111PricingDetailDetailViewModel>(b.repository);
    W111Locked()
    {
        // Data is empty here too: the write is answered, but no row names the new record.
        b.setWrite(R"({"Data": [], "Metrics": {}})");
        await(vm->loadPricingDetail->execute());
    }
    void edit() override
    {
        vm->updateField("hospNpsCode", QStringLiteral("Ν64-2231"));
        vm->updateField("pricingDetailRecipient", QStringLiteral("101"));
        vm->updateField("pricingDetailTypeOfPay", QStringLiteral("1"));
        vm->updateField("pricingDetailPriceCategory", QStringLiteral("A"));
        vm->updateField("pricingDetailQuantity", QStringLiteral("2"));
        vm->updateField("pricingDetailTotal", QStringLiteral("360"));
        vm->updateField("pricingDetailComments", vm->getValue("pricingDetailComments") + QLatin1Char('+'));
    }
    void save() override { await(vm->savePricingDetail->execute()); }
    void reload() override { await(vm->loadPricingDetail->execute()); }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/pricingDetail"; }
    QStringList saveTexts() const override { return vm->saveErrors() + vm->saveInfo(); }
    QString lockText() const override { return W111PricingDetailDetailViewModel::kNoIdText; }
    OVRegisterEditorPage *page() override { return new W111PricingDetailScreen(vm); }
};

// A new patient's card.
struct W500Locked : LockedEditor {
    W500Backend b;
    std::shared_ptr<W500PatientViewModel> vm =
        std::make_shared<W500PatientViewModel>(b.city, b.doctor, b.enums, b.insurance, b.insurer, b.patients);
    W500Locked()
    {
        // The result code comes with an empty Data list, so the reply holds no id for the new
        // patient.
        b.server.on("POST", "/patients", FixtureServer::Reply::json(R"({"ResultCode":"1","Data":[]})"));
        await(vm->loadPatient->execute());
    }
    void edit() override
    {
        vm->updateField("GenderId", Json("2"));
        vm->updateField("DOB", Json("01/01/2020"));
        vm->updateField("CityId", Json("31"));
        // The name is read back from the record and extended, so "X" becomes "XΝέα" and then
        // "XΝέαΝέα". The other three fields get the same values on each call.
        vm->updateField("PatientName", Json(json::str(json::textFormOf(vm->record, "PatientName") + QStringLiteral("Νέα"))));
    }
    void save() override { await(vm->storePatient->execute()); }
    // A new form: a patient of its own.
    void reload() override
    {
        vm->clear();
        await(vm->loadPatient->execute());
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/patients"; }
    // The messages and the failure are kept apart in the view model. They are joined here so that
    // one search covers both.
    QStringList saveTexts() const override { return vm->storeMessages + QStringList{vm->storeFailure.value_or(QString())}; }
    QString lockText() const override { return OVDetailCardState::kNoIdText; }
    OVRegisterEditorPage *page() override { return new W500PatientDetail(vm); }
};

// A new doctor's card.
struct W201Locked : LockedEditor {
    W201Backend b;
    std::shared_ptr<W201DoctorViewModel> vm = b.cardViewModel(std::nullopt);
    W201Locked()
    {
        b.setStoreReply(R"({"ResultCode":"1","Data":[]})");
        await(vm->loadDoctor->execute());
    }
    void edit() override
    {
        // The name grows by one letter per call, which keeps each later save a changed one.
        vm->updateField("DoctorName", Json(json::str(json::textFormOf(vm->data(), "DoctorName") + QStringLiteral("Ν"))));
    }
    void save() override { await(vm->storeDoctor->execute()); }
    void reload() override
    {
        vm->clear();
        await(vm->loadDoctor->execute());
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/doctors"; }
    QStringList saveTexts() const override { return QStringList{vm->storeFailure().value_or(QString())}; }
    QString lockText() const override { return OVDetailCardState::kNoIdText; }
    OVRegisterEditorPage *page() override { return new W201DoctorDetail(vm); }
};

// Whether a label on page shows text, or a line of it.
bool showsText(QWidget *page, const QString &text)
{
    // isVisibleTo(page) leaves out labels that would stay hidden even with the page shown. The
    // text must equal a whole line: a label "A\nB" matches "A" or "B", but not "A\nB", since the
    // split lines hold no line break.
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->isVisibleTo(page) && l->text().split(QLatin1Char('\n')).contains(text))
            return true;
    return false;
}

// A name not listed above the last return gives the W57 editor without any error. A new register
// needs its own branch here before its name goes into a test's rows.
std::unique_ptr<LockedEditor> lockedEditorOf(const QString &name)
{
    if (name == u"W500")
        return std::make_unique<W500Locked>();
    if (name == u"W201")
        return std::make_unique<W201Locked>();
    if (name == u"W111")
        return std::make_unique<W111Locked>();
    if (name == u"W12")
        return std::make_unique<W12Locked>();
    if (name == u"W300")
        return std::make_unique<W300Locked>();
    if (name == u"W4")
        return std::make_unique<W4Locked>();
    return std::make_unique<W57Locked>();
}

} // namespace

class TstInsertLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after every data row. The variable is thus set
    // before an editor is built and does not outlast the row, whichever register it drives.
    void init() { qputenv(MailerService::passkeyEnvironmentVariable, "1234567"); }
    void cleanup() { qunsetenv(MailerService::passkeyEnvironmentVariable); }

    void noSecondInsertUntilReloaded_data()
    {
        QTest::addColumn<QString>("editor");
        for (const char *name : {"W12", "W300", "W4", "W57"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void noSecondInsertUntilReloaded()
    {
        QFETCH(QString, editor);
        // Each row builds its own editor and backend, so the count of writes starts afresh and no
        // lock carries over from another row.
        std::unique_ptr<LockedEditor> e = lockedEditorOf(editor);
        e->edit();
        e->save();
        QCOMPARE(e->writes(), size_t(1));
        // The user goes on typing and saves again: refused, with the reason.
        e->edit();
        // The count must stay at 1 although the record has changed again, so the refusal has to
        // come before a request is sent and not from the backend.
        e->save();
        QCOMPARE(e->writes(), size_t(1));
        QVERIFY2(e->saveTexts().contains(e->lockText()), qPrintable(e->saveTexts().join(" | ")));
        // After a reload the editor shows a known record again: saving works.
        e->reload();
        e->edit();
        e->save();
        // Two writes are the first insert and the one after the reload. The refused save in
        // between added nothing.
        QCOMPARE(e->writes(), size_t(2));
    }

    // The backend stores the new record and its reply never comes: the user
    // reads that it may have been stored, and a second press sends nothing
    // until a reload.
    void unknownOutcomeLocksTheInsert_data()
    {
        QTest::addColumn<QString>("editor");
        for (const char *name : {"W12", "W111", "W4", "W57"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void unknownOutcomeLocksTheInsert()
    {
        QFETCH(QString, editor);
        std::unique_ptr<LockedEditor> e = lockedEditorOf(editor);
        FixtureServer::Reply withheld = FixtureServer::Reply::json("{}");
        // The reply is held back for five seconds so that the client, with its timeout shortened
        // below, gives up first. The backend has the request by then, which is what leaves the
        // outcome unknown.
        withheld.delayMs = 5000;
        // This must follow the building of the editor, whose constructor sets up a save reply of
        // its own.
        e->server().on("POST", e->writePath(), withheld);
        {
            // The short timeout is meant for this block alone. The braces end it before the reload
            // and the last save, which are to be answered normally.
            const ShortInactivityTimeout timeout;
            e->edit();
            e->save();
            QCOMPARE(e->writes(), size_t(1));
            QVERIFY2(e->saveTexts().contains(OVError::kOutcomeUnknownText), qPrintable(e->saveTexts().join(" | ")));
            e->edit();
            e->save();
            QCOMPARE(e->writes(), size_t(1));
            // The refused press must still give the same reason. A second save that cleared the
            // texts would leave the user without an explanation.
            QVERIFY2(e->saveTexts().contains(OVError::kOutcomeUnknownText), qPrintable(e->saveTexts().join(" | ")));
        }
        // The user reloads, finds nothing of it, and saves: it goes.
        e->server().on("POST", e->writePath(), FixtureServer::Reply::json(R"({"Data": [], "Errors": []})"));
        // The new reply is in place before the reload, so the save that follows is answered at
        // once and is not held back like the first.
        e->reload();
        e->edit();
        e->save();
        QCOMPARE(e->writes(), size_t(2));
    }

    // Saving stays off after an insert whose reply never came, and the page
    // says why for as long as it is: the reason in Save's tip and on the page,
    // after the save's banner is closed and the user has typed on.
    void unknownOutcomeIsSaidWhileSaveIsOff_data()
    {
        QTest::addColumn<QString>("editor");
        for (const char *name : {"W12", "W111", "W4", "W57", "W500", "W201"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void unknownOutcomeIsSaidWhileSaveIsOff()
    {
        QFETCH(QString, editor);
        std::unique_ptr<LockedEditor> e = lockedEditorOf(editor);
        // The window is declared after the editor, so it is destroyed first and its page goes
        // while the backend still exists.
        TestWindow win(QSize(1280, 900));
        OVRegisterEditorPage *page = win.open(e->page());
        QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
        FixtureServer::Reply withheld = FixtureServer::Reply::json("{}");
        withheld.delayMs = 5000;
        e->server().on("POST", e->writePath(), withheld);
        {
            const ShortInactivityTimeout timeout;
            e->edit();
            // The save is started on the view model and not through the button. The page has to
            // learn of the outcome from the view model it shares.
            e->save();
        }
        QCOMPARE(e->writes(), size_t(1));
        // The banner of the save's answer comes after the frame being drawn.
        QCoreApplication::processEvents();
        // A banner is not required here, but one that is shown must have the button that closes
        // it. The checks below then concern only what remains without a banner.
        if (page->banner()) {
            QPushButton *understood = buttonWithText(page->banner(), QStringLiteral("Κατάλαβα"));
            QVERIFY(understood);
            QTest::mouseClick(understood, Qt::LeftButton);
            // A widget released with deleteLater() goes only when its DeferredDelete event is
            // delivered. Sending these events now lets the next check see the page without its
            // banner.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!page->banner());
        // Typing normally gives Save something to do, so this edit shows that a fresh change does
        // not switch it on again.
        e->edit();
        QCoreApplication::processEvents();
        auto *toolbar = page->findChild<OVEditorToolbar *>();
        QVERIFY(toolbar && toolbar->saveButton());
        QVERIFY(!toolbar->saveButton()->isEnabled());
        QCOMPARE(toolbar->saveButton()->toolTip(), OVError::kOutcomeUnknownText);
        QVERIFY2(showsText(page, OVError::kOutcomeUnknownText), "the page does not say why Save is off");
        // The row ends only with the network at rest, so that the held back reply does not run on
        // into the next one.
        QVERIFY(networkSettled());
    }

    // A new record's save that the backend stored, and whose reply is
    // spoilt on the way back: a gateway's 502 or 504, a success cut with or
    // without a length, a success that is some other page. Two presses on
    // Save make one insert, and the page says that the first may have been
    // stored (that no reply came, or that the one that came does not confirm
    // it), never what the gateway sent.
    void spoiltReplyOfAnInsert_data() { addReplySpoilRows("editor", {"W12", "W111", "W4", "W57", "W500", "W201"}); }
    void spoiltReplyOfAnInsert()
    {
        QFETCH(QString, editor);
        QFETCH(int, spoil);
        std::unique_ptr<LockedEditor> e = lockedEditorOf(editor);
        TestWindow win(QSize(1280, 900));
        OVRegisterEditorPage *page = win.open(e->page());
        QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
        // This is a complete, good reply with an id, with fields for all the registers in the
        // rows. Only the spoiling below turns it into one that confirms nothing.
        const FixtureServer::Reply stored =
            FixtureServer::Reply::json(R"({"ResultCode": "1", "Data": [{"id": 7001, "action": "INSERT"}], "Errors": [], "Metrics": {}})");
        e->server().on("POST", e->writePath(), spoiledReply(stored, ReplySpoil(spoil)));
        auto *toolbar = page->findChild<OVEditorToolbar *>();
        QVERIFY(toolbar && toolbar->saveButton());
        // Round one sends the insert and its reply is spoilt. Round two edits, presses Save and
        // starts the save directly, and the count must still be 1. The texts are checked in both
        // rounds.
        for (int press = 1; press <= 2; ++press) {
            e->edit();
            QCoreApplication::processEvents();
            // The second time Save is off: its press, and the save it
            // would start, send nothing.
            if (press == 2)
                QTest::mouseClick(toolbar->saveButton(), Qt::LeftButton);
            // In the second round this goes past the disabled button, so the view model itself has
            // to refuse the insert.
            e->save();
            // Waiting comes before counting: a second request still on its way would otherwise be
            // missed.
            QVERIFY(networkSettled());
            QTRY_VERIFY_WITH_TIMEOUT(!page->veil(), 10000);
            QCoreApplication::processEvents();
            QCOMPARE(e->writes(), size_t(1));
            // The wording depends on the kind of spoiling: one text for when no reply came,
            // another for when a reply came that does not confirm the save.
            const QString unknown = OVError::outcomeUnknownText(OVWriteAct::Save, spoilKeepsAReply(ReplySpoil(spoil)));
            QVERIFY2(showsText(page, unknown) || page->bannerText().contains(unknown), qPrintable(e->saveTexts().join(" | ")));
            // Hidden labels are searched as well, so the gateway's own page may not end up in any
            // label, not even one the user does not see at the moment.
            for (QLabel *l : page->findChildren<QLabel *>())
                QVERIFY2(!l->text().contains(QString::fromLatin1(kGatewayPageMark)), qPrintable(l->text()));
        }
    }
};

QTEST_MAIN(TstInsertLock)
#include "tst_insert_lock.moc"
