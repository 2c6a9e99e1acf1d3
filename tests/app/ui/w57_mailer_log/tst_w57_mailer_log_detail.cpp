/*
 * Drives the detail view model of one mailer entry against a fixture server and checks both the
 * requests it sends and the state it keeps afterwards. A test builds its own W57Backend, gets a
 * view model from newEntry (create mode) or openedEntry (edit mode), changes fields with
 * updateField, awaits a command and then reads the recorded requests and the message lists.
 * Replies that a command will read have to be registered before that command runs. The write
 * passkey comes from a process-wide environment variable, set before a test and removed after it.
 */
#include "w57_fixture.h"

#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"

#include <QDateTime>
#include <QTest>

namespace {

// Digits, because updateBody expects the update request to carry this value as a JSON number, not
// as a string.
const QByteArray kW57TestPasskey = "1234567";

// Awaits initializeCreate, so the defaults are in place and createMode() holds when the caller
// gets the view model.
std::shared_ptr<W57MailerLogDetailViewModel> newEntry(W57Backend &b)
{
    auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
    await(vm->initializeCreate->execute());
    return vm;
}

// The id is assigned before loadMailer runs, since execute() takes no argument. The read happens
// in here, so a test that wants a particular record calls setDetail on the backend before it calls
// this.
std::shared_ptr<W57MailerLogDetailViewModel> openedEntry(W57Backend &b, const QString &id = QStringLiteral("1001"))
{
    auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
    vm->mailerId = id;
    await(vm->loadMailer->execute());
    return vm;
}

} // namespace

