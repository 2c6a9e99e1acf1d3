// The editors' rule for a new form asked for while a save runs: the form the
// save was sent from gets its reply, and a new form never takes it over.
#include "../w201_doctors/w201_fixture.h"
#include "../w500_patients/w500_fixture.h"
#include "../w57_mailer_log/w57_fixture.h"

#include "services/mailer_service.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/w201_doctors/widgets/detail/toolbar.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/widgets/detail/toolbar.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include "kit_test_util.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QByteArray jsonBytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// One editor with a new-form action, opened on a stored record, as the table
// drives it.
struct EditorUnderTest {
    TestWindow win{QSize(1280, 900)};

    virtual ~EditorUnderTest() = default;
    virtual QWidget *page() const = 0;
    virtual QPushButton *saveButton() const = 0;
    virtual QPushButton *newFormButton() const = 0;
    virtual bool busy() const = 0;
    // The view model's own new form, as a caller other than the button asks for it.
    virtual void clearViewModel() = 0;
    // The text field the rows type into.
    virtual OVTextFormField *typedField() const = 0;
    // What a new record needs besides the typed field.
    virtual void fillNew() = 0;
    virtual FixtureServer &server() = 0;
    // Where the stored record's save and a new record's insert go.
    virtual QByteArray updatePath() const = 0;
    virtual QByteArray insertPath() const = 0;
    // The insert's reply: a stored row with a new id.
    virtual void answerInsert() = 0;
    // Whether a request body names the record the editor was opened on.
    virtual bool namesTheStoredRecord(const nlohmann::ordered_json &body) const = 0;
    // An update reply that was accepted, or refused with this message.
    virtual QByteArray acceptedReply() const = 0;
    virtual QByteArray refusedReply(const QString &message) const = 0;

    void answerUpdate(int status, const QByteArray &body, int delayMs)
    {
        auto reply = FixtureServer::Reply::json(body, status);
        reply.delayMs = delayMs;
        server().on("POST", updatePath(), reply);
    }
    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) { return server().requestsTo(path); }
    void waitIdle() const
    {
        QTRY_VERIFY_WITH_TIMEOUT(!busy(), 10000);
        QVERIFY(networkSettled());
        // The fields take a new value after the current event, as on screen.
        QCoreApplication::processEvents();
    }
};

// A record card: its toolbar, and its view model's two commands.
template <typename Card, typename Backend>
struct CardUnderTest : EditorUnderTest {
    Backend b;
    Card *card = nullptr;
    const char *typedKey;
    const char *path;

    CardUnderTest(const char *typedKey, const char *path) : typedKey(typedKey), path(path) {}
    QWidget *page() const override { return card; }
    QPushButton *saveButton() const override { return card->toolbar()->saveButton(); }
    QPushButton *newFormButton() const override { return card->toolbar()->newFormButton(); }
    void clearViewModel() override { card->viewModel()->clear(); }
    OVTextFormField *typedField() const override { return qobject_cast<OVTextFormField *>(card->fieldWidget(typedKey)); }
    FixtureServer &server() override { return b.server; }
    QByteArray updatePath() const override { return path; }
    QByteArray insertPath() const override { return path; }
    void answerInsertOf(const Json &row)
    {
        b.server.on("POST", path, FixtureServer::Reply::json(jsonBytes({{"ResultCode", "1"}, {"Data", Json::array({row})}})));
    }
    QByteArray refusal(const char *code, const QString &message) const
    {
        return jsonBytes({{"ResultCode", code}, {"Errors", Json::array({message.toStdString()})}});
    }
};

