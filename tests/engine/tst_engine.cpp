// The engine over Qt: loading the application library, the first frame of a
// hidden view, and the channels between the application and the plug-ins.
#include "desktop_signin.h"
#include "orv_engine.h"
#include "orv_method_channel.h"
#include "platform_channel.h"
#include "platform_channel_engine.h"
#include "support/loopback_flood.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

struct Reply {
    int count = 0;
    QByteArray bytes;
};

void onReply(const uint8_t *data, size_t size, void *userData)
{
    auto *r = static_cast<Reply *>(userData);
    ++r->count;
    r->bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(data ? size : 0));
}

// True once an event posted now has run: everything posted before it has
// run too.
bool eventLoopPassed()
{
    bool passed = false;
    QObject context;
    QTimer::singleShot(0, &context, [&passed] { passed = true; });
    return QTest::qWaitFor([&passed] { return passed; }, 5000);
}

OrvViewControllerRef create(const QByteArray &library, int width = 320, int height = 200)
{
    OrvEngineProperties p{};
    p.struct_size = sizeof(p);
    p.assets_path = "data/assets";
    p.icu_data_path = "data/icudtl.dat";
    p.aot_library_path = library.constData();
    return OrvViewControllerCreate(width, height, &p);
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

    // The engine of the running test function, made by it and ended after it.
    OrvViewControllerRef _controller = nullptr;

    OrvViewControllerRef controller()
    {
        if (!_controller)
            _controller = create(ORV_APP_LIBRARY);
        return _controller;
    }

    OrvMessengerRef messenger()
    {
        return OrvPluginRegistrarGetMessenger(
            OrvEngineGetPluginRegistrar(OrvViewControllerGetEngine(controller()), "tst"));
    }

    // The sign-in plug-in registered with this test's engine (each test has an
    // engine of its own, and the plug-in ends with it), and a call on its
    // channel that waits up to waitMs for the answer.
    using ChannelCall = std::function<std::optional<platform_channel::Reply>(const QString &, const QJsonValue &, int waitMs)>;
    ChannelCall signInChannel()
    {
        OrvPluginRegistrarRef registrar = OrvEngineGetPluginRegistrar(OrvViewControllerGetEngine(controller()), "desktop_signin");
        OrvMessengerRef m = OrvPluginRegistrarGetMessenger(registrar);
        platform_channel::detail::attach(m, &OrvMessengerSend, &OrvMessengerSetCallback, &OrvMessengerSendResponse);
        OrvDesktopSignInPluginRegisterWithRegistrar(registrar);
        return [](const QString &name, const QJsonValue &arguments, int waitMs) {
            auto reply = std::make_shared<std::optional<platform_channel::Reply>>();
            platform_channel::invoke(QStringLiteral("orvanta/desktop_signin"), name, arguments,
                                     [reply](const auto &r) { *reply = r; });
            (void)QTest::qWaitFor([&reply] { return reply->has_value(); }, waitMs);
            return *reply;
        };
    }

private Q_SLOTS:
    void refusesALibraryItCannotRun_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not a library") << "text";
        QTest::newRow("no entry point") << "other";
        QTest::newRow("calls a function no library defines") << "unbound";
    }
    void refusesALibraryItCannotRun()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("app.so"));
        if (what == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\x7f" "ELF but not really");
        } else if (what == QLatin1String("other")) {
            QVERIFY(QFile::copy(QStringLiteral(ORV_OTHER_LIBRARY), path));
        } else if (what == QLatin1String("unbound")) {
            QVERIFY(QFile::copy(QStringLiteral(ORV_UNBOUND_LIBRARY), path));
        }
        QCOMPARE(create(path.toUtf8()), nullptr);
    }

    void drawsItsFirstFrameWhileHidden()
    {
        _controller = create(ORV_APP_LIBRARY, 640, 480);
        QVERIFY(_controller);
        OrvEngineRef engine = OrvViewControllerGetEngine(_controller);
        auto *view = static_cast<QWidget *>(OrvViewGetNativeWindow(OrvViewControllerGetView(_controller)));
        QVERIFY(engine && view);
        QCOMPARE(view->size(), QSize(640, 480));

        int frames = 0;
        bool viewFilledAtFrame = false;
        struct Ctx {
            int *frames;
            bool *filled;
            QWidget *view;
        } ctx{&frames, &viewFilledAtFrame, view};
        OrvEngineSetNextFrameCallback(engine, [](void *d) {
            auto *c = static_cast<Ctx *>(d);
            ++*c->frames;
            // The application has put its root page in before the frame is reported.
            *c->filled = !c->view->findChildren<QWidget *>().isEmpty();
        }, &ctx);
        OrvViewControllerForceRedraw(_controller);
        QCOMPARE(frames, 0); // reported later, from the event loop
        QTRY_COMPARE(frames, 1);
        QVERIFY(viewFilledAtFrame);
        QVERIFY(!view->isVisible());
        // The callback is for one frame only: once an event posted after the
        // second redraw has run, that frame has been drawn too.
        OrvViewControllerForceRedraw(_controller);
        QVERIFY(eventLoopPassed());
        QCOMPARE(frames, 1);
    }

    void answersEveryMessageOnce()
    {
        QVERIFY(controller());
        OrvMessengerRef m = messenger();
        static int calls = 0;
        OrvMessengerSetCallback(m, "tst/echo", [](OrvMessengerRef messenger, const OrvChannelMessage *msg, void *) {
            ++calls;
            const QByteArray back = QByteArray(reinterpret_cast<const char *>(msg->message),
                                               static_cast<qsizetype>(msg->message_size)) + "!";
            OrvMessengerSendResponse(messenger, msg->response_handle, reinterpret_cast<const uint8_t *>(back.constData()),
                                     static_cast<size_t>(back.size()));
            // A second answer to the same message is dropped.
            OrvMessengerSendResponse(messenger, msg->response_handle, reinterpret_cast<const uint8_t *>("x"), 1);
        }, nullptr);

        Reply echo;
        QVERIFY(OrvMessengerSend(m, "tst/echo", reinterpret_cast<const uint8_t *>("ping"), 4, &onReply, &echo));
        QCOMPARE(echo.count, 0);
        QTRY_COMPARE(echo.count, 1);
        QCOMPARE(echo.bytes, QByteArray("ping!"));
        QCOMPARE(calls, 1);
        // Messages are delivered in order: once a later one has its answer, a
        // second answer to the first would have arrived.
        Reply later;
        QVERIFY(OrvMessengerSend(m, "tst/unheard", reinterpret_cast<const uint8_t *>("x"), 1, &onReply, &later));
        QTRY_COMPARE(later.count, 1);
        QCOMPARE(echo.count, 1);
        QCOMPARE(calls, 1);

        // Once removed, the channel answers empty.
        OrvMessengerSetCallback(m, "tst/echo", nullptr, nullptr);
        Reply none;
        QVERIFY(OrvMessengerSend(m, "tst/echo", reinterpret_cast<const uint8_t *>("ping"), 4, &onReply, &none));
        QTRY_COMPARE(none.count, 1);
        QVERIFY(none.bytes.isEmpty());
        QCOMPARE(calls, 1);
    }

    // The application's side of the channels, attached to this engine.
    void applicationCallsPluginsAndAnswersThem()
    {
        QVERIFY(controller());
        OrvMessengerRef m = messenger();
        platform_channel::detail::attach(m, &OrvMessengerSend, &OrvMessengerSetCallback, &OrvMessengerSendResponse);

        // A plug-in answering "twice".
        OrvMessengerSetCallback(m, "tst/plugin", [](OrvMessengerRef messenger, const OrvChannelMessage *msg, void *) {
            orv::channel::MethodCall call;
            QByteArray answer;
            if (orv::channel::decodeCall(QByteArray(reinterpret_cast<const char *>(msg->message),
                                                    static_cast<qsizetype>(msg->message_size)),
                                         call)
                && call.method == QLatin1String("twice"))
                answer = orv::channel::encodeSuccess(call.args.toInt() * 2);
            else if (call.method == QLatin1String("fail"))
                answer = orv::channel::encodeError(QStringLiteral("bad"), QStringLiteral("went wrong"));
            OrvMessengerSendResponse(messenger, msg->response_handle,
                                     reinterpret_cast<const uint8_t *>(answer.constData()),
                                     static_cast<size_t>(answer.size()));
        }, nullptr);

        std::optional<platform_channel::Reply> twice, failed, unknown, nobody;
        platform_channel::invoke(QStringLiteral("tst/plugin"), QStringLiteral("twice"), 21, [&](const auto &r) { twice = r; });
        platform_channel::invoke(QStringLiteral("tst/plugin"), QStringLiteral("fail"), {}, [&](const auto &r) { failed = r; });
        platform_channel::invoke(QStringLiteral("tst/plugin"), QStringLiteral("other"), {}, [&](const auto &r) { unknown = r; });
        platform_channel::invoke(QStringLiteral("tst/none"), QStringLiteral("x"), {}, [&](const auto &r) { nobody = r; });
        QTRY_VERIFY(twice && failed && unknown && nobody);
        QVERIFY(twice->ok());
        QCOMPARE(twice->result.toInt(), 42);
        QCOMPARE(failed->kind, platform_channel::Reply::Kind::Error);
        QCOMPARE(failed->errorCode, QStringLiteral("bad"));
        QCOMPARE(failed->errorMessage, QStringLiteral("went wrong"));
        QCOMPARE(unknown->kind, platform_channel::Reply::Kind::NotImplemented);
        QCOMPARE(nobody->kind, platform_channel::Reply::Kind::NotImplemented);

        // A plug-in calling the application.
        platform_channel::setHandler(QStringLiteral("app/state"), [](const QString &method, const QJsonValue &args,
                                                                      platform_channel::Responder respond) {
            if (method == QLatin1String("signedIn"))
                respond({platform_channel::Reply::Kind::Success, args.toObject().value(QStringLiteral("email")), {}, {}});
            else
                respond({});
        });
        Reply fromApp;
        const QByteArray call = orv::channel::encodeCall(QStringLiteral("signedIn"), QJsonObject{{"email", "a@b.test"}});
        OrvMessengerSend(m, "app/state", reinterpret_cast<const uint8_t *>(call.constData()),
                         static_cast<size_t>(call.size()), &onReply, &fromApp);
        QTRY_COMPARE(fromApp.count, 1);
        const auto decoded = orv::channel::decodeReply(fromApp.bytes);
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.result.toString(), QStringLiteral("a@b.test"));
    }

    // The channel's listener takes the browser's redirect while another
    // program keeps two dozen connections trickling a byte of a request that
    // never ends every 2 ms into its port. Counted over ten sign-ins.
    void signInChannelTakesTheRedirectUnderATrickle()
    {
        QVERIFY(controller());
        const ChannelCall call = signInChannel();
        constexpr int kSignIns = 10;
        int taken = 0;
        QStringList lost;
        for (int i = 0; i < kSignIns; ++i) {
            const auto listening = call(QStringLiteral("listen"), QJsonObject{{"port", 0}}, 10000);
            QVERIFY(listening && listening->ok());
            const auto port = quint16(listening->result.toObject().value(QStringLiteral("port")).toInt());
            const auto flood = LoopbackFlood::trickle(port, 24, std::chrono::milliseconds(2));
            QTRY_VERIFY(flood->opened() > 24);
            const QByteArray state = "s" + QByteArray::number(i);
            std::atomic<int> status = -1;
            std::thread browser;
            orv::signin::LoopbackSignIn::setBrowserOpener([&browser, &status, port, state](const QUrl &) {
                browser = std::thread([&status, port, state] { status = browserGet(port, "/?code=c&state=" + state); });
                return true;
            });
            const auto reply = call(QStringLiteral("authorize"),
                                    QJsonObject{{"url", QStringLiteral("https://accounts.example/auth?state=") + QString::fromLatin1(state)},
                                                {"timeoutMs", 20000}},
                                    30000);
            // The answer leaves while events run; the browser gives up on its own within 15 s.
            (void)QTest::qWaitFor([&status] { return status != -1; }, 30000);
            if (browser.joinable())
                browser.join();
            orv::signin::LoopbackSignIn::setBrowserOpener({});
            if (reply && reply->ok() && reply->result.toObject().value(QStringLiteral("code")).toString() == u"c" && status == 200)
                ++taken;
            else
                lost << QStringLiteral("sign-in %1: answer %2, %3").arg(i).arg(status.load()).arg(!reply ? QStringLiteral("no reply") : reply->ok() ? QStringLiteral("redirected") : reply->errorCode);
        }
        qInfo("%d of %d sign-ins completed", taken, kSignIns);
        QVERIFY2(taken >= kSignIns - 1, qPrintable(QStringLiteral("%1 of %2 sign-ins completed; lost: %3")
                                                        .arg(taken)
                                                        .arg(kSignIns)
                                                        .arg(lost.join(QStringLiteral("; ")))));
    }

    // The sign-in plug-in's channel takes a port and a time-out whole and in
    // range, or refuses them: a port past 16 bits, a real or a text is never
    // listened for as another port (or as any free one), and a time-out past
    // the timer's 32 bits is never cut to a short one.
    void signInChannelRefusesNumbersItCannotUse_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("outcome"); // "ok" or the error's code
        QTest::newRow("any free port") << "listen" << QJsonObject{{"port", 0}} << "ok";
        QTest::newRow("port past 16 bits") << "listen" << QJsonObject{{"port", 73616}} << "failed";
        QTest::newRow("port past 32 bits") << "listen" << QJsonObject{{"port", 4294975376.0}} << "failed";
        QTest::newRow("port with a fraction") << "listen" << QJsonObject{{"port", 8080.5}} << "failed";
        QTest::newRow("port as a text") << "listen" << QJsonObject{{"port", "8080"}} << "failed";
        QTest::newRow("negative port") << "listen" << QJsonObject{{"port", -1}} << "failed";
        QTest::newRow("time-out past 32 bits of milliseconds")
            << "authorize" << QJsonObject{{"url", "https://accounts.example/auth"}, {"timeoutMs", 4294968296.0}} << "failed";
        QTest::newRow("time-out with a fraction")
            << "authorize" << QJsonObject{{"url", "https://accounts.example/auth"}, {"timeoutMs", 1000.5}} << "failed";
    }
    void signInChannelRefusesNumbersItCannotUse()
    {
        QFETCH(QString, method);
        QFETCH(QJsonObject, args);
        QFETCH(QString, outcome);
        QVERIFY(controller());
        const auto callNow = [call = signInChannel()](const QString &name, const QJsonValue &arguments) {
            return call(name, arguments, 10000);
        };
        // A browser that opens and never comes back: the wait ends only by
        // its time-out or a refusal.
        orv::signin::LoopbackSignIn::setBrowserOpener([](const QUrl &) { return true; });
        if (method == QLatin1String("authorize")) {
            const auto listening = callNow(QStringLiteral("listen"), QJsonObject{{"port", 0}});
            QVERIFY(listening && listening->ok());
        }
        const auto reply = callNow(method, args);
        QVERIFY(reply);
        if (outcome == QLatin1String("ok"))
            QVERIFY2(reply->ok(), qPrintable(reply->errorMessage));
        else
            QCOMPARE(reply->errorCode, outcome);
        const auto cancelled = callNow(QStringLiteral("cancel"), {});
        QVERIFY(cancelled && cancelled->ok());
        orv::signin::LoopbackSignIn::setBrowserOpener({});
    }

    // What plug-ins keep with their registrar goes with its engine, latest
    // first, while the messenger still takes their callbacks back.
    void pluginsEndWithTheirEngine()
    {
        OrvViewControllerRef other = create(ORV_APP_LIBRARY);
        QVERIFY(other);
        OrvPluginRegistrarRef registrar = OrvEngineGetPluginRegistrar(OrvViewControllerGetEngine(other), "tst");
        struct Kept {
            OrvMessengerRef messenger;
            QStringList *ended;
            QString name;
        };
        QStringList ended;
        const auto keep = [&](const QString &name) {
            OrvMessengerRef m = OrvPluginRegistrarGetMessenger(registrar);
            OrvMessengerSetCallback(m, name.toUtf8().constData(), [](OrvMessengerRef, const OrvChannelMessage *, void *) {},
                                    nullptr);
            OrvPluginRegistrarAddDestructionHandler(registrar, [](void *p) {
                std::unique_ptr<Kept> k(static_cast<Kept *>(p));
                OrvMessengerSetCallback(k->messenger, k->name.toUtf8().constData(), nullptr, nullptr);
                *k->ended << k->name;
            }, new Kept{m, &ended, name});
        };
        keep(QStringLiteral("tst/first"));
        keep(QStringLiteral("tst/second"));
        QVERIFY(ended.isEmpty());
        OrvViewControllerDestroy(other);
        QCOMPARE(ended, (QStringList{QStringLiteral("tst/second"), QStringLiteral("tst/first")}));
    }

    void cleanup()
    {
        if (!_controller)
            return;
        QPointer<QWidget> view = static_cast<QWidget *>(OrvViewGetNativeWindow(OrvViewControllerGetView(_controller)));
        OrvViewControllerDestroy(_controller);
        _controller = nullptr;
        QVERIFY(view.isNull());
    }
};

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
