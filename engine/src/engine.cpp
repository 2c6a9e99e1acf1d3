// The engine over Qt Widgets: it owns the application object, loads the
// application library, gives it a view to draw into, and carries the channel
// messages between the application and the plug-ins on the UI thread.
#define ORV_ENGINE_IMPLEMENTATION
#include "orv_app_entry.h"
#include "orv_engine.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLayout>
#include <QLibrary>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct OrvMessageResponseHandle {
    OrvBinaryReply reply = nullptr;
    void *userData = nullptr;
};

struct OrvMessengerState : QObject {
    struct Handler {
        OrvMessageCallback callback = nullptr;
        void *userData = nullptr;
    };
    std::map<std::string, Handler> handlers;
    // Answers not given yet; freed with the messenger so none leaks at shutdown.
    std::set<OrvMessageResponseHandle *> pending;

    ~OrvMessengerState() override
    {
        for (auto *h : pending)
            delete h;
    }

    void dispatch(const std::string &channel, const QByteArray &bytes, OrvBinaryReply reply, void *userData)
    {
        const auto it = handlers.find(channel);
        if (it == handlers.end() || !it->second.callback) {
            if (reply)
                reply(nullptr, 0, userData);
            return;
        }
        auto *handle = new OrvMessageResponseHandle{reply, userData};
        pending.insert(handle);
        OrvChannelMessage message{sizeof(OrvChannelMessage), channel.c_str(),
                                  reinterpret_cast<const uint8_t *>(bytes.constData()),
                                  static_cast<size_t>(bytes.size()), handle};
        it->second.callback(this, &message, it->second.userData);
    }

    void respond(const OrvMessageResponseHandle *handle, const uint8_t *data, size_t size)
    {
        auto *h = const_cast<OrvMessageResponseHandle *>(handle);
        // A second answer, or one for a message of another messenger, is dropped.
        if (!pending.erase(h))
            return;
        if (h->reply)
            h->reply(data, size, h->userData);
        delete h;
    }
};

struct OrvPluginRegistrarState {
    OrvEngineState *engine = nullptr;
    std::string name;
    std::vector<std::pair<OrvRegistrarDestroyed, void *>> onDestroyed;

    ~OrvPluginRegistrarState()
    {
        for (auto it = onDestroyed.rbegin(); it != onDestroyed.rend(); ++it)
            it->first(it->second);
    }
};

struct OrvViewState {
    QPointer<QWidget> widget;
};

struct OrvEngineState : QObject {
    QLibrary library;
    OrvAppEntry entry = nullptr;
    OrvMessengerState messenger;
    // After the messenger: the registrars, and what plug-ins keep with them, go first.
    std::map<std::string, std::unique_ptr<OrvPluginRegistrarState>> registrars;
    std::vector<std::string> argStorage;
    std::vector<const char *> argv;
    OrvFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
    OrvViewState *view = nullptr;
    bool started = false;
    bool waitingForContent = false;

    void firePendingFrame()
    {
        if (!frameCallback)
            return;
        auto cb = frameCallback;
        void *ud = frameUserData;
        frameCallback = nullptr;
        frameUserData = nullptr;
        cb(ud);
    }

    // Runs the application's entry once, after the host has finished its set-up.
    void start()
    {
        if (started || !view || !view->widget)
            return;
        started = true;
        OrvAppContext ctx{};
        ctx.struct_size = sizeof(ctx);
        ctx.argc = static_cast<int>(argv.size());
        ctx.argv = argv.data();
        ctx.view = view->widget.data();
        ctx.messenger = &messenger;
        ctx.send = &OrvMessengerSend;
        ctx.set_callback = &OrvMessengerSetCallback;
        ctx.send_response = &OrvMessengerSendResponse;
        entry(&ctx);
    }

    static bool hasContent(const QWidget *w)
    {
        for (const QObject *child : w->children())
            if (child->isWidgetType())
                return true;
        return false;
    }

