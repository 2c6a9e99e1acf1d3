// The writes of every register editor as a hurried user makes them: a
// double-click on "Αποθήκευση" with a backend that answers between the two
// clicks, a press while the save still runs, a second press after a success,
// and ← pressed while the save runs.
#include "../w11_pricing/w11_fixture.h"
#include "../w111_pricing_detail/w111_fixture.h"
#include "../w12_er/w12_fixture.h"
#include "../w201_doctors/w201_fixture.h"
#include "../w300_hosp/w300_fixture.h"
#include "../w4_mednotes/w4_fixture.h"
#include "../w500_patients/w500_fixture.h"
#include "../w57_mailer_log/w57_fixture.h"
#include "kit_test_util.h"

#include "registry.h"
#include "services/mailer_service.h"
#include "support/reply_gate.h"
#include "support/spoiled_reply.h"
#include "support/user_input.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_screen.h"
#include "ui/w11_pricing/widgets/w11_pricing_detail.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_detail.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "ui/w4_mednotes/widgets/w4_mednote_screen.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QByteArray jsonBytes(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// One register's editor over its backend, shown with a stored record loaded:
// the path its save writes to, the reply of a save that succeeds, and an edit
// the save sends, typed into one of its text fields.
struct Editor {
    TestWindow win{QSize(1280, 900)};
    OVRegisterEditorPage *page = nullptr;

    virtual ~Editor() = default;
    virtual FixtureServer &server() = 0;
    virtual QByteArray writePath() const = 0;
    virtual QByteArray savedReply() const = 0;
    virtual QString editedKey() const = 0;
    // Where the record is read.
    virtual QByteArray loadPath() const = 0;

    // The record's reply comes after loadDelayMs.
    int loadDelayMs = 0;
    FixtureServer::Reply loadReply(const QByteArray &body) const
    {
        FixtureServer::Reply reply = FixtureServer::Reply::json(body);
        reply.delayMs = loadDelayMs;
        return reply;
    }
    // Shows the page of a view model whose load has started; without a
    // delay, once the record is on show.
    void open(OVRegisterEditorPage *p)
    {
        page = p;
        answerWrites(0);
        win.open(p);
        QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
        if (!loadDelayMs)
            settle();
    }
    // The backend answers every save with savedReply, after delayMs.
    void answerWrites(int delayMs)
    {
        FixtureServer::Reply reply = FixtureServer::Reply::json(savedReply());
        reply.delayMs = delayMs;
        server().on("POST", writePath(), reply);
    }
    void settle()
    {
        QVERIFY(networkSettled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->veil(), 10000);
        QCoreApplication::processEvents();
    }
    OVTextFormField *field() const { return qobject_cast<OVTextFormField *>(page->fieldWidget(editedKey())); }
    void edit()
    {
        QLineEdit *line = field()->lineEdit();
        line->setFocus();
        line->end(false);
        typeText(line, QStringLiteral(" ΝΕΟ"));
    }
    OVEditorToolbar *toolbar() const { return qobject_cast<OVEditorToolbar *>(page->toolbarWidget()); }
    QPushButton *saveButton() const { return toolbar()->saveButton(); }
    QPushButton *reloadButton() const { return toolbar()->reloadButton(); }
    size_t loads() { return server().requestsTo(loadPath()).size(); }
    size_t writes() { return server().requestsTo(writePath()).size(); }
    // What the page says about its record: the lines of every message card
    // that has some, and the banner.
    QStringList shown() const
    {
        QStringList out;
        for (OVMessageCard *card : page->messageCards())
            if (!card->lines().isEmpty())
                out << card->title() + QStringLiteral(": ") + card->lines().join(QStringLiteral(" | "));
        if (page->banner())
            out << QStringLiteral("banner: ") + page->bannerText();
        return out;
    }
};

const QByteArray kW12StoredRow = R"({"Data": [{
    "er": 5001, "erDate": "2024-03-05T10:00:00", "clinic": 7, "doctor": 101, "familyDoctor": 201,
    "erAmka": "12345678901", "erPerformingNps": "ΠΑΡ-1", "erMobilePhone": "6900000000", "erPatientName": "ΠΑΠΑΔΑΚΗΣ"
}], "Errors": []})";

