// A failure's text of megabytes, on every path that shows a server's text or
// a technical text: a form's refusal, a dataset page's and a detail card's
// error view, the error view of any load, the snack bar, the opener's error
// dialog with its technical panel, a register's message card, the result
// sheet and a field's outside check. Each shows a bounded head: the body's own start, at most
// kShownTextChars characters in kShownTextLines lines, marked as cut.

#include "support/test_support.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_modal.h"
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

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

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

QStringList errorViewTexts(QWidget *view)
{
    auto *error = qobject_cast<OVError *>(view);
    return error ? QStringList{error->hintLabel()->text(), error->panelBody()->text()} : QStringList();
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
                                QStringLiteral("field check")};
        const QStringList bodies{QStringLiteral("16 MB in one line"), QStringLiteral("1 M characters in one line"),
                                 QStringLiteral("1 M characters in many lines")};
        for (const QString &path : paths)
            for (const QString &body : bodies)
                QTest::addRow("%s, %s", qPrintable(path), qPrintable(body)) << path << body;
    }
    void shownAsAHead()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        const QString text = failureBody(body);
        const QByteArray bytes = text.toUtf8();
        FixtureServer server;
        Config::overrideHost(server.baseUrl());
        const auto refusal = FixtureServer::Reply::text(bytes, "text/plain; charset=utf-8", 500);
        TestWindow tw(QSize(900, 700));
        tw.window->show();

        QString prefix; // what the path writes before the body
        QStringList shown;
        if (path == QLatin1String("form refusal")) {
            server.on("POST", "/screen/refused", refusal);
            const forms::FormReply reply =
                await(forms::sendJson("POST", QUrl(server.baseUrl() + QStringLiteral("/screen/refused")), Json::object()));
            FormPage::showFailureDialog(tw.window.get(), forms::failureText(reply, false));
            prefix = QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [500 / ");
            shown = dialogTexts(tw.window.get());
        } else if (path == QLatin1String("dataset page")) {
            server.on("GET", "/db/dataset/N56List", FixtureServer::Reply::json(kDescription));
            server.on("POST", "/db/dataset/exec", refusal);
            auto *screen = new ListScreen(n56Screen());
            QSignalSpy settled(screen, &ListScreen::settled);
            tw.open(screen);
            QVERIFY(settled.wait(20000));
            shown = errorViewTexts(screen->overlay());
        } else if (path == QLatin1String("detail card")) {
            server.on("GET", "/db/dataset/N56Detail", FixtureServer::Reply::json(kDescription));
            server.on("POST", "/db/dataset/exec", refusal);
            auto *detail = tw.open(new DetailScreen(n56Screen(), 7, QStringLiteral("Καρτέλα")));
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OVError *>(detail->current()), 20000);
            shown = errorViewTexts(detail->current());
        } else if (path == QLatin1String("error view")) {
            shown = errorViewTexts(tw.open(new OVError(Error(FailureKind::Status, text, 500))));
        } else if (path == QLatin1String("snack bar")) {
            SnackbarService::show(text);
            shown << tw.host->messenger()->currentText();
        } else if (path == QLatin1String("error dialog")) {
            // As an opener tells a failure: what failed, and the failure's own text.
            const Error error(FailureKind::Status, text, 500);
            Utils::_showErrorDialog(tw.window.get(), OVError::userText(error), error.toString());
            shown = dialogTexts(tw.window.get());
        } else if (path == QLatin1String("message card")) {
            // A reply's messages, one per line of the body.
            auto *card = tw.open(new OVMessageCard(QStringLiteral("Αποτυχία αποθήκευσης"), Qt::red));
            card->setLines(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
            QStringList lines;
            for (QLabel *label : card->lineLabels())
                lines << label->text();
            shown << lines.join(QLatin1Char('\n'));
        } else if (path == QLatin1String("field check")) {
            // A backend's answer against a field's value (the AMKA check's refusal).
            auto *field = tw.open(new OVFieldFrame);
            field->setCaption(QStringLiteral("ΑΜΚΑ"));
            field->setCheckMessage(text);
            for (QLabel *label : field->findChildren<QLabel *>())
                if (label->text().startsWith(text.left(20)))
                    shown << label->text();
        } else {
            const Json result = {{"Errors", Json::array({{{"Code", "C1"}, {"Message", text.toStdString()}}})}};
            auto *sheet = tw.open(new ExecutionResultSheet(result, QStringLiteral("Εισαγωγή")));
            for (QLabel *label : sheet->findChildren<QLabel *>())
                if (label->text().startsWith(text.left(20)))
                    shown << label->text();
        }
        QVERIFY2(!shown.isEmpty(), "the path shows nothing of the failure");
        for (const QString &s : shown) {
            QVERIFY2(s.size() <= kShownTextChars, qPrintable(QStringLiteral("%1 characters shown").arg(s.size())));
            QVERIFY2(s.count(QLatin1Char('\n')) < kShownTextLines, qPrintable(QStringLiteral("%1 lines shown").arg(s.count(QLatin1Char('\n')) + 1)));
            QVERIFY2(s.startsWith(prefix + text.left(200)), qPrintable(s.left(300)));
            QVERIFY(s.contains(kShownTextCut)); // a form's refusal closes its bracket after it
        }
    }
};

QTEST_MAIN(TestFailureHeads)
#include "tst_failure_heads.moc"
