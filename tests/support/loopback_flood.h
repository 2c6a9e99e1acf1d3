#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

// The browser, another program too: sends GET target on a connection of its
// own, once, writeAfter after it has connected (a browser writes a moment
// later, not at once), and gives the status of the answer (0 for none).
// Blocks, so it runs on a thread of its own while the listener's thread
// takes it.
inline int browserGet(quint16 port, const QByteArray &target,
                      std::chrono::milliseconds writeAfter = std::chrono::milliseconds(0))
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return 0;
    std::this_thread::sleep_for(writeAfter);
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1.") ? statusLine[1].toInt() : 0;
}

// Another program on the computer keeping a loopback port busy from a thread
// of its own, while a browser tries to reach it:
// - churn: opens connections as fast as it can, sending nothing, holds the
//   last few dozen and closes the older ones;
// - trickle: holds count connections, each sending one byte of a request that
//   never ends every interval, and opens another in place of one the listener
//   closes;
// - silent: holds count connections that send nothing, and opens another as
//   soon as the listener closes one.
class LoopbackFlood {
public:
    static std::unique_ptr<LoopbackFlood> churn(quint16 port)
    {
        return std::unique_ptr<LoopbackFlood>(new LoopbackFlood([port](LoopbackFlood &f) { f.runChurn(port); }));
    }
    static std::unique_ptr<LoopbackFlood> trickle(quint16 port, int count, std::chrono::milliseconds every)
    {
        return std::unique_ptr<LoopbackFlood>(
            new LoopbackFlood([port, count, every](LoopbackFlood &f) { f.runTrickle(port, count, every); }));
    }
    static std::unique_ptr<LoopbackFlood> silent(quint16 port, int count)
    {
        return std::unique_ptr<LoopbackFlood>(new LoopbackFlood([port, count](LoopbackFlood &f) { f.runSilent(port, count); }));
    }
    ~LoopbackFlood()
    {
        _stop = true;
        _thread.join();
    }
    // Connections opened so far.
    int opened() const { return _opened; }

private:
    template <typename Run>
    explicit LoopbackFlood(Run run) : _thread([this, run] { run(*this); })
    {
    }

    static std::unique_ptr<QTcpSocket> connectTo(quint16 port, int waitMs)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!socket->waitForConnected(waitMs))
            return nullptr;
        return socket;
    }

    void runChurn(quint16 port)
    {
        std::deque<std::unique_ptr<QTcpSocket>> held;
        while (!_stop) {
            auto socket = connectTo(port, 5);
            if (!socket)
                continue;
            ++_opened;
            held.push_back(std::move(socket));
            if (held.size() > 48)
                held.pop_front();
        }
    }

    void runTrickle(quint16 port, int count, std::chrono::milliseconds every)
    {
        // A request line, its host, then a header line that never ends.
        const QByteArray begun("GET /?code=forged&state=other HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ");
        struct Trickler {
            std::unique_ptr<QTcpSocket> socket;
            qsizetype sent = 0;
        };
        std::vector<Trickler> tricklers(static_cast<std::size_t>(count));
        while (!_stop) {
            const auto next = std::chrono::steady_clock::now() + every;
            for (Trickler &t : tricklers) {
                if (t.socket) {
                    // Takes note of a close (and of any answer) without waiting.
                    t.socket->waitForReadyRead(0);
                    t.socket->readAll();
                }
                if (!t.socket || t.socket->state() != QAbstractSocket::ConnectedState) {
                    t.socket = connectTo(port, 50);
                    t.sent = 0;
                    if (!t.socket)
                        continue;
                    ++_opened;
                }
                const char byte = t.sent < begun.size() ? begun.at(t.sent) : 'a';
                ++t.sent;
                t.socket->write(&byte, 1);
                t.socket->flush();
            }
            std::this_thread::sleep_until(next);
        }
    }

    void runSilent(quint16 port, int count)
    {
        std::vector<std::unique_ptr<QTcpSocket>> held(static_cast<std::size_t>(count));
        while (!_stop) {
            for (auto &socket : held) {
                if (socket) {
                    // Takes note of a close without waiting.
                    socket->waitForReadyRead(0);
                    socket->readAll();
                }
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    continue;
                socket = connectTo(port, 50);
                if (socket)
                    ++_opened;
            }
            std::this_thread::yield();
        }
    }

    std::atomic<bool> _stop = false;
    std::atomic<int> _opened = 0;
    std::thread _thread;
};
