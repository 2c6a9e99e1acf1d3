// The document openers against a scripted backend: every reply ends in the
// viewer, the image view or one clear message, with the loading dialog closed.
#include "../ui/core/kit_test_util.h"

#include "support/test_support.h"
#include "support/closed_port.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "ui/core/widgets/zoomable_image_view.h"
#include "utils/config.h"
#include "utils/url_launcher.h"
#include "utils/utils.h"
#include "utils/whole_pdf.h"
#include "ui/core/ui/messenger.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPdfDocument>
#include <QToolButton>
#include <QTest>

namespace {

enum class Which { Doc, Pdf, Image };

// Hands back the opener's own task, so a caller can await it at once or act while it is still
// under way.
QCoro::Task<> run(Which w, QWidget *page, const QString &link)
{
    switch (w) {
    case Which::Doc: return Utils::convertDocToPDFandOpen(page, link);
    case Which::Pdf: return Utils::openPdf(page, link);
    case Which::Image: return Utils::openImage(page, link);
    }
    // Reached by no named value of Which; it gives the function a return on the path after the
    // switch.
    return Utils::openPdf(page, link);
}

// The PDF and image openers ask the same endpoint and read the same key; they differ in what they
// do with the bytes.
QByteArray pathOf(Which w) { return w == Which::Doc ? "/docToPDF" : "/acquireImage"; }
QByteArray keyOf(Which w) { return w == Which::Doc ? "base64Document" : "base64Image"; }

// The texts of the error dialogs on screen.
QStringList dialogTexts(QWidget *window)
{
    // Modals without a label of this object name add nothing, so the list holds one text per error
    // dialog.
    QStringList out;
    for (OVModal *m : OVModal::shownIn(window))
        if (auto *l = m->findChild<QLabel *>("ovDialogText"))
            out << l->text();
    return out;
}

// The technical texts in the error dialogs' closed panels.
QStringList dialogDetails(QWidget *window)
{
    QStringList out;
    for (OVModal *m : OVModal::shownIn(window))
        if (auto *d = m->findChild<OVErrorDetails *>()) {
            // An open panel is left out, so a test that finds its detail here has also shown that
            // the panel starts closed.
            if (!d->isOpen())
                out << d->body()->text();
        }
    return out;
}

// Whatever the user reads in the dialogs, the closed technical panel aside.
QStringList englishOnShow(QWidget *window)
{
    // isVisible() is false while an ancestor is hidden, so the window must be shown before this is
    // called, or the list is empty whatever the dialogs hold.
    QStringList out;
    for (OVModal *m : OVModal::shownIn(window)) {
        for (const QLabel *l : m->findChildren<QLabel *>())
            if (l->isVisible() && latinOnly(l->text()))
                out << l->text();
        for (const QAbstractButton *b : m->findChildren<QAbstractButton *>())
            if (b->isVisible() && latinOnly(b->text()))
                out << b->text();
    }
    return out;
}

int loadingDialogs(QWidget *window)
{
    // A loading dialog is known by the "ovLoading" property on its content, not by its text.
    int n = 0;
    for (OVModal *m : OVModal::shownIn(window))
        if (m->content()->property("ovLoading").toBool())
            ++n;
    return n;
}

void settle()
{
    // Handling one event can post another, so several rounds are run. This does not wait for time
    // to pass: a timer not yet due stays pending.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Stands at global scope, outside the unnamed namespace, as the macro requires, and before the
// first addColumn<Which>().
Q_DECLARE_METATYPE(Which)

class TstUtilsOpeners : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    // Runs before each row, so a row starts with a new server and its request checks cannot see
    // what an earlier row sent.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
    }
    void cleanup() { server.reset(); }

    // Every outcome the user reads is Greek; the technical text (a status,
    // what was wrong with the reply) waits in the dialog's closed panel.
    void statusMatrix_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // "" = no dialog
        QTest::addColumn<QString>("detail");  // the panel's text; a trailing "*" = prefix; "" = no panel

