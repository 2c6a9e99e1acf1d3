/*
 * Drives the document slots of the admission wizard against a fixture server and checks both the
 * requests that went out and what the slots hold afterwards. Save and load tests script the
 * replies first, load a case with goToTep, put a picked file in a slot, then run _storeImage for
 * that slot or saveTepDetails for the whole case. A reply registered later for the same path takes
 * the place of the earlier one, which is how a test makes a step fail and then succeed. Scaling
 * and picking work on files in a temporary directory, and the preview tests feed bytes straight to
 * the widgets.
 */
#include "n32_fixture.h"

#include "ui/core/ui/messenger.h"
#include "services/core/multipart.h"
#include "support/picture_files.h"
#include "support/reply_gate.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "utils/bottom_sheet_service.h"
#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"
#include "utils/file_picker.h"

#include "../../core/kit_test_util.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Reply = FixtureServer::Reply;

// A stored-document row of the query reply.
Json n32DocRow(const std::string &id, const std::string &description, const std::string &nps, const std::string &link)
{
    // The row has a description but no MedImageType, so the slot has to be found from the
    // description; a text that matches no type leaves the row without a slot.
    return Json{{"MedImage", id}, {"MedImageNPSOnCreation", nps}, {"MedImageLink", link}, {"MedImageTypeDescription", description}};
}

// The envelope of a successful query: Ok is "1" and Error is empty. A refusal also arrives as a
// normal reply, with Ok "0" and a text in Error, as replacedDocumentNotDeleted builds it.
QByteArray n32DocReply(const Json &rows)
{
    return QByteArray::fromStdString(Json{{"Ok", "1"}, {"Entity", "MedImage"}, {"Data", rows}, {"Warnings", ""}, {"Error", ""}}.dump());
}

// An image of that size and format, as a file would hold it.
QByteArray n32ImageBytes(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels; filling it makes the encoded bytes
    // depend on size and format alone.
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    // The buffer writes into bytes through a pointer, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Reads the size through QImageReader without decoding the pixels, which keeps the check cheap for
// large pictures. Bytes that are no image give an invalid QSize.
QSize n32SizeOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).size();
}

// A buffer has no file name, so the format comes from the content. This is what shows that a
// re-encoded picture kept its format, whatever its name says.
QByteArray n32FormatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).format();
}

// A pending admission with code 452801 and its documents, on the fixture.
struct N32DocsSetup {
    // Members are destroyed in reverse order, so this reference to the view model goes first, then
    // the window, and the server that answers them last.
    N32Backend b;
    TestWindow win;
    // Tests that enter the wizard again replace this with what wizard()->open() returns, so code
    // after that point works on the newly opened stay.
    std::shared_ptr<N32ViewModel> vm;
    // The constructor returns with the load finished, so a test starts with its slots filled from
    // docRows. A test that needs another answer for a save registers it after construction.
    explicit N32DocsSetup(const Json &docRows, TestWindow::Shape shape = TestWindow::Shape::rootIsWindow)
        : win(QSize(1000, 700), shape)
    {
        N32Backend::signInDoctor();
        b.answerSave();
        // The two rows refer to each other: the ER row 1501 carries the code 452801, and the
        // stay's row carries that code and 1501. The documents are then queried by the code.
        b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1501", "452801")}))));
        b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array({N32Backend::hospRow("452801", "1501")}))));
        b.server.on("POST", "/medImage/detail", Reply::json(n32DocReply(docRows)));
        b.server.on("POST", "/acquireImage", [](const FixtureServer::Request &r) {
            const Json body = bodyJson(r);
            const std::string link = body.at("driveLink").get<std::string>();
            return Reply::json(QByteArray::fromStdString(
                Json{{"base64Image", QByteArray::fromStdString("bytes of " + link).toBase64().toStdString()}}.dump()));
        });
        // The replies above have to be registered before this load, which asks for the ER row, the
        // stay, the document list and then the pictures.
        vm = b.makeViewModel();
        await(vm->goToTep(QStringLiteral("1501")));
    }
    // An empty string stands for no messenger and for no message on screen alike, so comparing
    // with a text also proves that a message is shown.
    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data supplies the
// rows for the one of the same name without it, and each row is a run of its own.
class TestN32Documents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test and each data row, failed ones included, so a picker answer set by
    // picking() cannot reach the next run.
    void cleanup() { FilePicker::setOverride({}); }
    void loadFillsTheSlots();
    void loadWithoutCodeAsksNothing();
    void failedFetchEndsTheLoad();
    void unchangedSlotIsNotUploaded();
    void replacementUploadsThenDeletes();
    void failedUploadKeepsTheStoredImage();
    void twoReplacementsDeleteTheRightIds();
    void retriedDeleteOnlyWhileListed_data();
    void retriedDeleteOnlyWhileListed();
    void noCodeNoUpload();
    void uploadOutsideASaveBelongsToTheCaseShown();
    void unstoredStepIsSaidAboveTheResultSheet_data();
    void unstoredStepIsSaidAboveTheResultSheet();
    void replacedDocumentNotDeleted_data();
    void replacedDocumentNotDeleted();
    void scaling_data();
    void scaling();
    void picking_data();
    void picking();
    void previewDecodedAtItsSize();
    void previewSaysWhyAPictureIsNotShown_data();
    void previewSaysWhyAPictureIsNotShown();
};

