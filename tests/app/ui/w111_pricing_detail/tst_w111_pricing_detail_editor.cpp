/*
 * Checks how the editor's view model turns edits into write requests and how it takes in the
 * replies, against a fixture backend that keeps the requests it received. The usual path is to
 * open a line or an empty form with w111Opened(), edit it with updateField(), await a command, and
 * then compare the last request body, the messages and the dirty keys. The id given at opening
 * decides whether a save is an insert or an update. Where a write must be refused, the tests also
 * count the requests, since nothing may have been sent. Each test builds its own backend, so
 * replies and requests do not carry over.
 */
#include "w111_fixture.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"

#include <QTest>

namespace {

using Editor = W111PricingDetailDetailViewModel;

// The id is set before the load runs, because the load asks for that id; an empty one opens a new
// line. Replies that the load should meet have to be set on b before this call. Load errors are
// not checked here, since some callers expect them.
std::shared_ptr<Editor> w111Opened(W111Backend &b, const QString &id)
{
    auto vm = std::make_shared<Editor>(b.repository);
    vm->pricingDetailId = id;
    await(vm->loadPricingDetail->execute());
    return vm;
}

// A new line with the six fields a new line needs.
void w111FillNewLine(Editor &vm, const QString &quantity = "2", const QString &total = "12,50")
{
    vm.updateField("hospNpsCode", QStringLiteral("Ν64-2231"));
    vm.updateField("pricingDetailRecipient", QStringLiteral("101"));
    vm.updateField("pricingDetailTypeOfPay", QStringLiteral("1"));
    vm.updateField("pricingDetailPriceCategory", QStringLiteral("A"));
    vm.updateField("pricingDetailTotal", total);
    vm.updateField("pricingDetailQuantity", quantity);
}

// Insert, update, delete and restore all go to this one path and differ only in their mode. The
// load goes to "/pricingDetail/detail" and must not be counted: tests that open 70001 and then
// expect 0 depend on that.
size_t w111Writes(const W111Backend &b) { return b.requestsTo("/pricingDetail").size(); }

} // namespace