        const QString upgrade = "Υπάρχει νέα έκδοση της εφαρμογής.\nΑπαιτείται αναβάθμιση.";
        const QString unreadable = OVError::kUnreadableReplyText;
        // Builds the same set of rows for the three openers; the name fills the "%s" in each row's
        // title, as in "pdf 412".
        for (auto [w, name] : {std::pair{Which::Doc, "doc"}, std::pair{Which::Pdf, "pdf"}, std::pair{Which::Image, "image"}}) {
            const bool img = w == Which::Image;
            const QByteArray key = keyOf(w);
            const QString path = QString::fromLatin1(pathOf(w));
            const QString notLoaded = img ? "Η εικόνα δεν φορτώθηκε." : "Το αρχείο δεν φορτώθηκε.";
            const QString noData = img ? "Ο server δεν έστειλε την εικόνα." : "Ο server δεν έστειλε το αρχείο.";
            // A missing key, a null and an empty text are told apart neither in the message nor in
            // the panel, so three rows below share this detail.
            const QString noValue = "\"" + QString::fromLatin1(key) + "\" is missing, null or empty.";
            // 412 has its own message, the same for all three openers, and no technical panel.
            QTest::addRow("%s 412", name) << w << "https://x/1" << 412 << QByteArray() << upgrade << "";
            QTest::addRow("%s 404 with link", name) << w << "https://x/1" << 404 << QByteArray() << notLoaded << path + ": HTTP 404";
            QTest::addRow("%s 500 with link", name) << w << "https://x/1" << 500 << QByteArray() << notLoaded << path + ": HTTP 500";
            // With no link, a failed load of an image or file reads as nothing uploaded yet, while
            // the doc opener keeps its general text. The panel shows the status in either case.
            QTest::addRow("%s 500 without link", name)
                << w << "" << 500 << QByteArray()
                << (w == Which::Doc ? notLoaded : img ? "Δεν έχει ανέβει ακόμη εικόνα." : "Δεν έχει ανέβει ακόμη αρχείο.")
                << path + ": HTTP 500";
            // The redirect is not treated as success: it gets the same message as 404 and 500.
            QTest::addRow("%s 302 counts as a failure", name) << w << "https://x/1" << 302 << QByteArray() << notLoaded
                                                              << path + ": HTTP 302";
            QTest::addRow("%s empty value", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"\"}") << noData << noValue;
            QTest::addRow("%s null value", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":null}") << noData << noValue;
            QTest::addRow("%s missing value", name) << w << "https://x/1" << 200 << QByteArray("{}") << noData << noValue;
            // The parser's wording is not fixed here: with the "*" taken off, the prefix is empty,
            // so any detail that is not empty passes.
            QTest::addRow("%s body not JSON", name) << w << "https://x/1" << 200 << QByteArray("<html>oops</html>") << unreadable << "*";
            // This parses as JSON, so it gets past the parser and fails on the shape of the reply.
            QTest::addRow("%s body a JSON list", name) << w << "https://x/1" << 200 << QByteArray("[1,2]") << unreadable
                                                       << "The reply is not a JSON object.";
            // A number is neither missing nor null, so this counts as an unreadable reply and not
            // as absent data.
            QTest::addRow("%s value a number", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":12}") << unreadable
                                                     << "\"" + QString::fromLatin1(key) + "\" is not a text.";
            // "%" is outside the Base64 alphabet. A lenient decoder would skip such characters and
            // pass on whatever bytes were left; here the reply must be refused.
            QTest::addRow("%s bad Base64", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"%%%not base64%%%\"}")
                                                 << unreadable << "The data is not valid Base64.";
            const QString badDocument = img ? "Η εικόνα δεν είναι αναγνώσιμη." : "Το έγγραφο δεν είναι αναγνώσιμο PDF.";
            // The Base64 itself is valid, so the decoding passes and the check of the decoded
            // bytes has to refuse it. The dialog and its panel carry the same text.
            QTest::addRow("%s Base64 of something else", name)
                << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"" + QByteArray("plain words").toBase64() + "\"}")
                << badDocument << badDocument;
            if (!img) {
                // The reader would show what it could make of a cut document.
                const QByteArray pdf = makePdf(2);
                // The last "xref" in a PDF is the tail of "startxref", so the cut ends in "start"
                // and drops the table's offset and the end marker while the pages before it stay
                // whole.
                const QByteArray cut = pdf.left(pdf.lastIndexOf("xref")).toBase64();
                QTest::addRow("%s Base64 of a PDF cut short", name)
                    << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"" + cut + "\"}") << kNotWholePdfText
                    << kNotWholePdfText;
            }
            // statusMatrix() counts the pages in the viewer, so the 2 here and the 2 there must
            // change together.
            const QByteArray good = img ? makePng().toBase64() : makePdf(2).toBase64();
            QTest::addRow("%s good", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"" + good + "\"}") << "" << "";
        }
    }
    void statusMatrix()
    {
        QFETCH(Which, which);
        QFETCH(QString, link);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, detail);

        // The reply has to be set before the opener runs, since the request goes out during the
        // await below.
        server->on("POST", pathOf(which), FixtureServer::Reply::json(body, status));
        TestWindow tw;
        auto *page = new QLabel("page");
        tw.nav->push(new QLabel("root"));
        // The page lies above a root, so the checks on current() can tell whether an opener pushed
        // a screen or left the stack as it was.
        tw.nav->push(page);
        tw.window->show();

        await(run(which, page, link));
        // Lets work posted at the end of the task, such as closing a dialog, run before the window
        // is examined.
        settle();

        const auto req = server->lastRequest();
        QVERIFY(req);
        QCOMPARE(req->method, QByteArray("POST"));
        QCOMPARE(req->header("Content-Type"), QByteArray("application/json"));
        // Compares the whole body, so an extra field fails too. In the rows without a link,
        // "driveLink" is still sent, as an empty text.
        QCOMPARE(bodyJson(*req), nlohmann::ordered_json({{"driveLink", link.toStdString()}}));

        QCOMPARE(loadingDialogs(tw.window.get()), 0);
        const QStringList texts = dialogTexts(tw.window.get());
        if (message.isEmpty()) {
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join('|')));
            // An image opens within the window and leaves the page current, while a document
            // becomes a new screen on the stack.
            if (which == Which::Image) {
                QVERIFY(tw.window->findChild<ZoomableImageView *>());
                QCOMPARE(tw.nav->current(), page);
            } else {
                auto *viewer = qobject_cast<PdfViewerScreen *>(tw.nav->current());
                QVERIFY(viewer);
                QCOMPARE(viewer->document()->pageCount(), 2);
            }
            return;
        }
        // Comparing the whole list also proves that there is exactly one error dialog, not several
        // for one failure.
        QCOMPARE(texts, QStringList{message});
        const QStringList details = dialogDetails(tw.window.get());
        if (detail.isEmpty()) {
            QVERIFY2(details.isEmpty(), qPrintable(details.join('|')));
        } else {
            QCOMPARE(details.size(), 1);
            // chopped(1) removes the "*" and leaves the prefix to look for; an empty detail fails
            // even when that prefix is empty.
            if (detail.endsWith('*'))
                QVERIFY2(details.first().startsWith(detail.chopped(1)) && !details.first().isEmpty(), qPrintable(details.first()));
            else
                QCOMPARE(details.first(), detail);
        }
        // The technical detail is present in the closed panel, yet no text in Latin letters alone
        // may be on show.
        QCOMPARE(englishOnShow(tw.window.get()), QStringList());
        QCOMPARE(tw.nav->current(), page);
    }

    // No reply at all, as when the backend is stopped: the communication
    // text, and the transport's own words only in the panel.
    void noConnectionShowsTheFailure_data()
    {
        QTest::addColumn<bool>("refused"); // else the connection drops
        QTest::newRow("refused") << true;
        QTest::newRow("dropped") << false;
    }
    void noConnectionShowsTheFailure()
    {
        QFETCH(bool, refused);
        const ClosedPort closed;
        // Replaces the address that init() set, so the request meets a port where nothing listens;
        // the next init() sets a new one.
        if (refused) {
            Config::overrideHost(closed.url());
        } else {
            // Here the server is reached and the connection then breaks off without a reply, which
            // must read the same to the user as a refusal.
            FixtureServer::Reply dropped;
            dropped.drop = true;
            server->on("POST", "/acquireImage", dropped);
        }
        TestWindow tw;
        auto *page = new QLabel("page");
        tw.nav->push(page);
        tw.window->show();
        await(Utils::openPdf(page, "https://x/1"));
        settle();
        QCOMPARE(loadingDialogs(tw.window.get()), 0);
        QCOMPARE(dialogTexts(tw.window.get()), QStringList{OVError::kCommunicationText});
        const QStringList details = dialogDetails(tw.window.get());
        QCOMPARE(details.size(), 1);
        // The transport's words differ between the two rows, so just their script is checked, not
        // the text.
        QVERIFY2(latinOnly(details.first()), qPrintable(details.first()));
        QCOMPARE(englishOnShow(tw.window.get()), QStringList());

        // The panel opens on a press and the dialog grows to show it.
        OVModal *dialog = OVModal::shownIn(tw.window.get()).last();
        auto *panel = dialog->findChild<OVErrorDetails *>();
        // Taken before the click, as the measure that the opened dialog is compared with.
        const int closedHeight = dialog->content()->height();
        saveForGallery(tw.window.get(), QStringLiteral("opener_no_connection"));
        QTest::mouseClick(panel->header(), Qt::LeftButton);
        QVERIFY(panel->isOpen());
        // The open state is set at once, but the body may show later, so this polls the event
        // loop. The height is read after it, when the body takes up room.
        QTRY_VERIFY(panel->body()->isVisible());
        QVERIFY(dialog->content()->height() > closedHeight);
        saveForGallery(tw.window.get(), QStringLiteral("opener_no_connection_panel_open"));
    }

    void pageClosedBeforeTheReply_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("status");
        QTest::newRow("pdf 200") << Which::Pdf << 200;
        QTest::newRow("image 200") << Which::Image << 200;
        // With the page still open, this status brings up the upgrade message; once the page is
        // gone, no dialog may appear.
        QTest::newRow("doc 412") << Which::Doc << 412;
    }
    void pageClosedBeforeTheReply()
    {
        QFETCH(Which, which);
        QFETCH(int, status);
        const QByteArray good = which == Which::Image ? makePng().toBase64() : makePdf(1).toBase64();
        auto reply = FixtureServer::Reply::json("{\"" + keyOf(which) + "\":\"" + good + "\"}", status);
        // Leaves time to see the loading dialog and close the page before the reply comes; without
        // the delay the reply could win.
        reply.delayMs = 300;
        server->on("POST", pathOf(which), reply);

        TestWindow tw;
        auto *root = new QLabel("root");
        // Becomes null by itself if the navigator deletes the page on pop, so the test keeps no
        // dangling pointer.
        QPointer<QLabel> page = new QLabel("page");
        tw.nav->push(root);
        tw.nav->push(page);
        tw.window->show();

        // Started but not awaited yet, so the steps below fall between the request and its reply.
        auto task = run(which, page, "https://x/1");
        // Shows that the opener is waiting for its reply before the page is taken away.
        QTRY_COMPARE(loadingDialogs(tw.window.get()), 1);
        tw.nav->pop();
        // The opener must still run to its end without its page, and must do so before the window
        // and the server go away.
        await(std::move(task));
        settle();
        QCOMPARE(loadingDialogs(tw.window.get()), 0);
        QVERIFY(dialogTexts(tw.window.get()).isEmpty());
        QVERIFY(!tw.window->findChild<ZoomableImageView *>());
        // Covers the PDF row: a viewer pushed after the page was closed would be current in place
        // of the root.
        QCOMPARE(tw.nav->current(), root);
    }

    // A record's link goes to the document endpoint of its host, to the
    // browser, or nowhere with a message; hosts come from the build settings.
    void recordLinkRoutes_data()
    {
        // The hosts are taken from the configured prefixes, so the rows stay right when those
        // settings change.
        const QString docs = QUrl(Config::docsPrefix()).host();
        const QString drive = QUrl(Config::driveFilePrefix()).host();
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("launched");
        QTest::newRow("online document") << "https://" + docs + "/document/d/abc/edit" << QByteArray("/docToPDF") << false;
        QTest::newRow("stored file") << "https://" + drive + "/file/d/abc/view" << QByteArray("/acquireImage") << false;
        // The host merely starts with the document host, so the link is an ordinary web link and
        // goes to the browser.
        QTest::newRow("host only begins alike") << "https://" + docs + ".evil.test/document/d/abc" << QByteArray() << true;
        // The right host over plain http does not count as a document either, but it is still a
        // web link.
        QTest::newRow("document host over http") << "http://" + docs + "/document/d/abc" << QByteArray() << true;
        QTest::newRow("other https") << QString("https://www.orvanta.test/notes/1") << QByteArray() << true;
        QTest::newRow("file") << QString("file:///etc/passwd") << QByteArray() << false;
        // Unescaped, this is \\server\share\note.pdf, a network path and not a web link.
        QTest::newRow("UNC path") << QString("\\\\server\\share\\note.pdf") << QByteArray() << false;
        QTest::newRow("other scheme") << QString("ftp://example.org/note.pdf") << QByteArray() << false;
    }

    void recordLinkRoutes()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, path);
        QFETCH(bool, launched);
        TestWindow tw;
        tw.window->show();
        QList<QUrl> handed;
        // Collects the links in place of opening a browser, and returns true to report them as
        // opened.
        UrlLauncher::setHandler([&handed](const QUrl &u) {
            handed << u;
            return true;
        });
        // The route is under test, not the opening, so both endpoints fail and no document has to
        // be served.
        server->on("POST", "/docToPDF", FixtureServer::Reply::withStatus(500));
        server->on("POST", "/acquireImage", FixtureServer::Reply::withStatus(500));
        await(Utils::openRecordLink(tw.window.get(), link));
        settle();
        // The handler refers to the local list, so it must be taken out before that list goes out
        // of scope.
        UrlLauncher::setHandler({});
        QStringList asked;
        // Goes through all requests and not just the last, so a link sent to both endpoints would
        // fail.
        for (const auto &r : server->requests())
            asked << QString::fromLatin1(r.path);
        QCOMPARE(asked, path.isEmpty() ? QStringList() : QStringList{QString::fromLatin1(path)});
        QCOMPARE(handed.size(), launched ? 1 : 0);
        // A link that is neither requested nor launched must be refused; for the file row the path
        // is empty and launched is false, which gives true.
        const bool refused = path.isEmpty() && !launched;
        // Checks both ways: the message must show for a refused link and must not show for one
        // that was routed.
        QCOMPARE(tw.host->messenger()->currentText() == Utils::kLinkRefusedText, refused);
    }
};

QTEST_MAIN(TstUtilsOpeners)
#include "tst_utils_openers.moc"