// The six rows take one case each: 8701 fills its slot, 8702 repeats its type, 8703 has an unknown
// description, the fourth has no id, 8705 belongs to another code, and 8706 fills an ER slot.
void TestN32Documents::loadFillsTheSlots()
{
    const Json rows = Json::array({
        n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first"),
        n32DocRow("8702", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/second"),
        n32DocRow("8703", "Άγνωστος τύπος", "452801", "https://drive.test/unknown"),
        n32DocRow("", "Φύλλο ιστορικού", "452801", "https://drive.test/no-id"),
        n32DocRow("8705", "Ιατρικές οδηγίες", "999999", "https://drive.test/other-case"),
        n32DocRow("8706", "Φύλλο Ασθενούς Τ.Ε.Π.", "452801", "https://drive.test/er-sheet"),
    });
    N32DocsSetup s(rows);
    QVERIFY(!s.vm->lastError());
    // The query is already filtered by code; the row of 999999 in the reply checks that the view
    // model compares the code itself as well.
    const Json query = bodyJson(s.b.requestsTo("/medImage/detail").front());
    QCOMPARE(query["Filter"]["MedImageNPSOnCreation"], Json("452801"));
    // Two rows of a type: the first wins.
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("8701")));
    QCOMPARE(s.vm->admissionRawImage1(), std::optional(QByteArray("bytes of https://drive.test/first")));
    QCOMPARE(s.vm->erData().erImage2.medImage, std::optional(QStringLiteral("8706")));
    // A document that came from the backend leaves its slot's status at unknown; a newly picked
    // one turns it to warning, as picking_data shows.
    QCOMPARE(s.vm->erImage2Status(), OVStatusValue::unknown);
    // An empty id gives an empty slot, link or not; another case's row fills nothing.
    QVERIFY(!s.vm->admissionData().admissionImage6.medImage);
    QVERIFY(!s.vm->admissionRawImage6());
    QVERIFY(!s.vm->admissionData().admissionImage9.medImage);
    // An empty slot still has its type code, which an upload into it needs.
    QCOMPARE(s.vm->admissionData().admissionImage9.type, std::optional(QStringLiteral("60")));
    QStringList fetched;
    for (const auto &r : s.b.requestsTo("/acquireImage"))
        fetched << QString::fromStdString(bodyJson(r).at("driveLink").get<std::string>());
    // Pictures are fetched just for the two rows that got a slot, and in slot order: the ER sheet
    // comes first although its row is last in the reply.
    QCOMPARE(fetched, (QStringList{"https://drive.test/er-sheet", "https://drive.test/first"}));
    // The slot whose description matched no type stays empty too.
    for (int i = 0; i < N32ViewModel::kSlotCount; ++i)
        QVERIFY(s.vm->slot(i).medImage.value_or(QString()) != QStringLiteral("8703"));
}

// An ER row with an empty code has no admission to look documents up by. The load then ends
// normally, without an error, a document query or a busy message left behind.
void TestN32Documents::loadWithoutCodeAsksNothing()
{
    N32Backend b;
    b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1501", "")}))));
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
    auto vm = b.makeViewModel();
    await(vm->goToTep(QStringLiteral("1501")));
    QVERIFY(!vm->lastError());
    QVERIFY(b.requestsTo("/medImage/detail").empty());
    QVERIFY(!vm->busyMessage());
}

// The list arrives but the pictures do not. The load has to report the error and also leave the
// busy state, or the wizard would stay blocked.
void TestN32Documents::failedFetchEndsTheLoad()
{
    N32Backend b;
    b.answerSave();
    b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1501", "452801")}))));
    b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array({N32Backend::hospRow("452801", "1501")}))));
    b.server.on("POST", "/medImage/detail",
                Reply::json(n32DocReply(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/a"),
                                                     n32DocRow("8702", "Ιατρικές οδηγίες", "452801", "https://drive.test/b")}))));
    b.server.on("POST", "/acquireImage", Reply::withStatus(404));
    auto vm = b.makeViewModel();
    await(vm->goToTep(QStringLiteral("1501")));
    QVERIFY(vm->lastError());
    QVERIFY(vm->lastError()->toString().contains(QStringLiteral("404")));
    // Two documents are listed and one is asked for: the first failed fetch stops the rest.
    QCOMPARE(b.requestsTo("/acquireImage").size(), size_t(1));
    QVERIFY(!vm->isBusy->value());
    // The list gave the id 8701, yet the slot stays empty, so it never shows an id without its
    // picture.
    QVERIFY(!vm->admissionData().admissionImage1.medImage);
}