class TestW111PricingDetailEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertBody_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QByteArray>("sentQuantity");
        QTest::addColumn<QByteArray>("sentTotal");
        QTest::newRow("comma decimal") << "2" << "12,50" << QByteArray("2") << QByteArray("12.5");
        // The blanks around the number are dropped, and a dot followed by two digits is read as a
        // decimal point, giving 7.25.
        QTest::newRow("dot decimal") << "3" << " 7.25 " << QByteArray("3") << QByteArray("7.25");
        QTest::newRow("whole total") << "10" << "540" << QByteArray("10") << QByteArray("540.0");
        // A quantity that is a number but not a whole one is neither rounded nor refused: "2,5"
        // goes out as the text that was typed.
        QTest::newRow("quantity not whole") << "2,5" << "1" << QByteArray(R"("2,5")") << QByteArray("1.0");
    }

    void insertBody()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, total);
        QFETCH(QByteArray, sentQuantity);
        QFETCH(QByteArray, sentTotal);
        W111Backend b;
        auto vm = w111Opened(b, QString());
        QVERIFY(!vm->isExistingRecord());
        w111FillNewLine(*vm, quantity, total);
        // A value of blanks only counts as empty, so this key must be absent from the expected
        // list below.
        vm->updateField("pricingDetailComments", QStringLiteral("   "));
        vm->updateField("pricing", QStringLiteral("801"));
        await(vm->savePricingDetail->execute());
        const auto body = b.lastBodyTo("/pricingDetail");
        // Writable keys in their own order; blanks left out; no id.
        QCOMPARE(W111Backend::keysOf(body),
                 QStringList({"mode", "hospNpsCode", "pricingDetailRecipient", "pricingDetailTypeOfPay",
                              "pricingDetailPriceCategory", "pricingDetailTotal", "pricingDetailQuantity", "pricing",
                              "ActiveUser"}));
        QCOMPARE(body["mode"], nlohmann::ordered_json("INSERT"));
        // The expected bytes are parsed as JSON, so the type is compared too: 2 is a number, while
        // "2,5" in quotes is a string.
        QCOMPARE(body["pricingDetailQuantity"], nlohmann::ordered_json::parse(sentQuantity.toStdString()));
        // nlohmann compares integers and floats by value, so 540 and 540.0 count as equal here.
        QCOMPARE(body["pricingDetailTotal"], nlohmann::ordered_json::parse(sentTotal.toStdString()));
        QCOMPARE(body["pricing"], nlohmann::ordered_json(801));
        // Codes stay text even when they consist of digits, unlike pricing, which is sent as the
        // number 801.
        QCOMPARE(body["pricingDetailRecipient"], nlohmann::ordered_json("101"));
    }

    void idSentAsInteger_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("leading zeros") << "00012" << QByteArray("12");
        QTest::newRow("padded") << " 70001 " << QByteArray("70001");
        // An id that cannot be read as an integer is sent unchanged, as a string.
        QTest::newRow("not a number") << "A7" << QByteArray(R"("A7")");
    }

    // The id is checked in both requests that carry it, the load and the save, so the two must
    // convert it alike: "00012" becomes 12 in each.
    void idSentAsInteger()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, sent);
        W111Backend b;
        const auto expected = nlohmann::ordered_json::parse(sent.toStdString());
        // A row without its id: the editor writes the line it holds.
        b.setDetail(W111Backend::line(""));
        auto vm = w111Opened(b, id);
        QCOMPARE(b.lastBodyTo("/pricingDetail/detail")["pricingDetail"], expected);
        QVERIFY(vm->isLineLoaded());
        vm->updateField("pricingDetailComments", QStringLiteral("νέο"));
        await(vm->savePricingDetail->execute());
        QCOMPARE(b.lastBodyTo("/pricingDetail")["pricingDetail"], expected);
    }

    void requiredFieldOfANewLine_data()
    {
        QTest::addColumn<QString>("missing");
        // The rows come from requiredKeys(), so a newly required field gets its own case.
        // w111FillNewLine() must then fill it too, or the other rows would miss two fields instead
        // of one.
        for (const QString &key : Editor::requiredKeys())
            QTest::addRow("%s", qPrintable(key)) << key;
    }

    void requiredFieldOfANewLine()
    {
        QFETCH(QString, missing);
        W111Backend b;
        auto vm = w111Opened(b, QString());
        w111FillNewLine(*vm);
        // Overwrites one filled field with blanks, which count as missing just as an empty value
        // does.
        vm->updateField(missing, QStringLiteral("  "));
        await(vm->savePricingDetail->execute());
        QCOMPARE(vm->saveErrors(), QStringList{QStringLiteral("Το πεδίο %1 είναι υποχρεωτικό για νέα εγγραφή.").arg(missing)});
        QCOMPARE(w111Writes(b), size_t(0));
    }

    // An update sends only the changed fields, in the order in which each was first changed.
    // Comments is edited first and again third; it keeps the first place but carries its last
    // value.
    void updateInFirstChangeOrder()
    {
        W111Backend b;
        auto vm = w111Opened(b, "70001");
        QVERIFY(vm->isExistingRecord());
        vm->updateField("pricingDetailComments", QStringLiteral("ελέγχθηκε"));
        vm->updateField("pricingDetailPrice", QStringLiteral("190,5"));
        vm->updateField("pricingDetailComments", QStringLiteral("αρχικό"));
        // An emptied field is sent as "" in an update, so that the stored value can be cleared. An
        // insert leaves blank fields out.
        vm->updateField("pricingDetailCollectionDate", QString());
        b.setWrite(QByteArray::fromStdString(Json{{"Data", Json::array({W111Backend::line("70001")})}}.dump()));
        await(vm->savePricingDetail->execute());
        const auto body = b.lastBodyTo("/pricingDetail");
        QCOMPARE(W111Backend::keysOf(body), QStringList({"mode", "pricingDetail", "pricingDetailComments", "pricingDetailPrice",
                                                         "pricingDetailCollectionDate", "ActiveUser"}));
        QCOMPARE(body["mode"], nlohmann::ordered_json("UPDATE"));
        QCOMPARE(body["pricingDetail"], nlohmann::ordered_json(70001));
        // Typed back to the loaded value: still sent.
        QCOMPARE(body["pricingDetailComments"], nlohmann::ordered_json("αρχικό"));
        QCOMPARE(body["pricingDetailPrice"], nlohmann::ordered_json(190.5));
        QCOMPARE(body["pricingDetailCollectionDate"], nlohmann::ordered_json(""));
        QCOMPARE(vm->saveInfo(), QStringList{Editor::kSavedText});
        // A successful save clears the list of changes, which is why the second press below has
        // nothing to send and the count stays at 1.
        QVERIFY(vm->dirtyKeys().isEmpty());

        // Pressed again with nothing changed: the success stays on show.
        await(vm->savePricingDetail->execute());
        QCOMPARE(vm->saveErrors(), QStringList());
        QCOMPARE(vm->saveInfo(), QStringList{Editor::kSavedText});
        QCOMPARE(w111Writes(b), size_t(1));
    }

    // An opened id whose load failed or found nothing is never inserted.
    void openedLineThatDidNotLoad_data()
    {
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<int>("status");
        QTest::newRow("line fails") << QByteArray("/pricingDetail/detail") << 500;
        // Status 200 marks the case where the request succeeds but brings no line; the test then
        // sets an empty detail instead of a failing reply.
        QTest::newRow("no such line") << QByteArray("/pricingDetail/detail") << 200;
        QTest::newRow("reference data fails") << QByteArray("/screen/w111/data") << 503;
    }

    void openedLineThatDidNotLoad()
    {
        QFETCH(QByteArray, failing);
        QFETCH(int, status);
        W111Backend b;
        if (status == 200)
            b.setDetail(Json());
        else
            b.server.on(failing == "/pricingDetail/detail" ? "POST" : "GET", failing, FixtureServer::Reply::withStatus(status));
        auto vm = w111Opened(b, "70001");
        // The id alone makes this an existing record, even though nothing was loaded.
        // isLineLoaded() tells the two states apart, and the writes below are refused on that
        // ground.
        QVERIFY(vm->isExistingRecord());
        QVERIFY(!vm->isLineLoaded());
        QVERIFY(!vm->loadErrors().isEmpty());
        QVERIFY2(vm->loadErrors().last().contains("70001"), qPrintable(vm->loadErrors().join('|')));
        for (const QString &line : vm->loadErrors())
            QVERIFY2(!latinOnly(line), qPrintable(line));
        // Fills all the fields an insert needs, so a missing field cannot be the reason for the
        // refusal.
        w111FillNewLine(*vm);
        for (Command0<Unit> *write : {vm->savePricingDetail, vm->softDeletePricingDetail, vm->restorePricingDetail}) {
            await(write->execute());
            // One message after each of the three commands shows that a new refusal replaces the
            // last one and does not pile up.
            QCOMPARE(vm->saveErrors().size(), 1);
            QVERIFY(vm->saveErrors().first().contains("70001"));
        }
        QCOMPARE(w111Writes(b), size_t(0));

        // Once the line loads, it saves as an update of that line.
        b.server.on("GET", "/screen/w111/data", FixtureServer::Reply::json(R"({"responseEntity": {"enums": {}}})"));
        b.setDetail(W111Backend::line("70001"));
        await(vm->loadPricingDetail->execute());
        QVERIFY(vm->isLineLoaded());
        QVERIFY(vm->loadErrors().isEmpty());
        vm->updateField("pricingDetailComments", QStringLiteral("μετά"));
        await(vm->savePricingDetail->execute());
        QCOMPARE(b.lastBodyTo("/pricingDetail")["mode"], nlohmann::ordered_json("UPDATE"));
        QCOMPARE(b.lastBodyTo("/pricingDetail")["pricingDetail"], nlohmann::ordered_json(70001));
    }

    void insertIdThenUpdate_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("gotId");
        QTest::newRow("id in the row") << QByteArray(R"({"Data": [{"pricingDetail": 70100, "deleted": ""}]})") << true;
        // The id may also arrive in the metrics, as text and with no row. The later update must
        // still send it as the number 70100.
        QTest::newRow("id in the metrics") << QByteArray(R"({"Data": [], "Metrics": {"pricingDetail": "70100"}})") << true;
        QTest::newRow("no id") << QByteArray(R"({"Data": [{"deleted": ""}], "Metrics": {"rowsTotal": "1"}})") << false;
    }

    // After an insert the editor needs the new id to update the line. Without one it reports the
    // save as done but locks further saving, because another insert would store the line twice.
    void insertIdThenUpdate()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, gotId);
        W111Backend b;
        b.setWrite(reply);
        auto vm = w111Opened(b, QString());
        w111FillNewLine(*vm);
        await(vm->savePricingDetail->execute());
        QCOMPARE(w111Writes(b), size_t(1));
        QCOMPARE(vm->isExistingRecord(), gotId);
        QCOMPARE(vm->isSaveLocked(), !gotId);
        QCOMPARE(vm->saveInfo().contains(Editor::kNoIdText), !gotId);
        QVERIFY(vm->saveInfo().contains(Editor::kSavedText));
        // A real edit, so in the locked case the second save is held back by the lock and not for
        // lack of changes.
        vm->updateField("pricingDetailQuantity", QStringLiteral("4"));
        await(vm->savePricingDetail->execute());
        if (gotId) {
            QCOMPARE(w111Writes(b), size_t(2));
            const auto body = b.lastBodyTo("/pricingDetail");
            QCOMPARE(body["mode"], nlohmann::ordered_json("UPDATE"));
            QCOMPARE(body["pricingDetail"], nlohmann::ordered_json(70100));
            QCOMPARE(body["pricingDetailQuantity"], nlohmann::ordered_json(4));
        } else {
            // A second press would insert the line again.
            QCOMPARE(w111Writes(b), size_t(1));
            // The second press leaves only the notice about the id; the saved text from the first
            // press is gone, since nothing was saved this time.
            QCOMPARE(vm->saveInfo(), QStringList{Editor::kNoIdText});
        }
    }

    void replyErrorsKeepTheEdits_data()
    {
        QTest::addColumn<bool>("newLine");
        QTest::newRow("insert") << true;
        QTest::newRow("update") << false;
    }

    void replyErrorsKeepTheEdits()
    {
        QFETCH(bool, newLine);
        W111Backend b;
        // The reply carries a row and an error together. The error must win: the row's comment and
        // its id may not be taken over.
        b.setWrite(R"({"Data": [{"pricingDetail": 70001, "pricingDetailComments": "από τον server"}],
                       "Errors": [{"message": "Κλειδωμένη χρέωση"}]})");
        auto vm = w111Opened(b, newLine ? QString() : QStringLiteral("70001"));
        if (newLine)
            w111FillNewLine(*vm);
        vm->updateField("pricingDetailComments", QStringLiteral("διόρθωση"));
        // Remembered before the save, so the list of changes can be compared with what is left
        // after the refusal.
        const QStringList dirty = vm->dirtyKeys();
        await(vm->savePricingDetail->execute());
        QCOMPARE(vm->saveErrors(), QStringList{"Κλειδωμένη χρέωση"});
        QVERIFY(vm->saveInfo().isEmpty());
        QCOMPARE(vm->dirtyKeys(), dirty);
        QCOMPARE(vm->getValue("pricingDetailComments"), QString("διόρθωση"));
        // The refused insert must stay a new line although the reply named id 70001.
        QCOMPARE(vm->isExistingRecord(), !newLine);
        // Saving again sends the same edit, not "no changes".
        b.setWrite(R"({"Data": [{"pricingDetail": 70001}]})");
        await(vm->savePricingDetail->execute());
        // The refused attempt reached the backend and counts too, so the repeat makes two.
        QCOMPARE(w111Writes(b), size_t(2));
        QCOMPARE(b.lastBodyTo("/pricingDetail")["pricingDetailComments"], nlohmann::ordered_json("διόρθωση"));
        QCOMPARE(vm->saveInfo(), QStringList{Editor::kSavedText});
    }

    // The refusal names the field as the page labels it, never its key.
    void amountsThatAreNotNumbers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("newLine");
        QTest::addColumn<QString>("label");
        QTest::newRow("price abc") << "pricingDetailPrice" << "abc" << false << "Τιμή";
        QTest::newRow("total two commas") << "pricingDetailTotal" << "1,2,3" << false << "Σύνολο";
        QTest::newRow("price with unit") << "pricingDetailPrice" << "12 €" << true << "Τιμή";
        QTest::newRow("total abc on insert") << "pricingDetailTotal" << "abc" << true << "Σύνολο";
        // A quantity in words is refused, while "2,5" in insertBody() is still sent: the refusal
        // concerns text that is no number at all.
        QTest::newRow("quantity in words") << "pricingDetailQuantity" << "δύο" << false << "Ποσότητα";
        QTest::newRow("quantity in words on insert") << "pricingDetailQuantity" << "δύο" << true << "Ποσότητα";
        QTest::newRow("total with its currency") << "pricingDetailTotal" << "12,5ευρώ" << false << "Σύνολο";
        // The exponent form would read as 1000 in many number parsers, so it has to be turned away
        // explicitly.
        QTest::newRow("price with an exponent") << "pricingDetailPrice" << "1e3" << false << "Τιμή";
    }

    void amountsThatAreNotNumbers()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, newLine);
        QFETCH(QString, label);
        W111Backend b;
        auto vm = w111Opened(b, newLine ? QString() : QStringLiteral("70001"));
        if (newLine)
            w111FillNewLine(*vm);
        vm->updateField(key, text);
        await(vm->savePricingDetail->execute());
        QCOMPARE(vm->saveErrors(), QStringList{QStringLiteral("Το πεδίο «%1» δεν είναι αριθμός.").arg(label)});
        QCOMPARE(w111Writes(b), size_t(0));
        // The refused text stays in the field as typed and the key stays among the changes, so the
        // user can correct it.
        QCOMPARE(vm->getValue(key), text);
        QVERIFY(vm->dirtyKeys().contains(key));
    }

    // A typed amount is sent as Greek writing reads it, or refused with the
    // forms to type where the two readings part; never a thousand times off.
    void amountsInGreekWriting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sent"); // the value in the body; empty: refused
        QTest::addColumn<QString>("refusal");
        // Dots group thousands and the comma starts the decimals, so "1.500,00" is 1500.
        QTest::newRow("price, thousands and decimals") << "pricingDetailPrice" << "1.500,00" << QByteArray("1500.0") << "";
        // A number has only one decimal mark, so two dots can only be grouping: 1.500.000 is
        // 1500000.
        QTest::newRow("total, thousands in two groups") << "pricingDetailTotal" << "1.500.000" << QByteArray("1500000.0") << "";
        // Two digits after the dot cannot be a thousands group, so the dot is read as a decimal
        // point and 12.5 is sent.
        QTest::newRow("price, dot before two decimals") << "pricingDetailPrice" << "12.50" << QByteArray("12.5") << "";
        QTest::newRow("price, whole") << "pricingDetailPrice" << "1500" << QByteArray("1500.0") << "";
        QTest::newRow("quantity, thousands in two groups") << "pricingDetailQuantity" << "1.000.000" << QByteArray("1000000") << "";
        // A single dot with exactly three digits after it can mean 1500 or 1.5. The editor does
        // not choose; it refuses and offers both readings in a form that has only one meaning.
        QTest::newRow("price, one thousands dot")
            << "pricingDetailPrice" << "1.500" << QByteArray()
            << "Το πεδίο «Τιμή» έχει ασαφή αριθμό («1.500»)· γράψτε 1500 ή 1,5.";
        // The sign is kept in both suggestions, and the blanks around the text are dropped from
        // the message.
        QTest::newRow("total, negative, one thousands dot")
            << "pricingDetailTotal" << " -12.345 " << QByteArray()
            << "Το πεδίο «Σύνολο» έχει ασαφή αριθμό («-12.345»)· γράψτε -12345 ή -12,345.";
        QTest::newRow("quantity, one thousands dot")
            << "pricingDetailQuantity" << "3.000" << QByteArray()
            << "Το πεδίο «Ποσότητα» έχει ασαφή αριθμό («3.000»)· γράψτε 3000 ή 3.";
    }

    void amountsInGreekWriting()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, sent);
        QFETCH(QString, refusal);
        W111Backend b;
        auto vm = w111Opened(b, QStringLiteral("70001"));
        vm->updateField(key, text);
        await(vm->savePricingDetail->execute());
        // An empty expected value marks a row that must be refused; its text then has to stay in
        // the field exactly as typed.
        if (sent.isEmpty()) {
            QCOMPARE(vm->saveErrors(), QStringList{refusal});
            QCOMPARE(w111Writes(b), size_t(0));
            QCOMPARE(vm->getValue(key), text);
        } else {
            QVERIFY2(vm->saveErrors().isEmpty(), qPrintable(vm->saveErrors().join(QLatin1Char('|'))));
            QCOMPARE(w111Writes(b), size_t(1));
            QCOMPARE(b.lastBodyTo("/pricingDetail")[key.toStdString()], nlohmann::ordered_json::parse(sent.toStdString()));
        }
    }

    void deleteAndRestore_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("deletedAfter");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("delete") << "SOFT_DELETE" << QByteArray("ΝΑΙ") << true;
        QTest::newRow("restore") << "UNDO_SOFT_DELETE" << QByteArray("") << false;
    }

    void deleteAndRestore()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, deletedAfter);
        QFETCH(bool, deleted);
        W111Backend b;
        // The line starts in the state opposite to the expected result, so the check at the end
        // proves a change.
        b.setDetail(W111Backend::line("70001", deleted ? "" : "ΝΑΙ"));
        // Opened with leading zeros, while the write below must carry the number 70001.
        auto vm = w111Opened(b, "00070001");
        QCOMPARE(vm->isDeleted(), !deleted);
        // The new state is read from the deleted value of the returned row: "ΝΑΙ" means deleted,
        // and an empty value means it is not.
        b.setWrite(QByteArray::fromStdString(
            Json{{"Data", Json::array({W111Backend::line("70001", deletedAfter.constData())})}}.dump()));
        await((deleted ? vm->softDeletePricingDetail : vm->restorePricingDetail)->execute());
        const auto body = b.lastBodyTo("/pricingDetail");
        // Delete and restore send no field values, only the mode, the id and the user.
        QCOMPARE(W111Backend::keysOf(body), QStringList({"mode", "pricingDetail", "ActiveUser"}));
        QCOMPARE(body["mode"], nlohmann::ordered_json(mode.toStdString()));
        QCOMPARE(body["pricingDetail"], nlohmann::ordered_json(70001));
        QCOMPARE(vm->isDeleted(), deleted);
        QCOMPARE(vm->saveInfo(), QStringList{Editor::kSavedText});
    }

    void writeWithoutIdIsRefused_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("delete") << 0;
        QTest::newRow("restore") << 1;
    }

    // A new form has no id to act on, so both commands must stop with a message before any request
    // is made.
    void writeWithoutIdIsRefused()
    {
        QFETCH(int, which);
        W111Backend b;
        auto vm = w111Opened(b, QString());
        await((which == 0 ? vm->softDeletePricingDetail : vm->restorePricingDetail)->execute());
        QCOMPARE(vm->saveErrors(), QStringList{Editor::kNoIdForUpdateText});
        QCOMPARE(w111Writes(b), size_t(0));
    }

    void failedWriteKeepsTheEdits()
    {
        W111Backend b;
        auto vm = w111Opened(b, "70001");
        // Here the request itself fails with status 500, unlike replyErrorsKeepTheEdits(), where
        // the reply arrives and lists errors. The edits must survive in both cases.
        b.setWrite("{}", 500);
        vm->updateField("pricingDetailQuantity", QStringLiteral("5"));
        await(vm->savePricingDetail->execute());
        QCOMPARE(vm->saveErrors(), QStringList{OVError::kServerFailureText});
        QVERIFY(vm->saveInfo().isEmpty());
        QCOMPARE(vm->dirtyKeys(), QStringList{"pricingDetailQuantity"});
        QCOMPARE(vm->getValue("pricingDetailQuantity"), QString("5"));
    }

    // Every failure the editor records keeps a stack trace for its detail
    // view: a load or a write that failed, and a save refused before sending.
    void failureKeepsAStackTrace_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("load fails") << "load";
        QTest::newRow("write fails") << "write";
        QTest::newRow("save refused") << "refused";
    }

    void failureKeepsAStackTrace()
    {
        QFETCH(QString, what);
        W111Backend b;
        // The failing reply has to be in place before the line is opened, because w111Opened()
        // waits for the load to end.
        if (what == QLatin1String("load"))
            b.server.on("POST", "/pricingDetail/detail", FixtureServer::Reply::withStatus(500));
        auto vm = w111Opened(b, what == QLatin1String("refused") ? QString() : QStringLiteral("70001"));
        if (what == QLatin1String("write")) {
            b.setWrite("{}", 500);
            vm->updateField("pricingDetailQuantity", QStringLiteral("5"));
            await(vm->savePricingDetail->execute());
        } else if (what == QLatin1String("refused")) {
            w111FillNewLine(*vm);
            // Empties a required field, so the save is refused in the editor itself and the trace
            // does not come from a failed request.
            vm->updateField("hospNpsCode", QString());
            await(vm->savePricingDetail->execute());
            QCOMPARE(w111Writes(b), size_t(0));
        }
        QVERIFY(vm->lastStackTrace());
        // At least three line breaks, so that a bare one-line message cannot pass for a stack
        // trace.
        QVERIFY2(vm->lastStackTrace()->count(QLatin1Char('\n')) >= 3, qPrintable(*vm->lastStackTrace()));
    }

    void loadedLine()
    {
        W111Backend b;
        auto vm = w111Opened(b, "70001");
        // The line's date keeps its time of day, while the collection date below shows the day
        // alone.
        QCOMPARE(vm->getValue("pricingDetailDate"), QString("05/03/2024 14:30:00"));
        QCOMPARE(vm->getValue("pricingDetailCollectionDate"), QString("07/03/2024"));
        QCOMPARE(vm->getValue("pricingDetailRecipient"), QString("101"));
        QCOMPARE(vm->getItemForValue("Staff", "101")->description, std::optional<QString>("Γεώργιος Παπαδόπουλος"));
        // An empty value finds no item, which callers must allow for before they use the result.
        QVERIFY(!vm->getItemForValue("Staff", ""));
        // Blank item first, then the items as sent.
        QCOMPARE(vm->getItems("PriceCategory").size(), 4);
        QCOMPARE(vm->getItems("PriceCategory").first().description, std::optional<QString>(""));
        QVERIFY(vm->dirtyKeys().isEmpty());
        QVERIFY(vm->isFieldEditable("pricingDetailPrice"));
        QVERIFY(vm->isFieldEditable("pricingDetailRecipientName"));
        // The deleted mark is not open to editing; it changes through the delete and restore
        // commands.
        QVERIFY(!vm->isFieldEditable("deleted"));
    }
};

QTEST_MAIN(TestW111PricingDetailEditor)
#include "tst_w111_pricing_detail_editor.moc"
