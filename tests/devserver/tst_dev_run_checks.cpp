// What the run command relies on before it starts anything: a development
// backend refuses a port that another program holds, the port check names
// that program, and the browser check tells a machine with a browser from
// one without.

#include "support/dev_backend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct ScriptRun {
    // Stays -1 when the script does not finish, which matches neither 0 nor 1, the exit codes the
    // tests expect.
    int exitCode = -1;
    QString output;
};

// Runs one script to its end and returns its exit code with its trimmed standard output. A script
// that cannot start or runs past 20 seconds yields the default result, so the caller's comparison
// fails instead of hanging.
ScriptRun runScript(const char *script, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    // The absolute path to bash keeps the interpreter independent of PATH, which findBrowser
    // points at a directory without a shell.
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

    // Occupies a port as asked and records the port, process id and name that the tests expect
    // port-holder.sh to report. With Nothing, pid stays 0 and name empty, and this object does not
    // reserve the port.
    bool hold(Holder holder)
    {
        switch (holder) {
        case Holder::Nothing:
            port = DevBackend::freePort();
            return port != 0;
        case Holder::ThisProgram:
            // Port 0 lets the system pick an unused port, so serverPort() is read only after
            // listening succeeds.
            if (!server.listen(QHostAddress::LocalHost, 0))
                return false;
            port = server.serverPort();
            pid = QCoreApplication::applicationPid();
            // Taken from the running executable, so the expected name follows whatever the test
            // binary is called.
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

// Writes an executable shell script that stands in for an installed program. The default body only
// exits with 0, enough where a program merely has to exist.
void makeProgram(const QString &dir, const QString &name, const QByteArray &body = "exit 0\n")
{
    QFile f(dir + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    // Closing flushes the text and ends write access; Linux refuses to execute a file that is
    // still open for writing.
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
}

} // namespace

// Lets QTest store Holder values in data columns and QFETCH read them back. It has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Holder)

class TestDevRunChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test in the class, including the browser rows that
        // start no backend.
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
        // The held port is passed explicitly here, whereas hold() starts its backend without
        // naming one.
        QVERIFY(!second.start({QStringLiteral("--quiet")}, held.port));
        QCOMPARE(second.waitForExit(), 1);
        QVERIFY2(second.output().contains(QByteArray("port ") + QByteArray::number(held.port) + " on 127.0.0.1 is already in use"),
                 second.output().constData());
        // Asked after the refusal, so the answer shows that the first holder survived the second
        // start. For a backend with process id 4321 the expected text is "orvanta-devserver
        // (process 4321)".
        const ScriptRun check = runScript("port-holder.sh", {QString::number(held.port)}, QProcessEnvironment::systemEnvironment());
        QCOMPARE(check.output, QStringLiteral("%1 (process %2)").arg(held.name).arg(held.pid));
    }

    void portHolder_data()
    {
        QTest::addColumn<Holder>("holder");
        QTest::addColumn<int>("exitCode");
        // Exit code 0 means the port is free and 1 means it is held.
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
        // A free port must print nothing; a null QString compares equal to the empty output.
        QCOMPARE(check.output, holder == Holder::Nothing ? QString() : QStringLiteral("%1 (process %2)").arg(held.name).arg(held.pid));
    }

    // The programs on the path (names, plus "xdg-mime" answering with the
    // handler text) and $BROWSER decide whether a browser is found.
    void findBrowser_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("browserVariable");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("found");
        // A null string, which findBrowser treats as BROWSER being unset. As a handler it makes
        // xdg-mime print a blank line, and as a result it equals empty output.
        const QString none;
        const QStringList nothing;
        QTest::newRow("nothing installed") << nothing << none << none << 1 << none;
        // Only the program name is expected back, without the --new-window argument.
        QTest::newRow("BROWSER names an installed program")
            << QStringList{"mybrowser"} << QStringLiteral("mybrowser --new-window") << none << 0 << QStringLiteral("mybrowser");
        QTest::newRow("BROWSER names a missing program") << nothing << QStringLiteral("nosuchbrowser") << none << 1 << none;
        // BROWSER may hold a colon-separated list, and a missing entry must not end the search.
        QTest::newRow("BROWSER lists a missing then an installed program")
            << QStringList{"mybrowser"} << QStringLiteral("nosuchbrowser:mybrowser") << none << 0 << QStringLiteral("mybrowser");
        QTest::newRow("x-www-browser") << QStringList{"x-www-browser"} << none << none << 0 << QStringLiteral("x-www-browser");
        QTest::newRow("firefox-esr") << QStringList{"firefox-esr"} << none << none << 0 << QStringLiteral("firefox-esr");
        QTest::newRow("xdg-open without a web handler") << QStringList{"xdg-open", "xdg-mime"} << none << none << 1 << none;
        // The reported name is the handler text from xdg-mime, not xdg-open itself.
        QTest::newRow("xdg-open with a web handler") << QStringList{"xdg-open", "xdg-mime"} << none
                                                     << QStringLiteral("firefox-esr.desktop") << 0 << QStringLiteral("firefox-esr.desktop");
    }
    void findBrowser()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, browserVariable);
        QFETCH(QString, handler);
        QFETCH(int, exitCode);
        QFETCH(QString, found);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        for (const QString &program : programs)
            makeProgram(bin.path(), program, program == "xdg-mime" ? "echo '" + handler.toUtf8() + "'\n" : QByteArray("exit 0\n"));
        QProcessEnvironment env;
        env.insert("PATH", bin.path());
        if (!browserVariable.isNull())
            env.insert("BROWSER", browserVariable);
        const ScriptRun check = runScript("find-browser.sh", {}, env);
        QCOMPARE(check.exitCode, exitCode);
        QCOMPARE(check.output, found);
    }
};

// Creates a QCoreApplication, which applicationFilePath() in hold() needs, and requires no
// display.
QTEST_GUILESS_MAIN(TestDevRunChecks)
#include "tst_dev_run_checks.moc"