// A picked file with the very bytes already stored counts as unchanged, whatever its name. Storing
// it succeeds without an upload or a delete.
void TestN32Documents::unchangedSlotIsNotUploaded()
{
    N32DocsSetup s(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first")}));
    const QByteArray stored = *s.vm->admissionRawImage1();
    s.vm->onUpdateAdmissionImage1(N32PickedFile{stored, QStringLiteral("same.png")});
    // The second argument is the slot's index: 0 is erImage1 and 2 is admissionImage1, the same
    // numbering pickSlotImage takes. True means that nothing failed, not that something was sent.
    QVERIFY(await(s.vm->_storeImage(s.vm->admissionData().admissionImage1, 2)));
    QVERIFY(s.b.requestsTo("/medImage").empty());
    QVERIFY(s.b.requestsTo("/medImage/delete").empty());
}

// The new document goes up before the old one is deleted, so a failure between the two leaves one
// document too many instead of none.
void TestN32Documents::replacementUploadsThenDeletes()
{
    N32DocsSetup s(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first")}));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("new scan"), QStringLiteral("new.png")});
    QVERIFY(await(s.vm->_storeImage(s.vm->admissionData().admissionImage1, 2)));
    const auto all = s.b.savePaths();
    // indexOf compares whole paths, so the cut starts at the upload itself; the comparison then
    // fixes the order and also that nothing follows the delete.
    QCOMPARE(all.mid(all.indexOf("/medImage")), (QList<QByteArray>{"/medImage", "/medImage/delete"}));
    const Json deleted = bodyJson(s.b.requestsTo("/medImage/delete").front());
    QCOMPARE(deleted["MedImage"], Json("8701"));
    QCOMPARE(deleted["MedImageLink"], Json("https://drive.test/first"));
    // The list row had no type, so the 52 sent here comes from the slot.
    QCOMPARE(deleted["MedImageType"], Json("52"));
    QCOMPARE(deleted["MedImageNPSOnCreation"], Json("452801"));
    QCOMPARE(deleted["MedImageSender"], Json("gpapadopoulos"));
    QCOMPARE(deleted["Deleted"], Json("ΝΑΙ"));
    QVERIFY(deleted["MedImageClinic"].is_null() && deleted["MedImageComments"].is_null());
    // The body carries the file and its JSON record together, so it is searched as bytes. The
    // quoted pieces match compact JSON, without a space after the colon.
    const QByteArray upload = s.b.requestsTo("/medImage").front().body;
    QVERIFY(upload.contains("new scan"));
    QVERIFY(upload.contains("\"MedImageType\":\"52\""));
    // The slot takes over the new id and bytes at once. Without that, the next replacement would
    // delete 8701 again and a repeated save would upload the same scan twice.
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("9001")));
    QCOMPARE(s.vm->admissionRawImage1(), std::optional(QByteArray("new scan")));
}

// When the upload fails, _storeImage returns false and stops before the delete. The slot keeps the
// old id together with the old bytes, so what it shows is still what the backend holds.
void TestN32Documents::failedUploadKeepsTheStoredImage()
{
    N32DocsSetup s(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first")}));
    s.b.server.on("POST", "/medImage", Reply::withStatus(500));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("new scan"), QStringLiteral("new.png")});
    QVERIFY(!await(s.vm->_storeImage(s.vm->admissionData().admissionImage1, 2)));
    QVERIFY(s.b.requestsTo("/medImage/delete").empty());
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("8701")));
    QCOMPARE(s.vm->admissionRawImage1(), std::optional(QByteArray("bytes of https://drive.test/first")));
}

// Each replacement deletes the document it replaced: the first upload becomes 9001 and deletes
// 8701, the second becomes 9002 and deletes 9001.
void TestN32Documents::twoReplacementsDeleteTheRightIds()
{
    N32DocsSetup s(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first")}));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("second"), QStringLiteral("b.png")});
    QVERIFY(await(s.vm->_storeImage(s.vm->admissionData().admissionImage1, 2)));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("third"), QStringLiteral("c.png")});
    QVERIFY(await(s.vm->_storeImage(s.vm->admissionData().admissionImage1, 2)));
    QStringList deletedIds;
    for (const auto &r : s.b.requestsTo("/medImage/delete"))
        deletedIds << QString::fromStdString(bodyJson(r).at("MedImage").get<std::string>());
    QCOMPARE(deletedIds, (QStringList{"8701", "9001"}));
    // The link of 9001 was in no list; it came with the upload's reply, so the slot has to keep
    // that as well as the id.
    QCOMPARE(bodyJson(s.b.requestsTo("/medImage/delete").back())["MedImageLink"], Json("https://drive.test/9001"));
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("9002")));
}

// Three ways for the delete to fail, each with and without entering the wizard again before the
// next save: six runs.
void TestN32Documents::replacedDocumentNotDeleted_data()
{
    QTest::addColumn<int>("failure"); // 0: a 500, 1: the connection dropped, 2: the reply's own error
    QTest::addColumn<bool>("reopened");
    const char *names[] = {"delete answers 500", "delete's connection dropped", "delete refused in the reply"};
    for (int failure = 0; failure < 3; ++failure)
        for (bool reopened : {false, true})
            QTest::addRow("%s%s", names[failure], reopened ? ", opened again" : "") << failure << reopened;
}

