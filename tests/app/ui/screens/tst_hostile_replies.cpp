// Every screen of the menu and every detail page, opened by its route key
// while a proxy in front of the development backend spoils each reply in one
// way: wrong JSON types in every field, an empty or HTML 200, a redirect,
// invalid UTF-8, a list of 200,000 items, a value nested 150,000 levels deep,
// an object of 100,000 more keys, a connection dropped mid-body, a body that
// never ends. Each page must end showing its data or its error: no crash, no
// endless loading, and nothing written to the backend.

#include "models/legacy/navigation.h"
#include "support/dev_backend_proxy.h"
#include "support/peak_memory.h"
#include "support/scripted_auth.h"
#include "support/test_support.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_progress.h"
#include "utils/clock.h"
#include "utils/json.h"

#include "app/ui/core/kit_test_util.h"

#include <QApplication>
#include <QSet>

#include <map>

namespace {

enum class Spoil {
    NumberForText, // every text value becomes a number
    TextForNumber, // every number becomes a text
    ObjectForList, // every list becomes an object
    Null,          // every plain value becomes null
    Empty200,
    Html200,
    Redirect,
    InvalidUtf8, // every text value ends in bytes that are not UTF-8
    HugeList,    // the first non-empty list holds 200,000 copies of its first item
    DeepNesting, // the first row gains a member nested 150,000 levels deep
    ManyKeys,    // the first row gains 100,000 more keys
    Dropped,     // the connection closes half-way through the body
    Endless,     // the body never ends: the reply streams until the client gives up
};

const char *spoilName(Spoil s)
{
    switch (s) {
    case Spoil::NumberForText: return "number for text";
    case Spoil::TextForNumber: return "text for number";
    case Spoil::ObjectForList: return "object for list";
    case Spoil::Null: return "null";
    case Spoil::Empty200: return "empty 200";
    case Spoil::Html200: return "HTML 200";
    case Spoil::Redirect: return "redirect";
    case Spoil::InvalidUtf8: return "invalid UTF-8";
    case Spoil::HugeList: return "200000 items";
    case Spoil::DeepNesting: return "nested 150000 levels";
    case Spoil::ManyKeys: return "100000 keys";
    case Spoil::Dropped: return "dropped mid-body";
    case Spoil::Endless: return "endless";
    }
    return "";
}

const QByteArray kBadBytes = QByteArray("\xC3\x28\xFF\xFE", 4);
const std::string kBadMark = "~~not-utf8~~";

void spoilValues(Json &j, Spoil how)
{
    if (j.is_object() || j.is_array()) {
        for (auto &v : j)
            spoilValues(v, how);
        if (how == Spoil::ObjectForList && j.is_array()) {
            Json object = Json::object();
            for (size_t i = 0; i < j.size(); ++i)
                object[std::to_string(i)] = std::move(j[i]);
            j = std::move(object);
        }
        return;
    }
    switch (how) {
    case Spoil::NumberForText:
        if (j.is_string())
            j = 7;
        break;
    case Spoil::TextForNumber:
        if (j.is_number())
            j = "x";
        break;
    case Spoil::Null:
        j = nullptr;
        break;
    case Spoil::InvalidUtf8:
        if (j.is_string())
            j = j.get<std::string>() + kBadMark;
        break;
    default:
        break;
    }
}

constexpr int kHugeItems = 200000;
// An endless reply streams chunks of this size as fast as loopback takes them,
// and the client's cap is lowered for it: past the cap the reply is the same
// failure as past 64 MB, but each page's requests reach it at once. While a
// page loads, the process's memory rises by no more than the cap and a read
// for each request it sent (twice the cap, for the allocator's room) and
// what a page itself takes.
constexpr int kEndlessChunk = 65536;
constexpr qint64 kEndlessCap = 4 * 1024 * 1024;
constexpr qint64 kPageMemory = 32 * 1024 * 1024;
qint64 endlessMemoryBound(qint64 requests) { return kPageMemory + requests * 2 * kEndlessCap; }
// Past this the test stops the streams: no page sends that many requests.
constexpr qint64 kMostRequests = 32;
// Stands in the document for the huge list until its bytes are written.
constexpr const char *kHugeMark = "~~huge-list~~";

// The first non-empty list, in document order.
Json *firstList(Json &j)
{
    if (j.is_array() && !j.empty())
        return &j;
    if (j.is_object() || j.is_array())
        for (auto &v : j)
            if (Json *found = firstList(v))
                return found;
    return nullptr;
}

// The body printed, with bytes in place of the marked text: shapes too large
// or too deep for the fixture to build and print as JSON values.
FixtureServer::Reply withBytesAt(FixtureServer::Reply reply, const Json &body, const QByteArray &marked, const QByteArray &bytes)
{
    reply.body = QByteArray::fromStdString(body.dump());
    if (reply.body.count(marked) != 1)
        qFatal("%s is not in %s once", marked.constData(), reply.body.left(200).constData());
    reply.body.replace(marked, bytes);
    return reply;
}

constexpr int kDeepLevels = 150000;
constexpr int kManyKeys = 100000;
constexpr const char *kReshapeMark = "~~reshaped~~";

Json *firstObject(Json &j)
{
    if (j.is_object())
        return &j;
    if (j.is_array())
        for (auto &v : j)
            if (Json *found = firstObject(v))
                return found;
    return nullptr;
}

// A well-formed reply of a shape no real one has: its first row (or first
// object, or the reply itself where it has neither) holds a member nested far
// too deep, or far too many members. Readers pass over a member they do not
// know, so the pages go on to copy and show the rows.
FixtureServer::Reply reshaped(FixtureServer::Reply reply, Json body, Spoil how)
{
    Json *list = firstList(body);
    Json *row = list ? firstObject((*list)[0]) : nullptr;
    if (!row)
        row = firstObject(body);
    if (!row)
        row = &(body = Json::object());
    (*row)[kReshapeMark] = 0;
    static const QByteArray member = '"' + QByteArray(kReshapeMark) + "\":0";
    static const QByteArray deep = member.chopped(1) + QByteArray(kDeepLevels, '[') + QByteArray(kDeepLevels, ']');
    static const QByteArray manyKeys = [] {
        QByteArray keys;
        for (int i = 0; i < kManyKeys; ++i)
            keys += (i ? ",\"~" : "\"~") + QByteArray::number(i) + "\":0";
        return keys;
    }();
    return withBytesAt(std::move(reply), body, member, how == Spoil::DeepNesting ? deep : manyKeys);
}

FixtureServer::Reply spoiled(FixtureServer::Reply reply, Spoil how)
{
    switch (how) {
    case Spoil::Empty200:
        return FixtureServer::Reply::json(QByteArray(""));
    case Spoil::Html200:
        return FixtureServer::Reply::text("<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                                          "<body><h1>Back soon</h1></body></html>",
                                          "text/html; charset=utf-8");
    case Spoil::Redirect: {
        FixtureServer::Reply r = FixtureServer::Reply::withStatus(302);
        r.headers.append({QByteArray("Location"), QByteArray("http://127.0.0.1:9/elsewhere")});
        return r;
    }
    case Spoil::Dropped:
        reply.truncate = true;
        if (reply.body.size() < 2)
            reply.drop = true;
        return reply;
    case Spoil::Endless:
        reply.endless = true;
        reply.body = QByteArray(kEndlessChunk, ' ');
        return reply;
    default:
        break;
    }
    Json body;
    try {
        body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    } catch (const std::exception &) {
        // Not JSON (a document, an image, a plain text): bytes are all there is to spoil.
        if (how == Spoil::InvalidUtf8)
            reply.body += kBadBytes;
        return reply;
    }
    if (how == Spoil::DeepNesting || how == Spoil::ManyKeys)
        return reshaped(std::move(reply), std::move(body), how);
    if (how == Spoil::HugeList) {
        if (Json *list = firstList(body)) {
            // The same bytes as a list of 200,000 copies dumped whole, written
            // out directly: building and dumping that list took the fixture
            // seconds per request, longer than the page's own handling.
            const QByteArray item = QByteArray::fromStdString((*list)[0].dump());
            *list = kHugeMark;
            QByteArray many;
            many.reserve((item.size() + 1) * kHugeItems + 2);
            many += '[';
            for (int i = 0; i < kHugeItems; ++i) {
                if (i)
                    many += ',';
                many += item;
            }
            many += ']';
            return withBytesAt(std::move(reply), body, '"' + QByteArray(kHugeMark) + '"', many);
        }
    } else {
        spoilValues(body, how);
    }
    reply.body = QByteArray::fromStdString(body.dump());
    if (how == Spoil::InvalidUtf8)
        reply.body.replace(QByteArray::fromStdString(kBadMark), kBadBytes);
    return reply;
}

// The record each detail page opens: one the development backend has.
int detailId(const QString &key)
{
    static const QHash<QString, int> ids = {};
    return ids.value(key, 1);
}

} // namespace

