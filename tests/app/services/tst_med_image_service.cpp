/*
 * Drives the image repositories against a FixtureServer and checks both directions: what arrives
 * there, and what result or error comes back from the prepared reply. Before a test runs, init()
 * starts a new server, points the host at it, signs a user in and builds the repository. A test
 * then registers a route, calls the repository through await() and inspects lastRequest() or
 * requests(). Upload bodies are taken apart by multipartParts(), while JSON bodies are compared as
 * dumped text, so key order counts too. The tests of the type list and of the reply readers skip
 * the server and call fromJson directly.
 */
#include "models/medImage/get_med_image_request.h"
#include "models/medImage/get_med_image_response.h"
#include "models/medImage/set_med_image_request.h"
#include "models/medImage/set_med_image_response.h"
#include "repositories/image_repository.h"
#include "repositories/med_image_repository.h"
#include "services/core/multipart.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// One section of a multipart body. Headers are kept as a list in arrival order, so duplicates stay
// visible and headers.size() can show that an extra header line slipped in.
struct Part {
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Names match without regard to case and the first match wins. An absent header gives an empty
    // array, the same as a header with an empty value.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

// Splits a multipart/form-data body by the boundary its Content-Type names.
QList<Part> multipartParts(const FixtureServer::Request &request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    // An empty list means the body could not be read as multipart, so callers check the number of
    // parts before they index into it.
    if (!type.startsWith("multipart/form-data") || at < 0)
        return {};
    // 9 is the length of "boundary=". All that follows is taken as the boundary, so it has to be
    // the last parameter of the header.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    QList<Part> parts;
    // With delimiter "--b" and body "--b\r\nA: 1\r\n\r\nxy\r\n--b--", pos goes 0, 3, 5 and next is
    // 15. The chunk is then "A: 1\r\n\r\nxy", split is 4 and the part's body is "xy". pos moves to
    // 17, then 20, where "--" ends the loop.
    qsizetype pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the closing one, so no further part follows.
        if (request.body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        // The line break before a delimiter belongs to the delimiter and not to the content.
        // Searching for both together keeps two stray bytes out of the part's body.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, pos);
        // Without a closing delimiter the whole result is dropped, so a truncated body cannot pass
        // as a shorter list of parts.
        if (next < 0)
            return {};
        const QByteArray chunk = request.body.mid(pos, next - pos);
        // The first blank line ends the headers; later ones are content, as binary data may hold
        // the same four bytes.
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        Part part;
        for (const QByteArray &line : chunk.left(split).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            // The split is at the first colon, so a value may contain colons itself. Lines with no
            // colon, or with nothing before it, are skipped.
            if (colon > 0)
                part.headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
        }
        part.body = chunk.mid(split + 4);
        parts.append(part);
        // Steps over the line break only, leaving pos at the start of the delimiter, where the top
        // of the loop expects it.
        pos = next + 2;
    }
    return parts;
}

// One saved row. uploadOfBytes reads the "8801" back from it; the other uploads just need a reply
// that counts as success.
const char *const kSaveReply = R"({"Ok":"1","Entity":"MedImage","Data":[{"MedImage":"8801","MedImageTypeDescription":"Εξιτήριο"}]})";

} // namespace

