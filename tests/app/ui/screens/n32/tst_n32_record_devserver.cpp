// The admission wizard's own record of its saves against the development
// backend, behind a proxy that loses a reply after the backend stored the
// request, fails a write or holds it: a stay, a visit or a picture an insert
// without a reply stored is found and completed, never inserted again; two
// windows of one account (two view models on one record folder, or two
// processes) complete an admission once, and a store one has on its way is
// left to it by the other.

#include "n32_fixture.h"

#include "models/medImage/get_med_image_request.h"
#include "models/medImage/get_med_image_response.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/med_image_repository.h"
#include "support/dev_backend_proxy.h"
#include "support/reply_gate.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/config.h"

#include "../../core/kit_test_util.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <atomic>
#include <mutex>

namespace {

using Reply = FixtureServer::Reply;

const QString kSaved = QStringLiteral("Αποθηκεύτηκε");

// A picture of its own colour.
QByteArray n32Png(QColor colour) { return makePng(QSize(64, 48), colour); }

// What the proxy does with the next request to a path: passes it on and
// loses the backend's reply, loses it before it reaches the backend, or fails
// it with a 500 without passing it on.
struct ProxyTrap {
    // hold: passes it on only once the gate opens, as a backend that is slow
    // to store it.
    enum How { loseReply, loseRequest, fail, hold };
    ReplyGate gate;
    // A held request whose sender is gone never reaches the backend.
    std::atomic<bool> abandon{false};
    std::mutex mutex;
    QByteArray path;
    std::function<bool(const FixtureServer::Request &)> which;
    How how = loseReply;
    bool armed = false;

    void arm(const QByteArray &p, How h, std::function<bool(const FixtureServer::Request &)> w = {})
    {
        const std::lock_guard lock(mutex);
        path = p;
        how = h;
        which = std::move(w);
        armed = true;
    }
    void disarm()
    {
        {
            const std::lock_guard lock(mutex);
            armed = false;
        }
        gate.release();
        gate.state = std::make_shared<ReplyGate::State>();
        abandon = false;
    }
    std::optional<Reply> take(DevBackendProxy &proxy, const FixtureServer::Request &r)
    {
        {
            const std::lock_guard lock(mutex);
            if (!armed || r.method != "POST" || r.path != path || (which && !which(r)))
                return std::nullopt;
            armed = false;
        }
        if (how == fail)
            return Reply::withStatus(500);
        if (how == hold) {
            gate.state->wait();
            if (!abandon)
                return proxy.forward(r);
            Reply lost;
            lost.drop = true;
            return lost;
        }
        Reply lost = how == loseRequest ? Reply() : proxy.forward(r);
        lost.drop = true;
        return lost;
    }
};

// A surname of its own for each AMKA: the backend refuses a second patient
// of the same name.
QString n32SurnameOf(const QString &amka)
{
    const QString letters = QStringLiteral("ΑΒΓΔΕΖΗΘΙΚ");
    QString name = QStringLiteral("Δοκιμή");
    for (const QChar c : amka)
        name += letters.at(c.digitValue()).toLower();
    return name;
}

// The visits of a reply without the key that names their stay.
QByteArray n32WithoutStay(const QByteArray &body)
{
    try {
        Json reply = json::parse(body);
        if (reply.contains("Data") && reply["Data"].is_array())
            for (Json &row : reply["Data"])
                if (row.is_object())
                    row.erase("hosp");
        return QByteArray::fromStdString(reply.dump());
    } catch (...) {
        return body;
    }
}

bool n32IsInsert(const FixtureServer::Request &r, const char *idKey)
{
    const Json body = bodyJson(r);
    return !body.contains(idKey) || !body[idKey].is_string() || body[idKey].get<std::string>().empty();
}

} // namespace

class TestN32RecordDevserver : public QObject {
    Q_OBJECT
    ProxyTrap _trap;
    DevBackendProxy _proxy;
    TestWindow _win;

