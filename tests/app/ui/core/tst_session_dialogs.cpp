// Every kind of modal dialog the application shows, open when the session
// ends: it closes as a cancel, so the next account finds nothing of the last
// one's to answer, and nothing goes out under it.

#include "app/ui/core/kit_test_util.h"
#include "support/dataset_replies.h"
#include "support/scripted_auth.h"
#include "support/test_support.h"

#include "auth_gate.h"
#include "models/discharge/discharge.h"
#include "registry.h"
#include "repositories/hosp_repository.h"
#include "repositories/note_pdf_repository.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "ui/n908_discharge/view_model/n908_icd10_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "ui/n908_discharge/widgets/n908_icd10.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/list_filter_dialog.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n56/n56_screen.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "utils/bottom_sheet_service.h"
#include "utils/http_client.h"
#include "utils/utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// A signed-in account at its backend, a window with a page, and the backend
// of the environment the user may switch to.
struct SessionDialogs {
    FixtureServer server;
    // No case registers a reply here, and the test requires that this server gets no request at
    // all, even after a switch of environment.
    FixtureServer other;
    TestWindow tw;
    QWidget *page = new QWidget;

    SessionDialogs()
    {
        // The host is set before the sign-in and before the page opens, so whatever they ask for
        // goes to the fixture. The e-mail signed in with here is the one each request's
        // X-USER-EMAIL header is compared with at the end of a row.
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("Γεώργιος Παπαδόπουλος"), QStringLiteral("g.papadopoulos@orvanta.test"));
        tw.open(page);
    }
    QWidget *window() const { return tw.window.get(); }
};

// Whether a dialog of any kind shows over the application.
bool dialogShown(QWidget *window)
{
    // Dialogs come in two kinds: an OVModal is found through the window it shows in, while a
    // QDialog is a top-level widget of its own. The second search covers the whole process, so
    // hidden dialogs are left out.
    if (!OVModal::shownIn(window).isEmpty())
        return true;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible())
            return true;
    return false;
}

// The button that would act on the dialog, while one shows: what the next
// account would press.
QAbstractButton *actingButton(const QString &name)
{
    // The match is exact, on object name, text or tool tip. An empty name would match a visible
    // button that merely lacks one of the three, so the caller skips the search when a case names
    // no button.
    for (QWidget *w : QApplication::topLevelWidgets())
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible() && (b->objectName() == name || b->text() == name || b->toolTip() == name))
                return b;
    return nullptr;
}

// The question's asker: on "yes" it sends, as an editor's delete does.
QCoro::Task<> askThenSend(QPointer<QWidget> page)
{
    // QCoro starts the task at once and the case that calls this drops it, so the coroutine stays
    // suspended here until the question is answered or closed. The QPointer turns null if the page
    // is destroyed meanwhile.
    const bool yes = co_await OVConfirmDialog::ask(page, QStringLiteral("Επιβεβαίωση διαγραφής"),
                                                   QStringLiteral("Θέλετε σίγουρα να διαγράψετε την εγγραφή;"));
    // The host is read after the answer, not when the question opened. A "yes" arriving after a
    // switch of environment would therefore post to the other backend, where the test would see
    // it.
    if (yes)
        co_await httpClient().post(SessionScope(), QUrl(Config::host() + QStringLiteral("/delete")), {}, QByteArray("{}"));
}

QByteArray sessionDescription()
{
    return R"({"responseEntity":{"dataset":{"DataTable":"S","PKey":"S.ClinicSelvara",
        "Columns":[{"Header":"ClinicSelvara","Value":"S.ClinicSelvara","Type":"Int","Searchable":true},
                   {"Header":"Ονοματεπώνυμο παιδιού*","Value":"S.Name","Type":"String","Searchable":true}]},
        "enums":{},"lookups":{}},"error":null})";
}

struct DialogCase {
    const char *name;
    std::function<void(SessionDialogs &)> open;
    // Empty when the case names no button; the test then checks only that the dialog itself is
    // gone.
    QString acts; // the button that acts on it (object name, text or tip)
};