// A new document replaces a stored one and the old one's delete does not go
// through: the user is told that the old one stays (or may stay), a load
// shows the new one, and the next save deletes the old one.
void TestN32Documents::replacedDocumentNotDeleted()
{
    QFETCH(int, failure);
    QFETCH(bool, reopened);
    N32DocsSetup s(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first")}));
    // The third case is a normal HTTP reply whose body says Ok "0", so success has to be read from
    // the body as well as from the status.
    Reply failed = Reply::withStatus(500);
    if (failure == 1)
        failed.drop = true;
    else if (failure == 2)
        failed = Reply::json(QByteArray::fromStdString(
            Json{{"Ok", "0"}, {"Entity", "MedImage"}, {"Data", Json::array()}, {"Warnings", ""}, {"Error", "Δεν βρέθηκε η εικόνα 8701."}}.dump()));
    s.b.server.on("POST", "/medImage/delete", failed);
    // The save updates the case it loaded.
    s.b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("3051", "452801")));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("new scan"), QStringLiteral("new.png")});
    await(s.vm->saveTepDetails());
    // One attempt per save: the failed delete is not repeated within the same save.
    QCOMPARE(s.b.requestsTo("/medImage/delete").size(), size_t(1));
    // Said as far as it holds: a later save of this run deletes them.
    const QString when = QStringLiteral(" Θα διαγραφούν με την επόμενη αποθήκευση της εισαγωγής, αν γίνει πριν κλείσει η "
                                        "εφαρμογή ή αλλάξει η σύνδεση.");
    // A dropped connection leaves the outcome open, since the backend may have deleted the
    // document before the line broke. The text then says that it is not known, while a 500 or a
    // refusal is told as not deleted.
    const QString said = failure == 1 ? QStringLiteral("Δεν είναι γνωστό αν διαγράφηκαν τα παλιά έγγραφα που αντικαταστάθηκαν: "
                                                       "[Παραπεμπτικό εισαγωγής].") + when
                                      : QStringLiteral("Δεν διαγράφηκαν τα παλιά έγγραφα που αντικαταστάθηκαν: "
                                                       "[Παραπεμπτικό εισαγωγής].") + when;
    QCOMPARE(s.snack(), QStringLiteral("Αποθηκεύτηκε\n") + said);
    // The replacement itself succeeded, so the slot shows 9001 whatever became of the old
    // document.
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("9001")));

    if (reopened) {
        // The backend lists both, the old one first.
        s.b.server.on("POST", "/medImage/detail",
                      Reply::json(n32DocReply(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first"),
                                                           n32DocRow("9001", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/9001")}))));
        // By the rule that the first row of a type wins, 8701 would fill the slot. That 9001 does
        // shows that the pending delete is remembered past this new opening and its row passed
        // over.
        s.vm = s.vm->wizard()->open();
        await(s.vm->goToTep(QStringLiteral("1501")));
        QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("9001")));
        QCOMPARE(s.vm->admissionRawImage1(), std::optional(QByteArray("bytes of https://drive.test/9001")));
    }
    // From here on the delete succeeds. Without the reopening, the list still answers with the
    // setup's row 8701, so the old document is still found there.
    s.b.server.on("POST", "/medImage/delete", Reply::json(N32Backend::imageReply("8701", "https://drive.test/first")));
    // Clears the first save's message, so that the text read next belongs to the second save.
    s.win.host->messenger()->clearSnackBars();
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), QStringLiteral("Αποθηκεύτηκε"));
    const auto deletes = s.b.requestsTo("/medImage/delete");
    QCOMPARE(deletes.size(), size_t(2));
    QCOMPARE(bodyJson(deletes.back())["MedImage"], Json("8701"));
    QCOMPARE(bodyJson(deletes.back())["Deleted"], Json("ΝΑΙ"));
    // Still the one upload of the first save: the slot's bytes equal the stored ones by now.
    QCOMPARE(s.b.requestsTo("/medImage").size(), size_t(1));
    // Done once: a third save deletes nothing.
    await(s.vm->saveTepDetails());
    QCOMPARE(s.b.requestsTo("/medImage/delete").size(), size_t(2));
}

// Each row names what the backend answers when the next save comes back to the failed delete. The
// column done tells whether that save settles the matter or leaves it for a third.
void TestN32Documents::retriedDeleteOnlyWhileListed_data()
{
    QTest::addColumn<QString>("later"); // what the backend says of the old document at the next save
    QTest::addColumn<int>("deletes");   // deletes the next save sends
    QTest::addColumn<bool>("done");     // nothing left for a third save
    QTest::addColumn<QString>("snack");
    // The message when the document stays pending. A list that cannot be read gives the same text
    // as a refused delete: nothing was sent, so the old document is certainly still there.
    const QString kept = QStringLiteral("Αποθηκεύτηκε\nΔεν διαγράφηκαν τα παλιά έγγραφα που αντικαταστάθηκαν: [Παραπεμπτικό "
                                        "εισαγωγής]. Θα διαγραφούν με την επόμενη αποθήκευση της εισαγωγής, αν γίνει πριν "
                                        "κλείσει η εφαρμογή ή αλλάξει η σύνδεση.");
    QTest::newRow("still listed") << "listed" << 1 << true << QStringLiteral("Αποθηκεύτηκε");
    QTest::newRow("no longer listed") << "gone" << 0 << true << QStringLiteral("Αποθηκεύτηκε");
    QTest::newRow("listed, its delete not found") << "not found" << 1 << true << QStringLiteral("Αποθηκεύτηκε");
    QTest::newRow("the list fails") << "no list" << 0 << false << kept;
}