    QString snack() const
    {
        Messenger *m = _win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
    void clearSheetsAndSnacks()
    {
        for (OVModal *sheet : OVModal::shownIn(_win.window.get()))
            sheet->close();
        _win.host->messenger()->clearSnackBars();
    }
    // Requests of this test (from `_first` on) to the path; only the
    // inserts, where the id key is given.
    size_t sentWhich(const QByteArray &path, const std::function<bool(const FixtureServer::Request &)> &which)
    {
        size_t n = 0;
        const auto all = _proxy.server().requests();
        for (size_t i = _first; i < all.size(); ++i)
            n += all[i].method == "POST" && all[i].path == path && (!which || which(all[i]));
        return n;
    }
    size_t sent(const QByteArray &path, const char *idKey = nullptr, bool inserts = false)
    {
        size_t n = 0;
        const auto all = _proxy.server().requests();
        for (size_t i = _first; i < all.size(); ++i) {
            const auto &r = all[i];
            if (r.method == "POST" && r.path == path && (!inserts || n32IsInsert(r, idKey)))
                ++n;
        }
        return n;
    }
    size_t _first = 0;
    // The backend's visits are listed without the stay they name, as a
    // backend may list them.
    std::atomic<bool> _visitsWithoutStay{false};
    // A new patient's admission with every required field, no code typed.
    void fillNew(N32ViewModel &vm, const QString &amka, const QString &)
    {
        const QString lastName = n32SurnameOf(amka);
        await(vm.goToTep());
        QVERIFY(!vm.lastError());
        vm.amkaController->setText(amka);
        QTRY_VERIFY(!vm.isBusy->value());
        vm.lastNameController->setText(lastName);
        vm.firstNameController->setText(QStringLiteral("Δανάη"));
        fillStay(vm);
    }
    // A new admission whose save stored the stay and stopped at the visit,
    // which failed: the stay's code.
    QString halfDone(N32ViewModel &vm, const QString &amka)
    {
        fillNew(vm, amka, QString());
        _trap.arm("/er", ProxyTrap::fail);
        await(vm.saveTepDetails());
        clearSheetsAndSnacks();
        return vm.npsCode().value_or(QString());
    }
    void fillStay(N32ViewModel &vm)
    {
        vm.dateController->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 09:10"));
        vm.hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm.typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        vm.clinicController->setText(QStringLiteral("Ορβάντα"));
    }
    // The stay opened as the search by its code offers it.
    void openByCode(N32ViewModel &vm, const QString &code)
    {
        vm.onInit();
        vm.npsSearchController->setText(code);
        await(vm.onSearchForPendingAdmissionsByNps());
        QVERIFY2(!vm.lastError(), qPrintable(vm.lastError() ? vm.lastError()->toString() : QString()));
        QCOMPARE(vm.tempER().size(), 1);
        await(vm.goToTep(vm.tempER().first()));
        QVERIFY2(!vm.lastError(), qPrintable(vm.lastError() ? vm.lastError()->toString() : QString()));
        QVERIFY(vm.isHospStored->value());
        if (vm.dateController->text().isEmpty())
            vm.dateController->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 09:10"));
        fillStay(vm);
    }
    static Json visitsOf(const QString &amka)
    {
        ERRepository visits(std::make_shared<ERService>());
        const Result<Json> found = await(visits.searchWithAMKA(amka));
        return found.isOk() ? found.value().value("Data", Json::array()) : Json::array();
    }
    static Json stayOf(const QString &code)
    {
        HospRepository hosps(std::make_shared<HospService>());
        const Result<Json> found = await(hosps.searchWithNpsCode(code));
        return found.isOk() && !found.value().value("Data", Json::array()).empty() ? found.value()["Data"][0] : Json();
    }
    static int documentsOf(const QString &code, const QString &type, const QList<Enum> &types)
    {
        MedImageRepository repo(std::make_shared<MedImageService>());
        GetMedImageRequest request;
        request.filter.npsOnCreation = code;
        Json map = request.toJson();
        const Result<Json> reply = await(repo.getMedImage(map));
        int n = 0;
        if (reply.isOk())
            for (const auto &d : GetMedImageResponse::fromJson(reply.value(), types).data)
                n += d.type == type && d.npsOnCreation == code ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("this build has no development backend");
        QVERIFY2(_proxy.start({QStringLiteral("--quiet")}), _proxy.backend().output().constData());
        _proxy.server().otherwise([this](const FixtureServer::Request &r) {
            if (auto reply = _trap.take(_proxy, r))
                return *reply;
            Reply reply = _proxy.forward(r);
            if (_visitsWithoutStay && r.path == "/er/detail")
                reply.body = n32WithoutStay(reply.body);
            return reply;
        });
        Config::overrideHost(_proxy.baseUrl());
        QVERIFY(signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test")));
    }
    void init() { _first = _proxy.server().requests().size(); }
    void cleanup()
    {
        _trap.disarm();
        _visitsWithoutStay = false;
        clearSheetsAndSnacks();
    }

    void stayInsertWithoutReplyIsCompleted_data();
    void stayInsertWithoutReplyIsCompleted();
    void visitInsertWithoutReplyIsLookedFor_data();
    void visitInsertWithoutReplyIsLookedFor();
    void pictureOfAnotherWindowIsNotUploadedAgain_data();
    void pictureOfAnotherWindowIsNotUploadedAgain();
    void twoWindowsCompleteAnAdmissionOnce_data();
    void twoWindowsCompleteAnAdmissionOnce();
    void aStoreOnItsWayElsewhereIsLeftToIt_data();
    void aStoreOnItsWayElsewhereIsLeftToIt();
    void aStoreOnItsWayInAnotherProcess_data();
    void aStoreOnItsWayInAnotherProcess();
};

void TestN32RecordDevserver::stayInsertWithoutReplyIsCompleted_data()
{
    QTest::addColumn<bool>("anotherWindow");
    QTest::addColumn<bool>("reached"); // the insert reached the backend
    QTest::addColumn<QString>("amka");
    QTest::newRow("the same window") << false << true << QStringLiteral("03030312301");
    QTest::newRow("another window") << true << true << QStringLiteral("04040412301");
    QTest::newRow("lost on its way, the same window") << false << false << QStringLiteral("14141412301");
    QTest::newRow("lost on its way, another window") << true << false << QStringLiteral("15151512301");
}

// The stay's insert reaches the backend, its reply does not, and no code was
// typed: the record names the patient and the day. A new admission of the
// patient is refused by the check for that stay; the save finds it among the
// patient's open stays and completes it, inserting no second one.
void TestN32RecordDevserver::stayInsertWithoutReplyIsCompleted()
{
    QFETCH(bool, anotherWindow);
    QFETCH(bool, reached);
    QFETCH(QString, amka);
    auto vm = N32Backend::makeViewModel();
    fillNew(*vm, amka, QStringLiteral("Χαμένη"));
    _trap.arm("/hosp", reached ? ProxyTrap::loseReply : ProxyTrap::loseRequest,
              [](const FixtureServer::Request &r) { return n32IsInsert(r, "Hosp"); });
    await(vm->saveTepDetails());
    QVERIFY2(snack().contains(OVError::kOutcomeUnknownText), qPrintable(snack()));
    clearSheetsAndSnacks();
    const size_t stayInserts = sent("/hosp", "Hosp", true);
    QCOMPARE(stayInserts, size_t(1));

    auto again = anotherWindow ? N32Backend::makeViewModel() : vm;
    again->onInit();
    fillNew(*again, amka, QStringLiteral("Χαμένη"));
    QVERIFY(!again->isNewPatient->value());
    await(again->saveTepDetails());
    QCOMPARE(snack(), kSaved);
    // Lost on its way, the insert is sent again: the admission check showed
    // the patient no open stay.
    QCOMPARE(sent("/hosp", "Hosp", true), stayInserts + (reached ? 0 : 1));
    // The advice followed, nothing of it is told as unfinished any more, in
    // this window or a new one.
    clearSheetsAndSnacks();
    auto later = N32Backend::makeViewModel();
    QVERIFY(networkSettled());
    QVERIFY2(!snack().contains(N32ViewModel::kUnfinishedText), qPrintable(snack()));
    const QList<N32RecordedSave> recorded = N32SaveRecord::all(Session::key());
    QVERIFY(std::all_of(recorded.begin(), recorded.end(), [](const N32RecordedSave &r) { return r.whole(); }));
    // One stay, linked to the one visit, with its note document.
    const QString code = again->npsCode().value_or(QString());
    const Json stay = stayOf(code);
    QVERIFY(stay.is_object());
    QCOMPARE(QString::fromStdString(stay.value("Hosp", std::string())), again->hospData().hosp.value_or(QString()));
    QVERIFY(!stay.value("MedNoteLink", std::string()).empty());
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    QCOMPARE(visits[0].value("er", std::string()), stay.value("HospER", std::string()));
}

void TestN32RecordDevserver::visitInsertWithoutReplyIsLookedFor_data()
{
    QTest::addColumn<bool>("anotherWindow");
    QTest::addColumn<bool>("stored"); // the backend stored the lost insert
    QTest::addColumn<bool>("rowsNameStay"); // the backend's visit rows carry the optional stay key
    QTest::addColumn<QString>("amka");
    QTest::newRow("stored, the same window") << false << true << true << QStringLiteral("05050512301");
    QTest::newRow("stored, another window") << true << true << true << QStringLiteral("06060612301");
    QTest::newRow("not stored, the same window") << false << false << true << QStringLiteral("07070712301");
    QTest::newRow("stored, rows without their stay") << false << true << false << QStringLiteral("12121212301");
    QTest::newRow("not stored, rows without their stay") << true << false << false << QStringLiteral("13131312301");
}

// The ER insert's reply is lost: completing the admission (the stay opened
// again by its code, in the same window or another) looks for the visit that
// names the stay first. Found, it is the admission's (sent as an update);
// not there, it is inserted.
void TestN32RecordDevserver::visitInsertWithoutReplyIsLookedFor()
{
    QFETCH(bool, anotherWindow);
    QFETCH(bool, stored);
    QFETCH(bool, rowsNameStay);
    QFETCH(QString, amka);
    _visitsWithoutStay = !rowsNameStay;
    auto vm = N32Backend::makeViewModel();
    fillNew(*vm, amka, QStringLiteral("Επίσκεψη"));
    _trap.arm("/er", stored ? ProxyTrap::loseReply : ProxyTrap::loseRequest);
    await(vm->saveTepDetails());
    QVERIFY2(snack().contains(OVError::kOutcomeUnknownText), qPrintable(snack()));
    clearSheetsAndSnacks();
    const QString code = vm->npsCode().value_or(QString());
    QVERIFY(!code.isEmpty());
    QCOMPARE(visitsOf(amka).size(), size_t(stored ? 1 : 0));

    auto again = anotherWindow ? N32Backend::makeViewModel() : vm;
    openByCode(*again, code);
    await(again->saveTepDetails());
    QCOMPARE(snack(), kSaved);
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    QCOMPARE(QString::fromStdString(stayOf(code).value("HospER", std::string())),
             QString::fromStdString(visits[0].value("er", std::string())));
    qInfo("ER inserts sent: %d", int(sent("/er", "ER", true)));
    QCOMPARE(sent("/er", "ER", true), size_t(stored ? 1 : 2));
}

void TestN32RecordDevserver::pictureOfAnotherWindowIsNotUploadedAgain_data()
{
    QTest::addColumn<bool>("samePicture");
    QTest::addColumn<QString>("amka");
    QTest::newRow("the same picture") << true << QStringLiteral("08080812301");
    QTest::newRow("another picture") << false << QStringLiteral("09090912301");
}

// Window B has the stay open when window A's upload of its referral picture
// is stored without a reply. B's save of the same slot looks for it with the
// stay's documents: the same picture is taken as stored; another replaces
// it. The stay keeps one referral either way.
void TestN32RecordDevserver::pictureOfAnotherWindowIsNotUploadedAgain()
{
    QFETCH(bool, samePicture);
    QFETCH(QString, amka);
    const QByteArray referral = n32Png(Qt::darkCyan);
    auto a = N32Backend::makeViewModel();
    fillNew(*a, amka, QStringLiteral("Παραπεμπτικό"));
    await(a->saveTepDetails());
    QCOMPARE(snack(), kSaved);
    clearSheetsAndSnacks();
    const QString code = a->npsCode().value_or(QString());

    auto b = N32Backend::makeViewModel();
    openByCode(*b, code);
    QCOMPARE(documentsOf(code, QStringLiteral("52"), a->imageTypes()), 0);

    a->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("referral.png")});
    _trap.arm("/medImage", ProxyTrap::loseReply);
    await(a->saveTepDetails());
    QVERIFY2(snack().contains(OVError::kOutcomeUnknownText), qPrintable(snack()));
    clearSheetsAndSnacks();
    QCOMPARE(documentsOf(code, QStringLiteral("52"), a->imageTypes()), 1);

