#pragma once

#include "support/fixture_server.h"

#include <QList>
#include <QTest>

// How a write's reply is spoilt on its way back, after the backend acted on
// the write: a gateway in front of the backend gives up on it, or the reply
// breaks off, or something other than the backend answers for it, or the
// backend says it succeeded in a way the client does not read as its own. In
// each case the client cannot tell whether the write was stored.
enum class ReplySpoil {
    BadGateway,       // 502 with the gateway's HTML page
    GatewayTimeout,   // 504 with the gateway's HTML page
    CutWithoutLength, // the status kept, half the body, no length: the close looks like the end
    CutWithLength,    // the status kept, half the body of the length declared
    CutCompressed,    // the status kept, the body gzip-compressed and cut halfway through the length declared
    NotTheBackends,   // the status kept, an HTML page for the body
    OtherSuccess,     // the body kept, the other of 200 and 201 for the status (a backend upgraded to REST's 201)
    NoContent,        // 204 without a body
};

inline const QList<ReplySpoil> &replySpoils()
{
    static const QList<ReplySpoil> all{ReplySpoil::BadGateway,    ReplySpoil::GatewayTimeout, ReplySpoil::CutWithoutLength,
                                       ReplySpoil::CutWithLength, ReplySpoil::CutCompressed,  ReplySpoil::NotTheBackends,
                                       ReplySpoil::OtherSuccess,  ReplySpoil::NoContent};
    return all;
}

inline const char *replySpoilName(ReplySpoil spoil)
{
    switch (spoil) {
    case ReplySpoil::BadGateway: return "502";
    case ReplySpoil::GatewayTimeout: return "504";
    case ReplySpoil::CutWithoutLength: return "cut, no length";
    case ReplySpoil::CutWithLength: return "cut, with length";
    case ReplySpoil::CutCompressed: return "cut, compressed";
    case ReplySpoil::NotTheBackends: return "not the backend's body";
    case ReplySpoil::OtherSuccess: return "another success status";
    case ReplySpoil::NoContent: return "204";
    }
    return "";
}

// Whether the client still gets a reply of the backend's status (cut, or not
// the body it reads, or another success) rather than none that tells: the
// user is then told that a reply came which does not confirm the write.
inline bool spoilKeepsAReply(ReplySpoil spoil) { return spoil != ReplySpoil::BadGateway && spoil != ReplySpoil::GatewayTimeout; }

// The rows of a table over names × spoils: a column of the names (a
// QString) and "spoil" (an int; with noReply, a row of -1 first for each
// name: the reply never comes).
inline void addReplySpoilRows(const char *column, const QList<const char *> &names, bool noReply = false)
{
    QTest::addColumn<QString>(column);
    QTest::addColumn<int>("spoil");
    for (const char *name : names) {
        if (noReply)
            QTest::addRow("%s, no reply", name) << QString::fromLatin1(name) << -1;
        for (const ReplySpoil s : replySpoils())
            QTest::addRow("%s, %s", name, replySpoilName(s)) << QString::fromLatin1(name) << int(s);
    }
}

// A gateway's own page: what a form must never show as its message.
inline const QByteArray kGatewayPageMark = QByteArrayLiteral("nginx-gateway-page");

// The page a gateway answers with itself, titled ("503 Service Temporarily
// Unavailable"), with the mark inside.
inline FixtureServer::Reply gatewayPage(int status, const char *title)
{
    return FixtureServer::Reply::text(QByteArray("<html><head><title>") + title + "</title></head><body><center><h1>" + title +
                                          "</h1></center><hr><center>" + kGatewayPageMark + "</center></body></html>",
                                      "text/html", status);
}

inline FixtureServer::Reply spoiledReply(FixtureServer::Reply reply, ReplySpoil spoil)
{
    switch (spoil) {
    case ReplySpoil::BadGateway: return gatewayPage(502, "502 Bad Gateway");
    case ReplySpoil::GatewayTimeout: return gatewayPage(504, "504 Gateway Time-out");
    case ReplySpoil::CutWithoutLength:
        reply.withoutLength = true;
        reply.truncate = true;
        return reply;
    case ReplySpoil::CutWithLength:
        reply.truncate = true;
        return reply;
    case ReplySpoil::CutCompressed:
        reply.body = FixtureServer::gzipped(reply.body);
        reply.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
        reply.truncate = true;
        return reply;
    case ReplySpoil::NotTheBackends: return gatewayPage(reply.status, "Welcome");
    case ReplySpoil::OtherSuccess:
        reply.status = reply.status == 201 ? 200 : 201;
        return reply;
    case ReplySpoil::NoContent: return FixtureServer::Reply::withStatus(204);
    }
    return reply;
}
