/*
 * Runs the current test row in a second process of the same program and turns that process's
 * result into the row's own. An environment variable tells the two apart: with it set, runsHere()
 * bounds memory and lets the row go on; without it, runsHere() starts the child, waits and reads
 * its output for the row's PASS line.
 */
#include "support/child_row.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>

namespace {

const char kChildVariable[] = "ORV_TEST_CHILD_ROW";

// VmData of /proc/self/status, in bytes; -1 when absent.
qint64 dataBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // For "VmData:    1234 kB" the 7-character label is cut, the padding collapsed and 1234 * 1024
    // = 1263616 returned.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmData:"))
            return line.mid(7).simplified().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

void boundMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    const qint64 now = dataBytes();
    if (now < 0)
        return;
    // Soft and hard limit are the same, so an unprivileged child cannot raise its own ceiling
    // again.
    const rlimit limit{rlim_t(now + (qint64(1) << 30)), rlim_t(now + (qint64(1) << 30))};
    setrlimit(RLIMIT_DATA, &limit);
#endif
}

} // namespace

namespace childRow {

bool runsHere(int timeoutMs)
{
    // Kept for the whole process, so a second call in the child does not measure afresh from a
    // larger footprint.
    static bool bounded = false;
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        if (!bounded) {
            boundMemory();
            bounded = true;
        }
        return true;
    }
    const QString row = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(':') +
                        QString::fromUtf8(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {row});
    const bool ended = child.waitForFinished(timeoutMs);
    // ended stays false after the kill, so a late exit still fails the row; the second wait lets
    // the last output arrive.
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    // The row passed, and was run: a tag that matches no row runs nothing.
    const QByteArray ran = "::" + row.section(QLatin1Char(':'), 0, 0).toUtf8() + '(' + QTest::currentDataTag() + ')';
    bool passedRow = false;
    for (const QByteArray &line : output.split('\n'))
        passedRow = passedRow || (line.startsWith("PASS") && line.endsWith(ran));
    const bool passed = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && passedRow;
    // qFail records the failure but does not leave the test function; the false below makes the
    // caller return.
    if (!passed)
        QTest::qFail(qPrintable(QStringLiteral("in a child process (%1): %2")
                                    .arg(!ended ? QStringLiteral("did not end in time")
                                         : child.exitStatus() != QProcess::NormalExit ? QStringLiteral("it ended abnormally")
                                                                                     : QStringLiteral("exit code %1").arg(child.exitCode()),
                                         QString::fromUtf8(output.right(4000)))),
                     __FILE__, __LINE__);
    return false;
}

} // namespace childRow