    b->onUpdateAdmissionImage1(N32PickedFile{samePicture ? referral : n32Png(Qt::darkMagenta), QStringLiteral("b.png")});
    const size_t uploads = sent("/medImage");
    await(b->saveTepDetails());
    QCOMPARE(snack(), kSaved);
    QCOMPARE(sent("/medImage"), uploads + (samePicture ? 0 : 1));
    QCOMPARE(documentsOf(code, QStringLiteral("52"), a->imageTypes()), 1);
}

void TestN32RecordDevserver::twoWindowsCompleteAnAdmissionOnce_data()
{
    QTest::addColumn<bool>("bWhole");
    QTest::addColumn<QString>("amka");
    QTest::newRow("B completed it") << true << QStringLiteral("10101012301");
    QTest::newRow("B stored the visit and stopped") << false << QStringLiteral("11111112301");
}

// A's save stops at the ER step; window B opens the stay and goes on with it;
// A presses Save again on what its form still holds. A stay B completed is
// not continued (nothing is sent); a visit B stored is not inserted again.
// The record holds what both stored.
void TestN32RecordDevserver::twoWindowsCompleteAnAdmissionOnce()
{
    QFETCH(bool, bWhole);
    QFETCH(QString, amka);
    const QByteArray referral = n32Png(Qt::darkYellow);
    auto a = N32Backend::makeViewModel();
    fillNew(*a, amka, QStringLiteral("Παράθυρα"));
    a->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("a.png")});
    _trap.arm("/er", ProxyTrap::fail);
    await(a->saveTepDetails());
    QVERIFY2(snack().startsWith(OVError::kServerFailureText), qPrintable(snack()));
    clearSheetsAndSnacks();
    const QString code = a->npsCode().value_or(QString());
    const QString hosp = a->hospData().hosp.value_or(QString());

    auto b = N32Backend::makeViewModel();
    openByCode(*b, code);
    b->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("b.png")});
    if (!bWhole)
        _trap.arm("/hosp", ProxyTrap::fail, [](const FixtureServer::Request &r) { return bodyJson(r)["HospER"].is_string(); });
    await(b->saveTepDetails());
    if (bWhole)
        QCOMPARE(snack(), kSaved);
    clearSheetsAndSnacks();
    const size_t writesBefore = _proxy.server().requests().size();
    const size_t erBefore = sent("/er");

    await(a->saveTepDetails());
    const QString said = snack();
    if (bWhole) {
        QCOMPARE(said, N32ViewModel::kCompletedElsewhereText);
        for (size_t i = writesBefore; i < _proxy.server().requests().size(); ++i)
            QVERIFY2(_proxy.server().requests()[i].method != "POST" ||
                         _proxy.server().requests()[i].path.endsWith("/detail") ||
                         _proxy.server().requests()[i].path.endsWith("/list"),
                     _proxy.server().requests()[i].path.constData());
    } else {
        QVERIFY2(said.startsWith(kSaved), qPrintable(said));
        QCOMPARE(sent("/er"), erBefore);
    }
    // One visit, the one the stay names; one referral.
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    QCOMPARE(QString::fromStdString(stayOf(code).value("HospER", std::string())),
             QString::fromStdString(visits[0].value("er", std::string())));
    QCOMPARE(documentsOf(code, QStringLiteral("52"), a->imageTypes()), 1);
    // The record holds the visit B stored; neither window wrote the other's over.
    const auto recorded = N32SaveRecord::findStay(Session::key(), hosp, a->patientData().patient.value_or(QString()), std::nullopt);
    QVERIFY(recorded);
    QCOMPARE(recorded->er, QString::fromStdString(visits[0].value("er", std::string())));
    QVERIFY(recorded->whole());
}

