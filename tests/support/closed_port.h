#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

// A loopback port that refuses every connection for as long as this lives. It
// is bound without listening and not shared: a port merely freed a moment ago
// can be taken by a server of a test program running beside this one, which
// then answers in place of the refusal.
class ClosedPort {
public:
    ClosedPort() { _socket.bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress); }
    quint16 port() const { return _socket.localPort(); }
    // http://127.0.0.1:PORT followed by the path.
    QString url(const QString &path = QString()) const { return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path; }

private:
    QTcpSocket _socket;
};
