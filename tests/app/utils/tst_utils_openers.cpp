// The document openers against a scripted backend: every reply ends in the
// viewer, the image view or one clear message, with the loading dialog closed.
#include "../ui/core/kit_test_util.h"

#include "support/test_support.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "ui/core/widgets/zoomable_image_view.h"
#include "utils/config.h"
#include "utils/utils.h"

#include <QLabel>
#include <QPdfDocument>
#include <QTest>

namespace {

enum class Which { Doc, Pdf, Image };

QCoro::Task<> run(Which w, QWidget *page, const QString &link)
{
    switch (w) {
    case Which::Doc: return Utils::convertDocToPDFandOpen(page, link);
    case Which::Pdf: return Utils::openPdf(page, link);
    case Which::Image: return Utils::openImage(page, link);
    }
    return Utils::openPdf(page, link);
}

QByteArray pathOf(Which w) { return w == Which::Doc ? "/docToPDF" : "/acquireImage"; }
QByteArray keyOf(Which w) { return w == Which::Doc ? "base64Document" : "base64Image"; }

// The texts of the error dialogs on screen.
QStringList dialogTexts(QWidget *window)
{
    QStringList out;
    for (OVModal *m : OVModal::shownIn(window))
        if (auto *l = m->findChild<QLabel *>("ovDialogText"))
            out << l->text();
    return out;
}

int loadingDialogs(QWidget *window)
{
    int n = 0;
    for (OVModal *m : OVModal::shownIn(window))
        if (m->content()->property("ovLoading").toBool())
            ++n;
    return n;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

Q_DECLARE_METATYPE(Which)

class TstUtilsOpeners : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
    }
    void cleanup() { server.reset(); }

    void statusMatrix_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // "" = no dialog; a trailing "*" = prefix

        const QString upgrade = "Υπάρχει νέα έκδοση της εφαρμογής.\nΑπαιτείται αναβάθμιση.";
        for (auto [w, name] : {std::pair{Which::Doc, "doc"}, std::pair{Which::Pdf, "pdf"}, std::pair{Which::Image, "image"}}) {
            const bool img = w == Which::Image;
            const QByteArray key = keyOf(w);
            QTest::addRow("%s 412", name) << w << "https://x/1" << 412 << QByteArray() << upgrade;
            QTest::addRow("%s 404 with link", name) << w << "https://x/1" << 404 << QByteArray()
                                                    << (img ? "Failed to load image." : "Failed to load file.");
            QTest::addRow("%s 500 without link", name)
                << w << "" << 500 << QByteArray()
                << (w == Which::Doc ? "Failed to load file." : img ? "No image has been uploaded yet." : "No file has been uploaded yet.");
            QTest::addRow("%s 302 counts as a failure", name) << w << "https://x/1" << 302 << QByteArray()
                                                              << (img ? "Failed to load image." : "Failed to load file.");
            QTest::addRow("%s empty value", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"\"}")
                                                  << (img ? "Invalid image data received." : "Invalid file data received.");
            QTest::addRow("%s null value", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":null}")
                                                 << (img ? "Invalid image data received." : "Invalid file data received.");
            QTest::addRow("%s missing value", name) << w << "https://x/1" << 200 << QByteArray("{}")
                                                    << (img ? "Invalid image data received." : "Invalid file data received.");
            const QString prefix = img ? "Error fetching image: " : "Error fetching PDF: ";
            QTest::addRow("%s body not JSON", name) << w << "https://x/1" << 200 << QByteArray("<html>oops</html>") << prefix + "*";
            QTest::addRow("%s body a JSON list", name) << w << "https://x/1" << 200 << QByteArray("[1,2]") << prefix + "*";
            QTest::addRow("%s value a number", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":12}") << prefix + "*";
            QTest::addRow("%s bad Base64", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"%%%not base64%%%\"}")
                                                 << prefix + "*";
            QTest::addRow("%s Base64 of something else", name)
                << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"" + QByteArray("plain words").toBase64() + "\"}")
                << prefix + "*";
            const QByteArray good = img ? makePng().toBase64() : makePdf(2).toBase64();
            QTest::addRow("%s good", name) << w << "https://x/1" << 200 << QByteArray("{\"" + key + "\":\"" + good + "\"}") << "";
        }
    }
    void statusMatrix()
    {
        QFETCH(Which, which);
        QFETCH(QString, link);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);

        server->on("POST", pathOf(which), FixtureServer::Reply::json(body, status));
        TestWindow tw;
        auto *page = new QLabel("page");
        tw.nav->push(new QLabel("root"));
        tw.nav->push(page);
        tw.window->show();

        await(run(which, page, link));
        settle();

        const auto req = server->lastRequest();
        QVERIFY(req);
        QCOMPARE(req->method, QByteArray("POST"));
        QCOMPARE(req->header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(bodyJson(*req), nlohmann::ordered_json({{"driveLink", link.toStdString()}}));

        QCOMPARE(loadingDialogs(tw.window.get()), 0);
        const QStringList texts = dialogTexts(tw.window.get());
        if (message.isEmpty()) {
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join('|')));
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
        QCOMPARE(texts.size(), 1);
        if (message.endsWith('*')) {
            QVERIFY2(texts.first().startsWith(message.chopped(1)), qPrintable(texts.first()));
            QVERIFY(texts.first().size() > message.size());
        } else {
            QCOMPARE(texts.first(), message);
        }
        QCOMPARE(tw.nav->current(), page);
    }

    void noConnectionShowsTheFailure()
    {
        FixtureServer::Reply dropped;
        dropped.drop = true;
        server->on("POST", "/acquireImage", dropped);
        TestWindow tw;
        auto *page = new QLabel("page");
        tw.nav->push(page);
        tw.window->show();
        await(Utils::openPdf(page, "https://x/1"));
        settle();
        QCOMPARE(loadingDialogs(tw.window.get()), 0);
        const QStringList texts = dialogTexts(tw.window.get());
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().startsWith("Error fetching PDF: "));
    }

    void pageClosedBeforeTheReply_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("status");
        QTest::newRow("pdf 200") << Which::Pdf << 200;
        QTest::newRow("image 200") << Which::Image << 200;
        QTest::newRow("doc 412") << Which::Doc << 412;
    }
    void pageClosedBeforeTheReply()
    {
        QFETCH(Which, which);
        QFETCH(int, status);
        const QByteArray good = which == Which::Image ? makePng().toBase64() : makePdf(1).toBase64();
        auto reply = FixtureServer::Reply::json("{\"" + keyOf(which) + "\":\"" + good + "\"}", status);
        reply.delayMs = 300;
        server->on("POST", pathOf(which), reply);

        TestWindow tw;
        auto *root = new QLabel("root");
        QPointer<QLabel> page = new QLabel("page");
        tw.nav->push(root);
        tw.nav->push(page);
        tw.window->show();

        auto task = run(which, page, "https://x/1");
        QTRY_COMPARE(loadingDialogs(tw.window.get()), 1);
        tw.nav->pop();
        await(std::move(task));
        settle();
        QCOMPARE(loadingDialogs(tw.window.get()), 0);
        QVERIFY(dialogTexts(tw.window.get()).isEmpty());
        QVERIFY(!tw.window->findChild<ZoomableImageView *>());
        QCOMPARE(tw.nav->current(), root);
    }
};

QTEST_MAIN(TstUtilsOpeners)
#include "tst_utils_openers.moc"
