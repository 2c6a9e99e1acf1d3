#pragma once

#include "support/state_folder.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The development backend as a child process on a loopback port, for tests
// that hold what the client sends against what that backend answers.
class DevBackend {
public:
    DevBackend() = default;
    DevBackend(const DevBackend &) = delete;
    DevBackend &operator=(const DevBackend &) = delete;
    ~DevBackend(); // stops it

    // The backend beside the test programs; empty when this build has none.
    static QString program();
    // A port that nothing listened on a moment ago.
    static quint16 freePort();

    // Starts it with --port and the extra arguments (port 0: a free port) and
    // waits until it says that it listens. False when it stopped or stayed
    // silent instead; output() then says why. Unless the arguments name one,
    // its state folder (the ids it handed out) is this object's own: a
    // restart keeps it, another backend never shares it.
    bool start(const QStringList &arguments = {}, quint16 port = 0);
    // Starts it quietly, points the client at it (Config::host) and signs in
    // the staff member it knows by this e-mail: "" when all of it went, else
    // what did not.
    QString startSignedIn(const QString &email);
    void stop();

    quint16 port() const { return _port; }
    QString stateFolder() const { return _backendState.path(); }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // Everything it printed so far, standard output and error together.
    QByteArray output();
    bool running() const { return _process.state() == QProcess::Running; }
    qint64 processId() const { return _process.processId(); }
    // Waits for it to stop by itself; its exit code, or -1 when it is still running.
    int waitForExit(int timeoutMs = 10000);

private:
    // What the client keeps on disk for this backend starts empty with it.
    ScopedStateFolder _stateFolder;
    // What the backend keeps on disk, for as long as this object lives.
    QTemporaryDir _backendState;
    QProcess _process;
    quint16 _port = 0;
    QByteArray _output;
};

// Signs in the staff member whom the backend at Config::host() knows by this
// e-mail, with the staff record it sends; false when it knows nobody by it.
bool signInFromBackend(const QString &email);