class TestW57MailerLogDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function and each data row. A test that
    // removes the variable itself, as withoutWriteGuardNothingIsSent does, therefore leaves the
    // next one unaffected.
    void init() { qputenv(MailerService::passkeyEnvironmentVariable, kW57TestPasskey); }
    void cleanup() { qunsetenv(MailerService::passkeyEnvironmentVariable); }

    void newEntryDefaults()
    {
        W57Backend b;
        auto vm = newEntry(b);
        QVERIFY(vm->createMode());
        QCOMPARE(vm->getValue("sendDate"), PinnedClock::kNow.toString("dd/MM/yyyy"));
        // Checks the format alone; the value is not compared with the pinned clock, as sendDate
        // is.
        QVERIFY(QDateTime::fromString(vm->getValue("sendDateTime"), "dd/MM/yyyy HH:mm:ss").isValid());
        QCOMPARE(vm->getValue("sentTimes"), QString("1"));
        QVERIFY(vm->record()["deleted"].is_null());
        // Adding a field to a fresh record, or dropping one, changes this count.
        QCOMPARE(vm->record().size(), size_t(41));
        QCOMPARE(vm->getValue("subject"), QString());
    }

    // A row breaks one field of an otherwise valid entry. Emptying cc is enough for "no recipient"
    // because fillValidCreate sets neither toAddress nor bcc; likewise mailerTypeDescription is
    // its sole statement of the type.
    void createValidation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("fromAddress") << "fromAddress" << "" << "Το πεδίο fromAddress είναι υποχρεωτικό.";
        QTest::newRow("no recipient") << "cc" << "" << "Απαιτείται τουλάχιστον ένα από τα toAddress / cc / bcc.";
        QTest::newRow("no type") << "mailerTypeDescription" << "" << "Το mailerType ή το mailerTypeDescription είναι υποχρεωτικό.";
        QTest::newRow("daemon") << "daemon" << "" << "Το πεδίο daemon είναι υποχρεωτικό.";
        QTest::newRow("sendDateTime") << "sendDateTime" << "" << "Το πεδίο sendDateTime είναι υποχρεωτικό.";
        QTest::newRow("no success") << "sendSuccessDescription" << "" << "Το sendSuccess ή το sendSuccessDescription είναι υποχρεωτικό.";
        // Three ways to miss the same rule: 0 is a whole number below 1, "ab" is no number, and
        // 1.5 is above 1 but not whole.
        QTest::newRow("sentTimes zero") << "sentTimes" << "0" << "Το sentTimes είναι υποχρεωτικό και πρέπει να είναι >= 1.";
        QTest::newRow("sentTimes letters") << "sentTimes" << "ab" << "Το sentTimes είναι υποχρεωτικό και πρέπει να είναι >= 1.";
        QTest::newRow("sentTimes decimal") << "sentTimes" << "1.5" << "Το sentTimes είναι υποχρεωτικό και πρέπει να είναι >= 1.";
        // The control row: it shows that the filled entry is valid, so the other rows fail because
        // of the one field they change.
        QTest::newRow("passes") << "" << "" << "";
    }

    void createValidation()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        W57Backend b;
        auto vm = newEntry(b);
        W57Backend::fillValidCreate(*vm);
        if (!key.isEmpty())
            vm->updateField(key, json::fromText(value));
        await(vm->saveMailer->execute());
        if (message.isEmpty()) {
            QCOMPARE(b.requestsTo("/mailer/w57").size(), size_t(1));
            QVERIFY(vm->saveErrors().isEmpty());
        } else {
            // Comparing the whole list also proves that no second check fired for the same entry.
            QCOMPARE(vm->saveErrors(), QStringList{message});
            QCOMPARE(vm->lastError()->toString(), message);
            QCOMPARE(b.requestsTo("/mailer/w57").size(), size_t(0));
        }
    }

    void createBodyAndReload()
    {
        W57Backend b;
        auto vm = newEntry(b);
        W57Backend::fillValidCreate(*vm);
        vm->updateField("comments", Json("  με κενά  "));
        // Registered before the save, because the save itself reads the new entry back.
        b.setDetail(W57Backend::entry("2001"));
        await(vm->saveMailer->execute());
        const auto body = b.lastBodyTo("/mailer/w57");
        // The order counts as well as the names. Fields left unfilled are absent, not sent as
        // null: nine fields and ActiveUser go out, from a record of 41.
        QCOMPARE(W57Backend::keysOf(body), QStringList({"fromAddress", "cc", "mailerTypeDescription", "daemon", "sendDate",
                                                        "sendDateTime", "sendSuccessDescription", "sentTimes", "comments",
                                                        "ActiveUser"}));
        // Blanks at both ends are trimmed; the one between the words stays.
        QCOMPARE(body["comments"], nlohmann::ordered_json("με κενά"));
        QVERIFY(!body.contains("UpdatePasskey"));
        // The new entry is read back and edited from then on.
        QCOMPARE(b.lastBodyTo("/mailer/w57/detail")["mailer"], nlohmann::ordered_json("2001"));
        QVERIFY(!vm->createMode());
        QCOMPARE(vm->saveInfo(), QStringList{"Επιτυχής καταχώρηση"});
    }

    // With an empty Data list the reply names no new entry, so there is nothing to read back and
    // the view model stays in create mode. Saving is locked, because another save would post the
    // same entry a second time.
    void createWithoutIdLocksSaving()
    {
        W57Backend b;
        b.server.on("POST", "/mailer/w57", FixtureServer::Reply::json(R"({"Data": [], "Info": [{"message": "Καταχωρήθηκε"}]})"));
        auto vm = newEntry(b);
        W57Backend::fillValidCreate(*vm);
        await(vm->saveMailer->execute());
        QVERIFY(vm->createMode());
        QVERIFY(vm->isSaveLocked());
        QCOMPARE(vm->saveInfo(), QStringList({"Καταχωρήθηκε", W57MailerLogDetailViewModel::kNoIdText}));
        await(vm->saveMailer->execute());
        QCOMPARE(b.requestsTo("/mailer/w57").size(), size_t(1));
        // A new entry may be saved again.
        await(vm->initializeCreate->execute());
        QVERIFY(!vm->isSaveLocked());
        W57Backend::fillValidCreate(*vm);
        await(vm->saveMailer->execute());
        // Counted over the whole test: one from the first save, none from the locked one, one from
        // this, so 2.
        QCOMPARE(b.requestsTo("/mailer/w57").size(), size_t(2));
    }

    void updateBody_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<null>" for no value
        QTest::addColumn<QString>("loadedDeleted");
        QTest::addColumn<QString>("sent"); // "<null>" for null, "<none>" when nothing is sent
        QTest::newRow("comments") << "comments" << "νέο σχόλιο" << "" << "νέο σχόλιο";
        // Emptying a field sends an empty string, not null. The row relies on the stored errorText
        // having some text, or the field would not become dirty.
        QTest::newRow("emptied errorText") << "errorText" << "" << "" << "";
        QTest::newRow("deleted yes") << "deleted" << "ΝΑΙ" << "" << "ΝΑΙ";
        // Loaded as deleted, so that null is a real change.
        QTest::newRow("deleted cleared") << "deleted" << "<null>" << "ΝΑΙ" << "<null>";
    }

    void updateBody()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, loadedDeleted);
        QFETCH(QString, sent);
        W57Backend b;
        // The QByteArray from toUtf8() lives until the end of this statement, which keeps
        // constData() valid during the call.
        b.setDetail(W57Backend::entry("1001", loadedDeleted.toUtf8().constData()));
        auto vm = openedEntry(b);
        QVERIFY(!vm->createMode());
        vm->updateField(key, value == u"<null>" ? Json(nullptr) : json::fromText(value));
        QCOMPARE(vm->dirtyKeys(), QStringList{key});
        await(vm->saveMailer->execute());
        const auto body = b.lastBodyTo("/mailer/w57/update");
        // An update carries the id, the passkey, the changed field and the user; unchanged fields
        // stay out. Checking the names first also makes sure the lookups by key below find
        // something.
        QCOMPARE(W57Backend::keysOf(body), QStringList({"mailer", "UpdatePasskey", key, "ActiveUser"}));
        QCOMPARE(body["mailer"], nlohmann::ordered_json("1001"));
        QCOMPARE(body["UpdatePasskey"], nlohmann::ordered_json(1234567));
        if (sent == u"<null>")
            QVERIFY(body[key.toStdString()].is_null());
        else
            QCOMPARE(QString::fromStdString(body[key.toStdString()].get<std::string>()), sent);
        // Reloaded after the write, the save's messages kept.
        QCOMPARE(b.requestsTo("/mailer/w57/detail").size(), size_t(2));
        QCOMPARE(vm->saveInfo(), QStringList{"Επιτυχής ενημέρωση"});
    }

    // Whether a field is dirty is decided by comparing it with the loaded value, not by whether it
    // was touched. The second text must equal the comment that the fixture entry holds.
    void typingBackLeavesNothingToSave()
    {
        W57Backend b;
        auto vm = openedEntry(b);
        vm->updateField("comments", Json("άλλο"));
        QCOMPARE(vm->dirtyKeys(), QStringList{"comments"});
        vm->updateField("comments", Json("αρχικό σχόλιο"));
        QVERIFY(vm->dirtyKeys().isEmpty());
        await(vm->saveMailer->execute());
        QCOMPARE(vm->saveInfo(), QStringList{"Δεν υπάρχουν αλλαγές για αποθήκευση."});
        QCOMPARE(b.requestsTo("/mailer/w57/update").size(), size_t(0));
    }

    // A soft delete is an update that writes ΝΑΙ to deleted. The pending comment is not sent with
    // it, and the reload is what brings the new state.
    void softDeleteSendsThreeKeysThenReloads()
    {
        W57Backend b;
        auto vm = openedEntry(b);
        vm->updateField("comments", Json("δεν στέλνεται"));
        b.setDetail(W57Backend::entry("1001", "ΝΑΙ"));
        await(vm->softDeleteMailer->execute());
        const auto body = b.lastBodyTo("/mailer/w57/update");
        QCOMPARE(W57Backend::keysOf(body), QStringList({"mailer", "UpdatePasskey", "deleted", "ActiveUser"}));
        QCOMPARE(body["deleted"], nlohmann::ordered_json("ΝΑΙ"));
        QCOMPARE(b.requestsTo("/mailer/w57/detail").size(), size_t(2));
        QVERIFY(vm->isDeleted());
        QCOMPARE(vm->saveInfo(), QStringList{"Επιτυχής διαγραφή"});
        // Restoring writes null to deleted and reads the entry again, so the reply has to show it
        // undeleted by then.
        b.setDetail(W57Backend::entry("1001"));
        await(vm->restoreMailer->execute());
        QVERIFY(b.lastBodyTo("/mailer/w57/update")["deleted"].is_null());
        QVERIFY(!vm->isDeleted());
        QCOMPARE(vm->saveInfo(), QStringList{"Επιτυχής επαναφορά"});
    }

    void withoutWriteGuardNothingIsSent()
    {
        qunsetenv(MailerService::passkeyEnvironmentVariable);
        W57Backend b;
        auto vm = openedEntry(b);
        vm->updateField("comments", Json("νέο"));
        await(vm->saveMailer->execute());
        QCOMPARE(b.requestsTo("/mailer/w57/update").size(), size_t(0));
        QCOMPARE(vm->saveErrors().size(), 1);
        // The message names the variable to set but must not show a passkey.
        QVERIFY(vm->saveErrors()[0].contains("ORV_MAILER_UPDATE_PASSKEY"));
        QVERIFY2(vm->saveErrors()[0].startsWith(QStringLiteral("Λείπει η ρύθμιση")), qPrintable(vm->saveErrors()[0]));
        QVERIFY(!vm->saveErrors()[0].contains(QString::fromLatin1(kW57TestPasskey)));
        // The typed value stays for a second try.
        QCOMPARE(vm->getValue("comments"), QString("νέο"));
        QCOMPARE(vm->dirtyKeys(), QStringList{"comments"});
    }

    void fieldsByMode_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("required");
        QTest::newRow("create subject") << true << "subject" << true << false;
        QTest::newRow("create from") << true << "fromAddress" << true << true;
        // The id is not for the user to type, even in a new entry.
        QTest::newRow("create mailer") << true << "mailer" << false << false;
        QTest::newRow("create sentTimes") << true << "sentTimes" << true << true;
        QTest::newRow("edit subject") << false << "subject" << false << false;
        QTest::newRow("edit comments") << false << "comments" << true << false;
        // sentTimes can be edited in both modes but is required in create mode alone.
        QTest::newRow("edit sentTimes") << false << "sentTimes" << true << false;
        QTest::newRow("edit operator") << false << "operator" << false << false;
    }

    void fieldsByMode()
    {
        QFETCH(bool, create);
        QFETCH(QString, key);
        QFETCH(bool, editable);
        QFETCH(bool, required);
        W57Backend b;
        auto vm = create ? newEntry(b) : openedEntry(b);
        QCOMPARE(vm->isEditable(key), editable);
        QCOMPARE(vm->isRequired(key), required);
    }

    // A load that finds no row still leaves create mode, but with no mailer value. The next load
    // and the save are then both refused for want of an id, although 1001 was set at the start.
    void detailWithoutRowsAndReload()
    {
        W57Backend b;
        b.server.on("POST", "/mailer/w57/detail", FixtureServer::Reply::json(R"({"Data": []})"));
        auto vm = openedEntry(b);
        QVERIFY(!vm->createMode());
        QCOMPARE(vm->getValue("mailer"), QString());
        await(vm->loadMailer->execute());
        QCOMPARE(vm->lastError()->toString(), QString("Η W57 απαιτεί mailer για φόρτωση λεπτομερειών."));
        vm->updateField("comments", Json("x"));
        await(vm->saveMailer->execute());
        QCOMPARE(vm->saveErrors(), QStringList{"Η συντήρηση W57 απαιτεί υπάρχον mailer."});
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestW57MailerLogDetail)
#include "tst_w57_mailer_log_detail.moc"
