#pragma once

#include "orv_engine.h"
#include "win32_window.h"

#include <string>
#include <vector>

// What the engine runs: the paths in the data folder and the entry arguments.
struct EngineProject {
    std::string assetsPath;
    std::string icuDataPath;
    std::string aotLibraryPath;
    std::vector<std::string> entrypointArguments;
};

// The main window: hosts the engine's view and shows itself on the first frame.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const EngineProject &project);
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT const message, WPARAM const wparam, LPARAM const lparam) noexcept override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    EngineProject project;
    OrvViewControllerRef viewController = nullptr;
};
