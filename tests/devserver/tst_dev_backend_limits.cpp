// The development backend against what a request, its connections or its
// state folder can do to it: no body and no page number ends the process, a
// refusal costs no more than reading its body, a new client is answered while
// others idle or send slowly and a kept connection as soon as a new one, and
// a ledger of ids that has lost what it kept, or a folder others may write
// to, stops it at start rather than let it give an id again.

#include "backend_requests.h"
#include "support/dev_backend.h"
#include "support/picture_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace backend;

namespace {

// A value nested depth times: open and close around a leaf.
std::string nested(std::size_t depth, const std::string &open, const std::string &leaf, const std::string &close)
{
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + leaf.size());
    for (std::size_t i = 0; i < depth; ++i)
        text += open;
    text += leaf;
    for (std::size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

// A search of the diagnoses whose one condition sits inside that many brackets.
Json bracketedSearch(std::size_t depth)
{
    Json filters = Json::array();
    for (std::size_t i = 0; i < depth; ++i)
        filters.push_back({{"operator", "("}});
    filters.push_back({{"operator", ""}, {"column", "ICD10*"}, {"value", "J"}, {"useLike", true}, {"useIsNull", false},
                       {"useIsNotNull", false}, {"valueAsIs", false}, {"withOperator", ""}});
    for (std::size_t i = 0; i < depth; ++i)
        filters.push_back({{"operator", ")"}});
    return {{"datasetId", "N7List"}, {"filters", filters}, {"paging", {{"pageKey", 1}, {"pageSize", 20}}}};
}

// A list of count items and then the last, as JSON text.
std::string itemsThen(std::size_t count, const std::string &item, const std::string &last)
{
    std::string text = "[";
    text.reserve(count * (item.size() + 1) + last.size() + 2);
    for (std::size_t i = 0; i < count; ++i)
        text += item + ",";
    return text + last + "]";
}

// An object of count keys, each 0, as JSON text; with inList, the same keys
// and values side by side in a list.
std::string wideObject(std::size_t count, bool inList = false)
{
    std::string text = inList ? "[" : "{";
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + (inList ? "\",0" : "\":0");
    return text + (inList ? "]" : "}");
}

// A page of the patient register whose "Options" are the JSON text given.
std::string patientsPageWith(const std::string &options)
{
    return R"({"PageKey":"1","PageMaxSize":"1","Options":)" + options + "}";
}

// A page of the ICD-10 list, asked through the paging headers as the client asks.
Answer icd10Page(quint16 port, const std::string &page, const std::string &size)
{
    httplib::Client client = clientOf(port, 30);
    return answerOf(client.Get("/icd10", {{"X-Paging-Page", page}, {"X-Paging-PageSize", size}}));
}

Refused::Send posting(std::string path, Json body)
{
    return [path, body](quint16 p) { return post(p, path, body); };
}
Refused::Send postingText(std::string path, std::string body)
{
    return [path, body](quint16 p) { return send(p, "POST", path, body); };
}

// A socket that connected to the backend, or why not.
std::unique_ptr<QTcpSocket> connected(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket->waitForConnected(5000) ? std::move(socket) : nullptr;
}

// A request's head, and as much of its body as is sent.
QByteArray requestHead(const QByteArray &line, const QByteArray &headers)
{
    return line + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}
QByteArray chunk(const QByteArray &data) { return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n"; }

// Whether a reply has come whole: its head, and as many bytes as its length says.
bool replyWhole(const QByteArray &reply)
{
    const qsizetype head = reply.indexOf("\r\n\r\n");
    if (head < 0)
        return false;
    const qsizetype at = reply.toLower().indexOf("content-length:");
    const qsizetype length = at < 0 || at > head ? 0 : reply.mid(at + 15, reply.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
    return reply.size() >= head + 4 + length;
}

// A scan sent for its barcode to be read, as the barcode forms send one.
Answer scanSent(quint16 port, const QByteArray &picture)
{
    const Json entity = {{"barcode", ""}, {"category", "XREOSTIKO"}, {"notes", ""}};
    const httplib::MultipartFormDataItems parts = {{"entity", entity.dump(), "entity.json", "application/json"},
                                                   {"file", picture.toStdString(), "scan.png", "image/png"}};
    httplib::Client client = clientOf(port, 60);
    return answerOf(client.Post("/screen/barcodeScanner/create", parts));
}

// The peak of a process's resident memory in MiB since it was last reset,
// or -1 where the system does not keep it; reset starts a new peak.
qint64 peakMemoryMb(qint64 pid, bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

QByteArray sampleFile(const char *name)
{
    QFile file(QStringLiteral(DEVSERVER_DATA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The ledger of ids in a file, or null when it holds none.
Json ledgerIn(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString(), nullptr, false) : Json();
}

// What a row does to the ledger a backend wrote: the ledger's new text.
using LedgerEdit = std::function<std::string(Json ledger)>;
LedgerEdit replacedBy(std::string text)
{
    return [text](Json) { return text; };
}
LedgerEdit without(std::string kind)
{
    return [kind](Json ledger) {
        ledger.erase(kind);
        return ledger.dump();
    };
}
LedgerEdit setting(std::string kind, Json next)
{
    return [kind, next](Json ledger) {
        ledger[kind] = next;
        return ledger.dump();
    };
}

// What a row does to a stopped backend's ledger, whose last patient id
// given is known; false when it could not.
using LedgerDamage = std::function<bool(const QString &file, long long lastPatient)>;

// A write that fails part way: the id refused (counted from the backend's
// start), what comes before it (its ids counted too), the write, what it
// changes as read back, and that once the write is whole.
struct PartWay {
    int refusedId = 0;
    Refused::Send prepare;
    Refused::Send write;
    std::function<std::string(quint16)> state;
    std::string whole;
};

} // namespace

Q_DECLARE_METATYPE(LedgerEdit)
Q_DECLARE_METATYPE(LedgerDamage)
Q_DECLARE_METATYPE(PartWay)

class TestDevBackendLimits : public BackendTestCase {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startBackend(); }

    // A row that ended the backend does not end it for the next one.
    void init()
    {
        if (send(port(), "GET", "/hosp/admissionAllowed?patient=7001", {}, 5).status == 200)
            return;
        backend.stop();
        QVERIFY2(backend.start({QStringLiteral("--quiet")}), backend.output().constData());
    }

    // Bodies nested deeper than the backend copies or writes out, filters in
    // brackets deeper than it evaluates, and page numbers past what a count
    // of rows holds are refused in the route's own shape (a page merely past
    // the last row is empty); the ordinary ones beside them are answered, and
    // the backend answers the next request.
    void noRequestEndsTheBackend_data()
    {
        QTest::addColumn<Refused>("row");
        const Json deepest = Json::parse(nested(63, "[", "1", "]"));
        QTest::newRow("a body as deep as the limit")
            << Refused::taken(posting("/patients/list", {{"PageKey", "1"}, {"PageMaxSize", "1"}, {"Options", deepest}}));
        QTest::newRow("a body a level deeper")
            << Refused::refused(posting("/patients/list", {{"PageKey", "1"}, {"PageMaxSize", "1"}, {"Options", Json::array({deepest})}}),
                                "Errors/0", "64");
        QTest::newRow("ActiveUser nested 100,000 deep") << Refused::refused(
            postingText("/patients", "{\"ActiveUser\":" + nested(100000, "[", "1", "]") + ",\"Data\":{\"PatientName\":\"Βαθύς\"}}"),
            "Errors/0", "64");
        QTest::newRow("W300 comments nested 100,000 deep") << Refused::refused(
            postingText("/hosp/w300/update", "{\"Hosp\":\"3051\",\"HospComments\":" + nested(100000, "{\"a\":", "1", "}") + "}"),
            "Errors/0/message", "64");
        QTest::newRow("an object of 1,000 keys") << Refused::taken(postingText("/patients/list", patientsPageWith(wideObject(1000))));
        QTest::newRow("an object of 1,001 keys")
            << Refused::refused(postingText("/patients/list", patientsPageWith(wideObject(1001))), "Errors/0", "1000");
        QTest::newRow("a dataset filter in three brackets") << Refused::taken(posting("/db/dataset/exec", bracketedSearch(3)));
        QTest::newRow("a dataset filter in 20,000 brackets")
            << Refused::refused(posting("/db/dataset/exec", bracketedSearch(20000)), "error/errorMessage", "64");
        QTest::newRow("a dataset page past every row") << Refused::reads(
            posting("/db/dataset/exec", {{"datasetId", "N7List"}, {"filters", Json::array()}, {"paging", {{"pageKey", 9223372036854775807LL}, {"pageSize", 2}}}}),
            "responseEntity/json", "[]");
        // Every list's paging: a page past the last row is empty, a page
        // number past any count of rows is refused.
        struct ListPaging {
            const char *name, *path, *page, *size, *messageAt;
        };
        for (const ListPaging &list : {ListPaging{"W11", "/pricing/list", "Page", "PageSize", "Errors/0/message"},
                                       ListPaging{"W111", "/pricingDetail/list", "page", "pageSize", "Errors/0/message"},
                                       ListPaging{"W300", "/hosp/w300/list", "Page", "PageSize", "Errors/0/message"},
                                       ListPaging{"W4", "/mednote/w4/list", "page", "pageSize", "Errors/0/message"},
                                       ListPaging{"W12", "/er/w12/list", "Page", "PageSize", "Errors/0/message"},
                                       ListPaging{"W57", "/mailer/w57/list", "page", "pageSize", "Errors/0/message"},
                                       ListPaging{"patients", "/patients/list", "PageKey", "PageMaxSize", "Errors/0"},
                                       ListPaging{"doctors", "/doctors/list", "PageKey", "PageMaxSize", "Errors/0"}}) {
            const bool texts = list.messageAt == std::string("Errors/0"); // the registers send their paging as text
            const auto paging = [&list, texts](long long page, long long size) {
                return texts ? Json{{list.page, std::to_string(page)}, {list.size, std::to_string(size)}} : Json{{list.page, page}, {list.size, size}};
            };
            QTest::newRow((std::string(list.name) + ": a page past the last row").c_str())
                << Refused::reads(posting(list.path, paging(1000000, 4)), "Data", "[]");
            QTest::newRow((std::string(list.name) + ": page 9223372036854775807").c_str())
                << Refused::refused(posting(list.path, paging(9223372036854775807LL, 2)), list.messageAt, list.page);
            QTest::newRow((std::string(list.name) + ": page 4611686018427387904").c_str())
                << Refused::refused(posting(list.path, paging(4611686018427387904LL, 4)), list.messageAt, list.page);
        }
        QTest::newRow("ICD-10: the second page of ten") << Refused::taken([](quint16 p) { return icd10Page(p, "2", "10"); });
        QTest::newRow("ICD-10: a page past the last row") << Refused::reads([](quint16 p) { return icd10Page(p, "100000000", "10"); }, "", "[]");
        QTest::newRow("ICD-10: page 9223372036854775807")
            << Refused::refused([](quint16 p) { return icd10Page(p, "9223372036854775807", "10"); }, "error/errorMessage", "X-Paging-Page");
    }
    void noRequestEndsTheBackend()
    {
        QFETCH(Refused, row);
        const Answer a = row.send(port());
        QVERIFY2(row.readIn(a), qPrintable(QStringLiteral("HTTP %1: %2").arg(a.status).arg(QString::fromStdString(a.body.substr(0, 600)))));
        QVERIFY2(backend.running(), backend.output().right(400).constData());
        QCOMPARE(send(port(), "GET", "/hosp/admissionAllowed?patient=7001").status, 200);
    }

    // A body refused for its brackets, its nesting, its page or its keys costs
    // what reading it costs: about what a body of as many bytes costs whose
    // items are lists, which are read in one pass (before, a list of objects
    // was walked again at the end of each object in it, and each key of an
    // object compared with every key before it: 12 to 190 times as long). The
    // least of five tries of each, in turn, so that a busy machine does not
    // decide it.
    void refusalsCostWhatTheirBodiesCost_data()
    {
        QTest::addColumn<Refused>("refused");
        QTest::addColumn<Refused>("alike"); // as many bytes, its items lists
        // The most brackets a body under its size limit holds; each token as
        // a list of the same length in the other.
        Json inLists = bracketedSearch(28000);
        for (Json &token : inLists.at("filters"))
            token = Json::array({"operator", token.value("operator", "")});
        QTest::newRow("a dataset filter in 28,000 brackets")
            << Refused::refused(postingText("/db/dataset/exec", bracketedSearch(28000).dump()), "error/errorMessage", "64")
            << Refused::refused(postingText("/db/dataset/exec", inLists.dump()), "error/errorMessage", "Token 1 ");
        const std::string deepest = nested(65, "[", "1", "]");
        QTest::newRow("40,000 objects, then nesting too deep")
            << Refused::refused(postingText("/patients/list", patientsPageWith(itemsThen(40000, "{}", deepest))), "Errors/0", "64")
            << Refused::refused(postingText("/patients/list", patientsPageWith(itemsThen(40000, "[]", deepest))), "Errors/0", "64");
        const auto pageTooFar = [](const std::string &item) {
            return Refused::refused(postingText("/hosp/w300/list", R"({"Page":9223372036854775807,"Options":)" + itemsThen(40000, item, item) + "}"),
                                    "Errors/0/message", "Page");
        };
        QTest::newRow("40,000 objects and a page past any count") << pageTooFar("{}") << pageTooFar("[]");
        QTest::newRow("an object of 40,000 keys")
            << Refused::refused(postingText("/patients/list", patientsPageWith(wideObject(40000))), "Errors/0", "1000")
            << Refused::taken(postingText("/patients/list", patientsPageWith(wideObject(40000, true))));
    }
    void refusalsCostWhatTheirBodiesCost()
    {
        QFETCH(Refused, refused);
        QFETCH(Refused, alike);
        qint64 least[2] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
        for (int round = 0; round < 5; ++round)
            for (int which = 0; which < 2; ++which) {
                const Refused &row = which ? alike : refused;
                QElapsedTimer took;
                took.start();
                const Answer a = row.send(port());
                least[which] = std::min(least[which], took.nsecsElapsed());
                QVERIFY2(row.readIn(a), qPrintable(QStringLiteral("HTTP %1: %2").arg(a.status).arg(QString::fromStdString(a.body.substr(0, 300)))));
            }
        const double ratio = double(least[0]) / double(std::max<qint64>(1, least[1]));
        QVERIFY2(ratio < 4, qPrintable(QStringLiteral("the refusal took %1 times as long as the body in lists (%2 ms against %3 ms)")
                                           .arg(ratio, 0, 'f', 1)
                                           .arg(least[0] / 1000000)
                                           .arg(least[1] / 1000000)));
    }

    // A request on a kept connection is answered as soon as one on a new
    // connection: the reply does not wait for the client's delayed
    // acknowledgement of its first part (before, about 40 ms every request
    // after the first). Counted, not timed closely: the answers that took
    // 30 ms or more on one kept connection, against as many on new ones, in
    // turn. The client sends its own parts at once, as only the backend's
    // replies are in question.
    void keptConnectionIsAnsweredAtOnce_data()
    {
        QTest::addColumn<bool>("posted");
        QTest::newRow("GET answered with text") << false;
        QTest::newRow("POST answered with JSON") << true;
    }
    void keptConnectionIsAnsweredAtOnce()
    {
        QFETCH(bool, posted);
        const auto ask = [posted](httplib::Client &client) {
            client.set_tcp_nodelay(true);
            return answerOf(posted ? client.Post("/hosp/w300/detail", R"({"Hosp":"4001"})", "application/json; charset=UTF-8")
                                   : client.Get("/hosp/admissionAllowed?patient=7001"));
        };
        httplib::Client kept = clientOf(port(), 30);
        kept.set_keep_alive(true);
        QCOMPARE(ask(kept).status, 200);
        constexpr int kRequests = 12;
        int slowOnKept = 0, slowOnNew = 0;
        for (int i = 0; i < kRequests; ++i)
            for (const bool onKept : {true, false}) {
                httplib::Client fresh = clientOf(port(), 30);
                QElapsedTimer took;
                took.start();
                const Answer a = ask(onKept ? kept : fresh);
                (onKept ? slowOnKept : slowOnNew) += took.elapsed() >= 30;
                QCOMPARE(a.status, 200);
            }
        QVERIFY2(slowOnKept <= slowOnNew + kRequests / 3,
                 qPrintable(QStringLiteral("%1 of %2 answers on a kept connection took 30 ms or more, %3 on new connections")
                                .arg(slowOnKept)
                                .arg(kRequests)
                                .arg(slowOnNew)));
    }

    // A scan whose barcode is read costs what its pixels cost: the texts a
    // picture carries are not inflated, a picture far past a page's size is
    // answered as one without a code, and the backend goes on.
    void scansOfAnyCostAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("barcode");
        const QByteArray scan = sampleFile("sample_scan_code128.png");
        QTest::newRow("the sample scan") << scan << 201 << QStringLiteral("TEP2026120503");
        QTest::newRow("a blank page") << sampleFile("sample_scan_blank.png") << 400 << QString();
        // Each just under what the reader inflates of one chunk, 140 of them.
        QByteArray texts;
        for (int i = 0; i < 140; ++i)
            texts += pictures::compressedTextChunk(i % 2 ? "iTXt" : "zTXt", 7900000);
        QTest::newRow("the sample scan with a gigabyte of compressed texts")
            << pictures::withPngChunks(scan, texts) << 201 << QStringLiteral("TEP2026120503");
        // Only the formats the route takes are read: the same scan drawn by an
        // SVG is a scan without a code; the same scan as a JPEG is read.
        const QImage page = QImage::fromData(scan, "png");
        const QByteArray drawn = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                                "width=\"%1\" height=\"%2\"><image width=\"%1\" height=\"%2\" "
                                                "xlink:href=\"data:image/png;base64,%3\"/></svg>")
                                     .arg(page.width())
                                     .arg(page.height())
                                     .arg(QString::fromLatin1(scan.toBase64()))
                                     .toUtf8();
        QTest::newRow("the sample scan drawn by an SVG") << drawn << 400 << QString();
        QTest::newRow("the sample scan as a JPEG") << pictures::written(page, "jpeg") << 201 << QStringLiteral("TEP2026120503");
        QImage wide(QSize(60000, 60000), QImage::Format_Mono);
        wide.fill(1);
        QTest::newRow("a black and white picture of 60000 × 60000") << pictures::written(wide, "png") << 400 << QString();
    }
    void scansOfAnyCostAreAnswered()
    {
        QFETCH(QByteArray, picture);
        QFETCH(int, status);
        QFETCH(QString, barcode);
        QVERIFY(!picture.isEmpty());
        const qint64 before = peakMemoryMb(backend.processId(), true);
        const Answer a = scanSent(port(), picture);
        QVERIFY2(backend.running(), backend.output().right(400).constData());
        // A page's pixels and their grey copy, not what the texts inflate to.
        if (before >= 0)
            QVERIFY2(peakMemoryMb(backend.processId(), false) - before < 300,
                     qPrintable(QStringLiteral("memory rose by %1 MiB").arg(peakMemoryMb(backend.processId(), false) - before)));
        QCOMPARE(a.status, status);
        if (!barcode.isEmpty())
            QCOMPARE(QString::fromStdString(a.at("responseEntity/barcode")), barcode);
        QCOMPARE(send(port(), "GET", "/hosp/admissionAllowed?patient=7001").status, 200);
    }

    // A body is read only as far as its request's limit (1 MiB for JSON,
    // 40 MiB for an upload): one announced longer is refused, in the route's
    // shape, while the body is still held back, and one sent in chunks as
    // soon as it passes the limit; before, the server waited for the body
    // and read it whole (a chunked one however long it ran) before a route
    // could refuse it. A body within its limit, in chunks too, is taken.
    void bodyIsReadOnlyAsFarAsItsLimit_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("mentions");
        const QByteArray json = "Content-Type: application/json\r\n";
        QTest::newRow("JSON announced at 2 MiB, its first byte sent")
            << requestHead("POST /patients/list", json + "Content-Length: 2097152\r\n") + "{" << 413 << QByteArray("2097152");
        QTest::newRow("an upload announced at 50 MiB, its first line sent")
            << requestHead("POST /medImage", "Content-Type: multipart/form-data; boundary=orvanta\r\nContent-Length: 52428800\r\n") + "--orvanta\r\n"
            << 413 << QByteArray("52428800");
        QByteArray past;
        for (int i = 0; i < 40; ++i)
            past += chunk(QByteArray(32768, 'a'));
        QTest::newRow("JSON sent in chunks past 1 MiB, more to come")
            << requestHead("POST /patients/list", json + "Transfer-Encoding: chunked\r\n") + past << 413 << QByteArray("1048576");
        QTest::newRow("JSON of one chunk announced at 2 MiB")
            << requestHead("POST /patients/list", json + "Transfer-Encoding: chunked\r\n") + "200000\r\n{" << 413 << QByteArray("1048576");
        QTest::newRow("JSON sent in chunks within 1 MiB")
            << requestHead("POST /patients/list", json + "Transfer-Encoding: chunked\r\n") + chunk(R"({"PageKey":"1",)") +
                   chunk(R"("PageMaxSize":"1"})") + "0\r\n\r\n"
            << 200 << QByteArray("TotalMatches");
    }
    void bodyIsReadOnlyAsFarAsItsLimit()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, status);
        QFETCH(QByteArray, mentions);
        std::unique_ptr<QTcpSocket> socket = connected(port());
        QVERIFY(socket);
        socket->write(sent);
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(30000)) {
        }
        // The reply, read while the rest of an announced body is held back.
        QByteArray reply = socket->readAll();
        while (!replyWhole(reply) && socket->waitForReadyRead(30000))
            reply += socket->readAll();
        QVERIFY2(reply.startsWith("HTTP/1.1 " + QByteArray::number(status)), reply.left(400).constData());
        QVERIFY2(reply.contains(mentions), reply.left(600).constData());
        QVERIFY2(backend.running(), backend.output().right(400).constData());
        QCOMPARE(send(port(), "GET", "/hosp/admissionAllowed?patient=7001").status, 200);
    }

    // A new client's request is answered at once while other connections
    // wait between requests or send their bodies slowly: none of them holds
    // it back. (Within a second, as a user expects; held back, it waits for
    // those connections to time out, five seconds.)
    void nobodyWaitsBehindIdleOrSlowConnections_data()
    {
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("uploads");
        QTest::newRow("no other connection") << 0 << 0;
        QTest::newRow("eight idle keep-alive connections") << 8 << 0;
        QTest::newRow("nine slow uploads") << 0 << 9;
    }
    void nobodyWaitsBehindIdleOrSlowConnections()
    {
        QFETCH(int, idle);
        QFETCH(int, uploads);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < idle; ++i) {
            std::unique_ptr<QTcpSocket> socket = connected(port());
            QVERIFY(socket);
            // One request answered; the connection is kept open for the next.
            socket->write("GET /hosp/admissionAllowed?patient=7001 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n");
            QByteArray reply;
            while (!reply.contains("false") && socket->waitForReadyRead(5000))
                reply += socket->readAll();
            QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.constData());
            held.push_back(std::move(socket));
        }
        for (int i = 0; i < uploads; ++i) {
            std::unique_ptr<QTcpSocket> socket = connected(port());
            QVERIFY(socket);
            // A megabyte announced, its first line sent, the rest still to come.
            socket->write("POST /medImage HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=orvanta\r\n"
                          "Content-Length: 1048576\r\n\r\n--orvanta\r\n");
            QVERIFY(socket->waitForBytesWritten(5000));
            held.push_back(std::move(socket));
        }
        QTest::qWait(300);
        QElapsedTimer waited;
        waited.start();
        const Answer a = send(port(), "GET", "/hosp/admissionAllowed?patient=7001", {}, 15);
        const qint64 ms = waited.elapsed();
        QCOMPARE(a.status, 200);
        QVERIFY2(ms < 1000, qPrintable(QStringLiteral("answered after %1 ms").arg(ms)));
    }

    // The ledger of ids is written with every kind at the first start and
    // read at each start: one ahead of the sample records is taken and
    // counted on from; one that is no JSON, lacks a kind (emptied, cut), or
    // whose next id of a kind is not a whole number at least the ids the
    // records hold, stops the backend with the file's path before it serves.
    void damagedLedgerStopsTheBackend_data()
    {
        QTest::addColumn<LedgerEdit>("edit");
        QTest::addColumn<bool>("starts");
        QTest::newRow("ahead of every sample record") << LedgerEdit([](Json ledger) {
            for (auto &[kind, next] : ledger.items())
                next = 900000;
            return ledger.dump();
        }) << true;
        QTest::newRow("not JSON") << replacedBy(R"({"Hosp": )") << false;
        QTest::newRow("emptied to {}") << replacedBy("{}") << false;
        QTest::newRow("without its patient ids") << without("Patient") << false;
        QTest::newRow("without the note documents' ids, of which no record is kept") << without("mednoteLink") << false;
        QTest::newRow("a patient id as text") << setting("Patient", "20012") << false;
        QTest::newRow("a stay id with a fraction") << setting("Hosp", 4301.5) << false;
        QTest::newRow("a negative stay id") << setting("Hosp", -5) << false;
        QTest::newRow("a stay id below the sample stays") << setting("Hosp", 5) << false;
    }
    void damagedLedgerStopsTheBackend()
    {
        QFETCH(LedgerEdit, edit);
        QFETCH(bool, starts);
        DevBackend started;
        QVERIFY2(started.start({QStringLiteral("--quiet")}), started.output().constData());
        started.stop();
        const QString file = started.stateFolder() + QStringLiteral("/ids.json");
        const Json written = ledgerIn(file);
        QVERIFY2(written.contains("Patient") && written.contains("mednoteLink"), written.dump().c_str());
        QVERIFY(writeFile(file, QByteArray::fromStdString(edit(written))));
        const bool listening = started.start({QStringLiteral("--quiet")});
        if (!starts) {
            QVERIFY(!listening);
            QCOMPARE(started.waitForExit(), 1);
            const QByteArray path = QDir(started.stateFolder()).filePath(QStringLiteral("ids.json")).toUtf8();
            QVERIFY2(started.output().contains(path), started.output().constData());
            return;
        }
        QVERIFY2(listening, started.output().constData());
        const Answer stay = post(started.port(), "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", "7003"}});
        QVERIFY2(std::atoll(stay.at("Data/Hosp").c_str()) >= 900000, stay.body.c_str());
    }

    // A ledger damaged while the backend serves never makes it give an id
    // again: one that lost a kind refuses the write as a server fault, and
    // one set back below what the run gave is counted on from what it gave.
    void damagedLedgerWhileServingGivesNoIdTwice_data()
    {
        QTest::addColumn<LedgerEdit>("edit");
        QTest::addColumn<bool>("taken");
        QTest::newRow("as written") << LedgerEdit([](Json ledger) { return ledger.dump(); }) << true;
        QTest::newRow("emptied to {}") << replacedBy("{}") << false;
        QTest::newRow("without its patient ids") << without("Patient") << false;
        QTest::newRow("its patient ids set back to the first sample") << setting("Patient", 1) << true;
    }
    void damagedLedgerWhileServingGivesNoIdTwice()
    {
        QFETCH(LedgerEdit, edit);
        QFETCH(bool, taken);
        DevBackend started;
        QVERIFY2(started.start({QStringLiteral("--quiet")}), started.output().constData());
        const auto made = [&started] {
            return post(started.port(), "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", uniqueName("Καθολικό")}}}});
        };
        const std::string first = made().at("Data/0/Patient");
        QVERIFY(!first.empty());
        const QString file = started.stateFolder() + QStringLiteral("/ids.json");
        QVERIFY(writeFile(file, QByteArray::fromStdString(edit(ledgerIn(file)))));
        const Answer next = made();
        QVERIFY2(next.at("Data/0/Patient") != first, next.body.c_str());
        if (taken) {
            QCOMPARE(next.status, 200);
            QVERIFY2(std::atoll(next.at("Data/0/Patient").c_str()) > std::atoll(first.c_str()), next.body.c_str());
        } else {
            QCOMPARE(next.status, 500);
            QCOMPARE(next.at("ResultCode"), std::string("500"));
            QVERIFY2(next.at("Message").find("ids.json") != std::string::npos, next.body.c_str());
        }
    }

    // An id handed out is not handed out again after a restart, whatever
    // became of the ledger meanwhile: its next id set back by hand below ids
    // given (though not below the sample's), or the ledger deleted beside
    // its lock, is counted on from the ids given.
    void idsGivenOutliveTheLedger_data()
    {
        QTest::addColumn<LedgerDamage>("damage");
        QTest::newRow("patient ids set back below the last given") << LedgerDamage([](const QString &file, long long last) {
            Json ledger = ledgerIn(file);
            ledger["Patient"] = last - 1;
            return writeFile(file, QByteArray::fromStdString(ledger.dump()));
        });
        QTest::newRow("deleted beside its lock") << LedgerDamage([](const QString &file, long long) { return QFile::remove(file); });
    }
    void idsGivenOutliveTheLedger()
    {
        QFETCH(LedgerDamage, damage);
        DevBackend started;
        QVERIFY2(started.start({QStringLiteral("--quiet")}), started.output().constData());
        const auto made = [&started] {
            const Answer a = post(started.port(), "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", uniqueName("Μετρητής")}}}});
            return std::atoll(a.at("Data/0/Patient").c_str());
        };
        long long last = 0;
        for (int i = 0; i < 3; ++i)
            last = made();
        QVERIFY(last > 0);
        started.stop();
        QVERIFY(damage(started.stateFolder() + QStringLiteral("/ids.json"), last));
        QVERIFY2(started.start({QStringLiteral("--quiet")}), started.output().constData());
        const long long next = made();
        QVERIFY2(next > last, qPrintable(QStringLiteral("gave %1 after %2").arg(next).arg(last)));
    }

    // A write whose id cannot be issued part way (the state folder's disk
    // full) is answered as a server fault and stores nothing of itself; sent
    // again, it is stored whole.
    void writeFailingPartWayStoresNothing_data()
    {
        QTest::addColumn<PartWay>("row");
        // A pending admission's initial state that asks for billing: its
        // doctors, its pricing record and three lines, five ids in all.
        const auto initialState = [](quint16 p) {
            return post(p, "/hosp/intialState", {{"ActiveUser", kStaff}, {"Hosp", "3101"}, {"HospAttendingDoctor", "103"}, {"PricingStatus", "1"}});
        };
        const auto billing = [](quint16 p) {
            const std::string attending = post(p, "/hosp/detail", {{"ActiveUser", kStaff}, {"Hosp", "3101"}}).at("Data/0/HospAttendingDoctor");
            const std::string pricings = post(p, "/pricing/list", {{"Filter", {{"PricingHosp", "3101"}}}}).at("Metrics/rowsTotal");
            const std::string lines = post(p, "/pricingDetail/list", {{"hosp", "3101"}}).at("Metrics/rowsTotal");
            return "attending " + attending + ", pricings " + pricings + ", lines " + lines;
        };
        const std::string billed = "attending 103, pricings 1, lines 3";
        QTest::newRow("initial state: the pricing record's id") << PartWay{1, {}, initialState, billing, billed};
        QTest::newRow("initial state: the first line's id") << PartWay{2, {}, initialState, billing, billed};
        QTest::newRow("initial state: the second line's id") << PartWay{3, {}, initialState, billing, billed};
        QTest::newRow("initial state: the last line's id") << PartWay{4, {}, initialState, billing, billed};
        // A discharge note made active: the note's id, then the reminder to
        // tell the family doctor.
        const auto discharge = [](quint16 p) {
            return post(p, "/discharge", {{"Κωδικός ΝΠΣ", "462237"}, {"ActiveUser", kStaff}, {"Κατάσταση", "Ενεργό"},
                                          {"ExitirioDateTime", "2026-03-01 12:00:00"}});
        };
        const auto discharged = [](quint16 p) {
            const Json note = send(p, "GET", "/discharge/462237").json();
            return std::string(note.value("Exitirio", std::string()).empty() ? "no note" : "a note") + " of status " +
                   note.value("ExitirioStatus", std::string()) + ", out " + note.value("Ημ/νια εξόδου", std::string());
        };
        const std::string out = "a note of status 3, out 01/03/2026";
        QTest::newRow("discharge: the note's id") << PartWay{1, {}, discharge, discharged, out};
        QTest::newRow("discharge: the family doctor's reminder's id") << PartWay{2, {}, discharge, discharged, out};
        // A case moved to another bed: the old one is freed for the new one only.
        const auto bedIn = [](const char *room) {
            return [room](quint16 p) {
                Json bed = {{"npsCode", "462237"}, {"patientName", "Ασθενής"}, {"room", room},       {"bed", "1"},
                            {"floor", "1"},        {"building", "1"},         {"clinic", "Α' Παιδιατρική"}, {"billingType", "INSURANCE"},
                            {"comments", ""},      {"admissionDate", "01/03/2026"}, {"admissionTime", "10:00"}};
                return send(p, "PUT", "/screen/n301/update?currentUser=g.papadopoulos%40orvanta.test", bed.dump());
            };
        };
        const auto bedsHeld = [](quint16 p) {
            std::string held;
            for (const Json &row : post(p, "/room/detail", {{"ActiveUser", kStaff}, {"Filter", {{"HospNpsCode", "462237"}}}}).json().value("Data", Json::array()))
                held += row.value("RoomName", std::string()) + "/" + row.value("RoomBed", std::string()) + " ";
            return held;
        };
        QTest::newRow("bed moved: the new bed's id") << PartWay{2, bedIn("41"), bedIn("42"), bedsHeld, "42/1 "};
    }
    void writeFailingPartWayStoresNothing()
    {
        QFETCH(PartWay, row);
        DevBackend started;
        QVERIFY2(started.start({QStringLiteral("--quiet"), QStringLiteral("--refuse-id"), QString::number(row.refusedId)}),
                 started.output().constData());
        const quint16 p = started.port();
        if (row.prepare)
            QCOMPARE(row.prepare(p).status, 200);
        const auto state = [&row, p] { return QString::fromStdString(row.state(p)); };
        const QString before = state();
        const Answer failed = row.write(p);
        QVERIFY2(failed.status == 500, failed.body.c_str());
        QCOMPARE(state(), before);
        const Answer again = row.write(p);
        QVERIFY2(again.status == 200, again.body.c_str());
        QCOMPARE(state(), QString::fromStdString(row.whole));
    }

    // A write the server fails (an id the ledger cannot write) is answered
    // 500 in the route's own shape, whose code or status says that the fault
    // is the server's, never that the request was refused.
    void serverFaultSaysItIsOne_data()
    {
        QTest::addColumn<Refused>("row");
        QTest::newRow("admission save") << Refused::fault(
            posting("/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", "7003"}}), "Errors/0/Code", "E_SERVER");
        QTest::newRow("ER visit") << Refused::fault(
            posting("/er", {{"ActiveUser", kStaff}, {"ERDate", "2026-03-01 10:00"}, {"ERPatientName", "ΔΟΚΙΜΗ"}}), "Errors/0/code", "E_SERVER");
        QTest::newRow("patient") << Refused::fault(
            posting("/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", "Σφάλμα Διακομιστή"}}}}), "ResultCode", "500");
        QTest::newRow("outside doctor") << Refused::fault(
            posting("/doctors", {{"ActiveUser", kStaff}, {"Data", {{"DoctorName", "Δρ. Σφάλμα"}}}}), "ResultCode", "500");
        QTest::newRow("W4 note") << Refused::fault(posting("/mednote/w4", {{"operation", "INSERT"}, {"mednoteHosp", 3051}}), "Errors/0/code", "E_SERVER");
        QTest::newRow("W111 line") << Refused::fault(
            posting("/pricingDetail", {{"mode", "INSERT"}, {"hospNpsCode", "462231"}, {"pricingDetailTotal", 10}}), "Errors/0/code", "E_SERVER");
    }
    void serverFaultSaysItIsOne()
    {
        QFETCH(Refused, row);
        DevBackend started;
        QVERIFY2(started.start({QStringLiteral("--quiet"), QStringLiteral("--refuse-id"), QStringLiteral("1")}), started.output().constData());
        const Answer a = row.send(started.port());
        QVERIFY2(row.readIn(a), qPrintable(QStringLiteral("HTTP %1: %2").arg(a.status).arg(QString::fromStdString(a.body))));
        QVERIFY2(a.body.find("Σφάλμα του server") != std::string::npos, a.body.c_str());
    }

    // The state folder is the user's own: made private when it is not
    // there, taken when it is the user's, and refused, with its path, when
    // others may write to it.
    void stateFolderIsTheUsersOwn_data()
    {
        QTest::addColumn<int>("existing"); // its permissions when there beforehand, -1 when not there
        QTest::addColumn<bool>("starts");
        QTest::newRow("made by the backend") << -1 << true;
        QTest::newRow("the user's own") << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) << true;
        QTest::newRow("others may write to it") << int(0x7777) << false;
    }
    void stateFolderIsTheUsersOwn()
    {
        QFETCH(int, existing);
        QFETCH(bool, starts);
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("state/orvanta-devserver"));
        if (existing >= 0) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(existing)));
        }
        DevBackend started;
        const bool listening = started.start({QStringLiteral("--quiet"), QStringLiteral("--state"), folder});
        if (!starts) {
            QVERIFY(!listening);
            QCOMPARE(started.waitForExit(), 1);
            QVERIFY2(started.output().contains(folder.toUtf8()), started.output().constData());
            return;
        }
        QVERIFY2(listening, started.output().constData());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(folder) & others, QFile::Permissions());
        QCOMPARE(QFile::permissions(folder + QStringLiteral("/ids.json")) & others, QFile::Permissions());
    }

    // The ledger is replaced by a file of its own: a link planted under the
    // name its new copy is written to is not written through, and ids are
    // still handed out.
    // The sample clinic is built afresh at each start, which of its stays
    // are discharged by then depending on the hour: built at any hour of the
    // day it needs the same ids (a fresh ledger is the same), and an hour
    // later it holds no id the ledger of the first start may have given, so
    // it starts on that ledger and leaves it as it was.
    void theSampleNeedsTheSameIdsAtEveryHour()
    {
        DevBackend first;
        QVERIFY2(first.start({QStringLiteral("--quiet")}), first.output().constData());
        first.stop();
        const QString file = first.stateFolder() + QStringLiteral("/ids.json");
        const std::string written = ledgerIn(file).dump();
        for (int hours = 2; hours <= 24; hours += 2) {
            const QStringList later{QStringLiteral("--quiet"), QStringLiteral("--sample-hours-ahead"), QString::number(hours)};
            DevBackend fresh;
            QVERIFY2(fresh.start(later), fresh.output().constData());
            fresh.stop();
            QCOMPARE(QString::fromStdString(ledgerIn(fresh.stateFolder() + QStringLiteral("/ids.json")).dump()),
                     QString::fromStdString(written));
            QVERIFY2(first.start(later), first.output().constData());
            first.stop();
            QCOMPARE(QString::fromStdString(ledgerIn(file).dump()), QString::fromStdString(written));
        }
    }

    void ledgerIsNeverWrittenThroughALink()
    {
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
        QVERIFY(writeFile(victim, "not the ledger\n"));
        DevBackend started;
        QVERIFY2(started.start({QStringLiteral("--quiet")}), started.output().constData());
        const QString ledger = started.stateFolder() + QStringLiteral("/ids.json");
        QVERIFY(QFile::link(victim, ledger + QStringLiteral(".new")));
        const Answer made = post(started.port(), "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", uniqueName("Σύνδεσμος")}}}});
        QVERIFY2(!made.at("Data/0/Patient").empty(), made.body.c_str());
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not the ledger\n"));
        QVERIFY(!QFileInfo(ledger).isSymLink());
        QVERIFY(!QFileInfo(ledger + QStringLiteral(".new")).exists());
    }
};

QTEST_MAIN(TestDevBackendLimits)
#include "tst_dev_backend_limits.moc"