class TestHostileReplies : public QObject {
    Q_OBJECT
    DevBackendProxy _proxy;
    std::atomic<int> _spoil{-1}; // -1: pass the backend's replies through
    ScriptedAuth _auth{backendDoctor(), QStringLiteral("hostile-token")};
    // What loading each page sends when nothing is spoiled, as "METHOD path".
    std::map<QString, QSet<QByteArray>> _plainLoads;

    // Opens the page of key, waits until it has handled every reply, and
    // returns what it sent as "METHOD path"; empty with a failure recorded
    // when it never settled or kept loading.
    std::optional<QSet<QByteArray>> load(const QString &key)
    {
        _proxy.server().clear();
        TestWindow win(QSize(1280, 800));
        win.window->show();
        QWidget *page = Screens::buildPage(key, Screens::isDetailKey(key) ? std::optional<int>(detailId(key)) : std::nullopt);
        if (!page) {
            qWarning("no page for %s", qPrintable(key));
            return std::nullopt;
        }
        win.nav->push(page);
        if (!networkSettled(60000)) {
            qWarning("%s: requests still waiting for their replies", qPrintable(key));
            return std::nullopt;
        }
        // A page that handled every reply shows its data or its error, never a ring that turns on.
        const auto rings = win.window->findChildren<OVProgressRing *>();
        for (OVProgressRing *ring : rings)
            if (ring->isVisible()) {
                qWarning("%s: still loading after every reply (%s)", qPrintable(key),
                         qPrintable(ring->parentWidget() ? ring->parentWidget()->metaObject()->className() : ""));
                return std::nullopt;
            }
        QSet<QByteArray> sent;
        for (const auto &r : _proxy.server().requests())
            sent.insert(r.method + ' ' + r.path);
        win.nav->close(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sent;
    }

private Q_SLOTS:
    void initTestCase()
    {
        OVTheme::apply(*qApp);
        if (DevBackend::program().isEmpty())
            QSKIP("this build has no development backend");
        const auto spoil = [this](FixtureServer::Reply reply) {
            const int how = _spoil.load();
            return how < 0 ? reply : spoiled(std::move(reply), Spoil(how));
        };
        QVERIFY2(_proxy.start({QStringLiteral("--quiet")}, spoil), _proxy.backend().output().constData());
        Config::overrideHost(_proxy.baseUrl());
        AuthService::setInstance(&_auth);
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0)); });
        QVERIFY(signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test")));
    }
    void cleanupTestCase()
    {
        Clock::setOverride({});
        AuthService::setInstance(nullptr);
        StaffManager::instance().clear();
    }

    void screens_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("spoil");
        for (const QString &key : Screens::routeKeys()) {
            if (!Screens::isWired(key))
                continue;
            for (int s = int(Spoil::NumberForText); s <= int(Spoil::Endless); ++s)
                QTest::addRow("%s, %s", qPrintable(key), spoilName(Spoil(s))) << key << s;
        }
    }

    void screens()
    {
        QFETCH(QString, key);
        QFETCH(int, spoil);
        if (!_plainLoads.count(key)) {
            _spoil = -1;
            const auto plain = load(key);
            QVERIFY2(plain, "the page does not load from the unspoilt backend");
            _plainLoads[key] = *plain;
        }
        _spoil = spoil;
        const qint64 cap = OVHttpClient::replyCapBytes();
        std::optional<PeakMemory> peak;
        if (spoil == int(Spoil::Endless)) {
            OVHttpClient::setReplyCapBytes(kEndlessCap);
            peak.emplace(endlessMemoryBound(kMostRequests), [this] { _proxy.server().dropConnections(); });
        }
        const auto sent = load(key);
        OVHttpClient::setReplyCapBytes(cap);
        _spoil = -1;
        QVERIFY(sent);
        if (peak) {
            const qint64 bound = endlessMemoryBound(qint64(_proxy.server().requests().size()));
            QVERIFY2(!peak->ranAway() && peak->rise() <= bound,
                     qPrintable(QStringLiteral("memory rose by %1 MB over %2 requests").arg(peak->rise() >> 20).arg(_proxy.server().requests().size())));
        }
        // Reads are what the unspoilt load sends too; anything else would be a write.
        for (const QByteArray &request : *sent)
            if (!request.startsWith("GET "))
                QVERIFY2(_plainLoads[key].contains(request), request.constData());
    }
};

QTEST_MAIN(TestHostileReplies)
#include "tst_hostile_replies.moc"
