#include "n908_fixture.h"

#include "ui/n908_discharge/view_model/n908_entry.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_session_dialogs.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "ui/n908_discharge/widgets/n908_discharge_list.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/n908_discharge/widgets/n908_fields.h"
#include "ui/n908_discharge/widgets/n908_icd10.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"

#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

namespace {

const QString kN908SessionChanged = QStringLiteral(
    "Η σύνδεση ή το περιβάλλον εργασίας άλλαξε πριν ολοκληρωθεί η ενέργεια. "
    "Δεν στάλθηκε τίποτα περισσότερο· ελέγξτε την εγγραφή και επαναλάβετε.");

QString n908SessionStoppedText(const QString &code)
{
    return QStringLiteral("Η σύνδεση ή το περιβάλλον εργασίας άλλαξε: το ψηφιακό εκτυπωτικό του εξιτηρίου %1 δεν "
                          "αποθηκεύτηκε. Αποθηκεύστε το από τη σελίδα του εξιτηρίου, στο ίδιο περιβάλλον και με τον ίδιο "
                          "λογαριασμό, με το κουμπί «Αποθήκευση ψηφιακού εκτυπωτικού».")
        .arg(code);
}

// Two environments: the backend the client works with first (with its
// window, registry and signed-in doctor) and another one, with the same
// notes, that it may be switched to.
struct N908TwoBackends {
    FixtureServer other;
    N908Backend first; // made last: the client starts on it

    N908TwoBackends()
    {
        N908Backend::script(other);
        N908Backend::settle(*first.viewModel());
    }

    // Ends the session: the environment switched to the other backend, or
    // the doctor signed out and a colleague signed in. Gives what the user
    // read as it ended (at the sign-out, before the colleague signed in);
    // once the colleague has, nothing of the doctor's is on show.
    QString end(const QString &change)
    {
        Messenger *m = first.window.host->messenger();
        return endSessionSaying(change, other.baseUrl(), [m] { return m->currentSnackBar() ? m->currentText() : QString(); });
    }
    // The first session again: its backend, its doctor.
    void back(const QString &change)
    {
        if (change == u"environment") {
            Config::overrideHost(first.server.baseUrl());
        } else {
            signInAs(QString());
            signInAs(QStringLiteral("mnikolaou"));
        }
    }
};

// An ICD-10 catalogue of one entry, as a backend serves it.
FixtureServer::Reply n908OneEntryCatalogue(const char *code, const char *name)
{
    return FixtureServer::Reply::json(QByteArray::fromStdString(Json::array({Json{{"Κωδικός", code}, {"Περιγραφή", name}}}).dump()));
}

// The picker the note page's ICD-10 tab opens.
ICD10Dialog *n908OpenPicker(N908Backend &b, N908DischargeScreen *page)
{
    page->tabs()->setCurrentIndex(3);
    auto *tab = page->tabs()->widget(3)->findChild<n908::ICD10 *>();
    if (!tab)
        return nullptr;
    tab->addButton()->click();
    return openDialog<ICD10Dialog>(b.window.window.get());
}

// The codes a picker lists.
QStringList n908PickerCodes(ICD10Dialog *picker)
{
    QStringList out;
    auto *model = picker->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data().toString().section(QLatin1Char(' '), 0, 0);
    return out;
}

// What page says of its note's certificate, if anything.
QString n908SessionLine(N908DischargeScreen *page)
{
    QLabel *line = page->missingCertificateLine();
    return line && line->isVisible() ? line->text() : QString();
}

// A page of code's note over what shows, once its note is held.
N908DischargeScreen *n908SessionOpen(N908Backend &b, const QString &code)
{
    auto *page = new N908DischargeScreen(N908Entry::open(b.viewModel(), code));
    b.window.open(page);
    [[maybe_unused]] const bool held = QTest::qWaitFor([&] { return page->entry()->holdsNote() && page->tabs(); }, 5000);
    return page;
}

} // namespace