// A replaced document whose delete failed is deleted by a later save only
// once the backend it goes to still lists it for the case; one that is gone,
// or that the delete does not find, is done with.
void TestN32Documents::retriedDeleteOnlyWhileListed()
{
    QFETCH(QString, later);
    QFETCH(int, deletes);
    QFETCH(bool, done);
    QFETCH(QString, snack);
    N32DocsSetup s(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first")}));
    s.b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("3051", "452801")));
    s.b.server.on("POST", "/medImage/delete", Reply::withStatus(500));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("new scan"), QStringLiteral("new.png")});
    await(s.vm->saveTepDetails());
    // The state the rows start from: one delete tried and failed, so 8701 is pending.
    QCOMPARE(s.b.requestsTo("/medImage/delete").size(), size_t(1));

    const Json fresh = n32DocRow("9001", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/9001");
    if (later == QLatin1String("gone"))
        s.b.server.on("POST", "/medImage/detail", Reply::json(n32DocReply(Json::array({fresh}))));
    else if (later == QLatin1String("no list"))
        s.b.server.on("POST", "/medImage/detail", Reply::withStatus(500));
    else
        s.b.server.on("POST", "/medImage/detail",
                      Reply::json(n32DocReply(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801",
                                                                     "https://drive.test/first"),
                                                           fresh}))));
    // A 404 means the document is no longer there, which is what the delete was for, so it settles
    // the matter. The 500 above did not.
    s.b.server.on("POST", "/medImage/delete",
                  later == QLatin1String("not found") ? Reply::withStatus(404)
                                                      : Reply::json(N32Backend::imageReply("8701", "https://drive.test/first")));
    // Empties the record of requests while the registered replies stay in force, so the counts
    // below cover the second save alone.
    s.b.server.clear();
    s.win.host->messenger()->clearSnackBars();
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), snack);
    QCOMPARE(s.b.requestsTo("/medImage/delete").size(), size_t(deletes));
    // Asked where the delete goes, before it goes.
    QCOMPARE(s.b.requestsTo("/medImage/detail").size(), size_t(1));

    // A third save asks for the list again just when a delete is still pending. With "no list" it
    // asks, so done is false; in the other three rows it has nothing left to look up.
    s.b.server.clear();
    await(s.vm->saveTepDetails());
    QCOMPARE(s.b.requestsTo("/medImage/detail").empty(), done);
}

// A document is tagged with the case's code, so without one it cannot be stored. _storeImage
// reports this as a failure and sends nothing, where an unchanged slot returns true.
void TestN32Documents::noCodeNoUpload()
{
    N32Backend b;
    b.answerSave();
    auto vm = b.makeViewModel();
    // Called without an id, this opens a case that has no code yet.
    await(vm->goToTep());
    vm->onUpdateERImage1(N32PickedFile{QByteArray("scan"), QStringLiteral("a.png")});
    QVERIFY(!await(vm->_storeImage(vm->erData().erImage1, 0)));
    QVERIFY(b.requestsTo("/medImage").empty());
}

// The two failures are worded differently: a failed upload names the document, a failed note link
// names the step. The last row is the control where the plain success text is expected.
void TestN32Documents::unstoredStepIsSaidAboveTheResultSheet_data()
{
    QTest::addColumn<QByteArray>("failing"); // the path answered 500
    QTest::addColumn<QString>("said");
    QTest::newRow("a document upload") << QByteArray("/medImage")
                                       << QStringLiteral("Κάποια έγγραφα δεν αποθηκεύτηκαν\n[Παραπεμπτικό εισαγωγής]");
    QTest::newRow("the note link") << QByteArray("/mednote/n32/createMednoteLink")
                                   << QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου");
    QTest::newRow("nothing fails") << QByteArray() << QStringLiteral("Αποθηκεύτηκε");
}

// The save opens its result sheet once the stay's initial state is stored;
// what it could not store after that is said above the sheet, in a window
// shaped as the application's (the root page inside the view the sheet covers).
void TestN32Documents::unstoredStepIsSaidAboveTheResultSheet()
{
    QFETCH(QByteArray, failing);
    QFETCH(QString, said);
    N32DocsSetup s(Json::array(), TestWindow::Shape::rootInView);
    s.win.open(new QWidget);
    s.b.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("3051", "452801")));
    // The empty path means that nothing fails. Registering after the setup replaces the good
    // answer of the chosen path and leaves the rest of the save working.
    if (!failing.isEmpty())
        s.b.server.on("POST", failing, Reply::withStatus(500));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("new scan"), QStringLiteral("new.png")});
    await(s.vm->saveTepDetails());
    const auto modals = OVModal::shownIn(s.win.window.get());
    // One modal, also when a step failed: the failure is told in the snack bar and opens no sheet
    // of its own.
    QCOMPARE(modals.size(), 1);
    QVERIFY(qobject_cast<ExecutionResultSheet *>(modals.first()->content()));
    QCOMPARE(s.snack(), said);
    QVERIFY(s.win.snackBarOnTop());
}

