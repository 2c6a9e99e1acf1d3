// A failure's text of megabytes, on every path that shows a server's text or
// a technical text: a form's refusal, a dataset page's and a detail card's
// error view, the error view of any load, the snack bar, the opener's error
// dialog with its technical panel, a register's message card, the banner of a
// register card's refused save, the result sheet and a field's outside check.
// Each shows a bounded head: the body's own start, at most kShownTextChars
// characters in kShownTextLines lines, marked as cut. A text without a space
// wraps within the window on each of them.

#include "support/test_support.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n56/n56_screen.h"
#include "utils/bottom_sheet_service.h"
#include "utils/shown_text.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include "../core/kit_test_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace legacy;

namespace {

const QString kPhrase = QStringLiteral("Σφάλμα διακομιστή: η εγγραφή δεν αποθηκεύτηκε (κωδικός 500). ");

// The failure's text, as the server sends it.
QString failureBody(const QString &kind)
{
    QString out;
    if (kind == QLatin1String("16 MB in one line")) {
        out = kPhrase.repeated(16 * 1024 * 1024 / kPhrase.toUtf8().size() + 1);
    } else if (kind == QLatin1String("1 M characters in one line")) {
        out = kPhrase.repeated(1'000'000 / kPhrase.size() + 1).left(1'000'000);
    } else if (kind.endsWith(QLatin1String("characters without a space"))) {
        const qsizetype size = kind.startsWith(QLatin1String("1 M")) ? 1'000'000 : 4'000;
        out = QStringLiteral("Σφάλμα:") + QStringLiteral("ΑΒΓΔ0123456789abcdef").repeated(size / 20).left(size - 7);
    } else {
        for (int line = 1; out.size() < 1'000'000; ++line)
            out += QStringLiteral("Γραμμή %1: σφάλμα στο βήμα.\n").arg(line);
    }
    return out;
}

// A dataset of one column, for the list and for the detail card.
const QByteArray kDescription = R"({"responseEntity":{"dataset":{"DataTable":"S","PKey":"S.ClinicSelvara",
    "Columns":[{"Header":"ClinicSelvara","Value":"S.ClinicSelvara","Type":"Int","Searchable":true}]}}})";

// The dialog text and technical panel shown in the window.
QStringList dialogTexts(QWidget *window)
{
    QStringList out;
    for (OVModal *m : OVModal::shownIn(window)) {
        if (auto *text = m->findChild<QPlainTextEdit *>(QStringLiteral("ovDialogText")))
            out << text->toPlainText();
        if (auto *text = m->findChild<QLabel *>(QStringLiteral("ovDialogText")))
            out << text->text();
        if (auto *details = m->findChild<OVErrorDetails *>())
            out << details->body()->text();
    }
    return out;
}

// What the user reads of a shown text: the invisible break opportunities left out.
QString readText(QString shown)
{
    return shown.remove(kShownTextBreak);
}

// A label or button of window that reaches past the window's sides (the page
// scrolls sideways to it) or cannot be made as narrow as the window (its text
// is cut off at the side), or "" when none does.
QString outsideTheWindow(QWidget *window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (w->minimumSizeHint().width() > window->width())
            return QStringLiteral("%1 %2 at least %3 wide in a window %4 wide")
                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                .arg(w->minimumSizeHint().width())
                .arg(window->width());
        if (r.left() < 0 || r.right() >= window->width())
            return QStringLiteral("%1 %2 from x %3 to %4 in a window %5 wide")
                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                .arg(r.left())
                .arg(r.right())
                .arg(window->width());
    }
    return QString();
}

QStringList errorViewTexts(QWidget *view)
{
    auto *error = qobject_cast<OVError *>(view);
    return error ? QStringList{error->hintLabel()->text(), error->panelBody()->text()} : QStringList();
}

