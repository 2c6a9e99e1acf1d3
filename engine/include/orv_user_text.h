#pragma once

// What a failure's text may hold when the user reads it, shared by the
// application library and the plug-ins: the user reads Greek, and a Greek
// sentence around a library's English ("… (Server returned nothing).") or a
// provider's code ("… (invalid_grant).") is not Greek.

#include <QString>

#include <algorithm>

namespace orv {

// Whether text has Latin letters only inside «…» or "…", where a setting's
// name or a value stands as data.
inline bool greekThroughout(const QString &text)
{
    int guillemets = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QChar(0x00AB))
            ++guillemets;
        else if (c == QChar(0x00BB))
            guillemets = std::max(0, guillemets - 1);
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!guillemets && !quoted && c.isLetter() && c.unicode() < 0x250)
            return false;
    }
    return true;
}

} // namespace orv
