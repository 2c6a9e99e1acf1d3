#pragma once

#include "support/fixture_server.h"
#include "support/test_support.h"

#include <QString>
#include <QStringList>

// The two ways a test ends the session it works in: "environment" points the
// client at another backend (other), "account" signs out and signs in as
// another member of staff (kNextAccount) at the same backend.
inline const QStringList &sessionEnds()
{
    static const QStringList ends{QStringLiteral("environment"), QStringLiteral("account")};
    return ends;
}

inline const char *sessionEndText(const QString &how)
{
    return how == u"environment" ? "environment switched" : "signed out and in as another account";
}

inline const QString kNextAccount = QStringLiteral("m.papadaki@example.org");

inline void endSession(const QString &how, const FixtureServer &other)
{
    if (how == u"environment") {
        Config::overrideHost(other.baseUrl());
        return;
    }
    StaffManager::instance().clear();
    signInAs(QStringLiteral("mpapadaki"), kNextAccount);
}
