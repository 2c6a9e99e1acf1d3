// The real OrvantaApp program on the offscreen platform: its exit codes and its
// readiness signal on the first frame.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Runs the built program as a child process and judges it from outside, by its exit status and one
// datagram. The failure cases copy the program into an empty directory, put a chosen file at
// data/app.so and expect exit code 1. The success case binds a local datagram socket, names it in
// NOTIFY_SOCKET, waits for the ready message and then ends the program with SIGTERM. Both start
// from the same environment, which needs no display.
class TestLinuxHostProcess : public QObject {
    Q_OBJECT

    static QProcessEnvironment environment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private Q_SLOTS:
    void exitsWithOneWithoutAnApplicationLibrary_data()
    {
        QTest::addColumn<QString>("library"); // what lies at data/app.so
        // An empty string stands for no file: the test then creates neither the data directory nor
        // anything in it.
        QTest::newRow("missing") << QString();
        QTest::newRow("not a library") << QStringLiteral("text");
        QTest::newRow("no entry point") << QStringLiteral(ORV_OTHER_LIBRARY);
    }
    void exitsWithOneWithoutAnApplicationLibrary()
    {
        QFETCH(QString, library);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = dir.filePath(QStringLiteral("OrvantaApp"));
        QVERIFY(QFile::copy(QStringLiteral(ORV_HOST_EXE), exe));
        if (!library.isEmpty()) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
            const QString target = dir.filePath(QStringLiteral("data/app.so"));
            if (library == QLatin1String("text")) {
                // The file object ends with this block, which flushes and closes the file before
                // the program is started.
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("not a shared library\n");
            } else {
                QVERIFY(QFile::copy(library, target));
            }
        }
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(exe, {});
        QVERIFY(p.waitForFinished(30000));
        // Checked before the code, because an exit code means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
    }

    void signalsReadyOnTheFirstFrameAndExitsWithZeroWhenClosed()
    {
        QTemporaryDir dir;
        const QByteArray path = dir.filePath(QStringLiteral("notify")).toLocal8Bit();
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Strictly less, so at least one zero byte of the cleared address stays behind the path
        // and ends it.
        QVERIFY(static_cast<size_t>(path.size()) < sizeof(addr.sun_path));
        memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        // Bound before the program starts, so a message sent early waits in the socket until it is
        // read.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);

        QProcess p;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(path));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORV_HOST_EXE), {QStringLiteral("one"), QString(), QStringLiteral("three")});
        QVERIFY(p.waitForStarted());

        pollfd pfd{fd, POLLIN, 0};
        QByteArray message;
        // A timeout returns 0 and leaves the message empty, so the comparison below fails instead
        // of the read blocking.
        if (::poll(&pfd, 1, 20000) == 1) {
            char buf[64];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            message = QByteArray(buf, n > 0 ? static_cast<qsizetype>(n) : 0);
        }
        ::close(fd);
        QCOMPARE(message, QByteArray("READY=1"));
        QCOMPARE(p.state(), QProcess::Running);

        // Terminating closes the window the way a window manager would.
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLinuxHostProcess)
#include "tst_linux_host_process.moc"
