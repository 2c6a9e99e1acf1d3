#pragma once

#include <QString>

#include <optional>

// A short message at the bottom of the window, from anywhere. Each message
// replaces the one on screen; nothing happens before the window exists.
class SnackbarService {
public:
    static void show(const QString &text, std::optional<int> durationMs = std::nullopt);
    static constexpr int kDefaultDurationMs = 4000;
};