// The list is built anew on each call, and a test row keeps only an index into it, so the order
// must be the same every time.
QList<DialogCase> dialogCases()
{
    return {
        {"a question (an editor's delete)", [](SessionDialogs &s) { askThenSend(s.page); }, QStringLiteral("ovConfirmYes")},
        {"the debit note's question",
         [](SessionDialogs &s) {
             // Both replies are set before the call that needs them. The Hosp of the first, 77, is
             // the id in the path of the second, which answers with a count of 1.
             s.server.on("POST", "/hosp/detail",
                         FixtureServer::Reply::json(R"({"Data":[{"Hosp":"77","HospNpsCode":"0451","HospAdmitionDate":""}],"Errors":[]})"));
             s.server.on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("1", "text/plain"));
             registry().get<XreostikaViewModel>()->createNewXreostiko(QStringLiteral("0451"));
         },
         QStringLiteral("ovConfirmYes")},
        {"the discharge's save dialog",
         [](SessionDialogs &s) { SaveDialog::open(s.page, registry().get<N908SaveDialogViewModel>(), Discharge()); },
         QStringLiteral("Αποθήκευση")},
        {"the diagnosis picker",
         [](SessionDialogs &s) { ICD10Dialog::open(s.page, {}, registry().get<N908ICD10DialogViewModel>()); },
         QString()},
        {"a dataset list's filter dialog",
         [](SessionDialogs &s) {
             s.server.on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(sessionDescription()));
             s.server.on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply("[]", R"({"totalRecords":0})")));
             auto *list = new legacy::ListScreen(legacy::n56Screen());
             s.tw.nav->push(list);
             // The filter dialog opens only once the list has settled. If that takes more than 5
             // seconds nothing opens, and the row fails where it waits for a dialog.
             QSignalSpy settled(list, &legacy::ListScreen::settled);
             if (settled.wait(5000))
                 list->openFilterDialog();
         },
         QStringLiteral("Εφαρμογή")},
        {"a date picker",
         [](SessionDialogs &s) { OVPickers::pickDate(s.page, QDate(2026, 3, 5), QDate(2026, 1, 1), QDate(2026, 12, 31)); },
         QString()},
        {"a time picker", [](SessionDialogs &s) { OVPickers::pickTime(s.page, QTime(10, 0)); }, QString()},
        {"an error dialog", [](SessionDialogs &s) { Utils::_showErrorDialog(s.page, QStringLiteral("Σφάλμα.")); }, QString()},
        {"a picture", [](SessionDialogs &s) { Utils::_showZoomableImage(s.page, QImage(makePng())); }, QString()},
        {"a document's loading dialog",
         [](SessionDialogs &s) {
             FixtureServer::Reply pdf = FixtureServer::Reply::json(
                 QByteArray("{\"base64Document\":\"") + makePdf(1).toBase64() + QByteArray("\"}"));
             // The delay keeps the conversion pending, so the loading dialog is still up when the
             // session ends and the PDF arrives for a session that is over.
             pdf.delayMs = 300;
             s.server.on("POST", "/docToPDF", pdf);
             Utils::convertDocToPDFandOpen(s.page, QStringLiteral("https://docs.example.org/d/1"));
         },
         QString()},
        {"the admission's result sheet",
         [](SessionDialogs &) { BottomSheetService::showExecutionResultSheet(Json::object()); }, QString()},
        {"a form's failure dialog", [](SessionDialogs &s) { FormPage::showFailureDialog(s.page, QStringLiteral("Σφάλμα.")); },
         QString()},
        // A windowed dialog, as the plug-ins' file and print dialogs are.
        {"the file dialog",
         [](SessionDialogs &s) {
             auto *d = new QFileDialog(s.window(), QStringLiteral("Επιλογή αρχείου"));
             // A native dialog would not be a visible Qt widget, and dialogShown() could not find
             // it. The option has to be set before the dialog is shown.
             d->setOption(QFileDialog::DontUseNativeDialog);
             d->setAttribute(Qt::WA_DeleteOnClose);
             // open() returns at once, where exec() would block in its own event loop and the test
             // could never end the session.
             d->open();
         },
         QString()},
    };
}

} // namespace

class TestSessionDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Replies still under way must finish before the next row starts, or they would reach that
        // row's fixture.
        QVERIFY(networkSettled());
        StaffManager::instance().clear();
    }

    void dialogsCloseWhenTheSessionEnds_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("how");
        const QList<DialogCase> rows = dialogCases();
        // Each case runs once for every way a session can end.
        for (int i = 0; i < rows.size(); ++i)
            for (const QString &how : sessionEnds())
                QTest::addRow("%s, %s", rows[i].name, sessionEndText(how)) << i << how;
    }
    void dialogsCloseWhenTheSessionEnds()
    {
        QFETCH(int, row);
        QFETCH(QString, how);
        const DialogCase c = dialogCases().at(row);
        SessionDialogs s;
        c.open(s);
        // Some dialogs open only after a reply from the server, so the test waits instead of
        // checking once.
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(s.window()), 5000);
        // Taken after the dialog is up, because the filter dialog's case pushes a page of its own.
        // Ending the session must neither add a page nor remove one.
        const int depth = s.tw.nav->depth();

        endSession(how, s.other.baseUrl());

        // Checked without waiting: the dialog has to be gone by the time endSession() returns.
        QVERIFY2(!dialogShown(s.window()), "a dialog of the ended session is still shown");
        // What the next account would press is gone with it.
        if (!c.acts.isEmpty())
            QVERIFY(!actingButton(c.acts));
        // A late reply could still open something, such as the PDF behind the loading dialog. Once
        // the network is quiet and pending events have run, the dialog, page depth and viewer
        // checks show that nothing did.
        QVERIFY(networkSettled());
        QCoreApplication::processEvents();
        QVERIFY(!dialogShown(s.window()));
        QCOMPARE(s.tw.nav->depth(), depth);
        QVERIFY(!qobject_cast<PdfViewerScreen *>(s.tw.nav->current()));
        // After a change of account on the same backend, anything sent for the old dialog would
        // carry the next account's e-mail and fail here. After a change of environment it would
        // reach the other server instead.
        for (const FixtureServer::Request &r : s.server.requests())
            QCOMPARE(r.header("X-USER-EMAIL"), QByteArray("g.papadopoulos@orvanta.test"));
        QVERIFY(s.other.requests().empty());
    }

    // A sign-out while pages are open over the dashboard (one of them holding
    // its close while it writes) brings the sign-in page to the front: no page
    // or dialog of the account that left stays for the next one.
    void signOutLeavesNothingOverTheSignInPage()
    {
        FixtureServer server;
        Config::overrideHost(server.baseUrl());
        // The gate reaches the dashboard only with a staff record for the signed-in user, so this
        // reply must be in place before the gate opens.
        server.on("GET", "/user", FixtureServer::Reply::json(R"({"responseEntity":{"staff":{
            "staff": 101, "staffName": "gpapadopoulos", "staffRealName": "Γεώργιος Παπαδόπουλος",
            "staffeMail": "g.papadopoulos@orvanta.test", "staffRights": [], "restrictScreens": []}}, "error": null})"));
        ScriptedAuth auth(AuthUser{QStringLiteral("uid-1"), QStringLiteral("g.papadopoulos@orvanta.test"),
                                   QStringLiteral("Γεώργιος Παπαδόπουλος"), QString()});
        AuthService::setInstance(&auth);
        // Declared after auth, so it runs first on leaving the test and the service never points
        // at a destroyed object. The window, declared later still, is torn down while auth is
        // installed.
        const auto unset = qScopeGuard([] { AuthService::setInstance(nullptr); });
        TestWindow tw;
        auto *gate = new AuthGate;
        tw.open(gate);
        QTRY_COMPARE(gate->shows(), AuthGate::Shows::Dashboard);
        // QPointers turn null when the pages are deleted, which is how the last check sees that
        // they are gone and not just hidden.
        QPointer<QWidget> list = new QWidget;
        QPointer<QWidget> editor = new QWidget;
        tw.nav->push(list);
        tw.nav->push(editor);
        // The hold reports that the editor may not close yet, which must not keep it open through
        // a sign-out.
        Navigator::setCloseHold(editor, [] { return true; });
        OVConfirmDialog::show(editor, QStringLiteral("Επιβεβαίωση διαγραφής"), QStringLiteral("Σίγουρα;"), [](bool) {});
        QVERIFY(dialogShown(tw.window.get()));

        // The user is cleared before the signal, so whoever reacts to it already finds nobody
        // signed in.
        auth.user.reset();
        Q_EMIT auth.authStateChanged();

        // The front page, depth and dialog are checked at once, with no event loop run in between.
        QCOMPARE(gate->shows(), AuthGate::Shows::SignIn);
        QCOMPARE(tw.nav->current(), gate);
        QCOMPARE(tw.nav->depth(), 1);
        QVERIFY(!dialogShown(tw.window.get()));
        // The widgets may be deleted later, from the event loop, so this check waits.
        QTRY_VERIFY(!list && !editor);
    }
};

QTEST_MAIN(TestSessionDialogs)
#include "tst_session_dialogs.moc"