// A store window A has on its way (the proxy holds it until the backend
// "stores" it), and window B saving the same admission meanwhile: B leaves
// that store to A and says so, and sends none of it; A completes, and the
// backend holds one of each.
struct N32HeldRow {
    const char *name;
    QByteArray path;
    // The held request among those to the path.
    std::function<bool(const FixtureServer::Request &)> which;
    // What B's message names as on its way elsewhere.
    QString named;
    // A's first save stores the stay and stops; otherwise both are new.
    bool halfDone = true;
    // B opens the stay only once A's request is held.
    bool bOpensWhileHeld = false;
};

const QList<N32HeldRow> &n32HeldRows()
{
    static const auto visitInsert = [](const FixtureServer::Request &r) { return n32IsInsert(r, "ER"); };
    static const auto link = [](const FixtureServer::Request &r) { return bodyJson(r)["HospER"].is_string(); };
    static const auto stayInsert = [](const FixtureServer::Request &r) { return n32IsInsert(r, "Hosp"); };
    static const QList<N32HeldRow> rows{
        {"the stay's insert", "/hosp", stayInsert, QStringLiteral("εισαγωγή"), false},
        {"the visit", "/er", visitInsert, QStringLiteral("Τ.Ε.Π.")},
        {"the link", "/hosp", link, QStringLiteral("σύνδεση εισαγωγής με Τ.Ε.Π.")},
        {"the note document", "/mednote/n32/createMednoteLink", {}, QStringLiteral("ενημερωτικό έγγραφο")},
        {"the initial staff", "/hosp/intialState", {}, QStringLiteral("αρχική κατάσταση εισαγωγής")},
        {"a picture", "/medImage", {}, QStringLiteral("Παραπεμπτικό εισαγωγής"), true, true},
    };
    return rows;
}

