#pragma once

#include <QColor>

// Shared colours of list items.
class ListItemColors {
public:
    // The ripple of a tapped item: white at alpha 30 of 255.
    static const QColor &splashColor()
    {
        static const QColor c(255, 255, 255, 30);
        return c;
    }
};
