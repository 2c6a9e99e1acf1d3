/*
 * Runs the backend program as a child process and signs the client in against it. start() launches
 * it and reads until it reports that it listens; startSignedIn() then points Config at it and
 * fetches the staff record. Output is gathered in _output by each method that reads the process,
 * so text read while waiting is still there for output().
 */
#include "support/dev_backend.h"

#include "models/legacy/staff.h"
#include "support/test_support.h"
#include "utils/config.h"
#include "utils/http_client.h"
#include "utils/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QUrl>

DevBackend::~DevBackend()
{
    stop();
}

QString DevBackend::program()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/orvanta-devserver");
    return QFileInfo::exists(path) ? path : QString();
}

// The probe closes on return, so the port is free again but not reserved; 0 means that none could
// be had.
quint16 DevBackend::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool DevBackend::start(const QStringList &arguments, quint16 port)
{
    _port = port ? port : freePort();
    _output.clear();
    _process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList all = QStringList{QStringLiteral("--port"), QString::number(_port)} + arguments;
    // Only a separate "--state" element counts as naming a folder.
    if (!arguments.contains(QStringLiteral("--state")))
        all << QStringLiteral("--state") << _backendState.path();
    _process.start(program(), all);
    if (!_process.waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    // Output may come in pieces, so the word is sought in all text so far; an exit or 30 seconds
    // also ends the wait.
    while (!_output.contains("listening") && _process.state() == QProcess::Running && waited.elapsed() < 30000) {
        _process.waitForReadyRead(200);
        _output += _process.readAll();
    }
    _output += _process.readAll();
    // A backend that announced itself and then exited counts as not started.
    return _output.contains("listening") && _process.state() == QProcess::Running;
}

void DevBackend::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    if (!_process.waitForFinished(3000))
        _process.kill();
    _process.waitForFinished(3000);
}

QString DevBackend::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QByteArray DevBackend::output()
{
    _output += _process.readAll();
    return _output;
}

int DevBackend::waitForExit(int timeoutMs)
{
    // waitForFinished() is also false for a process that has already ended, so the state decides
    // whether it still runs.
    if (!_process.waitForFinished(timeoutMs) && _process.state() != QProcess::NotRunning)
        return -1;
    _output += _process.readAll();
    return _process.exitCode();
}

QString DevBackend::startSignedIn(const QString &email)
{
    if (!start({QStringLiteral("--quiet")}))
        return QString::fromUtf8(output());
    // Must precede the sign-in, which builds its address from Config::host().
    Config::overrideHost(baseUrl());
    return signInFromBackend(email) ? QString() : QStringLiteral("the backend signs nobody in as ") + email;
}

bool signInFromBackend(const QString &email)
{
    // Encoding turns "a+b@c" into "a%2Bb%40c", so the plus is not read as a space.
    const QUrl url(Config::host() + QStringLiteral("/user?userEmail=") + QString::fromLatin1(QUrl::toPercentEncoding(email)));
    const HttpResponse reply = await(httpClient().get(url));
    if (reply.statusCode != 200)
        return false;
    const Json body = json::parse(reply.body);
    const Json *entity = json::find(body, "responseEntity");
    const Json *staff = entity ? json::find(*entity, "staff") : nullptr;
    if (!staff || !staff->is_object())
        return false;
    // Reached only with a staff object in hand, so a failed sign-in leaves the current staff
    // member in place.
    StaffManager::instance().setStaff(legacy::Staff::fromJson(*staff));
    return true;
}