void TestN32RecordDevserver::aStoreOnItsWayElsewhereIsLeftToIt_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("amka");
    for (int i = 0; i < n32HeldRows().size(); ++i)
        QTest::newRow(n32HeldRows()[i].name) << i << QStringLiteral("2%1").arg(i) + QStringLiteral("202012301");
}

void TestN32RecordDevserver::aStoreOnItsWayElsewhereIsLeftToIt()
{
    QFETCH(int, row);
    QFETCH(QString, amka);
    const N32HeldRow &r = n32HeldRows()[row];
    const QByteArray referral = n32Png(Qt::darkGreen);
    auto a = N32Backend::makeViewModel();
    QString code;
    if (r.halfDone) {
        code = halfDone(*a, amka);
        QVERIFY(!code.isEmpty());
    } else {
        fillNew(*a, amka, QString());
    }
    auto b = N32Backend::makeViewModel();
    if (r.halfDone && !r.bOpensWhileHeld)
        openByCode(*b, code);
    a->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("a.png")});
    const size_t before = sentWhich(r.path, r.which);
    _trap.arm(r.path, ProxyTrap::hold, r.which);
    auto aDone = std::make_shared<bool>(false);
    auto aSaving = [](std::shared_ptr<N32ViewModel> vm, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await vm->saveTepDetails();
        *done = true;
    }(a, aDone);
    QTRY_COMPARE(sentWhich(r.path, r.which), before + 1);

    if (!r.halfDone)
        fillNew(*b, amka, QString());
    else if (r.bOpensWhileHeld)
        openByCode(*b, code);
    b->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("b.png")});
    await(b->saveTepDetails());
    const QString said = snack();
    const QString leftText = r.bOpensWhileHeld ? N32ViewModel::kSlotsHeldText.arg(r.named)
                                               : N32ViewModel::kHeldElsewhereText.arg(r.named);
    QVERIFY2(said.contains(leftText), qPrintable(said));
    QCOMPARE(sentWhich(r.path, r.which), before + 1);
    clearSheetsAndSnacks();

    _trap.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(*aDone, 30000);
    QVERIFY(networkSettled());
    QVERIFY2(snack().startsWith(kSaved), qPrintable(snack()));
    QCOMPARE(sentWhich(r.path, r.which), before + 1);
    code = a->npsCode().value_or(QString());
    // One visit, the stay's; one referral; one stay of the patient.
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    QCOMPARE(QString::fromStdString(stayOf(code).value("HospER", std::string())),
             QString::fromStdString(visits[0].value("er", std::string())));
    QCOMPARE(documentsOf(code, QStringLiteral("52"), a->imageTypes()), 1);
    QCOMPARE(sent("/hosp", "Hosp", true), size_t(1));
}