// An earlier save still waits on the backend after the wizard was entered
// again for another case (a stay of its own): an upload made now is tagged
// with, and kept in, the case the wizard shows, not the waiting save's.
void TestN32Documents::uploadOutsideASaveBelongsToTheCaseShown()
{
    N32DocsSetup s(Json::array());
    ReplyGate gate;
    // Holds back the reply to the stay's save, which would bring the stay 3051 and the code
    // 452801, until gate.release().
    gate.hold(s.b.server, "POST", "/hosp", Reply::json(N32Backend::storeHospReply("3051", "452801")));
    // Started but not awaited: the task is kept so that the save stays under way while the wizard
    // moves on.
    auto save = s.vm->saveTepDetails();
    // Runs the event loop until the request has reached the server. The save is then surely
    // waiting on its reply before the wizard is opened again.
    QTRY_VERIFY(!s.b.requestsTo("/hosp").empty());
    s.vm = s.vm->wizard()->open();
    // The second case differs in each id: ER row 1502, code 452900, stay 3052. A value left over
    // from the first case would show in the checks.
    s.b.server.on("POST", "/er/detail", Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1502", "452900")}))));
    s.b.server.on("POST", "/hosp/detail",
                  Reply::json(N32Backend::hospReply(Json::array({N32Backend::hospRow("452900", "1502", "3052")}))));
    await(s.vm->goToTep(QStringLiteral("1502")));
    QCOMPARE(s.vm->npsCode(), std::optional(QStringLiteral("452900")));
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("scan of 452900"), QStringLiteral("a.png")});
    QVERIFY(await(s.vm->_storeImage(s.vm->admissionData().admissionImage1, 2)));
    const QByteArray upload = s.b.requestsTo("/medImage").front().body;
    QVERIFY(upload.contains("scan of 452900"));
    QVERIFY(upload.contains("\"MedImageNPSOnCreation\":\"452900\""));
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("9001")));
    // The old save now gets 3051 and 452801 and runs to its end; neither may overwrite the 3052
    // and 452900 on display.
    gate.release();
    await(std::move(save));
    // The waiting save had no picked document, so the one upload is that of the second case.
    QCOMPARE(s.b.requestsTo("/medImage").size(), size_t(1));
    // The save's end leaves the case shown as it was.
    QCOMPARE(s.vm->npsCode(), std::optional(QStringLiteral("452900")));
    QCOMPARE(s.vm->hospData().hosp, std::optional(QStringLiteral("3052")));
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("9001")));
}

// Pictures wider than 1024 are brought down to that width with the height in proportion, in their
// own format: 2048 × 1536 is halved to 1024 × 768.
void TestN32Documents::scaling_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("picked");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("taken");
    QTest::addColumn<QByteArray>("takenFormat");
    QTest::newRow("wide PNG") << "scan.png" << QSize(2048, 1536) << QByteArray("png") << QSize(1024, 768) << QByteArray("png");
    QTest::newRow("upper-case PNG name") << "SCAN.PNG" << QSize(2048, 1024) << QByteArray("png") << QSize(1024, 512)
                                         << QByteArray("png");
    // Width alone decides: 1024 is still within the limit, and a height of 2000 does not count.
    QTest::newRow("1024 wide unchanged") << "scan.png" << QSize(1024, 2000) << QByteArray("png") << QSize(1024, 2000)
                                         << QByteArray("png");
    // 1001 × 1024 / 1500 is 683.3 and becomes 683, so the height is not rounded up. The next row
    // gives 2000 × 1024 / 3000, or 682.7, also 683, so it is not cut off either.
    QTest::newRow("height rounded") << "scan.jpg" << QSize(1500, 1001) << QByteArray("jpeg") << QSize(1024, 683)
                                    << QByteArray("jpeg");
    QTest::newRow("wide JPEG stays JPEG") << "photo.jpeg" << QSize(3000, 2000) << QByteArray("jpeg") << QSize(1024, 683)
                                          << QByteArray("jpeg");
}

