#pragma once

#include "support/state_folder.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A screen's backend on the loopback fixture: the client pointed at it and a
// staff member signed in, and what a test asks of the requests it received.
// A screen's fixture derives from it and adds its routes.
struct LoopbackBackend {
    // What the client keeps on disk for this backend starts empty with it.
    ScopedStateFolder stateFolder;
    FixtureServer server;

    explicit LoopbackBackend(const QString &staffName, const QString &email = QStringLiteral("doctor@example.org"))
    {
        Config::overrideHost(server.baseUrl());
        signInAs(staffName, email);
    }
    // Signed in with this staff record as it is.
    explicit LoopbackBackend(const legacy::Staff &staff)
    {
        Config::overrideHost(server.baseUrl());
        StaffManager::instance().setStaff(staff);
    }

    // Requests to a path, in order.
    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }

    // The last request of this method to this path, if any came.
    std::optional<FixtureServer::Request> last(const QByteArray &method, const QByteArray &path) const
    {
        std::optional<FixtureServer::Request> found;
        for (const auto &r : server.requests())
            if (r.method == method && r.path == path)
                found = r;
        return found;
    }

    // The requests to these paths, in order, as "METHOD path".
    QStringList calls(const QList<QByteArray> &paths) const
    {
        QStringList out;
        for (const auto &r : server.requests())
            if (paths.contains(r.path))
                out << QString::fromLatin1(r.method + ' ' + r.path);
        return out;
    }
};
