// The registers' one rule for a save that came back as an insert the editor
// cannot name: no second insert until the user has reloaded.
#include "../w12_er/w12_fixture.h"
#include "../w300_hosp/w300_fixture.h"
#include "../w4_mednotes/w4_fixture.h"
#include "../w57_mailer_log/w57_fixture.h"

#include "repositories/mailer_repository.h"
#include "services/mailer_service.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"

#include <QTest>

namespace {

// One register's editor as the table drives it: an edit that may be saved,
// the save, the reload the user asks for, the writes the backend received,
// and the texts the editor shows about its last save.
struct LockedEditor {
    virtual ~LockedEditor() = default;
    virtual void edit() = 0;
    virtual void save() = 0;
    virtual void reload() = 0;
    virtual size_t writes() const = 0;
    virtual QStringList saveTexts() const = 0;
    virtual QString lockText() const = 0;
};

struct W12Locked : LockedEditor {
    W12Backend b;
    std::shared_ptr<W12ERDetailViewModel> vm = std::make_shared<W12ERDetailViewModel>(b.repository);
    W12Locked()
    {
        b.server.on("POST", "/er/w12", FixtureServer::Reply::json(R"({"Data": [{"action": "INSERT"}], "Errors": []})"));
        await(vm->loadER->execute());
    }
    void edit() override
    {
        vm->updateField("ERDate", QStringLiteral("2024-06-01"));
        vm->updateField("ERDoctor", QStringLiteral("101"));
        vm->updateField("ERFamilyDoctor", QStringLiteral("201"));
        vm->updateField("ERPerformingNPS", QStringLiteral("ΠΑΡ-9"));
        vm->updateField("ERInstanceCodeNPS", QStringLiteral("ΕΠ1"));
        vm->updateField("ERComments", vm->getValue("ERComments") + QLatin1Char('+'));
    }
    void save() override { await(vm->storeER->execute()); }
    void reload() override { await(vm->loadER->execute()); }
    size_t writes() const override { return b.requestsTo("/er/w12").size(); }
    QStringList saveTexts() const override { return vm->saveErrors(); }
    QString lockText() const override { return W12ERDetailViewModel::kInsertedWithoutId; }
};

struct W300Locked : LockedEditor {
    W300Backend b;
    std::shared_ptr<W300HospDetailViewModel> vm = b.makeDetail();
    W300Locked()
    {
        b.server.on("POST", "/hosp/w300/update",
                    FixtureServer::Reply::json(R"({"Data": {"Hosp": "4999", "IsInsert": "1"}, "Errors": []})"));
        vm->hospId = QStringLiteral("4100");
        await(vm->loadHosp->execute());
    }
    void edit() override { vm->updateField("HospComments", vm->getValue("HospComments") + QLatin1Char('+')); }
    void save() override { await(vm->updateHosp->execute()); }
    void reload() override { await(vm->loadHosp->execute()); }
    size_t writes() const override { return b.requestsTo("/hosp/w300/update").size(); }
    QStringList saveTexts() const override { return vm->saveErrors(); }
    QString lockText() const override { return W300HospDetailViewModel::kReloadFirst; }
};

struct W4Locked : LockedEditor {
    W4Backend b;
    std::shared_ptr<W4MednoteDetailViewModel> vm = b.detailViewModel(std::nullopt);
    W4Locked()
    {
        b.setReply("/mednote/w4", Json{{"Data", Json::array()}});
        await(vm->loadMednote->execute());
    }
    void edit() override
    {
        vm->updateField("mednoteHosp", QStringLiteral("3051"));
        vm->updateField("mednoteComments", vm->getValue("mednoteComments") + QLatin1Char('+'));
    }
    void save() override { await(vm->saveMednote->execute()); }
    void reload() override { await(vm->loadMednote->execute()); }
    size_t writes() const override { return b.requestsTo("/mednote/w4").size(); }
    QStringList saveTexts() const override { return vm->writeErrors(); }
    QString lockText() const override { return W4MednoteDetailViewModel::kNoIdText; }
};

struct W57Locked : LockedEditor {
    W57Backend b;
    std::shared_ptr<W57MailerLogDetailViewModel> vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
    W57Locked()
    {
        b.server.on("POST", "/mailer/w57", FixtureServer::Reply::json(R"({"Data": []})"));
        // A new entry has no reload: its "Εκκαθάριση" starts it again.
        await(vm->initializeCreate->execute());
    }
    void edit() override
    {
        vm->updateField("fromAddress", Json("noreply@orvanta.test"));
        vm->updateField("cc", Json("goneis@example.gr"));
        vm->updateField("mailerTypeDescription", Json("Ενημέρωση"));
        vm->updateField("daemon", Json("1"));
        vm->updateField("sendSuccessDescription", Json("Επιτυχία"));
        vm->updateField("comments", Json(json::str(vm->getValue("comments") + QLatin1Char('+'))));
    }
    void save() override { await(vm->saveMailer->execute()); }
    void reload() override { await(vm->initializeCreate->execute()); }
    size_t writes() const override { return b.requestsTo("/mailer/w57").size(); }
    QStringList saveTexts() const override
    {
        return vm->saveErrors() + vm->saveInfo() + QStringList{vm->lastError() ? vm->lastError()->toString() : QString()};
    }
    QString lockText() const override { return W57MailerLogDetailViewModel::kNoIdText; }
};

std::unique_ptr<LockedEditor> lockedEditorOf(const QString &name)
{
    if (name == u"W12")
        return std::make_unique<W12Locked>();
    if (name == u"W300")
        return std::make_unique<W300Locked>();
    if (name == u"W4")
        return std::make_unique<W4Locked>();
    return std::make_unique<W57Locked>();
}

} // namespace

class TstInsertLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { qputenv(MailerService::passkeyEnvironmentVariable, "1234567"); }
    void cleanup() { qunsetenv(MailerService::passkeyEnvironmentVariable); }

    void noSecondInsertUntilReloaded_data()
    {
        QTest::addColumn<QString>("editor");
        for (const char *name : {"W12", "W300", "W4", "W57"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void noSecondInsertUntilReloaded()
    {
        QFETCH(QString, editor);
        std::unique_ptr<LockedEditor> e = lockedEditorOf(editor);
        e->edit();
        e->save();
        QCOMPARE(e->writes(), size_t(1));
        // The user goes on typing and saves again: refused, with the reason.
        e->edit();
        e->save();
        QCOMPARE(e->writes(), size_t(1));
        QVERIFY2(e->saveTexts().contains(e->lockText()), qPrintable(e->saveTexts().join(" | ")));
        // After a reload the editor shows a known record again: saving works.
        e->reload();
        e->edit();
        e->save();
        QCOMPARE(e->writes(), size_t(2));
    }
};

QTEST_MAIN(TstInsertLock)
#include "tst_insert_lock.moc"
