#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The development gallery of the kit: every element in its states, one page
// per group, each page sized to be read in one screenshot.
class KitGallery {
public:
    struct Page {
        QString name;
        // Builds the page's content (the caller owns it).
        std::function<QWidget *()> build;
    };
    static QList<Page> pages();
    // A window with all pages as tabs.
    static QWidget *window();
};
