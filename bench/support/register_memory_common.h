#pragma once

// What both sides of the register memory measure do alike: show the window at
// the register's size, let it paint and take the events that follow, then
// print VmRSS and VmHWM of /proc/self/status in kB.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <cstring>

inline long registerMemoryStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

inline void registerMemorySettle(QWidget &window)
{
    window.resize(1280, 800);
    window.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

inline void registerMemoryPrint(const char *side)
{
    std::printf("%s rss_kb %ld hwm_kb %ld\n", side, registerMemoryStatusKb("VmRSS:"), registerMemoryStatusKb("VmHWM:"));
}