// Shows the failure's text on one path; what the path writes before the body
// goes to prefix, what it shows of it to shown.
void showFailure(const QString &path, const QString &text, FixtureServer &server, TestWindow &tw, QString *prefix,
                 QStringList *shown)
{
    const auto refusal = FixtureServer::Reply::text(text.toUtf8(), "text/plain; charset=utf-8", 500);
    if (path == QLatin1String("form refusal")) {
        server.on("POST", "/screen/refused", refusal);
        const forms::FormReply reply =
            await(forms::sendJson(SessionScope(), "POST", QUrl(server.baseUrl() + QStringLiteral("/screen/refused")), Json::object(),
                                  forms::SuccessStatus::Created));
        FormPage::showFailureDialog(tw.window.get(), forms::failureText(reply, false));
        *prefix = QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [500 / ");
        *shown = dialogTexts(tw.window.get());
    } else if (path == QLatin1String("dataset page")) {
        server.on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(kDescription));
        server.on("POST", "/db/dataset/exec", refusal);
        auto *screen = new ListScreen(n56Screen());
        QSignalSpy settled(screen, &ListScreen::settled);
        tw.open(screen);
        QVERIFY(settled.wait(20000));
        *shown = errorViewTexts(screen->overlay());
    } else if (path == QLatin1String("detail card")) {
        server.on("GET", "/db/dataset/N56Detail", FixtureServer::Reply::json(kDescription));
        server.on("POST", "/db/dataset/exec", refusal);
        auto *detail = tw.open(new DetailScreen(n56Screen(), 7, QStringLiteral("Καρτέλα")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OVError *>(detail->current()), 20000);
        *shown = errorViewTexts(detail->current());
    } else if (path == QLatin1String("error view")) {
        *shown = errorViewTexts(tw.open(new OVError(Error(FailureKind::Status, text, 500))));
    } else if (path == QLatin1String("snack bar")) {
        SnackbarService::show(text);
        *shown << tw.host->messenger()->currentText();
    } else if (path == QLatin1String("error dialog")) {
        // As an opener tells a failure: what failed, and the failure's own text.
        const Error error(FailureKind::Status, text, 500);
        Utils::_showErrorDialog(tw.window.get(), OVError::userText(error), error.toString());
        *shown = dialogTexts(tw.window.get());
    } else if (path == QLatin1String("message card")) {
        // A reply's messages, one per line of the body.
        auto *card = tw.open(new OVMessageCard(QStringLiteral("Αποτυχία αποθήκευσης"), Qt::red));
        card->setLines(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        QStringList lines;
        for (QLabel *label : card->lineLabels())
            lines << label->text();
        *shown << lines.join(QLatin1Char('\n'));
    } else if (path == QLatin1String("field check")) {
        // A backend's answer against a field's value (the AMKA check's refusal).
        auto *field = tw.open(new OVFieldFrame);
        field->setCaption(QStringLiteral("ΑΜΚΑ"));
        field->setCheckMessage(text);
        for (QLabel *label : field->findChildren<QLabel *>())
            if (label->text().startsWith(text.left(20)))
                *shown << label->text();
    } else if (path == QLatin1String("detail card banner")) {
        // A register card's refused save: the reply's messages, one under another.
        auto *page = tw.open(new OVRegisterEditorPage(QStringLiteral("W500 Ασθενής"), QStringLiteral("form"), new QWidget,
                                                      OVEditorSource()));
        page->showBanner(text, false);
        *shown << page->bannerText();
    } else {
        const Json result = {{"Errors", Json::array({{{"Code", "C1"}, {"Message", text.toStdString()}}})}};
        auto *sheet = tw.open(new ExecutionResultSheet(result, QStringLiteral("Εισαγωγή")));
        for (QLabel *label : sheet->findChildren<QLabel *>())
            if (label->text().startsWith(text.left(20)))
                *shown << label->text();
    }
}

} // namespace

class TestFailureHeads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { signInAs(QStringLiteral("ΓΙΑΤΡΟΣ1")); }

    void shownAsAHead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        const QStringList paths{QStringLiteral("form refusal"),  QStringLiteral("dataset page"),
                                QStringLiteral("detail card"),   QStringLiteral("error view"),
                                QStringLiteral("snack bar"),     QStringLiteral("error dialog"),
                                QStringLiteral("message card"),  QStringLiteral("result sheet"),
                                QStringLiteral("field check"),   QStringLiteral("detail card banner")};
        const QStringList bodies{QStringLiteral("16 MB in one line"), QStringLiteral("1 M characters in one line"),
                                 QStringLiteral("1 M characters in many lines"),
                                 QStringLiteral("1 M characters without a space")};
        for (const QString &path : paths)
            for (const QString &body : bodies)
                QTest::addRow("%s, %s", qPrintable(path), qPrintable(body)) << path << body;
    }
    void shownAsAHead()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        const QString text = failureBody(body);
        FixtureServer server;
        Config::overrideHost(server.baseUrl());
        TestWindow tw(QSize(900, 700));
        tw.window->show();

        QString prefix; // what the path writes before the body
        QStringList shown;
        showFailure(path, text, server, tw, &prefix, &shown);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!shown.isEmpty(), "the path shows nothing of the failure");
        for (const QString &s : shown) {
            const QString read = readText(s);
            QVERIFY2(read.size() <= kShownTextChars, qPrintable(QStringLiteral("%1 characters shown").arg(read.size())));
            QVERIFY2(read.count(QLatin1Char('\n')) < kShownTextLines, qPrintable(QStringLiteral("%1 lines shown").arg(read.count(QLatin1Char('\n')) + 1)));
            QVERIFY2(read.startsWith(prefix + text.left(200)), qPrintable(read.left(300)));
            QVERIFY(read.contains(kShownTextCut)); // a form's refusal closes its bracket after it
        }
    }

    // A failure's text of thousands of characters without a space: each view
    // wraps it within a window of ordinary width, so its icon, its text and
    // its buttons stay in the window and nothing scrolls sideways.
    void wrapsWithinTheWindow_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"form refusal", "dataset page", "detail card", "error view", "snack bar", "error dialog",
                                 "message card", "result sheet", "field check", "detail card banner"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void wrapsWithinTheWindow()
    {
        QFETCH(QString, path);
        const QString text = failureBody(QStringLiteral("4,000 characters without a space"));
        QCOMPARE(text.size(), 4000);
        FixtureServer server;
        Config::overrideHost(server.baseUrl());
        TestWindow tw(QSize(900, 700));
        tw.window->show();
        QString prefix;
        QStringList shown;
        showFailure(path, text, server, tw, &prefix, &shown);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!shown.isEmpty(), "the path shows nothing of the failure");
        // The technical panel of an error view, open.
        for (OVError *error : tw.window->findChildren<OVError *>())
            if (!error->isPanelOpen())
                error->panelHeader()->click();
        QTest::qWait(300); // the panel unfolds
        QCOMPARE(tw.window->width(), 900);
        const QString outside = outsideTheWindow(tw.window.get());
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
    }
};

QTEST_MAIN(TestFailureHeads)
#include "tst_failure_heads.moc"
