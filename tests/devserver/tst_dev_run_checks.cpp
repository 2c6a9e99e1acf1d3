// What the run command relies on before it starts anything: a development
// backend refuses a port that another program holds, and the port check
// names that program.

#include "support/dev_backend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

struct ScriptRun {
    int exitCode = -1;
    QString output;
};

ScriptRun runScript(const char *script, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral("/bin/bash"), QStringList{QStringLiteral(ORV_SCRIPTS_DIR "/") + QLatin1String(script)} + arguments);
    if (!p.waitForFinished(20000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

// What holds the port in a row: nothing, this test program, or a development backend.
enum class Holder { Nothing, ThisProgram, Backend };

// Holds a port for as long as it lives.
struct HeldPort {
    QTcpServer server;
    DevBackend backend;
    quint16 port = 0;
    qint64 pid = 0;
    QString name;

    bool hold(Holder holder)
    {
        switch (holder) {
        case Holder::Nothing:
            port = DevBackend::freePort();
            return port != 0;
        case Holder::ThisProgram:
            if (!server.listen(QHostAddress::LocalHost, 0))
                return false;
            port = server.serverPort();
            pid = QCoreApplication::applicationPid();
            name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
            return true;
        case Holder::Backend:
            if (!backend.start({QStringLiteral("--quiet")}))
                return false;
            port = backend.port();
            pid = backend.processId();
            name = QStringLiteral("orvanta-devserver");
            return true;
        }
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Holder)

class TestDevRunChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
    }

    // A second backend on a held port stops with a message that says so,
    // and the program holding it stays the only one listening there.
    void backendRefusesHeldPort_data()
    {
        QTest::addColumn<Holder>("holder");
        QTest::newRow("another program") << Holder::ThisProgram;
        QTest::newRow("another development backend") << Holder::Backend;
    }
    void backendRefusesHeldPort()
    {
        QFETCH(Holder, holder);
        HeldPort held;
        QVERIFY(held.hold(holder));
        DevBackend second;
        QVERIFY(!second.start({QStringLiteral("--quiet")}, held.port));
        QCOMPARE(second.waitForExit(), 1);
        QVERIFY2(second.output().contains(QByteArray("port ") + QByteArray::number(held.port) + " on 127.0.0.1 is already in use"),
                 second.output().constData());
        const ScriptRun check = runScript("port-holder.sh", {QString::number(held.port)}, QProcessEnvironment::systemEnvironment());
        QCOMPARE(check.output, QStringLiteral("%1 (process %2)").arg(held.name).arg(held.pid));
    }

    void portHolder_data()
    {
        QTest::addColumn<Holder>("holder");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("free port") << Holder::Nothing << 0;
        QTest::newRow("held by this program") << Holder::ThisProgram << 1;
        QTest::newRow("held by a development backend") << Holder::Backend << 1;
    }
    void portHolder()
    {
        QFETCH(Holder, holder);
        QFETCH(int, exitCode);
        HeldPort held;
        QVERIFY(held.hold(holder));
        const ScriptRun check = runScript("port-holder.sh", {QString::number(held.port)}, QProcessEnvironment::systemEnvironment());
        QCOMPARE(check.exitCode, exitCode);
        QCOMPARE(check.output, holder == Holder::Nothing ? QString() : QStringLiteral("%1 (process %2)").arg(held.name).arg(held.pid));
    }
};

QTEST_GUILESS_MAIN(TestDevRunChecks)
#include "tst_dev_run_checks.moc"
