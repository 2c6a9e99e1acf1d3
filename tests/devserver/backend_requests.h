#pragma once

// Requests to the development backend as the client sends them, from any
// thread, a table row of a request refused or taken, and the test class that
// starts the backend for its rows.

#include "support/dev_backend.h"
#include "utils/json.h"

#include <httplib.h>

#include <QMetaType>
#include <QTest>
#include <QUuid>

#include <cctype>
#include <functional>
#include <string>

namespace backend {

inline const std::string kStaff = "Γεώργιος Παπαδόπουλος";

// A reply of the backend; status -1 when none came in time.
struct Answer {
    int status = -1;
    std::string body;
    std::string type;

    Json json() const { return Json::parse(body, nullptr, false); }
    // The text at a path of keys and indexes ("error/errorMessage", "Errors/0/message").
    std::string at(const std::string &path) const
    {
        Json node = json();
        std::size_t from = 0;
        while (from <= path.size() && !path.empty()) {
            const std::size_t slash = path.find('/', from);
            const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            if (node.is_array() && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0])))
                node = std::stoul(part) < node.size() ? node.at(std::stoul(part)) : Json();
            else
                node = node.is_object() && node.contains(part) ? node.at(part) : Json();
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
        return node.is_string() ? node.get<std::string>() : node.is_null() ? std::string() : node.dump();
    }
};

inline Answer answerOf(const httplib::Result &result)
{
    if (!result)
        return {};
    return {result->status, result->body, result->get_header_value("Content-Type")};
}

inline httplib::Client clientOf(quint16 port, int timeoutSeconds)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(timeoutSeconds);
    client.set_write_timeout(timeoutSeconds);
    return client;
}

// A request of method with a body, answered within timeoutSeconds (generous:
// a bound on a backend that does not answer, not a measure of one that does).
inline Answer send(quint16 port, const std::string &method, const std::string &path, const std::string &body = {},
            int timeoutSeconds = 30)
{
    httplib::Client client = clientOf(port, timeoutSeconds);
    if (method == "GET")
        return answerOf(client.Get(path));
    if (method == "PUT")
        return answerOf(client.Put(path, body, "application/json; charset=UTF-8"));
    return answerOf(client.Post(path, body, "application/json; charset=UTF-8"));
}

inline Answer post(quint16 port, const std::string &path, const Json &body) { return send(port, "POST", path, body.dump()); }

// A document uploaded under an NPS code, as the admission wizard and the
// discharge module send one.
inline Answer upload(quint16 port, const std::string &nps)
{
    const Json request = {{"ActiveUser", kStaff}, {"MedImageNPSOnCreation", nps}, {"MedImageType", "50"}};
    const httplib::MultipartFormDataItems parts = {{"request", request.dump(), "request.json", "application/json"},
                                                   {"file", "a scanned page", "scan.png", "image/png"}};
    httplib::Client client = clientOf(port, 30);
    return answerOf(client.Post("/medImage", parts));
}

inline std::string uniqueName(const char *head) { return std::string(head) + " " + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString(); }

// How many records a listing counts now.
using Count = std::function<int(quint16 port)>;

// One request of the refusal table: what it sends, and how its answer reads.
struct Refused {
    using Send = std::function<Answer(quint16)>;
    Send send;
    int status = 400;
    std::string messageAt; // where the route's error shape holds its message ("" for the whole body)
    std::string mentions;  // a text the message names ("" for a request taken)
    Count count;           // what a store would change, or nothing
    int stored = 0;        // how many records it stores

    // A request as the client sends it: taken, storing that many records.
    static Refused taken(Send send, Count count = {}, int stored = 0) { return {std::move(send), 200, {}, {}, std::move(count), stored}; }
    // A request refused with 400, its message at messageAt naming mentions.
    static Refused refused(Send send, std::string messageAt, std::string mentions, Count count = {})
    {
        return {std::move(send), 400, std::move(messageAt), std::move(mentions), std::move(count), 0};
    }
    // A request taken whose answer holds exactly text at the path at ("" for the whole body).
    static Refused reads(Send send, std::string at, std::string text)
    {
        Refused row{std::move(send), 200, std::move(at), std::move(text), {}, 0};
        row.exact = true;
        return row;
    }
    // A request the server fails (500), whose answer holds exactly code at the path at.
    static Refused fault(Send send, std::string at, std::string code)
    {
        Refused row = reads(std::move(send), std::move(at), std::move(code));
        row.status = 500;
        return row;
    }
    bool exact = false; // mentions is the whole text there, not a part of it

    // Whether an answer reads as the row says: its status, and its message.
    bool readIn(const Answer &a) const
    {
        const std::string there = messageAt.empty() ? a.body : a.at(messageAt);
        return a.status == status && (exact ? there == mentions : mentions.empty() || there.find(mentions) != std::string::npos);
    }
};

// A test class whose rows speak to one development backend, started once.
class BackendTestCase : public QObject {
protected:
    DevBackend backend;

    quint16 port() const { return backend.port(); }
    // From initTestCase: every row is skipped where the backend is not built.
    void startBackend()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        QVERIFY2(backend.start({QStringLiteral("--quiet")}), backend.output().constData());
    }
};

} // namespace backend

Q_DECLARE_METATYPE(backend::Refused)