struct W500Editor : CardUnderTest<W500PatientDetail, W500Backend> {
    static Json stored()
    {
        Json row = W500Backend::rows(1, 1009)[0];
        row["IsForeignerId"] = "0";
        return row;
    }
    W500Editor() : CardUnderTest("PatientName", "/patients")
    {
        b.server.on("POST", "/patients/detail",
                    FixtureServer::Reply::json(jsonBytes({{"ResultCode", "0"}, {"Data", Json::array({stored()})}})));
        auto vm = std::make_shared<W500PatientViewModel>(b.city, b.doctor, b.enums, b.insurance, b.insurer, b.patients);
        vm->patientId = 1009;
        vm->loadPatient->execute();
        card = win.open(new W500PatientDetail(vm));
    }
    bool busy() const override
    {
        return card->viewModel()->loadPatient->running() || card->viewModel()->storePatient->running();
    }
    void fillNew() override
    {
        auto &vm = *card->viewModel();
        vm.updateField("GenderId", "2");
        vm.updateField("DOB", "01/01/2020");
        vm.updateField("CityId", "31");
    }
    void answerInsert() override
    {
        Json row = stored();
        row["Patient"] = "7001";
        answerInsertOf(row);
    }
    bool namesTheStoredRecord(const nlohmann::ordered_json &body) const override
    {
        return !body["Match"]["Patient"].is_null() || body["Data"].contains("Patient");
    }
    QByteArray acceptedReply() const override { return jsonBytes({{"ResultCode", "2"}, {"Data", Json::array({stored()})}}); }
    QByteArray refusedReply(const QString &message) const override { return refusal("12", message); }
};

struct W201Editor : CardUnderTest<W201DoctorDetail, W201Backend> {
    W201Editor() : CardUnderTest("DoctorName", "/doctors")
    {
        auto vm = b.cardViewModel(42);
        vm->loadDoctor->execute();
        card = win.open(new W201DoctorDetail(vm));
    }
    bool busy() const override
    {
        return card->viewModel()->loadDoctor->running() || card->viewModel()->storeDoctor->running();
    }
    void fillNew() override {}
    void answerInsert() override { answerInsertOf(W201Backend::row(777)); }
    bool namesTheStoredRecord(const nlohmann::ordered_json &body) const override
    {
        return !body["Match"]["Doctor"].is_null() || body["Data"].contains("Doctor");
    }
    QByteArray acceptedReply() const override { return jsonBytes({{"ResultCode", "2"}, {"Data", Json::array({W201Backend::row(42)})}}); }
    QByteArray refusedReply(const QString &message) const override { return refusal("9", message); }
};

struct W57Editor : EditorUnderTest {
    W57Backend b;
    W57MailerLogDetail *card = nullptr;