namespace {

const char kN32ChildWriter[] = "--n32-writer";

// A second window of the account, as a process of its own: signs in on the
// backend at `url` with the record folder `folder`, opens the stay of `code`,
// saves it and prints what it said. What the parent test reads.
int n32ChildWriter(const QStringList &arguments)
{
    if (arguments.size() < 5)
        return 2;
    Config::overrideHost(arguments[2]);
    AccountStore::setFolder(arguments[3]);
    if (!signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test")))
        return 3;
    TestWindow win;
    auto vm = N32Backend::makeViewModel();
    vm->npsSearchController->setText(arguments[4]);
    await(vm->onSearchForPendingAdmissionsByNps());
    if (vm->tempER().size() != 1)
        return 4;
    await(vm->goToTep(vm->tempER().first()));
    vm->dateController->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 09:10"));
    vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
    vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
    vm->clinicController->setText(QStringLiteral("Ορβάντα"));
    await(vm->saveTepDetails());
    (void)networkSettled();
    Messenger *m = win.host->messenger();
    QTextStream(stdout) << (m && m->currentSnackBar() ? m->currentText() : QString()) << Qt::flush;
    return 0;
}

} // namespace

void TestN32RecordDevserver::aStoreOnItsWayInAnotherProcess_data()
{
    QTest::addColumn<bool>("gone"); // A's process ends while its insert is on its way
    QTest::addColumn<QString>("amka");
    QTest::newRow("A runs") << false << QStringLiteral("16161612301");
    QTest::newRow("A gone") << true << QStringLiteral("17171712301");
}

// The same with window A a process of its own, as a second window of the
// client is: its ER insert is on its way; B leaves it to A, which completes.
// Once A's process has ended without recording how its insert went (and the
// insert never reached the backend), B looks the visit up instead, and
// stores it.
void TestN32RecordDevserver::aStoreOnItsWayInAnotherProcess()
{
    QFETCH(bool, gone);
    QFETCH(QString, amka);
    auto first = N32Backend::makeViewModel();
    const QString code = halfDone(*first, amka);
    QVERIFY(!code.isEmpty());
    auto b = N32Backend::makeViewModel();
    openByCode(*b, code);

    const auto visitInsert = [](const FixtureServer::Request &r) { return n32IsInsert(r, "ER"); };
    const size_t before = sentWhich("/er", visitInsert);
    _trap.arm("/er", ProxyTrap::hold, visitInsert);
    QProcess a;
    a.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kN32ChildWriter), _proxy.baseUrl(), AccountStore::folder(), code});
    QVERIFY(a.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sentWhich("/er", visitInsert) == before + 1 || a.state() == QProcess::NotRunning, 60000);
    QCOMPARE(sentWhich("/er", visitInsert), before + 1);
    if (gone) {
        a.kill();
        QVERIFY(a.waitForFinished());
        _trap.abandon = true;
        _trap.gate.release();
    }

    await(b->saveTepDetails());
    const QString bSaid = snack();
    if (gone) {
        QCOMPARE(bSaid, kSaved);
        QCOMPARE(sentWhich("/er", visitInsert), before + 2);
    } else {
        QVERIFY2(bSaid.contains(N32ViewModel::kHeldElsewhereText.arg(QStringLiteral("Τ.Ε.Π."))), qPrintable(bSaid));
        QCOMPARE(sentWhich("/er", visitInsert), before + 1);
        _trap.gate.release();
        QVERIFY(a.waitForFinished(60000));
        const QString aSaid = QString::fromUtf8(a.readAllStandardOutput());
        QCOMPARE(a.exitCode(), 0);
        QVERIFY2(aSaid.startsWith(kSaved), qPrintable(aSaid + QString::fromUtf8(a.readAllStandardError())));
    }
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    const Json stay = stayOf(code);
    QCOMPARE(QString::fromStdString(stay.value("HospER", std::string())), QString::fromStdString(visits[0].value("er", std::string())));
    const auto recorded = N32SaveRecord::findStay(Session::key(), QString::fromStdString(stay.value("Hosp", std::string())),
                                                  first->patientData().patient.value_or(QString()), std::nullopt);
    QVERIFY(recorded);
    QCOMPARE(recorded->er, QString::fromStdString(visits[0].value("er", std::string())));
    QCOMPARE(recorded->linkedEr, recorded->er);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && qstrcmp(argv[1], kN32ChildWriter) == 0)
        return n32ChildWriter(app.arguments());
    TestN32RecordDevserver test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_n32_record_devserver.moc"
