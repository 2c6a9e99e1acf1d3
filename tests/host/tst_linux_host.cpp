// The Linux host in this process, with the real engine and application library.
#include "host_window.h"
#include "orv_method_channel.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// Takes one host window through its life: opened hidden, shown on its first frame, called over its
// plug-ins' channels and closed. Qt Test runs the slots in the order they are declared, and they
// rely on it, since they share the window made in initTestCase and the later ones need the engine
// of the opened window. Each plug-in's registration passes through a wrapper that notes its name
// in this list and then runs the real one.
std::vector<std::string> g_registered;

// The function receives nothing but the registrar, so the table index is a template parameter and
// each instantiation knows its own entry.
template <size_t I>
void recordAndRegister(OrvPluginRegistrarRef registrar)
{
    g_registered.push_back(orv::host::kPluginRegistrants[I].registrarName);
    orv::host::kPluginRegistrants[I].registerWithRegistrar(registrar);
}

// Expands the indices into one wrapper for each entry, with the same names, order and size as the
// host's table.
template <size_t... I>
constexpr auto recorders(std::index_sequence<I...>)
{
    return std::array<orv::host::PluginRegistrant, sizeof...(I)>{
        {{orv::host::kPluginRegistrants[I].registrarName, &recordAndRegister<I>}...}};
}

// At namespace scope, so the span given to the window stays valid for the whole run.
const auto kRecorders = recorders(std::make_index_sequence<orv::host::kPluginRegistrants.size()>());

// arrived is separate from bytes because an empty answer is a legitimate one and must be told from
// no answer.
struct Answer {
    bool arrived = false;
    QByteArray bytes;
};

void onReply(const uint8_t *data, size_t size, void *userData)
{
    auto *a = static_cast<Answer *>(userData);
    a->arrived = true;
    a->bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(data ? size : 0));
}

} // namespace

class TestLinuxHost : public QObject {
    Q_OBJECT

    std::unique_ptr<orv::host::HostWindow> _window;

    // Waits with the event loop running until onReply has filled the answer. On a time-out the
    // macro records a failure and returns from this function only, so the calling test goes on
    // with empty bytes.
    void send(const char *channel, const QString &method, const QJsonValue &args, Answer &answer)
    {
        OrvMessengerRef messenger = OrvPluginRegistrarGetMessenger(OrvEngineGetPluginRegistrar(_window->engine(), "tst"));
        const QByteArray call = orv::channel::encodeCall(method, args);
        OrvMessengerSend(messenger, channel, reinterpret_cast<const uint8_t *>(call.constData()),
                         static_cast<size_t>(call.size()), &onReply, &answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer.arrived, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto project = orv::host::Project::fromDataFolder(ORV_BIN_DIR "/data", {"one", "", "three"});
        _window = std::make_unique<orv::host::HostWindow>(project, std::span<const orv::host::PluginRegistrant>(kRecorders));
    }

    void opensHiddenAndShowsOnTheFirstFrame()
    {
        bool revealed = false;
        // Set before the window opens, so the reveal cannot come before its handler.
        _window->setRevealedHandler([&] { revealed = true; });
        QVERIFY(_window->open(QStringLiteral("Orvanta App"), QPoint(10, 10), QSize(1280, 720)));
        QCOMPARE(_window->windowTitle(), QStringLiteral("Orvanta App"));

        // Every plug-in is registered before the window shows, in the shared order.
        const std::vector<std::string> expected{"DeepLinksPlugin",        "DesktopSignInPlugin", "FileSelectionPlugin",
                                                "FirebaseAuthPluginCApi", "FirebaseCorePluginCApi", "PermissionsPlugin",
                                                "PrintingPlugin",         "UrlLauncherPlugin"};
        QCOMPARE(g_registered, expected);
        // No events have been run here since open returned, so the window must still be hidden at
        // this point.
        QVERIFY(!_window->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(revealed, 10000);
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->geometry(), QRect(10, 10, 1280, 720));
        // The engine's view fills the window and holds the application's root page.
        QWidget *view = _window->engineView();
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), _window.get());
        QTRY_COMPARE(view->size(), _window->size());
        QVERIFY(!view->findChildren<QWidget *>().isEmpty());
    }

    void pluginsAnswerOnTheirChannels()
    {
        QVERIFY(_window->engine());
        Answer a1, a2, a3;
        send("orvanta/permissions", QStringLiteral("request"), QJsonObject{{"permission", "camera"}}, a1);
        const auto granted = orv::channel::decodeReply(a1.bytes);
        QVERIFY(granted.ok());
        QCOMPARE(granted.result.toString(), QStringLiteral("granted"));

        send("orvanta/url_launcher", QStringLiteral("canLaunch"), QJsonObject{{"url", "javascript:alert(1)"}}, a2);
        const auto refused = orv::channel::decodeReply(a2.bytes);
        QVERIFY(refused.ok());
        // The refusal is a successful reply carrying false, not an error.
        QCOMPARE(refused.result.toBool(), false);

        // No plug-in on the channel: an empty answer, never silence.
        send("orvanta/nobody", QStringLiteral("x"), {}, a3);
        QVERIFY(a3.arrived);
        QVERIFY(a3.bytes.isEmpty());
    }

    void closingShutsTheEngineDown()
    {
        QVERIFY(_window->engine());
        // QPointer turns null when its widget is destroyed. As no events are run here after close,
        // the check below requires the view to be gone by the time close returns.
        QPointer<QWidget> view = _window->engineView();
        _window->close();
        QVERIFY(!_window->engine());
        QVERIFY(view.isNull());
    }
};

QTEST_MAIN(TestLinuxHost)
#include "tst_linux_host.moc"
