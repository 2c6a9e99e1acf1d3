/*
 * Takes the engine's context, keeps the view, attaches the platform channels and only then runs
 * the application's start, which can therefore use both. A weak default start puts a bare titled
 * page into the view.
 */
#include "app_entry.h"
#include "platform_channel_engine.h"

#include "orv_app_entry.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

namespace {
// A QPointer turns null by itself when the host destroys the view, so engineView() cannot hand out
// a dangling pointer.
QPointer<QWidget> g_view;
} // namespace

QWidget *engineView()
{
    return g_view.data();
}

__attribute__((weak)) int orvantaMain(int, char **)
{
    QWidget *view = engineView();
    if (!view)
        return 1;
    auto *root = new QWidget(view);
    root->setObjectName(QStringLiteral("Orvanta"));
    root->setWindowTitle(QStringLiteral("Ορβάντα"));
    if (!view->layout())
        new QVBoxLayout(view);
    view->layout()->addWidget(root);
    return 0;
}

extern "C" ORV_APP_EXPORT int OrvAppMain(const OrvAppContext *context)
{
    // A larger struct_size passes, since the fields known here are still present; a smaller one
    // would mean reading past its end.
    if (!context || context->struct_size < sizeof(OrvAppContext))
        return 1;
    g_view = static_cast<QWidget *>(context->view);
    platform_channel::detail::attach(context->messenger, context->send, context->set_callback,
                                     context->send_response);
    // argv in the C convention: a writable, null-terminated copy.
    static std::vector<std::string> storage;
    static std::vector<char *> argv;
    storage.assign(context->argv, context->argv + context->argc);
    argv.clear();
    for (auto &a : storage)
        argv.push_back(a.data());
    // The pointers are taken once storage is complete, because growing it could move the strings.
    // An argc of 2 gives three entries, the last one null.
    argv.push_back(nullptr);
    return orvantaMain(context->argc, argv.data());
}