class TestN908Session : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsStayInTheirSession_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("change");
        for (const char *change : {"environment", "account"}) {
            // B-2 saved active; the session ends while its certificate renders.
            QTest::addRow("certificate after a save, %s", change) << "after-save" << change;
            // The session ends while the save's own reply is awaited.
            QTest::addRow("the save's reply, %s", change) << "save-reply" << change;
            // A-1's store action; the session ends while it renders.
            QTest::addRow("store action, %s", change) << "store" << change;
            // The save dialog is open when the session ends; then "Αποθήκευση".
            QTest::addRow("save dialog, %s", change) << "dialog" << change;
            // A-1's page stays open under the change.
            QTest::addRow("open page, %s", change) << "page" << change;
            // A-1's note is loading; the new session opens A-1 too.
            QTest::addRow("note loading, %s", change) << "load" << change;
        }
    }
    // Whatever the discharge module does for one backend and account never
    // reaches another backend, nor the same one under another account: after
    // the change nothing more is sent, the user is told, and a certificate
    // left unstored is offered again in its own session only.
    void runsStayInTheirSession()
    {
        QFETCH(QString, run);
        QFETCH(QString, change);
        N908TwoBackends two;
        N908Backend &b = two.first;
        auto vm = b.viewModel();
        const bool certificateRun = run == u"after-save" || run == u"store";
        const QString code = run == u"after-save" || run == u"save-reply" || run == u"dialog" ? "B-2" : "A-1";
        ReplyGate gate;
        N908DischargeScreen *page = nullptr;
        std::optional<QCoro::Task<>> saving;
        if (run == u"load") {
            gate.hold(b.server, "GET", "/discharge/A-1",
                      FixtureServer::Reply::json(QByteArray::fromStdString(N908Backend::note("A-1", "3051", "3").dump())));
            page = b.window.open(new N908DischargeScreen(N908Entry::open(vm, "A-1")));
            QTRY_COMPARE(b.requestsTo("/discharge/A-1").size(), size_t(1));
        } else {
            page = n908SessionOpen(b, code);
            QVERIFY(page->tabs());
            QVERIFY(networkSettled());
        }
        if (code == u"B-2")
            b.answerNote("B-2", "3052", "3"); // what a save to active leaves
        if (run == u"after-save" || run == u"store")
            gate.hold(b.server, "POST", "/printing", FixtureServer::Reply::text(N908Backend::kPdf, "application/pdf"));
        if (run == u"save-reply")
            gate.hold(b.server, "POST", "/discharge", FixtureServer::Reply::json(R"({"ok": true})"));
        if (run == u"after-save" || run == u"save-reply") {
            saving.emplace(page->save());
            auto *d = openDialog<SaveDialog>(b.window.window.get());
            QVERIFY(d);
            d->chooseTarget(n908::kActive);
            d->exitText()->setText("05 Μαρ 2024 14:30:00");
            d->saveButton()->click();
            QTRY_COMPARE(b.requestsTo(run == u"save-reply" ? "/discharge" : "/printing").size(), size_t(1));
        } else if (run == u"store") {
            QVERIFY(page->storeCertificateButton());
            page->storeCertificateButton()->click();
            QTRY_COMPARE(b.requestsTo("/printing").size(), size_t(1));
        } else if (run == u"dialog") {
            saving.emplace(page->save());
            QVERIFY(openDialog<SaveDialog>(b.window.window.get()));
        }
        if (certificateRun || run == u"save-reply")
            b.window.nav->close(page); // the application leaves the page as the session ends
        const size_t sentBefore = b.server.requests().size();
        const N908NoteKey firstKey{Session::key(), code};

        // A run on its way says, as its session ends, where it stood: a
        // certificate that will not be stored, a save whose outcome is unknown.
        const QString said = two.end(change);
        if (certificateRun)
            QCOMPARE(said, n908SessionStoppedText(code));
        else if (run == u"save-reply")
            QCOMPARE(said, n908::kSaveOnItsWayText.arg(code));
        b.window.host->messenger()->clearSnackBars();
        // The dialog goes with its session, as a cancel: nothing of it is left to press.
        if (run == u"dialog")
            QTRY_VERIFY(!openDialog<SaveDialog>(b.window.window.get()));
        // A new opening of the note is the new session's: it reads its own.
        if (run == u"load")
            N908DischargeScreen::open(page, "A-1", vm);
        gate.release();
        if (saving)
            await(std::move(*saving));
        QVERIFY(networkSettled()); // a run's next request leaves before its reply is handled

        if (run == u"load") {
            auto *reopened = qobject_cast<N908DischargeScreen *>(b.window.nav->current());
            QVERIFY(reopened && reopened != page);
            QTRY_COMPARE(reopened->body()->currentIndex(), 2);
            QVERIFY(reopened->entry()->holdsNote());
            // Only reads, to the new session's backend: the note once, its lists and its certificate.
            const bool otherBackend = change == u"environment";
            const auto sent = otherBackend ? two.other.requests() : b.server.requests();
            int notesRead = 0;
            for (size_t i = otherBackend ? 0 : sentBefore; i < sent.size(); ++i) {
                QVERIFY2(sent[i].method == "GET" || sent[i].path == "/medImage/detail", sent[i].path.constData());
                notesRead += sent[i].path == "/discharge/A-1" ? 1 : 0;
            }
            QCOMPARE(notesRead, 1);
            if (otherBackend)
                QCOMPARE(b.server.requests().size(), sentBefore);
            else
                QVERIFY(two.other.requests().empty());
        } else {
            QVERIFY(two.other.requests().empty());
            QCOMPARE(b.server.requests().size(), sentBefore);
        }
        QVERIFY(b.printer.jobs.isEmpty());
        QTRY_VERIFY(!vm->storingCertificate(firstKey));
        // Its end said it: the runs that ended since say nothing in the next session.
        QVERIFY2(!b.window.host->messenger()->currentSnackBar(), qPrintable(b.window.host->messenger()->currentText()));
        if (run == u"page" || run == u"load") {
            // The page opened in the first session, under whatever opened since.
            N908DischargeScreen *shown = page;
            QCOMPARE(shown->body()->currentIndex(), 1);
            QCOMPARE(shown->errorView()->errorText(), kN908SessionChanged);
            QVERIFY(!shown->saveButton()->isEnabled());
        }
        if (!certificateRun && run != u"save-reply")
            return;

        // The note's page in the new session: what the first one left unstored is not its to say.
        if (QWidget *top = b.window.nav->current())
            b.window.nav->close(top);
        N908Backend::answerNote(two.other, code.toStdString(), code == u"A-1" ? "3051" : "3052", "3");
        auto *elsewhere = n908SessionOpen(b, code);
        QVERIFY(elsewhere->tabs());
        QVERIFY(networkSettled());
        QCOMPARE(n908SessionLine(elsewhere), QString());
        b.window.nav->close(elsewhere);

        // Back in the first session, the page offers the store, and it stores there.
        two.back(change);
        b.server.on("POST", "/medImage/detail", FixtureServer::Reply::json(N908Backend::imagesReply(false)));
        const size_t otherSent = two.other.requests().size();
        b.server.clear();
        auto *again = n908SessionOpen(b, code);
        QVERIFY(again->tabs());
        QVERIFY(networkSettled());
        QCOMPARE(n908SessionLine(again), QStringLiteral("Το ψηφιακό εκτυπωτικό δεν έχει αποθηκευτεί."));
        QVERIFY(again->storeCertificateButton());
        again->storeCertificateButton()->click();
        QTRY_COMPARE(b.printer.jobs.size(), 1);
        QVERIFY(networkSettled());
        const auto upload = b.last("POST", "/medImage");
        QVERIFY(upload);
        QCOMPARE(upload->header("X-USER-EMAIL"), QByteArray("doctor@example.org"));
        QVERIFY(upload->body.contains(QStringLiteral("\"MedImageNPSOnCreation\":\"%1\"").arg(code).toUtf8()));
        QCOMPARE(two.other.requests().size(), otherSent);
        QCOMPARE(n908SessionLine(again), QString());
    }

    // The drop-downs' lists are the backend's: after a switch of environment
    // a note offers the doctors of the backend it came from, and a doctor of
    // the first one is no choice on it.
    void lookupListsAreTheBackendsOwn()
    {
        N908TwoBackends two;
        two.other.on("GET", "/staff/attending_doctors",
                     FixtureServer::Reply::json(R"([{"pk":"40","name":"Ελένη Σταύρου"}])"));
        N908Backend &b = two.first;
        auto *page = n908SessionOpen(b, "A-1");
        QVERIFY(page->tabs());
        QCOMPARE(b.viewModel()->attendingDoctors().size(), 2);
        b.window.nav->close(page);

        two.end(QStringLiteral("environment"));
        QVERIFY(b.viewModel()->attendingDoctors().isEmpty());
        auto *elsewhere = n908SessionOpen(b, "A-1");
        QVERIFY(elsewhere->tabs());
        QVERIFY(networkSettled());
        const QList<Enum> &doctors = b.viewModel()->attendingDoctors();
        QCOMPARE(doctors.size(), 1);
        QCOMPARE(doctors.first().description, QStringLiteral("Ελένη Σταύρου"));
        auto *inNps = elsewhere->tabs()->widget(1)->findChildren<n908::OVSelect *>().at(1);
        QCOMPARE(inNps->dropdown()->selectedText(), QString());
        QCOMPARE(two.other.requestsTo("/staff/attending_doctors").size(), size_t(1));
    }

    void pickerCatalogueIsTheSessionsOwn_data()
    {
        QTest::addColumn<QString>("change");
        for (const QString &change : sessionEnds())
            QTest::newRow(sessionEndText(change)) << change;
    }
    // The ICD-10 catalogue of the first session is still on its way when the
    // session ends: the picker the next session opens loads its own backend's
    // catalogue under its own account, and the late one never replaces it.
    void pickerCatalogueIsTheSessionsOwn()
    {
        QFETCH(QString, change);
        N908TwoBackends two;
        N908Backend &b = two.first;
        ReplyGate gate;
        // The first backend answers the first account once released, and the
        // next account at once.
        b.server.on("GET", "/icd10", [held = gate.state](const FixtureServer::Request &request) {
            if (request.header("X-USER-EMAIL") == kNextAccount.toUtf8())
                return n908OneEntryCatalogue("R50", "Πυρετός");
            held->wait();
            return n908OneEntryCatalogue("J45", "Άσθμα");
        });
        two.other.on("GET", "/icd10", n908OneEntryCatalogue("R50", "Πυρετός"));
        auto *page = n908SessionOpen(b, "A-1");
        QVERIFY(page->tabs());
        QVERIFY(n908OpenPicker(b, page));
        QTRY_COMPARE(b.requestsTo("/icd10").size(), size_t(1));

        two.end(change);
        b.window.nav->close(page);
        auto *again = n908SessionOpen(b, "A-1");
        QVERIFY(again->tabs());
        ICD10Dialog *picker = n908OpenPicker(b, again);
        QVERIFY(picker);
        QTRY_VERIFY(picker->checkButton()->isEnabled());
        QCOMPARE(n908PickerCodes(picker), QStringList{"R50"});
        FixtureServer &now = change == u"environment" ? two.other : b.server;
        const auto asked = now.requestsTo("/icd10");
        QVERIFY(!asked.empty());
        QCOMPARE(asked.back().header("X-USER-EMAIL"),
                 change == u"environment" ? QByteArray("doctor@example.org") : kNextAccount.toUtf8());

        gate.release();
        QVERIFY(networkSettled());
        QCOMPARE(n908PickerCodes(picker), QStringList{"R50"});
        QVERIFY(picker->checkButton()->isEnabled());
    }

    void saveDialogIsTheSessionsOwn_data()
    {
        QTest::addColumn<QString>("change");
        for (const QString &change : sessionEnds())
            QTest::newRow(sessionEndText(change)) << change;
    }
    // The first session's store is still on its way (and fails) when the
    // session ends: the save dialog the next session opens is not held busy
    // by it, and does not show its failure as its own.
    void saveDialogIsTheSessionsOwn()
    {
        QFETCH(QString, change);
        N908TwoBackends two;
        N908Backend &b = two.first;
        ReplyGate gate;
        gate.hold(b.server, "POST", "/discharge", FixtureServer::Reply::withStatus(500));
        auto *page = n908SessionOpen(b, "B-2");
        QVERIFY(page->tabs());
        auto saving = page->save();
        auto *first = openDialog<SaveDialog>(b.window.window.get());
        QVERIFY(first);
        first->saveButton()->click();
        QTRY_COMPARE(b.requestsTo("/discharge").size(), size_t(1));
        b.window.nav->close(page); // the application leaves the page as the session ends

        const QPointer<SaveDialog> firstShown(first);
        two.end(change);
        QTRY_VERIFY(!firstShown || !firstShown->isVisible());
        auto *again = n908SessionOpen(b, "B-2");
        QVERIFY(again->tabs());
        QVERIFY(!saving.isReady()); // the first store is still on its way
        auto next = again->save();
        auto *dialog = openDialog<SaveDialog>(b.window.window.get());
        QVERIFY(dialog);
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(!dialog->veil()->isVisible());

        gate.release();
        await(std::move(saving));
        QVERIFY(networkSettled());
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->failureLine()->isVisible());
        QVERIFY(dialog->saveButton()->isEnabled());
        QVERIFY(two.other.requestsTo("/discharge").empty());
        QCOMPARE(b.requestsTo("/discharge").size(), size_t(1));
        ovCloseModalDialogs();
        await(std::move(next));
    }

    void caseListStaysInItsSession_data()
    {
        QTest::addColumn<bool>("loading"); // the list's load is on its way when the session ends
        QTest::addColumn<QString>("change");
        for (const char *change : {"environment", "account"}) {
            QTest::addRow("cases shown, %s", change) << false << change;
            QTest::addRow("cases loading, %s", change) << true << change;
        }
    }
    // The open cases of one backend and account are not offered in another
    // session, whether they were shown or still on their way.
    void caseListStaysInItsSession()
    {
        QFETCH(bool, loading);
        QFETCH(QString, change);
        N908TwoBackends two;
        const auto vm = two.first.viewModel();
        ReplyGate gate;
        if (loading)
            gate.hold(two.first.server, "GET", "/patients/no_discharge",
                      FixtureServer::Reply::json(R"([{"hosp":"3051","npsCode":"A-1","patientName":"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"}])"));
        auto *list = two.first.window.open(new N908DischargeList(vm));
        vm->loadHospCases->execute();
        if (loading)
            QTRY_COMPARE(two.first.requestsTo("/patients/no_discharge").size(), size_t(1));
        else
            QTRY_COMPARE(list->cases()->count(), 2);

        two.end(change);
        gate.release();
        QVERIFY(networkSettled());
        QVERIFY(vm->hospCases().isEmpty());
        QCOMPARE(list->cases()->count(), 0);
        QCOMPARE(list->countLine()->text(), QStringLiteral("Σύνολο ασθενών: 0"));
        QVERIFY(two.other.requests().empty());
    }
};

QTEST_MAIN(TestN908Session)
#include "tst_n908_session.moc"