struct W12Editor : Editor {
    W12Backend b;
    explicit W12Editor(int delay)
    {
        loadDelayMs = delay;
        b.server.on("POST", "/er/w12/detail", loadReply(kW12StoredRow));
        auto vm = std::make_shared<W12ERDetailViewModel>(b.repository, b.visitOfStay());
        vm->erId = QStringLiteral("5001");
        vm->loadER->execute();
        open(new W12ERDetail(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/er/w12"; }
    QByteArray savedReply() const override { return R"({"Data": [{"er": 5001, "action": "UPDATE"}], "Errors": []})"; }
    QString editedKey() const override { return QStringLiteral("ERMobilePhone"); }
    QByteArray loadPath() const override { return "/er/w12/detail"; }
};

struct W300Editor : Editor {
    W300Backend b;
    explicit W300Editor(int delay)
    {
        loadDelayMs = delay;
        b.server.on("POST", "/hosp/w300/detail", loadReply(W300Backend::kStoredHosp));
        auto vm = b.makeDetail();
        vm->hospId = QStringLiteral("4100");
        vm->loadHosp->execute();
        open(new W300HospDetail(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/hosp/w300/update"; }
    QByteArray savedReply() const override { return R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": []})"; }
    QString editedKey() const override { return QStringLiteral("HospComments"); }
    QByteArray loadPath() const override { return "/hosp/w300/detail"; }
};

struct W11Editor : Editor {
    W11Backend b;
    explicit W11Editor(int delay)
    {
        loadDelayMs = delay;
        Json row = W11Backend::rows(1)[0];
        row["pricingComments"] = "Ελέγχθηκε";
        b.server.on("POST", "/pricing/detail",
                    loadReply(jsonBytes(Json{{"Data", Json::array({row})}, {"Metrics", Json::object()}})));
        auto vm = b.detailViewModel();
        vm->pricingId = QStringLiteral("5001");
        vm->loadPricing->execute();
        open(new W11PricingDetail(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/pricing"; }
    QByteArray savedReply() const override { return R"({"Data": [], "Metrics": {}, "Errors": []})"; }
    QString editedKey() const override { return QStringLiteral("PricingComments"); }
    QByteArray loadPath() const override { return "/pricing/detail"; }
};

struct W111Editor : Editor {
    W111Backend b;
    explicit W111Editor(int delay, bool deleted = false)
    {
        loadDelayMs = delay;
        const Json line = W111Backend::line("70001", deleted ? "ΝΑΙ" : "");
        b.server.on("POST", "/pricingDetail/detail", loadReply(jsonBytes(Json{{"Data", Json::array({line})}})));
        auto vm = std::make_shared<W111PricingDetailDetailViewModel>(b.repository);
        vm->pricingDetailId = QStringLiteral("70001");
        vm->loadPricingDetail->execute();
        open(new W111PricingDetailScreen(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/pricingDetail"; }
    QByteArray savedReply() const override { return R"({"Data": [], "Metrics": {}})"; }
    QString editedKey() const override { return QStringLiteral("pricingDetailComments"); }
    QByteArray loadPath() const override { return "/pricingDetail/detail"; }
};

struct W57Editor : Editor {
    W57Backend b;
    explicit W57Editor(int delay, bool deleted = false)
    {
        loadDelayMs = delay;
        const Json entry = W57Backend::entry("1001", deleted ? "ΝΑΙ" : "");
        b.server.on("POST", "/mailer/w57/detail", loadReply(jsonBytes(Json{{"Data", Json::array({entry})}})));
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(b.repository);
        vm->mailerId = QStringLiteral("1001");
        vm->loadMailer->execute();
        open(new W57MailerLogDetail(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/mailer/w57/update"; }
    QByteArray savedReply() const override { return R"({"Data": []})"; }
    QString editedKey() const override { return QStringLiteral("comments"); }
    QByteArray loadPath() const override { return "/mailer/w57/detail"; }
};

struct W4Editor : Editor {
    W4Backend b;
    explicit W4Editor(int delay, bool deleted = false)
    {
        loadDelayMs = delay;
        Json note = W4Backend::note("501");
        if (deleted)
            note["deleted"] = "ΝΑΙ";
        b.server.on("POST", "/mednote/w4/detail", loadReply(jsonBytes(Json{{"Data", Json::array({note})}})));
        auto vm = b.detailViewModel(QStringLiteral("501"));
        vm->loadMednote->execute();
        open(new W4MednoteScreen(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/mednote/w4/update"; }
    QByteArray savedReply() const override
    {
        return jsonBytes(Json{{"Data", Json::array({W4Backend::note("501")})}, {"Info", Json::array({"από τον server"})}});
    }
    QString editedKey() const override { return QStringLiteral("mednoteComments"); }
    QByteArray loadPath() const override { return "/mednote/w4/detail"; }
};

Json w500Row()
{
    Json row = W500Backend::rows(1, 1009)[0];
    row["IsForeignerId"] = "0";
    return row;
}

struct W500Editor : Editor {
    W500Backend b;
    explicit W500Editor(int delay)
    {
        loadDelayMs = delay;
        b.server.on("POST", "/patients/detail",
                    loadReply(jsonBytes(Json{{"ResultCode", "0"}, {"Errors", Json::array()}, {"Data", Json::array({w500Row()})}})));
        auto vm = std::make_shared<W500PatientViewModel>(b.city, b.doctor, b.enums, b.insurance, b.insurer, b.patients);
        vm->patientId = 1009;
        vm->loadPatient->execute();
        open(new W500PatientDetail(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/patients"; }
    QByteArray savedReply() const override
    {
        return jsonBytes(Json{{"ResultCode", "2"}, {"Errors", Json::array()}, {"Data", Json::array({w500Row()})}});
    }
    QString editedKey() const override { return QStringLiteral("PatientName"); }
    QByteArray loadPath() const override { return "/patients/detail"; }
};

struct W201Editor : Editor {
    W201Backend b;
    explicit W201Editor(int delay)
    {
        loadDelayMs = delay;
        b.server.on("POST", "/doctors/detail",
                    loadReply(jsonBytes(Json{{"ResultCode", "0"}, {"Data", Json::array({W201Backend::row(42)})}})));
        auto vm = b.cardViewModel(42);
        vm->loadDoctor->execute();
        open(new W201DoctorDetail(vm));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/doctors"; }
    QByteArray savedReply() const override
    {
        return jsonBytes(Json{{"ResultCode", "2"}, {"Data", Json::array({W201Backend::row(42)})}});
    }
    QString editedKey() const override { return QStringLiteral("DoctorName"); }
    QByteArray loadPath() const override { return "/doctors/detail"; }
};

// The editor of a register, its record answered after loadDelayMs.
std::unique_ptr<Editor> editorOf(const QString &name, int loadDelayMs = 0)
{
    if (name == u"W12")
        return std::make_unique<W12Editor>(loadDelayMs);
    if (name == u"W300")
        return std::make_unique<W300Editor>(loadDelayMs);
    if (name == u"W11")
        return std::make_unique<W11Editor>(loadDelayMs);
    if (name == u"W111")
        return std::make_unique<W111Editor>(loadDelayMs);
    if (name == u"W57")
        return std::make_unique<W57Editor>(loadDelayMs);
    if (name == u"W4")
        return std::make_unique<W4Editor>(loadDelayMs);
    if (name == u"W500")
        return std::make_unique<W500Editor>(loadDelayMs);
    return std::make_unique<W201Editor>(loadDelayMs);
}

const char *const kEditors[] = {"W500", "W201", "W12", "W300", "W11", "W111", "W57", "W4"};

// The editor of a register that deletes and restores, over its record stored
// as deleted or not.
std::unique_ptr<Editor> deletableEditorOf(const QString &name, bool deleted)
{
    if (name == u"W111")
        return std::make_unique<W111Editor>(0, deleted);
    if (name == u"W57")
        return std::make_unique<W57Editor>(0, deleted);
    return std::make_unique<W4Editor>(0, deleted);
}

// An editor opened from its register's list: its save answered slowly,
// and the list's reload watched for coming before that answer.
struct ListedEditor {
    TestWindow win{QSize(1280, 900)};
    QWidget *list = new QWidget;
    std::atomic<bool> answered{false};
    std::atomic<int> listedBeforeAnswer{0};
    std::atomic<int> listed{0};

    virtual ~ListedEditor() = default;
    virtual FixtureServer &server() = 0;
    virtual QByteArray writePath() const = 0;
    virtual QByteArray listPath() const = 0;
    virtual QByteArray savedReply() const = 0;
    virtual QString editedKey() const = 0;
    // Opens the editor of the stored record over list, as its register does.
    virtual void open() = 0;

    void start(bool succeeds)
    {
        // The openers that take the registry's repositories find them anew.
        registry() = Registry();
        registerAppObjects(registry());
        server().on("POST", writePath(), [this, succeeds](const FixtureServer::Request &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            answered = true;
            return succeeds ? FixtureServer::Reply::json(savedReply()) : FixtureServer::Reply::json("{}", 500);
        });
        server().on("POST", listPath(), [this](const FixtureServer::Request &) {
            ++listed;
            if (!answered)
                ++listedBeforeAnswer;
            return FixtureServer::Reply::json("{}");
        });
        win.open(list);
        QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
        open();
        QTRY_COMPARE(win.nav->depth(), 2);
        QVERIFY(networkSettled());
        QTRY_VERIFY_WITH_TIMEOUT(!page()->veil(), 10000);
    }
    OVRegisterEditorPage *page() const { return qobject_cast<OVRegisterEditorPage *>(win.nav->pageOf(pushed)); }
    QPointer<QWidget> pushed;
    OVTextFormField *field() const { return qobject_cast<OVTextFormField *>(page()->fieldWidget(editedKey())); }
};

struct W12Listed : ListedEditor {
    W12Backend b;
    std::shared_ptr<W12ERViewModel> vm = std::make_shared<W12ERViewModel>(b.repository);
    W12Listed() { b.server.on("POST", "/er/w12/detail", FixtureServer::Reply::json(kW12StoredRow)); }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/er/w12"; }
    QByteArray listPath() const override { return "/er/w12/list"; }
    QByteArray savedReply() const override { return R"({"Data": [{"er": 5001, "action": "UPDATE"}], "Errors": []})"; }
    QString editedKey() const override { return QStringLiteral("ERMobilePhone"); }
    void open() override
    {
        openW12ERDetail(list, b.repository, QStringLiteral("5001"), ovRefreshListOnClose(vm));
        pushed = win.nav->current();
    }
};

struct W300Listed : ListedEditor {
    W300Backend b;
    std::shared_ptr<W300HospViewModel> vm = b.makeViewModel();
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/hosp/w300/update"; }
    QByteArray listPath() const override { return "/hosp/w300/list"; }
    QByteArray savedReply() const override { return R"({"Data": {"Hosp": "4100", "IsInsert": "0"}, "Errors": []})"; }
    QString editedKey() const override { return QStringLiteral("HospComments"); }
    void open() override
    {
        openW300HospDetail(list, QStringLiteral("4100"), ovRefreshListOnClose(vm));
        pushed = win.nav->current();
    }
};

struct W500Listed : ListedEditor {
    W500Backend b;
    std::shared_ptr<W500PatientsViewModel> vm =
        std::make_shared<W500PatientsViewModel>(b.city, b.doctor, b.enums, b.insurance, b.insurer, b.patients);
    W500Listed()
    {
        b.server.on("POST", "/patients/detail",
                    FixtureServer::Reply::json(jsonBytes(Json{{"ResultCode", "0"}, {"Errors", Json::array()}, {"Data", Json::array({w500Row()})}})));
    }
    FixtureServer &server() override { return b.server; }
    QByteArray writePath() const override { return "/patients"; }
    QByteArray listPath() const override { return "/patients/list"; }
    QByteArray savedReply() const override
    {
        return jsonBytes(Json{{"ResultCode", "2"}, {"Errors", Json::array()}, {"Data", Json::array({w500Row()})}});
    }
    QString editedKey() const override { return QStringLiteral("PatientName"); }
    void open() override
    {
        openPatientCardAndReload(list, vm, 1009);
        pushed = win.nav->current();
    }
};

std::unique_ptr<ListedEditor> listedOf(const QString &name)
{
    if (name == u"W12")
        return std::make_unique<W12Listed>();
    if (name == u"W300")
        return std::make_unique<W300Listed>();
    return std::make_unique<W500Listed>();
}

void editorRows()
{
    QTest::addColumn<QString>("editor");
    for (const char *name : kEditors)
        QTest::newRow(name) << QString::fromLatin1(name);
}

} // namespace

class TstEditorWrites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }
    void init() { qputenv(MailerService::passkeyEnvironmentVariable, "1234567"); }
    void cleanup() { qunsetenv(MailerService::passkeyEnvironmentVariable); }

    // The backend answers the first click before the second comes: the
    // double-click still writes once, and the page says what one press says.
    void doubleClickOnSaveIsOnePress_data() { editorRows(); }
    void doubleClickOnSaveIsOnePress()
    {
        QFETCH(QString, editor);
        QStringList onePress;
        {
            std::unique_ptr<Editor> e = editorOf(editor);
            e->edit();
            QTest::mouseClick(e->saveButton(), Qt::LeftButton);
            e->settle();
            QCOMPARE(e->writes(), size_t(1));
            onePress = e->shown();
        }
        std::unique_ptr<Editor> e = editorOf(editor);
        e->edit();
        userDoubleClick(e->saveButton(), [&e] { e->settle(); });
        e->settle();
        qInfo("%s: %zu write(s) per double-click; shown: %s", qPrintable(editor), e->writes(),
              qPrintable(e->shown().join(QStringLiteral(" / "))));
        QCOMPARE(e->writes(), size_t(1));
        QCOMPARE(e->shown(), onePress);
        // The edit was stored: the field shows the record, not a failure.
        QVERIFY(!e->shown().join(' ').contains(OVError::kServerFailureText));
    }

    // While the save's reply is on its way, a click and the space key on
    // "Αποθήκευση" send nothing more.
    void pressWhileSaveRunsIsIgnored_data() { editorRows(); }
    void pressWhileSaveRunsIsIgnored()
    {
        QFETCH(QString, editor);
        std::unique_ptr<Editor> e = editorOf(editor);
        e->answerWrites(600);
        e->edit();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(e->writes(), size_t(1), 10000);
        QVERIFY(!e->saveButton()->isEnabled());
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        QTest::keyClick(e->saveButton(), Qt::Key_Space);
        e->saveButton()->click();
        e->settle();
        QCOMPARE(e->writes(), size_t(1));
        QVERIFY(e->saveButton()->isEnabled());
    }

    // A press after a success, with nothing changed since, leaves the
    // success on show (the editors that have a no-changes text).
    void pressAfterSuccessKeepsIt_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("success");
        QTest::newRow("W12") << "W12" << W12ERDetailViewModel::kUpdated;
        QTest::newRow("W111") << "W111" << W111PricingDetailDetailViewModel::kSavedText;
        QTest::newRow("W57") << "W57" << "Επιτυχής ενημέρωση";
        QTest::newRow("W4") << "W4" << "από τον server";
    }
    void pressAfterSuccessKeepsIt()
    {
        QFETCH(QString, editor);
        QFETCH(QString, success);
        std::unique_ptr<Editor> e = editorOf(editor);
        e->edit();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        const QStringList saved = e->shown();
        QVERIFY2(saved.join(' ').contains(success), qPrintable(saved.join(" / ")));
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        QCOMPARE(e->writes(), size_t(1));
        QCOMPARE(e->shown(), saved);
    }

    // Save waits for the record: pressed while it still loads it sends
    // nothing and says nothing, and once the record is there the page shows
    // what it shows when nobody pressed.
    void saveWaitsForTheRecord_data() { editorRows(); }
    void saveWaitsForTheRecord()
    {
        QFETCH(QString, editor);
        QStringList untouched;
        {
            std::unique_ptr<Editor> e = editorOf(editor);
            untouched = e->shown();
        }
        std::unique_ptr<Editor> e = editorOf(editor, 800);
        QVERIFY(e->page->veil());
        const bool enabledWhileLoading = e->saveButton()->isEnabled();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->saveButton()->click();
        QCOMPARE(e->shown(), QStringList());
        e->settle();
        QCOMPARE(e->writes(), size_t(0));
        QCOMPARE(e->shown(), untouched);
        QVERIFY(!enabledWhileLoading);
        QVERIFY(e->saveButton()->isEnabled());
    }

    // The backend takes the save and its reply never comes, or comes spoilt
    // (a gateway's 502 or 504, cut with or without a length, some other
    // page): every editor says exactly that (no reply, or a reply that does
    // not confirm the save), never the gateway's page, and keeps what was
    // typed. It says it once, in a notice of its own: not under a card's
    // heading, which names a failure or a load, nor on the failure colour.
    // The save changed a stored record, so Save stays on: sent again, it
    // changes the same record.
    void unknownOutcomeIsSaid_data()
    {
        addReplySpoilRows("editor", QList<const char *>(std::begin(kEditors), std::end(kEditors)), true);
    }
    void unknownOutcomeIsSaid()
    {
        QFETCH(QString, editor);
        QFETCH(int, spoil);
        std::unique_ptr<Editor> e = editorOf(editor);
        if (spoil < 0)
            e->answerWrites(5000);
        else
            e->server().on("POST", e->writePath(), spoiledReply(FixtureServer::Reply::json(e->savedReply()), ReplySpoil(spoil)));
        e->edit();
        const QString typed = e->field()->text();
        {
            const ShortInactivityTimeout timeout;
            QTest::mouseClick(e->saveButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!e->page->veil(), 10000);
        }
        QCoreApplication::processEvents();
        QCOMPARE(e->writes(), size_t(1));
        const QString unknown = OVError::outcomeUnknownText(OVWriteAct::Save, spoil >= 0 && spoilKeepsAReply(ReplySpoil(spoil)));
        QTRY_VERIFY2(e->shown().join(' ').contains(unknown), qPrintable(e->shown().join(" / ")));
        QVERIFY2(!e->shown().join(' ').contains(QString::fromLatin1(kGatewayPageMark)), qPrintable(e->shown().join(" / ")));
        // Once on the page, and in no card.
        QStringList saying;
        for (QLabel *label : e->page->findChildren<QLabel *>())
            if (label->isVisibleTo(e->page) && label->text().contains(unknown))
                saying << label->text();
        QVERIFY2(saying.size() == 1, qPrintable(saying.join(" / ")));
        for (OVMessageCard *card : e->page->messageCards())
            for (QLabel *line : card->lineLabels())
                QVERIFY2(!line->text().contains(unknown), qPrintable(card->title()));
        QVERIFY(e->page->banner());
        QVERIFY(e->page->banner()->palette().color(QPalette::Window) != OVColors::error());
        QCOMPARE(e->field()->text(), typed);
        QVERIFY(e->saveButton()->isEnabled());
    }

    // A save refused with 401: the backend no longer takes the sign-in, and
    // the page says so (not that the server could not carry the request out).
    void signInEndedIsSaid_data() { editorRows(); }
    void signInEndedIsSaid()
    {
        QFETCH(QString, editor);
        std::unique_ptr<Editor> e = editorOf(editor);
        e->server().on("POST", e->writePath(), FixtureServer::Reply::json(R"({"error": "Unauthorized"})", 401));
        e->edit();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        const QString shown = e->shown().join(QStringLiteral(" / "));
        QVERIFY2(shown.contains(OVError::kSignInEndedText), qPrintable(shown));
        QVERIFY2(!shown.contains(OVError::kServerFailureText), qPrintable(shown));
    }

    // One press, one write: once a save was stored, a press with nothing
    // changed since sends nothing and says so; a value changed since, or a
    // save that failed since, and the press sends.
    void pressWithoutChangeSendsNothing_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("before"); // what comes between the stored save and the press
        QTest::addColumn<int>("writes");
        for (const char *name : kEditors) {
            QTest::addRow("%s, nothing", name) << QString::fromLatin1(name) << "nothing" << 1;
            QTest::addRow("%s, an edit", name) << QString::fromLatin1(name) << "edit" << 2;
            QTest::addRow("%s, a failed save", name) << QString::fromLatin1(name) << "failure" << 3;
        }
    }
    void pressWithoutChangeSendsNothing()
    {
        QFETCH(QString, editor);
        QFETCH(QString, before);
        QFETCH(int, writes);
        std::unique_ptr<Editor> e = editorOf(editor);
        e->edit();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        QCOMPARE(e->writes(), size_t(1));
        e->win.host->messenger()->clearSnackBars();
        if (before == u"edit") {
            e->edit();
        } else if (before == u"failure") {
            // Edited and refused: what is stored is no longer what the page knows.
            e->server().on("POST", e->writePath(), FixtureServer::Reply::json("{}", 503));
            e->edit();
            QTest::mouseClick(e->saveButton(), Qt::LeftButton);
            e->settle();
            QCOMPARE(e->writes(), size_t(2));
            e->answerWrites(0);
        }
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        QCOMPARE(e->writes(), size_t(writes));
        QCOMPARE(e->win.host->messenger()->currentText() == OVWriteGuard::kNoChangesText, before == u"nothing");
    }

    // ← while the save's reply is on its way: a failure is told on the page,
    // still open with what was typed; after a success the page goes, and the
    // list is read again only once the save has answered.
    void backWhileSaving_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("succeeds");
        for (const char *name : {"W12", "W500", "W300"}) {
            QTest::addRow("%s, the save fails", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s, the save succeeds", name) << QString::fromLatin1(name) << true;
        }
    }
    void backWhileSaving()
    {
        QFETCH(QString, editor);
        QFETCH(bool, succeeds);
        std::unique_ptr<ListedEditor> e = listedOf(editor);
        e->start(succeeds);
        QLineEdit *line = e->field()->lineEdit();
        line->setFocus();
        line->end(false);
        typeText(line, QStringLiteral(" ΝΕΟ"));
        const QString typed = line->text();
        QPushButton *save = qobject_cast<OVEditorToolbar *>(e->page()->toolbarWidget())->saveButton();
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(e->server().requestsTo(e->writePath()).size(), size_t(1), 10000);
        QToolButton *back = e->page()->findChild<OVScaffold *>()->backButton();
        QVERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(e->answered, 10000);
        QVERIFY(networkSettled());
        QCoreApplication::processEvents();
        QCOMPARE(e->listedBeforeAnswer.load(), 0);
        if (succeeds) {
            QTRY_COMPARE(e->win.nav->depth(), 1);
            QTRY_COMPARE(e->listed.load(), 1);
            return;
        }
        QCOMPARE(e->win.nav->depth(), 2);
        QCOMPARE(e->field()->lineEdit()->text(), typed);
        bool told = e->page()->bannerText() == OVError::kServerFailureText;
        for (OVMessageCard *card : e->page()->messageCards())
            told = told || card->lines().contains(OVError::kServerFailureText);
        QVERIFY(told);
        QCOMPARE(e->listed.load(), 0);
    }

    // A save that stores the record answers the failure of the one before
    // it, whatever that was (a gateway that lost the backend, a refused
    // session, a reply that never came whole): the page then says what a
    // save that stores it says, and no failure stands over the stored record.
    void successClearsTheFailure_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("status"); // the first save's
        for (const char *name : kEditors)
            for (int status : {503, 401, 504})
                QTest::addRow("%s, after a %d", name, status) << QString::fromLatin1(name) << status;
    }
    void successClearsTheFailure()
    {
        QFETCH(QString, editor);
        QFETCH(int, status);
        QStringList stored;
        {
            std::unique_ptr<Editor> e = editorOf(editor);
            e->edit();
            QTest::mouseClick(e->saveButton(), Qt::LeftButton);
            e->settle();
            stored = e->shown();
        }
        std::unique_ptr<Editor> e = editorOf(editor);
        e->server().on("POST", e->writePath(), FixtureServer::Reply::json("{}", status));
        e->edit();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        const QStringList failed = e->shown();
        QVERIFY2(!failed.isEmpty() && failed != stored, qPrintable(failed.join(" / ")));
        e->answerWrites(0);
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        qInfo("%s: after the failure: %s; after the next save: %s", qPrintable(editor), qPrintable(failed.join(" / ")),
              qPrintable(e->shown().join(" / ")));
        QCOMPARE(e->writes(), size_t(2));
        QCOMPARE(e->shown(), stored);
    }

    // While a save is on its way, what the save before it said (its
    // failure, its success) is no longer on the page: under the veil the page
    // says what it says of the record it loaded, until this save answers.
    void earlierAnswerGoesWhileSaving_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("first"); // the earlier save's status
        for (const char *name : kEditors)
            QTest::addRow("%s, after a failure", name) << QString::fromLatin1(name) << 503;
        // The editors that say a save succeeded.
        for (const char *name : {"W12", "W11", "W111", "W57", "W4"})
            QTest::addRow("%s, after a success", name) << QString::fromLatin1(name) << 200;
    }
    void earlierAnswerGoesWhileSaving()
    {
        QFETCH(QString, editor);
        QFETCH(int, first);
        std::unique_ptr<Editor> e = editorOf(editor);
        const QStringList loaded = e->shown();
        if (first != 200)
            e->server().on("POST", e->writePath(), FixtureServer::Reply::json("{}", first));
        e->edit();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        QVERIFY2(e->shown() != loaded, "the earlier save said nothing");
        ReplyGate gate;
        gate.hold(e->server(), "POST", e->writePath(), FixtureServer::Reply::json(e->savedReply()));
        e->edit();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(e->writes(), size_t(2), 10000);
        QCoreApplication::processEvents();
        QVERIFY(e->page->veil());
        const QStringList during = e->shown();
        gate.release();
        e->settle();
        QCOMPARE(during, loaded);
    }

    // A delete and a restore send the record's id alone: an edit on screen
    // before them is still unsaved after them, stays as typed, and the next
    // "Αποθήκευση" sends it. With nothing edited, that press sends nothing.
    void editOutlivesDeleteAndRestore_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("edited");
        for (const char *name : {"W4", "W111", "W57"}) {
            QTest::addRow("%s, an edit on screen", name) << QString::fromLatin1(name) << true;
            QTest::addRow("%s, nothing edited", name) << QString::fromLatin1(name) << false;
        }
    }
    void editOutlivesDeleteAndRestore()
    {
        QFETCH(QString, editor);
        QFETCH(bool, edited);
        std::unique_ptr<Editor> e = deletableEditorOf(editor, false);
        // W111's delete and restore answer with the line as stored.
        if (auto *w111 = dynamic_cast<W111Editor *>(e.get()))
            w111->b.server.on("POST", "/pricingDetail", [saved = e->savedReply()](const FixtureServer::Request &r) {
                const QString mode = json::textFormOf(bodyJson(r), "mode");
                if (mode == u"UPDATE")
                    return FixtureServer::Reply::json(saved);
                const Json line = W111Backend::line("70001", mode == u"SOFT_DELETE" ? "ΝΑΙ" : "");
                return FixtureServer::Reply::json(jsonBytes(Json{{"Data", Json::array({line})}}));
            });
        // W57's entry is read again after a delete and a restore, as the backend keeps it.
        if (auto *w57 = dynamic_cast<W57Editor *>(e.get())) {
            auto deleted = std::make_shared<std::atomic_bool>(false);
            w57->b.server.on("POST", "/mailer/w57/update", [deleted, saved = e->savedReply()](const FixtureServer::Request &r) {
                if (const Json body = bodyJson(r); body.contains("deleted"))
                    deleted->store(body["deleted"].is_string());
                return FixtureServer::Reply::json(saved);
            });
            w57->b.server.on("POST", "/mailer/w57/detail", [deleted](const FixtureServer::Request &) {
                const Json entry = W57Backend::entry("1001", deleted->load() ? "ΝΑΙ" : "");
                return FixtureServer::Reply::json(jsonBytes(Json{{"Data", Json::array({entry})}}));
            });
        }
        if (edited)
            e->edit();
        const QString typed = e->field()->text();
        auto *toolbar = qobject_cast<OVEditorToolbar *>(e->page->toolbarWidget());
        QTest::mouseClick(toolbar->deleteButton(), Qt::LeftButton);
        const QList<OVModal *> asked = OVModal::shownIn(e->win.window.get());
        QVERIFY(!asked.isEmpty());
        QPushButton *yes = asked.last()->findChild<QPushButton *>(QStringLiteral("ovConfirmYes"));
        QVERIFY(yes);
        yes->click();
        e->settle();
        QTRY_VERIFY(toolbar->restoreButton()->isVisible());
        QTest::mouseClick(toolbar->restoreButton(), Qt::LeftButton);
        e->settle();
        QTRY_VERIFY(toolbar->deleteButton()->isVisible());
        QCOMPARE(e->field()->text(), typed);
        e->win.host->messenger()->clearSnackBars();

        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        e->settle();
        // The saves among the writes: not the delete, not the restore (W57's
        // send whether the entry is deleted, and nothing else it shows).
        std::vector<FixtureServer::Request> saves;
        for (const FixtureServer::Request &r : e->server().requestsTo(e->writePath())) {
            const Json body = bodyJson(r);
            const QString op = json::textFormOf(body, body.contains("mode") ? "mode" : "operation");
            const bool deletedAlone = body.contains("deleted") && !body.contains(e->editedKey().toStdString());
            if (op != u"SOFT_DELETE" && op != u"UNDO_SOFT_DELETE" && !deletedAlone)
                saves.push_back(r);
        }
        QCOMPARE(saves.size(), size_t(edited ? 1 : 0));
        if (edited)
            QCOMPARE(QString::fromStdString(bodyJson(saves.front())[e->editedKey().toStdString()].get<std::string>()), typed);
        QVERIFY(e->win.host->messenger()->currentText() != OVWriteGuard::kNoChangesText || !edited);
    }

    // «Επαναφόρτωση» while a save is on its way would read the stored record
    // in beside it and, the save failing, lose what was typed: it stays
    // disabled until the save has answered, a press meanwhile reads nothing,
    // and the failed save leaves the typed value for another try.
    void reloadWaitsForTheSave_data() { editorRows(); }
    void reloadWaitsForTheSave()
    {
        QFETCH(QString, editor);
        std::unique_ptr<Editor> e = editorOf(editor);
        FixtureServer::Reply failing = FixtureServer::Reply::json("{}", 500);
        failing.delayMs = 600;
        e->server().on("POST", e->writePath(), failing);
        e->edit();
        const QString typed = e->field()->text();
        const size_t loads = e->loads();
        QTest::mouseClick(e->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(e->writes(), size_t(1), 10000);
        QVERIFY(!e->reloadButton()->isEnabled());
        QTest::mouseClick(e->reloadButton(), Qt::LeftButton);
        QTest::keyClick(e->reloadButton(), Qt::Key_Space);
        e->settle();
        QVERIFY(OVModal::shownIn(e->win.window.get()).isEmpty());
        QCOMPARE(e->loads(), loads);
        QCOMPARE(e->field()->text(), typed);
        QVERIFY(e->reloadButton()->isEnabled());
    }

    // A reload over edits not yet stored asks first: "Άκυρο" keeps them and
    // reads nothing, «Επαναφόρτωση» reads the record as stored. With nothing
    // edited it reads at once. An edit typed before a delete whose outcome
    // is unknown is as unsaved after it as before.
    void reloadAsksBeforeDroppingEdits_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QByteArray>("deleteDropped"); // a delete, its reply dropped, after the edit
        for (const char *name : kEditors)
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray();
        QTest::newRow("W111 after a delete of unknown outcome") << "W111" << QByteArray("/pricingDetail");
        QTest::newRow("W4 after a delete of unknown outcome") << "W4" << QByteArray("/mednote/w4/soft-delete");
        QTest::newRow("W57 after a delete of unknown outcome") << "W57" << QByteArray("/mailer/w57/update");
    }
    void reloadAsksBeforeDroppingEdits()
    {
        QFETCH(QString, editor);
        QFETCH(QByteArray, deleteDropped);
        std::unique_ptr<Editor> e = deleteDropped.isEmpty() ? editorOf(editor) : deletableEditorOf(editor, false);
        const QString stored = e->field()->text();
        const auto answer = [&e](bool yes) {
            QVERIFY(answerQuestion(e->win.window.get(), yes));
            e->settle();
        };
        size_t loads = e->loads();
        QTest::mouseClick(e->reloadButton(), Qt::LeftButton);
        e->settle();
        QVERIFY(OVModal::shownIn(e->win.window.get()).isEmpty());
        QCOMPARE(e->loads(), loads + 1);

        e->edit();
        const QString typed = e->field()->text();
        if (!deleteDropped.isEmpty()) {
            FixtureServer::Reply dropped;
            dropped.drop = true;
            e->server().on("POST", deleteDropped, dropped);
            QTest::mouseClick(e->toolbar()->deleteButton(), Qt::LeftButton);
            answer(true);
            QTRY_COMPARE_WITH_TIMEOUT(e->server().requestsTo(deleteDropped).size(), size_t(1), 10000);
            e->settle();
            QVERIFY(e->page->bannerTellsUnknownOutcome());
            QCOMPARE(e->field()->text(), typed);
        }
        loads = e->loads();
        QTest::mouseClick(e->reloadButton(), Qt::LeftButton);
        answer(false);
        QCOMPARE(e->loads(), loads);
        QCOMPARE(e->field()->text(), typed);

        QTest::mouseClick(e->reloadButton(), Qt::LeftButton);
        answer(true);
        QVERIFY(OVModal::shownIn(e->win.window.get()).isEmpty());
        QCOMPARE(e->loads(), loads + 1);
        QCOMPARE(e->field()->text(), stored);
    }

    // A delete or a restore whose reply never comes may have been done: the
    // page says so of that act, never of a save, and the record stays as
    // shown.
    void deleteOfUnknownOutcomeIsToldAsSuch_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("W4 delete") << "W4" << false << QByteArray("/mednote/w4/soft-delete");
        QTest::newRow("W4 restore") << "W4" << true << QByteArray("/mednote/w4/restore");
        QTest::newRow("W111 delete") << "W111" << false << QByteArray("/pricingDetail");
        QTest::newRow("W111 restore") << "W111" << true << QByteArray("/pricingDetail");
        QTest::newRow("W57 delete") << "W57" << false << QByteArray("/mailer/w57/update");
        QTest::newRow("W57 restore") << "W57" << true << QByteArray("/mailer/w57/update");
    }
    void deleteOfUnknownOutcomeIsToldAsSuch()
    {
        QFETCH(QString, editor);
        QFETCH(bool, restore);
        QFETCH(QByteArray, path);
        std::unique_ptr<Editor> e = deletableEditorOf(editor, restore);
        FixtureServer::Reply dropped;
        dropped.drop = true;
        e->server().on("POST", path, dropped);
        auto *toolbar = qobject_cast<OVEditorToolbar *>(e->page->toolbarWidget());
        QPushButton *button = restore ? toolbar->restoreButton() : toolbar->deleteButton();
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        if (!restore) {
            const QList<OVModal *> asked = OVModal::shownIn(e->win.window.get());
            QVERIFY(!asked.isEmpty());
            QPushButton *yes = asked.last()->findChild<QPushButton *>(QStringLiteral("ovConfirmYes"));
            QVERIFY(yes);
            yes->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(e->server().requestsTo(path).size(), size_t(1), 10000);
        e->settle();
        const QString shown = e->shown().join(QStringLiteral(" / "));
        qInfo("%s: %s", qPrintable(editor), qPrintable(shown));
        QVERIFY2(shown.contains(restore ? OVError::kRestoreUnknownText : OVError::kDeleteUnknownText), qPrintable(shown));
        QVERIFY2(!shown.contains(OVError::kOutcomeUnknownText), qPrintable(shown));
        QCOMPARE((restore ? toolbar->restoreButton() : toolbar->deleteButton())->isVisible(), true);
    }
};

QTEST_MAIN(TstEditorWrites)
#include "tst_editor_writes.moc"
