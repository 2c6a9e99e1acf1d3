#pragma once

// The main window of the Linux host: a top-level window that starts the engine
// on the application library, registers the native plug-ins, adopts the
// engine's view as its only child and shows itself when the engine has drawn
// its first frame. Coordinates are logical: the toolkit scales them to the
// screen's DPI.

#include "plugin_registrants.h"

#include <QWidget>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orv::host {

// The engine's project: the three paths in "data" and the entry arguments.
struct Project {
    std::string assetsPath;
    std::string icuDataPath;
    std::string aotLibraryPath;
    std::vector<std::string> arguments;

    static Project fromDataFolder(const std::string &folder, std::vector<std::string> arguments);
};

class HostWindow : public QWidget {
public:
    explicit HostWindow(Project project,
                        std::span<const PluginRegistrant> plugins = std::span<const PluginRegistrant>(kPluginRegistrants));
    ~HostWindow() override;

    // Creates the hidden window, the engine and its view. False when the engine
    // or its view cannot be created.
    bool open(const QString &title, QPoint origin, QSize size);
    // When set, closing the window ends the event loop with code 0.
    void setQuitWithWindow(bool quit) { _quitWithWindow = quit; }
    // Runs after the window has been revealed on the engine's first frame.
    void setRevealedHandler(std::function<void()> handler) { _revealed = std::move(handler); }

    OrvEngineRef engine() const;
    QWidget *engineView() const { return _view; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool afterCreate();
    void beforeDestroy();
    void reveal();

    Project _project;
    std::span<const PluginRegistrant> _plugins;
    OrvViewControllerRef _controller = nullptr;
    QWidget *_view = nullptr;
    bool _quitWithWindow = false;
    std::function<void()> _revealed;
};

} // namespace orv::host
