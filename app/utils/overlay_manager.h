#pragma once

class QWidget;

// A dark veil over the whole window while a long action runs: black at 50 %,
// not dismissible, nothing under it takes taps or keys. At most one exists.
class OverlayManager {
public:
    static void showCustomOverlay();
    static void hideCustomOverlay();
    // The veil on screen, or null.
    static QWidget *current();
};