    // Draws the view off screen, so that a hidden window still gets its frame.
    // The first frame is the application's: until it has put a page into the
    // view there is nothing to draw, and the frame waits for that page.
    void renderFrame()
    {
        if (!view || !view->widget)
            return;
        QWidget *w = view->widget;
        if (!hasContent(w)) {
            waitingForContent = true;
            return;
        }
        waitingForContent = false;
        w->ensurePolished();
        if (w->layout())
            w->layout()->activate();
        if (!renderIntoWindowStore(w)) {
            // Not cleared: the frame only has to be drawn, nobody looks at it.
            QImage frame(w->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            w->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        firePendingFrame();
    }

    // A hidden window already has its backing store. Drawing the frame there
    // instead of into a fresh image spares faulting in a window-sized buffer
    // twice (a large share of the start-up on some machines); the window's own
    // paint on showing finds the buffer in place and is not flushed before it.
    static bool renderIntoWindowStore(QWidget *w)
    {
        QWidget *top = w->window();
        QBackingStore *store = top ? top->backingStore() : nullptr;
        if (!store || top->isVisible() || top->size().isEmpty())
            return false;
        const QRect area(QPoint(), top->size());
        store->resize(area.size());
        store->beginPaint(area);
        QPaintDevice *device = store->paintDevice();
        if (device)
            w->render(device, w->mapTo(top, QPoint()), QRegion(), QWidget::DrawChildren);
        store->endPaint();
        return device != nullptr;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (view && watched == view->widget && event->type() == QEvent::ChildAdded && waitingForContent) {
            // Once the page has been put in place and laid out.
            QTimer::singleShot(0, this, [this] {
                if (waitingForContent)
                    renderFrame();
            });
        }
        if (view && watched == view->widget && event->type() == QEvent::Paint && frameCallback) {
            // After the paint has finished.
            QTimer::singleShot(0, this, [this] { firePendingFrame(); });
        }
        return false;
    }
};

struct OrvViewControllerState {
    std::unique_ptr<OrvEngineState> engine;
    std::unique_ptr<OrvViewState> view;
};

namespace {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Lives as long as the process: the toolkit keeps pointers to argc/argv.
    static int argc = 1;
    static char name[] = "orvanta";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QString resolvePath(const char *path)
{
    QString p = QString::fromUtf8(path ? path : "");
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || QDir::isAbsolutePath(p))
        return p;
    return QDir(QCoreApplication::applicationDirPath()).filePath(p);
}

} // namespace

extern "C" {

OrvViewControllerRef OrvViewControllerCreate(int width, int height, const OrvEngineProperties *properties)
{
    if (!properties || !properties->aot_library_path)
        return nullptr;
    ensureApplication();

    auto engine = std::make_unique<OrvEngineState>();
    const QString libraryPath = resolvePath(properties->aot_library_path);
    if (!QFileInfo(libraryPath).isFile())
        return nullptr;
    engine->library.setFileName(libraryPath);
    // Every symbol bound now: a library built against other versions of its
    // dependencies then fails here, where the host can refuse it, and not on
    // the first call of a missing function in the middle of a session.
    engine->library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!engine->library.load())
        return nullptr;
    const char *entryName = (properties->entrypoint && *properties->entrypoint) ? properties->entrypoint
                                                                              : ORV_APP_DEFAULT_ENTRY;
    engine->entry = reinterpret_cast<OrvAppEntry>(engine->library.resolve(entryName));
    if (!engine->entry)
        return nullptr;
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        const char *a = properties->entrypoint_argv ? properties->entrypoint_argv[i] : nullptr;
        engine->argStorage.emplace_back(a ? a : "");
    }
    for (const auto &a : engine->argStorage)
        engine->argv.push_back(a.c_str());

    auto view = std::make_unique<OrvViewState>();
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("OrvEngineView"));
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    widget->resize(qMax(1, width), qMax(1, height));
    widget->installEventFilter(engine.get());
    view->widget = widget;
    engine->view = view.get();

    auto *controller = new OrvViewControllerState;
    controller->engine = std::move(engine);
    controller->view = std::move(view);
    OrvEngineState *e = controller->engine.get();
    QTimer::singleShot(0, e, [e] { e->start(); });
    return controller;
}