class TestMedImageService : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    std::unique_ptr<MedImageRepository> repo;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. A new server has no routes
    // and no recorded requests, which the checks for an empty request list depend on. The host can
    // be set only once the server exists, as its URL comes from there.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs("ΓΙΑΤΡΟΣ1");
        repo = std::make_unique<MedImageRepository>(std::make_shared<MedImageService>());
    }

    void uploadOfBytes()
    {
        server->on("POST", "/medImage", FixtureServer::Reply::json(kSaveReply));
        SetMedImageRequest request;
        request.npsOnCreation = "Ν64-2231";
        request.sender = "ΓΙΑΤΡΟΣ1";
        request.type = "Εξιτήριο";
        Json map = request.toJson();
        // Binary bytes with a NUL inside: the length comes from the array, not from a count.
        static const char bytes[] = "%PDF-1.4\r\n\x00\xff binary\r\n--not-a-boundary\r\n%%EOF";
        // The minus one drops the terminator the compiler adds to the literal. The content also
        // has a line starting with two dashes, which must not be taken for a delimiter.
        const QByteArray pdf(bytes, sizeof bytes - 1);
        const auto r = await(repo->storeMedImageBytes(SessionScope(), map, pdf, "Εξιτήριο - Ν64-2231"));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        // The upload writes the signed-in user into the caller's own map, so the map differs after
        // the call.
        QCOMPARE(map["ActiveUser"], Json("ΓΙΑΤΡΟΣ1"));

        const auto sent = *server->lastRequest();
        const auto parts = multipartParts(sent);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].header("Content-Disposition"), QByteArray("form-data; name=\"request\""));
        // Parsing and dumping again removes differences in spacing but keeps the order of the
        // keys. Fields that were not set travel as null instead of being left out.
        QCOMPARE(Json::parse(parts[0].body.toStdString()).dump(),
                 std::string(R"({"MedImage":null,"MedImageNPSOnCreation":"Ν64-2231","MedImageSender":"ΓΙΑΤΡΟΣ1","MedImageLink":null,)"
                             R"("MedImageClinic":null,"MedImageType":"Εξιτήριο","MedImageFileCategory":null,)"
                             R"("MedImageUserDefinedCategory":null,"MedImageComments":null,"Deleted":null,"ActiveUser":"ΓΙΑΤΡΟΣ1"})"));
        QCOMPARE(parts[1].header("Content-Disposition"),
                 QByteArray("form-data; name=\"file\"; filename=\"") + QString("Εξιτήριο - Ν64-2231").toUtf8() + "\"");
        QCOMPARE(parts[1].header("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(parts[1].body, pdf);
        QVERIFY(sent.hasHeader("X-VERSION"));
        // value(0) gives a default row when the list is empty, so a bad reply fails the comparison
        // instead of reading out of range.
        QCOMPARE(SetMedImageResponse::fromJson(r.value()).data.value(0).medImage, QString("8801"));
    }

    // The "sent" column is the name as it must appear between the quotes of the header. A quote,
    // CR and LF become %22, %0D and %0A; the colon, slash, spaces and the UTF-8 bytes of Greek
    // letters stay as they are.
    void fileNameIsEscaped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("quote") << "a\"b.pdf" << QByteArray("a%22b.pdf");
        // Left as it is, this line break would end Content-Disposition and turn the rest of the
        // name into a header of its own.
        QTest::newRow("line break") << "a\r\nContent-Type: text/html.pdf" << QByteArray("a%0D%0AContent-Type: text/html.pdf");
        QTest::newRow("Greek") << "Παραπεμπτικό.pdf" << QString("Παραπεμπτικό.pdf").toUtf8();
    }
    void fileNameIsEscaped()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, sent);
        server->on("POST", "/medImage", FixtureServer::Reply::json(kSaveReply));
        Json map = SetMedImageRequest{}.toJson();
        QVERIFY(await(repo->storeMedImageBytes(SessionScope(), map, "x", name)).isOk());
        const auto parts = multipartParts(*server->lastRequest());
        QCOMPARE(parts.size(), 2);
        // Content-Disposition and Content-Type make two. A line break that got through in the name
        // would show up here as a third.
        QCOMPARE(parts[1].headers.size(), 2);
        QCOMPARE(parts[1].header("Content-Disposition"), "form-data; name=\"file\"; filename=\"" + sent + "\"");
    }

    void uploadOfAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("παραπεμπτικό ΕΚΑΒ.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xff\xd8\xff\xe0 jpeg bytes");
        // Closing flushes the buffered bytes to disk, so the upload finds the complete file under
        // the path.
        f.close();
        server->on("POST", "/medImage", FixtureServer::Reply::json(kSaveReply));
        Json map = [] { SetMedImageRequest r; r.npsOnCreation = "Ν64"; r.type = "12"; return r; }().toJson();
        const auto r = await(repo->storeMedImage(SessionScope(), map, path));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        const auto parts = multipartParts(*server->lastRequest());
        QCOMPARE(parts.size(), 2);
        // The quote directly before the name shows that the directory part of the path is not
        // sent. Spaces and Greek letters are left unescaped.
        QVERIFY(parts[1].header("Content-Disposition").endsWith(QString("filename=\"παραπεμπτικό ΕΚΑΒ.jpg\"").toUtf8()));
        QCOMPARE(parts[1].body, QByteArray("\xff\xd8\xff\xe0 jpeg bytes"));
    }

    // A file's size is looked at before any of it is read: one byte past the
    // bound is refused in the user's words and nothing is sent.
    void uploadSizeBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        // The bound itself is still accepted, so the check has to be "greater than" and not
        // "greater or equal".
        QTest::newRow("at the bound") << service::kUploadMaxBytes << true;
        QTest::newRow("one byte over") << service::kUploadMaxBytes + 1 << false;
    }
    void uploadSizeBound()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        const QString path = dir.filePath("σάρωση.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sets the length without building that much content in memory; the size is what decides
        // here, not the bytes.
        QVERIFY(f.resize(size));
        f.close();
        server->on("POST", "/medImage", FixtureServer::Reply::json(kSaveReply));
        Json map = SetMedImageRequest{}.toJson();
        const auto r = await(repo->storeMedImage(SessionScope(), map, path));
        if (sent) {
            QVERIFY2(r.isOk(), qPrintable(r.errorText()));
            QCOMPARE(multipartParts(*server->lastRequest()).value(1).body.size(), size);
        } else {
            QVERIFY(r.isError());
            QCOMPARE(r.error().kind(), FailureKind::Plain);
            // The shown size is rounded up to a tenth: one byte over reads as 32,1 MB. Rounding to
            // the nearest would print 32,0 and make the refusal look contradictory.
            QCOMPARE(r.errorText(), QStringLiteral("Το αρχείο «σάρωση.jpg» (32,1 MB) είναι μεγαλύτερο από 32 MB και δεν μπορεί να σταλεί."));
            QVERIFY(server->requests().empty());
        }
    }

    void unreadableFileSendsNothing()
    {
        Json map = Json::object();
        const auto r = await(repo->storeMedImage(SessionScope(), map, "/nonexistent/dir/scan.jpg"));
        QVERIFY(r.isError());
        QVERIFY(server->requests().empty());
    }

    // An empty name undoes the sign-in from init(). Upload, query and delete must each fail before
    // contacting the server, so one check of the request list after all three is enough.
    void notSignedInSendsNothing()
    {
        signInAs(QString());
        Json map = Json::object();
        QVERIFY(await(repo->storeMedImageBytes(SessionScope(), map, "x", "a.pdf")).isError());
        QVERIFY(await(repo->getMedImage(map)).isError());
        QVERIFY(await(repo->deleteMedImage(SessionScope(), map)).isError());
        QVERIFY(server->requests().empty());
    }

    void queryBody_data()
    {
        QTest::addColumn<bool>("withOptions");
        // JSON text spliced into the expected body as it stands, hence "null" for options that
        // were not set. IncludeDeleted is the text "false", not a boolean.
        QTest::addColumn<std::string>("options");
        QTest::newRow("without options") << false << std::string("null");
        QTest::newRow("with options") << true << std::string(R"({"IncludeDeleted":"false"})");
    }
    void queryBody()
    {
        QFETCH(bool, withOptions);
        QFETCH(std::string, options);
        server->on("POST", "/medImage/detail", FixtureServer::Reply::json(R"({"Data":[]})"));
        GetMedImageRequest query;
        query.filter.type = "Εξιτήριο";
        query.filter.hosp = "3051";
        if (withOptions)
            query.options = GetMedImageOptions{"false"};
        Json map = query.toJson();
        QVERIFY(await(repo->getMedImage(map)).isOk());
        QCOMPARE(bodyJson(*server->lastRequest()).dump(),
                 R"({"Filter":{"MedImage":null,"MedImageNPSOnCreation":null,"MedImageUserDefinedCategory":null,)"
                 R"("MedImageSender":null,"MedImageWriter":null,"MedImageType":"Εξιτήριο","MedImageFileCategory":null,)"
                 R"("Hosp":"3051","HospNpsCode":null,"PatientName":null,"MedImageEmailSubject":null,"DateFrom":null,"DateTo":null},)"
                 R"("Paging":null,"Options":)" + options + R"(,"ActiveUser":"ΓΙΑΤΡΟΣ1"})");
    }

    // The reply has none of the fields the response records know, which shows that delete hands
    // back the parsed JSON without reading it into a record.
    void deleteGivesTheReplyAsIs()
    {
        server->on("POST", "/medImage/delete", FixtureServer::Reply::json(R"({"whatever":[1,2]})"));
        Json map = [] { SetMedImageRequest r; r.medImage = "8801"; r.deleted = "ΝΑΙ"; return r; }().toJson();
        const auto r = await(repo->deleteMedImage(SessionScope(), map));
        QVERIFY2(r.isOk(), qPrintable(r.errorText()));
        QCOMPARE(r.value().dump(), std::string(R"({"whatever":[1,2]})"));
        QCOMPARE(server->lastRequest()->path, QByteArray("/medImage/delete"));
    }

    // An HTTP failure gives the same wording for both routes, with the status number at the end.
    void statusText()
    {
        server->on("POST", "/medImage", FixtureServer::Reply::withStatus(413));
        server->on("POST", "/medImage/detail", FixtureServer::Reply::withStatus(500));
        Json map = Json::object();
        QCOMPARE(await(repo->storeMedImageBytes(SessionScope(), map, "x", "a")).errorText(), QString("MedImage API response: 413"));
        QCOMPARE(await(repo->getMedImage(map)).errorText(), QString("MedImage API response: 500"));
    }

    void typeFromTheList_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("type"); // "-" for none
        // Two entries of the list carry this description, with the values 41 and 99. The first one
        // wins, so "41" is expected.
        QTest::newRow("discharge note") << QByteArray(R"({"MedImageTypeDescription":"Εξιτήριο"})") << "41";
        QTest::newRow("no match") << QByteArray(R"({"MedImageTypeDescription":"Παραπεμπτικό"})") << "-";
        QTest::newRow("no description") << QByteArray(R"({})") << "-";
        // The list holds the number 7 here and the record's type is a text, so the value has to
        // come out as "7".
        QTest::newRow("number value") << QByteArray(R"({"MedImageTypeDescription":"Αριθμός"})") << "7";
    }
    void typeFromTheList()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, type);
        const QList<Enum> types{Enum(QString("Εξιτήριο"), Json("41")), Enum(QString("Αριθμός"), Json(7)),
                                Enum(QString("Εξιτήριο"), Json("99"))};
        const auto reply = GetMedImageResponse::fromJson(Json::parse(("{\"Data\":[" + row + "]}").constData()), types);
        QCOMPARE(reply.data.size(), 1);
        QCOMPARE(reply.data[0].type, type == "-" ? std::nullopt : std::optional<QString>(type));
    }

    // Absent and null members count as empty, whereas a member of the wrong JSON type makes the
    // reader throw. Both readers must agree on all rows.
    void readers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("rows"); // -1: unreadable
        QTest::newRow("empty") << QByteArray("{}") << 0;
        QTest::newRow("Data null") << QByteArray(R"({"Data":null,"Ok":null})") << 0;
        QTest::newRow("Ok a boolean") << QByteArray(R"({"Ok":true})") << -1;
        QTest::newRow("Warnings a list") << QByteArray(R"({"Warnings":[]})") << -1;
        QTest::newRow("Data an object") << QByteArray(R"({"Data":{}})") << -1;
        QTest::newRow("row a text") << QByteArray(R"({"Data":["x"]})") << -1;
        QTest::newRow("row value a number") << QByteArray(R"({"Data":[{"MedImage":8801}]})") << -1;
        // The empty second row still counts, as no field of a row is required. The escaped slashes
        // must come out as plain ones in the link.
        QTest::newRow("two rows") << QByteArray(R"({"Data":[{"MedImageLink":"https:\/\/drive/1"},{}]})") << 2;
    }
    void readers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, rows);
        const Json obj = Json::parse(reply.constData());
        for (int which = 0; which < 2; ++which) {
            try {
                const int got = which == 0 ? int(SetMedImageResponse::fromJson(obj).data.size())
                                           : int(GetMedImageResponse::fromJson(obj, {}).data.size());
                // A size is never negative, so a reader that accepts a reply marked -1 fails here
                // instead of passing unnoticed.
                QCOMPARE(got, rows);
                if (which == 0 && rows == 2)
                    QCOMPARE(SetMedImageResponse::fromJson(obj).data[0].link, QString("https://drive/1"));
                if (which == 1 && rows == 0)
                    QCOMPARE(GetMedImageResponse::fromJson(obj, {}).ok, QString(""));
            } catch (const OVFailure &f) {
                // Also catches the opposite case: a reader that throws on a valid reply arrives
                // here with rows at 0 or 2 and fails.
                QCOMPARE(rows, -1);
                QCOMPARE(f.kind(), FailureKind::Format);
            }
        }
    }

    // ---- the document bytes by link ---------------------------------------------------

    void imageByLink_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // "" Ok, "*" any format failure
        // Twelve base64 characters with one padding sign decode to the eight bytes of the PNG
        // signature.
        QTest::newRow("image") << 200 << QByteArray(R"({"base64Image":"iVBORw0KGgo="})") << QByteArray("\x89PNG\r\n\x1a\n") << "";
        QTest::newRow("empty image") << 200 << QByteArray(R"({"base64Image":""})") << QByteArray() << "";
        QTest::newRow("missing") << 200 << QByteArray(R"({"image":"iVBO"})") << QByteArray() << "*";
        QTest::newRow("not a text") << 200 << QByteArray(R"({"base64Image":12})") << QByteArray() << "*";
        // Decoding has to be strict. Qt's default base64 decoding skips characters it does not
        // know and would return wrong bytes without an error.
        QTest::newRow("bad characters") << 200 << QByteArray(R"({"base64Image":"iVBO$$Rw=="})") << QByteArray() << "*";
        QTest::newRow("URL alphabet") << 200 << QByteArray(R"({"base64Image":"-_-_"})") << QByteArray() << "*";
        QTest::newRow("Greek letters") << 200 << QByteArray(R"({"base64Image":"αβγδ"})") << QByteArray() << "*";
        QTest::newRow("a list") << 200 << QByteArray(R"([])") << QByteArray() << "*";
        QTest::newRow("not found") << 404 << QByteArray(R"({})") << QByteArray() << "Obtain Drive Image API response: 404";
    }
    void imageByLink()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        signInAs(QString()); // needs nobody
        server->on("POST", "/acquireImage", FixtureServer::Reply::json(reply, status));
        ImageRepository images(std::make_shared<ImageService>());
        const auto r = await(images.getImageByGoogleDriveLink("https://drive.google.com/file/d/1AbC/view"));
        // moc reads a double slash inside a raw string as a comment, hence the plain literal
        QCOMPARE(bodyJson(*server->lastRequest()).dump(), std::string("{\"driveLink\":\"https://drive.google.com/file/d/1AbC/view\"}"));
        if (error.isEmpty()) {
            QVERIFY2(r.isOk(), qPrintable(r.errorText()));
            QCOMPARE(r.value(), bytes);
        } else if (error == "*") {
            // For "*" the kind of failure is compared and the text left open, since the rows fail
            // for different reasons.
            QCOMPARE(r.error().kind(), FailureKind::Format);
        } else {
            QCOMPARE(r.errorText(), error);
        }
    }
};

// Runs under a QCoreApplication, so there is an event loop but no need for a display. The moc
// include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMedImageService)
#include "tst_med_image_service.moc"