    W57Editor()
    {
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        vm->loadMailer->execute();
        card = win.open(new W57MailerLogDetail(vm));
    }
    QWidget *page() const override { return card; }
    QPushButton *saveButton() const override { return card->toolbar()->saveButton(); }
    QPushButton *newFormButton() const override { return card->toolbar()->newButton(); }
    bool busy() const override { return card->viewModel()->isBusy(); }
    void clearViewModel() override { card->viewModel()->initializeCreate->execute(); }
    OVTextFormField *typedField() const override
    {
        // A stored entry takes only its comments; a new one its sender first.
        return qobject_cast<OVTextFormField *>(card->fieldWidget(card->viewModel()->createMode() ? "fromAddress" : "comments"));
    }
    void fillNew() override
    {
        auto &vm = *card->viewModel();
        vm.updateField("cc", Json("goneis@example.gr"));
        vm.updateField("mailerType", Json("3"));
        vm.updateField("mailerTypeDescription", Json("Ενημέρωση"));
        vm.updateField("daemon", Json("1"));
        vm.updateField("sendSuccessDescription", Json("Επιτυχία"));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray updatePath() const override { return "/mailer/w57/update"; }
    QByteArray insertPath() const override { return "/mailer/w57"; }
    // The fixture's own insert reply names a new entry.
    void answerInsert() override {}
    bool namesTheStoredRecord(const nlohmann::ordered_json &body) const override { return body.contains("mailer"); }
    QByteArray acceptedReply() const override { return R"({"Data": []})"; }
    QByteArray refusedReply(const QString &message) const override
    {
        return jsonBytes({{"Data", Json::array()}, {"Errors", Json::array({{{"message", message.toStdString()}}})}});
    }
};

std::unique_ptr<EditorUnderTest> editorOf(const QString &name)
{
    if (name == u"W500")
        return std::make_unique<W500Editor>();
    if (name == u"W201")
        return std::make_unique<W201Editor>();
    return std::make_unique<W57Editor>();
}

// Replaces the field's text as a user would.
void retype(OVTextFormField *field, const QString &text)
{
    field->lineEdit()->setFocus();
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    typeText(field->lineEdit(), text);
}

// A new record typed and saved: its insert must not name the stored record.
void insertANewRecord(EditorUnderTest &e)
{
    QCOMPARE(e.typedField()->text(), QString());
    e.fillNew();
    e.answerInsert();
    retype(e.typedField(), QStringLiteral("new@orvanta.test"));
    QCoreApplication::processEvents();
    const size_t before = e.requestsTo(e.insertPath()).size();
    QTest::mouseClick(e.saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(e.requestsTo(e.insertPath()).size(), before + 1, 10000);
    e.waitIdle();
    const auto body = bodyJson(e.requestsTo(e.insertPath()).back());
    QVERIFY2(!e.namesTheStoredRecord(body), body.dump().c_str());
}

} // namespace

class TstNewFormDuringSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }
    void init() { qputenv(MailerService::passkeyEnvironmentVariable, "1234567"); }
    void cleanup() { qunsetenv(MailerService::passkeyEnvironmentVariable); }

    // The new-form button does nothing while the save runs: the form keeps
    // what was typed and gets the reply; only then may a new form start, and
    // its insert names no stored record.
    void newFormWaitsForTheSave_data()
    {
        QTest::addColumn<QString>("editor");
        for (const char *name : {"W500", "W201", "W57"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void newFormWaitsForTheSave()
    {
        QFETCH(QString, editor);
        std::unique_ptr<EditorUnderTest> e = editorOf(editor);
        e->waitIdle();
        QTRY_VERIFY(!e->typedField()->text().isEmpty());
        retype(e->typedField(), QStringLiteral("αλλαγμένο"));
        e->answerUpdate(200, e->acceptedReply(), 400);

        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(e->requestsTo(e->updatePath()).size(), size_t(1), 10000);
        QVERIFY(e->busy());
        QVERIFY(!e->newFormButton()->isEnabled());
        QTest::mouseClick(e->newFormButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(e->typedField()->text(), QStringLiteral("αλλαγμένο"));

        e->waitIdle();
        QVERIFY(e->newFormButton()->isEnabled());
        QTest::mouseClick(e->newFormButton(), Qt::LeftButton);
        e->waitIdle();
        insertANewRecord(*e);
    }

    // A new form the view model started while the save ran: the reply is not
    // put into it, yet what the save answered is still told.
    void replyOfAnEarlierFormStaysOutOfTheNewOne_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("refusal"); // "" for an accepted save
        QTest::addColumn<QString>("banner");  // "" for none
        for (const char *name : {"W500", "W201"}) {
            const QString n = QString::fromLatin1(name);
            QTest::addRow("%s accepted", name) << n << 200 << QString() << QString();
            QTest::addRow("%s refused", name) << n << 200 << QStringLiteral("Λάθος email.") << QStringLiteral("Λάθος email.");
        }
        QTest::addRow("W500 server failure") << "W500" << 500 << QString() << OVError::kServerFailureText;
    }
    void replyOfAnEarlierFormStaysOutOfTheNewOne()
    {
        QFETCH(QString, editor);
        QFETCH(int, status);
        QFETCH(QString, refusal);
        QFETCH(QString, banner);
        std::unique_ptr<EditorUnderTest> e = editorOf(editor);
        e->waitIdle();
        QTRY_VERIFY(!e->typedField()->text().isEmpty());
        retype(e->typedField(), QStringLiteral("αλλαγμένο"));
        e->answerUpdate(status, status != 200 ? QByteArray("{}") : refusal.isEmpty() ? e->acceptedReply() : e->refusedReply(refusal),
                        400);

        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(e->requestsTo(e->updatePath()).size(), size_t(1), 10000);
        e->clearViewModel();
        e->waitIdle();
        QTRY_COMPARE(e->typedField()->text(), QString());
        auto *page = static_cast<OVRegisterEditorPage *>(e->page());
        if (banner.isEmpty()) {
            QVERIFY(!page->banner());
        } else {
            QTRY_VERIFY(page->banner());
            QCOMPARE(page->bannerText(), banner);
        }
        insertANewRecord(*e);
    }
};

QTEST_MAIN(TstNewFormDuringSave)
#include "tst_new_form_during_save.moc"