void OrvViewControllerDestroy(OrvViewControllerRef controller)
{
    if (!controller)
        return;
    if (controller->view && controller->view->widget)
        delete controller->view->widget.data();
    controller->engine->view = nullptr;
    // The application library stays loaded: objects it made may still be
    // referenced by the toolkit until the process ends.
    delete controller;
}

OrvEngineRef OrvViewControllerGetEngine(OrvViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

OrvViewRef OrvViewControllerGetView(OrvViewControllerRef controller)
{
    return controller ? controller->view.get() : nullptr;
}

void OrvViewControllerForceRedraw(OrvViewControllerRef controller)
{
    if (!controller)
        return;
    OrvEngineState *e = controller->engine.get();
    QTimer::singleShot(0, e, [e] {
        e->start();
        e->renderFrame();
    });
}

int OrvViewControllerHandleTopLevelWindowProc(OrvViewControllerRef, void *, unsigned int, uintptr_t, intptr_t,
                                              intptr_t *)
{
    // The toolkit receives its window events itself on this platform.
    return 0;
}

void *OrvViewGetNativeWindow(OrvViewRef view)
{
    return view ? static_cast<void *>(view->widget.data()) : nullptr;
}

void OrvEngineSetNextFrameCallback(OrvEngineRef engine, OrvFrameCallback callback, void *userData)
{
    if (!engine)
        return;
    engine->frameCallback = callback;
    engine->frameUserData = userData;
}

void OrvEngineReloadSystemFonts(OrvEngineRef engine)
{
    if (!engine)
        return;
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::ApplicationFontChange));
    if (engine->view && engine->view->widget)
        engine->view->widget->update();
}

OrvPluginRegistrarRef OrvEngineGetPluginRegistrar(OrvEngineRef engine, const char *pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    auto &slot = engine->registrars[pluginName];
    if (!slot)
        slot.reset(new OrvPluginRegistrarState{engine, pluginName, {}});
    return slot.get();
}

unsigned int OrvGetDpiForMonitor(void *)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<unsigned int>(qRound(96.0 * screen->devicePixelRatio())) : 96;
}

void OrvResyncOutputStreams(void)
{
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
}

OrvMessengerRef OrvPluginRegistrarGetMessenger(OrvPluginRegistrarRef registrar)
{
    return registrar ? &registrar->engine->messenger : nullptr;
}

void OrvPluginRegistrarAddDestructionHandler(OrvPluginRegistrarRef registrar, OrvRegistrarDestroyed handler,
                                             void *userData)
{
    if (registrar && handler)
        registrar->onDestroyed.emplace_back(handler, userData);
}

void OrvMessengerSetCallback(OrvMessengerRef messenger, const char *channel, OrvMessageCallback callback,
                             void *userData)
{
    if (!messenger || !channel)
        return;
    if (callback)
        messenger->handlers[channel] = {callback, userData};
    else
        messenger->handlers.erase(channel);
}

int OrvMessengerSend(OrvMessengerRef messenger, const char *channel, const uint8_t *message, size_t size,
                     OrvBinaryReply reply, void *userData)
{
    if (!messenger || !channel)
        return 0;
    std::string name(channel);
    QByteArray bytes(reinterpret_cast<const char *>(message), static_cast<qsizetype>(message ? size : 0));
    // Delivered from the event loop, as a message from another component would be.
    QTimer::singleShot(0, messenger, [messenger, name, bytes, reply, userData] {
        messenger->dispatch(name, bytes, reply, userData);
    });
    return 1;
}

void OrvMessengerSendResponse(OrvMessengerRef messenger, const OrvMessageResponseHandle *handle,
                              const uint8_t *data, size_t size)
{
    if (!messenger || !handle)
        return;
    messenger->respond(handle, data, size);
}

} // extern "C"