void TestN32Documents::scaling()
{
    QFETCH(QString, fileName);
    QFETCH(QSize, picked);
    QFETCH(QByteArray, format);
    QFETCH(QSize, taken);
    QFETCH(QByteArray, takenFormat);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    const QByteArray original = n32ImageBytes(picked.width(), picked.height(), format.constData());
    {
        // The block closes the file, which writes out what is buffered, before readPickedImage
        // opens it by path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    const std::optional<N32PickedFile> result = n32::readPickedImage(path);
    QVERIFY(result);
    // The result carries the bare file name, without the directory and with its upper or lower
    // case kept.
    QCOMPARE(result->fileName, fileName);
    QCOMPARE(n32SizeOf(result->bytes), taken);
    QCOMPARE(n32FormatOf(result->bytes), takenFormat);
    // A picture within the limit is passed on byte for byte. Encoding it again would lose JPEG
    // quality and make an unchanged file look like a new one.
    if (picked.width() <= 1024)
        QCOMPARE(result->bytes, original);
    // The user's own file is never written.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
}

// A pick that is cancelled or refused leaves the status at unknown and the slot without a
// replacement; an accepted one ends at warning, which marks a document still to be saved.
void TestN32Documents::picking_data()
{
    QTest::addColumn<QString>("answer"); // "cancel", "text" (not an image), "image", "large" or "wide large"
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("snack");
    QTest::newRow("cancel") << "cancel" << int(OVStatusValue::unknown) << false << QString();
    QTest::newRow("not an image") << "text" << int(OVStatusValue::unknown) << false
                                  << QStringLiteral("Το αρχείο δεν διαβάζεται ως εικόνα.");
    QTest::newRow("an image") << "image" << int(OVStatusValue::warning) << true << QString();
    // The file is one byte over the limit and the message gives 32,1 MB: the size is rounded up,
    // so it never reads as 32 MB being larger than 32 MB.
    QTest::newRow("larger than an upload takes")
        << "large" << int(OVStatusValue::unknown) << false
        << QStringLiteral("Το αρχείο «scan.png» (32,1 MB) είναι μεγαλύτερο από 32 MB και δεν μπορεί να σταλεί. "
                          "Σαρώστε το σε μικρότερη ανάλυση ή αποθηκεύστε το ως JPEG.");
    // Only its re-encoding at the limit's width is sent.
    QTest::newRow("a wide picture in a file larger than an upload takes")
        << "wide large" << int(OVStatusValue::warning) << true << QString();
}

void TestN32Documents::picking()
{
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(bool, replaced);
    QFETCH(QString, snack);
    N32DocsSetup s(Json::array({n32DocRow("8701", "Παραπεμπτικό εισαγωγής", "452801", "https://drive.test/first")}));
    // A copy from before the pick, to compare the stored part of the slot with afterwards.
    const MedImage before = s.vm->admissionData().admissionImage1;
    QTemporaryDir dir;
    // The text file is named .png too, so it is the content that gets it refused and not the
    // extension.
    const QString path = dir.filePath(answer == QLatin1String("text") ? QStringLiteral("notes.png") : QStringLiteral("scan.png"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const bool wide = answer == QLatin1String("wide large");
    // 300 × 200 is within the width limit, so its bytes go out as they are and the padding counts.
    // 2048 × 1536 is encoded again at 1024 wide, which drops the padding.
    f.write(answer == QLatin1String("text") ? QByteArray("not an image at all") : n32ImageBytes(wide ? 2048 : 300, wide ? 1536 : 200, "png"));
    // An image with more bytes after it than an upload takes (a sparse file).
    if (answer == QLatin1String("large") || wide)
        QVERIFY(f.resize(service::kUploadMaxBytes + 1));
    // Closed before the pick, so that the view model reads the complete file.
    f.close();
    // Stands in for the file dialog; nullopt is the user cancelling. The captures are copies
    // because the override stays set until cleanup(), after this function's locals are gone.
    FilePicker::setOverride([answer, path]() -> std::optional<QString> {
        if (answer == QLatin1String("cancel"))
            return std::nullopt;
        return path;
    });
    // Keeps the sequence of statuses without repeats, since changed can be emitted more than once
    // for the same status.
    QList<OVStatusValue> seen;
    const auto watch = connect(s.vm.get(), &N32ViewModel::changed, this, [&] {
        if (seen.isEmpty() || seen.last() != s.vm->admissionImage1Status())
            seen << s.vm->admissionImage1Status();
    });
    await(s.vm->pickSlotImage(2));
    // The lambda refers to local variables while its context object outlives them, so it is
    // disconnected once the pick is over.
    disconnect(watch);
    QCOMPARE(int(s.vm->admissionImage1Status()), status);
    QCOMPARE(s.vm->admissionImage1().has_value(), replaced);
    // Whatever was picked, the stored id and bytes stay as they were. The new file is held apart,
    // in admissionImage1(), until a save uploads it.
    QCOMPARE(s.vm->admissionData().admissionImage1.medImage, before.medImage);
    QCOMPARE(s.vm->admissionRawImage1(), before.rawImage);
    // Cancelling emits no change at all. The other answers pass through processing first,
    // including those that end back at unknown.
    if (answer == QLatin1String("cancel"))
        QVERIFY(seen.isEmpty());
    else
        QCOMPARE(seen.first(), OVStatusValue::processing);
    if (replaced) {
        QCOMPARE(s.vm->admissionImage1()->fileName, QStringLiteral("scan.png"));
        QVERIFY(n32SizeOf(s.vm->admissionImage1()->bytes).width() <= n32::kPickedImageMaxWidth);
        QVERIFY(s.vm->admissionImage1()->bytes.size() <= service::kUploadMaxBytes);
    }
    if (!snack.isEmpty())
        QCOMPARE(s.snack(), snack);
}

// A large scan in a small preview is decoded at the preview's size, and
// again, larger, when the preview grows.
void TestN32Documents::previewDecodedAtItsSize()
{
    // 4000 × 3000 covering a box of 400 × 200 is scaled by 400 / 4000, the larger of the two
    // ratios, which gives 400 × 300.
    const QByteArray scan = n32ImageBytes(4000, 3000, "jpeg");
    N32DocumentPreview preview;
    preview.resize(400, 200);
    preview.show();
    preview.display(N32PreviewKind::stored, scan);
    // Decoding runs on after display() returns, so the event loop has to turn until it is finished
    // before the pixmap is read.
    QTRY_VERIFY(!preview.decoding());
    // It covers the box, and is no larger than covering it takes.
    const QSize shown = preview.pixmap().size();
    // Both sides must reach the box, and at least one may not exceed it. 400 × 300 passes; 800 ×
    // 600 would cover the box too, but fails as larger than needed.
    QVERIFY2(shown.width() >= 400 && shown.height() >= 200 && (shown.width() <= 400 || shown.height() <= 200),
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    preview.resize(900, 200);
    QTRY_VERIFY(!preview.decoding());
    const QSize grown = preview.pixmap().size();
    // Covering 900 × 200 takes 900 × 675, more than the first pixmap had. The upper bound shows
    // that the scan is still not decoded at its full 4000.
    QVERIFY2(grown.width() >= 900 && grown.width() < 4000, qPrintable(QStringLiteral("%1x%2").arg(grown.width()).arg(grown.height())));
}

// Writes main() with the application object that widgets need. It can stand ahead of the last
// definitions because the class is already declared in full.
QTEST_MAIN(TestN32Documents)
// A stored document the preview does not show says why where the picture
// would be: too costly, with its size and what it would take, or damaged; an
// ordinary one shows, and one that is no picture keeps the document's icon.
void TestN32Documents::previewSaysWhyAPictureIsNotShown_data()
{
    // The columns said and shown together give three outcomes: the picture, a note with these
    // pieces of text in it, or, with neither, the document's icon.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("said"); // empty: no word, the picture or the icon
    QTest::addColumn<bool>("shown");
    QTest::newRow("a scan") << n32ImageBytes(2000, 1500, "jpeg") << QStringList() << true;
    // Its coefficients (104 MB) fit the bound: an ordinary scan shows.
    QTest::newRow("a colour A4 scan at 600 dpi, progressive JPEG")
        << pictures::written(pictures::scannedPage(pictures::a4At(600), QImage::Format_RGB32), "jpeg", true) << QStringList() << true;
    // A progressive JPEG needs its coefficients in memory until the last scan is read. One grey
    // channel of 12000 × 12000 at two bytes each is 288 MB, against the 104 MB above, so the note
    // speaks of memory.
    QTest::newRow("a progressive grey JPEG of 12000 × 12000")
        << pictures::manyScanJpeg(QSize(12000, 12000), 1)
        << QStringList{QStringLiteral("Χωρίς προεπισκόπηση"), QStringLiteral("12000 × 12000 pixel"), QStringLiteral("μνήμη")} << false;
    // The picture is of ordinary size, but each scan is another pass over its data; with 8000 of
    // them the cost is time, and the note says so.
    QTest::newRow("a progressive JPEG of 8000 scans")
        << pictures::manyScanJpeg(QSize(4000, 3000), 8000)
        << QStringList{QStringLiteral("Χωρίς προεπισκόπηση"), QStringLiteral("4000 × 3000 pixel"), QStringLiteral("χρόνο")} << false;
    const QByteArray whole = n32ImageBytes(1200, 900, "png");
    // The first half keeps the PNG header, so the file is still recognised as a picture but its
    // pixels end early. That makes it damaged, unlike the PDF below, which is no picture to begin
    // with.
    QTest::newRow("a PNG cut short") << whole.left(whole.size() / 2) << QStringList{QStringLiteral("κατεστραμμένο")} << false;
    QTest::newRow("no picture") << QByteArray("%PDF-1.4 a stored letter") << QStringList() << false;
}

void TestN32Documents::previewSaysWhyAPictureIsNotShown()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, said);
    QFETCH(bool, shown);
    OVDocumentSelector card(QStringLiteral("Παραπεμπτικό εισαγωγής"), {});
    card.resize(400, 300);
    card.show();
    // A stored document with no newly picked file beside it, so the preview has just the stored
    // bytes to show.
    card.setState(true, stored, std::nullopt, OVStatusValue::unknown);
    // Waits up to 30 seconds in place of Qt Test's usual 5, since the large pictures take longer
    // to decode.
    QTRY_VERIFY_WITH_TIMEOUT(!card.preview()->decoding(), 30000);
    QCOMPARE(!card.preview()->pixmap().isNull(), shown);
    const auto *note = card.preview()->findChild<QLabel *>(QStringLiteral("n32PreviewNote"));
    // A missing label and a hidden one both count as no note. isHidden() asks for the label's own
    // state and does not depend on whether its parents are on screen.
    const bool noted = note && !note->isHidden();
    // Ends the test on a mismatch, so the loop below reaches note with text to look for only when
    // the label exists.
    QCOMPARE(noted, !said.isEmpty());
    for (const QString &words : said)
        QVERIFY2(note->text().contains(words), qPrintable(note->text()));
    // Saves a picture of each card with a note; the row's name becomes part of the file name with
    // underscores for spaces, as in n32_preview_too_costly_a_PNG_cut_short.
    if (noted)
        saveForGallery(&card, QStringLiteral("n32_preview_too_costly_%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
}

#include "tst_n32_documents.moc"
