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
#include "support/stepped_boot_clock.h"
#include "ui/screens/n32/view_model/n32_saved.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/config.h"

#include "../../core/kit_test_util.h"

#include "repositories/note_pdf_repository.h"
#include "support/pdf_print_recorder.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // to store it. gateway: answers 504 at once, as a gateway that lost the
    // backend, and passes the request on once the gate opens (or never,
    // when abandoned).
    enum How { loseReply, loseRequest, fail, hold, gateway };
    ReplyGate gate;
    // A held request whose sender is gone never reaches the backend; or it
    // does, and its reply is lost.
    std::atomic<bool> abandon{false};
    std::atomic<bool> loseHeldReply{false};
    std::mutex mutex;
    QByteArray path;
    std::function<bool(const FixtureServer::Request &)> which;
    How how = loseReply;
    bool armed = false;
    // Requests a gateway answered, on their way to the backend.
    std::vector<std::thread> forwarding;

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
        std::vector<std::thread> forwarded;
        {
            const std::lock_guard lock(mutex);
            forwarded.swap(forwarding);
        }
        for (std::thread &t : forwarded)
            t.join();
        gate.state = std::make_shared<ReplyGate::State>();
        abandon = false;
        loseHeldReply = false;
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
        if (how == gateway) {
            const std::lock_guard lock(mutex);
            forwarding.emplace_back([this, &proxy, r, state = gate.state] {
                state->wait();
                if (!abandon)
                    (void)proxy.forward(r);
            });
            return Reply::withStatus(504);
        }
        if (how == hold) {
            gate.state->wait();
            Reply lost = abandon ? Reply() : proxy.forward(r);
            lost.drop = abandon || loseHeldReply;
            return lost;
        }
        Reply lost = how == loseRequest ? Reply() : proxy.forward(r);
        lost.drop = true;
        return lost;
    }
};

// What a save that waits for a request that may still land begins to say.
QString n32LandingHead()
{
    return N32ViewModel::kMayLandText.left(N32ViewModel::kMayLandText.indexOf(QStringLiteral("%1")));
}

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
    // Two windows of one admission: A's save left running with the row's
    // store held at the proxy (A's window then gone, when asked), and B's
    // save of the same admission meanwhile, with what it said.
    struct HeldStore {
        std::shared_ptr<N32ViewModel> a, b;
        QString code;
        size_t before = 0;
        std::shared_ptr<bool> aDone = std::make_shared<bool>(false);
        std::optional<QCoro::Task<>> aSaving;
        QString bSaid;
    };
    void saveBesideAHeldStore(HeldStore &h, const struct N32HeldRow &r, const QString &amka, const QByteArray &referral,
                              bool aGone);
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
    void aStoreOfAWindowGoneMayStillLand_data();
    void aStoreOfAWindowGoneMayStillLand();
    void aClaimWaitsForTheRecordAnotherProcessHolds_data();
    void aClaimWaitsForTheRecordAnotherProcessHolds();
    void aRecordSetAsideIsToldInTheNextProcess();
    void aStoreOnItsWayInAnotherProcess_data();
    void aStoreOnItsWayInAnotherProcess();
    void aRequestWhoseReplyFailedMayStillLand_data();
    void aRequestWhoseReplyFailedMayStillLand();
    void visitOfAChildWithoutAmkaIsFoundByItsPatient();
    void adviceSaysWhenWhileARequestMayLand();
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
    SteppedBootClock boot;
    if (!reached) {
        // The patient has no open stay yet, which says nothing of an insert
        // that may still land: nothing goes until it can no longer.
        QVERIFY2(snack().contains(n32LandingHead()), qPrintable(snack()));
        QCOMPARE(sent("/hosp", "Hosp", true), stayInserts);
        clearSheetsAndSnacks();
        boot.pastLanding();
        await(again->saveTepDetails());
    }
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
    SteppedBootClock boot;
    if (!stored) {
        // Not found while it may still land: nothing goes until it can no
        // longer, then it is looked for again and inserted.
        QVERIFY2(snack().contains(n32LandingHead()), qPrintable(snack()));
        QCOMPARE(sent("/er", "ER", true), size_t(1));
        clearSheetsAndSnacks();
        boot.pastLanding();
        await(again->saveTepDetails());
    }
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

void TestN32RecordDevserver::saveBesideAHeldStore(HeldStore &h, const N32HeldRow &r, const QString &amka,
                                                  const QByteArray &referral, bool aGone)
{
    h.a = N32Backend::makeViewModel();
    if (r.halfDone) {
        h.code = halfDone(*h.a, amka);
        QVERIFY(!h.code.isEmpty());
    } else {
        fillNew(*h.a, amka, QString());
    }
    h.b = N32Backend::makeViewModel();
    if (r.halfDone && !r.bOpensWhileHeld)
        openByCode(*h.b, h.code);
    h.a->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("a.png")});
    h.before = sentWhich(r.path, r.which);
    _trap.arm(r.path, ProxyTrap::hold, r.which);
    h.aSaving.emplace([](std::shared_ptr<N32ViewModel> vm, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await vm->saveTepDetails();
        *done = true;
    }(h.a, h.aDone));
    QTRY_COMPARE(sentWhich(r.path, r.which), h.before + 1);
    // A's window is gone: its marks stand for no writer.
    if (aGone)
        WriterMarks::leave(h.a->wizard()->saved().writer.id);

    if (!r.halfDone)
        fillNew(*h.b, amka, QString());
    else if (r.bOpensWhileHeld)
        openByCode(*h.b, h.code);
    h.b->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("b.png")});
    await(h.b->saveTepDetails());
    h.bSaid = snack();
    QCOMPARE(sentWhich(r.path, r.which), h.before + 1);
    clearSheetsAndSnacks();
}

void TestN32RecordDevserver::aStoreOnItsWayElsewhereIsLeftToIt()
{
    QFETCH(int, row);
    QFETCH(QString, amka);
    const N32HeldRow &r = n32HeldRows()[row];
    HeldStore h;
    saveBesideAHeldStore(h, r, amka, n32Png(Qt::darkGreen), false);
    if (QTest::currentTestFailed())
        return;
    const QString leftText = r.bOpensWhileHeld ? N32ViewModel::kSlotsHeldText.arg(r.named)
                                               : N32ViewModel::kHeldElsewhereText.arg(r.named);
    QVERIFY2(h.bSaid.contains(leftText), qPrintable(h.bSaid));

    _trap.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(*h.aDone, 30000);
    QVERIFY(networkSettled());
    QVERIFY2(snack().startsWith(kSaved), qPrintable(snack()));
    QCOMPARE(sentWhich(r.path, r.which), h.before + 1);
    const QString code = h.a->npsCode().value_or(QString());
    const auto &a = h.a;
    // One visit, the stay's; one referral; one stay of the patient.
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    QCOMPARE(QString::fromStdString(stayOf(code).value("HospER", std::string())),
             QString::fromStdString(visits[0].value("er", std::string())));
    QCOMPARE(documentsOf(code, QStringLiteral("52"), a->imageTypes()), 1);
    QCOMPARE(sent("/hosp", "Hosp", true), size_t(1));
}

void TestN32RecordDevserver::aStoreOfAWindowGoneMayStillLand_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("amka");
    for (int i = 0; i < n32HeldRows().size(); ++i)
        QTest::newRow(n32HeldRows()[i].name) << i << QStringLiteral("3%1").arg(i) + QStringLiteral("303012301");
}

// Window A's store is on its way (held at the proxy) when A goes: a store
// that left may still reach the backend until its longest time has passed
// since it left, whatever became of its window. B, saving the same admission
// meanwhile, sends none of it and says until when, the note document too;
// then A's request reaches the backend, its reply lost. Past that time B
// saves again: the backend holds one stay, one visit and one referral.
void TestN32RecordDevserver::aStoreOfAWindowGoneMayStillLand()
{
    QFETCH(int, row);
    QFETCH(QString, amka);
    const N32HeldRow &r = n32HeldRows()[row];
    const QByteArray referral = n32Png(Qt::darkBlue);
    HeldStore h;
    saveBesideAHeldStore(h, r, amka, referral, true);
    if (QTest::currentTestFailed())
        return;
    const QString said = h.bSaid;
    const auto &b = h.b;
    const size_t before = h.before;
    const bool note = r.path == "/mednote/n32/createMednoteLink";
    const QString text = r.bOpensWhileHeld ? N32ViewModel::kSlotsMayLandText : N32ViewModel::kMayLandText.arg(r.named);
    QVERIFY2(said.contains(text.left(text.indexOf(QStringLiteral("μετά τις")))), qPrintable(said));

    // A's request reaches the backend after A is gone; its reply is lost.
    _trap.loseHeldReply = true;
    _trap.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(*h.aDone, 30000);
    QVERIFY(networkSettled());
    clearSheetsAndSnacks();
    SteppedBootClock boot;
    boot.pastLanding();
    if (!r.halfDone)
        fillNew(*b, amka, QString());
    b->onUpdateAdmissionImage1(N32PickedFile{referral, QStringLiteral("b.png")});
    await(b->saveTepDetails());
    QVERIFY2(snack().startsWith(kSaved), qPrintable(snack()));
    const QString code = b->npsCode().value_or(QString());
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    QCOMPARE(QString::fromStdString(stayOf(code).value("HospER", std::string())),
             QString::fromStdString(visits[0].value("er", std::string())));
    QCOMPARE(documentsOf(code, QStringLiteral("52"), b->imageTypes()), 1);
    QCOMPARE(sent("/hosp", "Hosp", true), size_t(1));
    if (note)
        QCOMPARE(sentWhich(r.path, r.which), before + 1);
}

namespace {

const char kN32ChildWriter[] = "--n32-writer";

// A window of the account in a process of its own, as the parent test
// started it: on the backend at the first argument after the mode, with
// the record folder of the second, signed in. False when it could not.
bool n32ChildSignsIn(const QStringList &arguments)
{
    if (arguments.size() < 4)
        return false;
    Config::overrideHost(arguments[2]);
    AccountStore::setFolder(arguments[3]);
    return signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test"));
}

// A second window of the account, as a process of its own: signs in on the
// backend at `url` with the record folder `folder`, opens the stay of `code`,
// saves it and prints what it said. What the parent test reads.
int n32ChildWriter(const QStringList &arguments)
{
    if (arguments.size() < 5 || !n32ChildSignsIn(arguments))
        return 2;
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
    QTest::addColumn<QString>("a");    // what becomes of A and its held insert
    QTest::addColumn<QString>("amka");
    QTest::newRow("A runs") << "runs" << QStringLiteral("16161612301");
    QTest::newRow("A gone, its insert reaching the backend later") << "gone, reaches" << QStringLiteral("17171712301");
    QTest::newRow("A gone, its insert never reaching it") << "gone, lost" << QStringLiteral("18181812301");
}

// The same with window A a process of its own, as a second window of the
// client is: its ER insert is on its way; B leaves it to A, which completes.
// Once A's process is killed with its insert held at the proxy, the insert
// may still reach the backend until its longest time has passed since it
// left: B sends nothing and says until when, whether the insert then reaches
// the backend or never does. Past that time B looks the visit up: the one
// that reached the backend is taken, and one that never did is inserted.
void TestN32RecordDevserver::aStoreOnItsWayInAnotherProcess()
{
    QFETCH(QString, a);
    QFETCH(QString, amka);
    const bool gone = a.startsWith(QStringLiteral("gone"));
    const bool reaches = a.endsWith(QStringLiteral("reaches"));
    auto first = N32Backend::makeViewModel();
    const QString code = halfDone(*first, amka);
    QVERIFY(!code.isEmpty());
    auto b = N32Backend::makeViewModel();
    openByCode(*b, code);

    const auto visitInsert = [](const FixtureServer::Request &r) { return n32IsInsert(r, "ER"); };
    const size_t before = sentWhich("/er", visitInsert);
    _trap.arm("/er", ProxyTrap::hold, visitInsert);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kN32ChildWriter), _proxy.baseUrl(), AccountStore::folder(), code});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sentWhich("/er", visitInsert) == before + 1 || child.state() == QProcess::NotRunning, 60000);
    QCOMPARE(sentWhich("/er", visitInsert), before + 1);
    if (gone) {
        child.kill();
        QVERIFY(child.waitForFinished());
    }

    await(b->saveTepDetails());
    const QString bSaid = snack();
    if (!gone) {
        QVERIFY2(bSaid.contains(N32ViewModel::kHeldElsewhereText.arg(QStringLiteral("Τ.Ε.Π."))), qPrintable(bSaid));
        QCOMPARE(sentWhich("/er", visitInsert), before + 1);
        _trap.gate.release();
        QVERIFY(child.waitForFinished(60000));
        const QString aSaid = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(aSaid.startsWith(kSaved), qPrintable(aSaid + QString::fromUtf8(child.readAllStandardError())));
    } else {
        const QString landing = N32ViewModel::kMayLandText.arg(QStringLiteral("Τ.Ε.Π."), QString());
        QVERIFY2(bSaid.contains(landing.left(landing.indexOf(QStringLiteral("μετά τις")))), qPrintable(bSaid));
        QCOMPARE(sentWhich("/er", visitInsert), before + 1);
        clearSheetsAndSnacks();
        // The held insert reaches the backend now, its sender gone; or never.
        _trap.abandon = !reaches;
        _trap.gate.release();
        QTRY_VERIFY(visitsOf(amka).size() == size_t(reaches ? 1 : 0));
        SteppedBootClock boot;
        boot.pastLanding();
        await(b->saveTepDetails());
        QCOMPARE(snack(), kSaved);
        QCOMPARE(sentWhich("/er", visitInsert), before + (reaches ? 1 : 2));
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

void TestN32RecordDevserver::aRequestWhoseReplyFailedMayStillLand_data()
{
    QTest::addColumn<bool>("reaches");    // the gateway passes the request on later
    QTest::addColumn<bool>("sameWindow"); // the window opens the admission again; else another process saves
    QTest::addColumn<QString>("amka");
    QTest::newRow("reaches later, another process saves") << true << false << QStringLiteral("51515112301");
    QTest::newRow("never reaches, another process saves") << false << false << QStringLiteral("52525212301");
    QTest::newRow("reaches later, the window opens it again") << true << true << QStringLiteral("53535312301");
    QTest::newRow("never reaches, the window opens it again") << false << true << QStringLiteral("54545412301");
}

// Window A's visit insert is answered 504 by a gateway, which passes it on to
// the backend later, or never. Its window still runs, and its reply failed:
// the request may still land all the same, for every window. Another window,
// a process of its own on the same record folder, or A itself opening the
// admission again from the search, sends no second visit and says until
// when. Once the backend shows the visit, a save takes it at once; one that
// never reached it is inserted once its time has passed.
void TestN32RecordDevserver::aRequestWhoseReplyFailedMayStillLand()
{
    QFETCH(bool, reaches);
    QFETCH(bool, sameWindow);
    QFETCH(QString, amka);
    auto a = N32Backend::makeViewModel();
    const QString code = halfDone(*a, amka);
    QVERIFY(!code.isEmpty());
    openByCode(*a, code);
    const auto visitInsert = [](const FixtureServer::Request &r) { return n32IsInsert(r, "ER"); };
    const size_t before = sentWhich("/er", visitInsert);
    _trap.arm("/er", ProxyTrap::gateway, visitInsert);
    await(a->saveTepDetails());
    QVERIFY2(snack().contains(OVError::kOutcomeUnknownText), qPrintable(snack()));
    QCOMPARE(sentWhich("/er", visitInsert), before + 1);
    clearSheetsAndSnacks();

    QString said;
    if (sameWindow) {
        openByCode(*a, code);
        await(a->saveTepDetails());
        said = snack();
    } else {
        QProcess b;
        b.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kN32ChildWriter), _proxy.baseUrl(), AccountStore::folder(), code});
        QVERIFY(b.waitForStarted());
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(b.exitCode(), 0);
        said = QString::fromUtf8(b.readAllStandardOutput());
    }
    QVERIFY2(said.contains(n32LandingHead()) && said.contains(QStringLiteral("Τ.Ε.Π.")), qPrintable(said));
    QCOMPARE(sentWhich("/er", visitInsert), before + 1);
    QCOMPARE(visitsOf(amka).size(), size_t(0));
    clearSheetsAndSnacks();

    // The gateway passes it on now, or never does.
    _trap.abandon = !reaches;
    _trap.gate.release();
    QTRY_COMPARE(visitsOf(amka).size(), size_t(reaches ? 1 : 0));
    SteppedBootClock boot;
    openByCode(*a, code);
    if (!reaches) {
        await(a->saveTepDetails());
        QVERIFY2(snack().contains(n32LandingHead()), qPrintable(snack()));
        clearSheetsAndSnacks();
        boot.pastLanding();
        openByCode(*a, code);
    }
    // Shown by the backend, the visit is taken with no wait; one that never
    // came is sent once nothing of it can land.
    await(a->saveTepDetails());
    QCOMPARE(snack(), kSaved);
    QCOMPARE(sentWhich("/er", visitInsert), before + (reaches ? 1 : 2));
    const Json visits = visitsOf(amka);
    QCOMPARE(visits.size(), size_t(1));
    QCOMPARE(QString::fromStdString(stayOf(code).value("HospER", std::string())),
             QString::fromStdString(visits[0].value("er", std::string())));
}

// A child without an AMKA: the ER insert reaches the backend, its reply does
// not, and the backend's visit rows do not name their stay. The save that
// completes the admission finds the visit among the day's by its patient and
// the time it was sent with, and sends no second one.
void TestN32RecordDevserver::visitOfAChildWithoutAmkaIsFoundByItsPatient()
{
    _visitsWithoutStay = true;
    auto vm = N32Backend::makeViewModel();
    fillNew(*vm, QString(), QString());
    vm->lastNameController->setText(QStringLiteral("Ξενοδοκιμή"));
    vm->firstNameController->setText(QStringLiteral("Αλίκη"));
    _trap.arm("/er", ProxyTrap::loseReply);
    await(vm->saveTepDetails());
    QVERIFY2(snack().contains(OVError::kOutcomeUnknownText), qPrintable(snack()));
    clearSheetsAndSnacks();
    const QString code = vm->npsCode().value_or(QString());
    QVERIFY(!code.isEmpty());
    QCOMPARE(sent("/er", "ER", true), size_t(1));

    openByCode(*vm, code);
    await(vm->saveTepDetails());
    QCOMPARE(snack(), kSaved);
    QCOMPARE(sent("/er", "ER", true), size_t(1));
    const Json stay = stayOf(code);
    QVERIFY(!stay.value("HospER", std::string()).empty());
}

namespace {

const char kN32RecordHolder[] = "--n32-record-holder";

// Another window of the account, as a process of its own, holding the
// record's lock file given while the parent says so: "hold" takes it and
// answers "held", "free" lets it go and answers "free".
int n32RecordHolder(const QStringList &arguments)
{
    if (arguments.size() < 3)
        return 2;
    QLockFile lock(arguments[2]);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "hold") {
            if (!lock.tryLock(10000))
                return 3;
            std::cout << "held" << std::endl;
        } else if (line == "free") {
            lock.unlock();
            std::cout << "free" << std::endl;
        }
    }
    return 0;
}

// Tells the holder what to do and waits for its answer.
bool n32TellHolder(QProcess &holder, const QByteArray &what)
{
    holder.write(what + '\n');
    while (holder.canReadLine() || holder.waitForReadyRead(10000))
        if (holder.readLine().trimmed() == (what == "hold" ? "held" : "free"))
            return true;
    return false;
}

const char kN32Opener[] = "--n32-opener";

// A window of the account opened after a restart, as a process of its own:
// signs in at `url` with the record folder `folder`, opens the wizard and
// prints what it told once it has read the record.
int n32Opener(const QStringList &arguments)
{
    if (!n32ChildSignsIn(arguments))
        return 2;
    TestWindow win;
    auto vm = N32Backend::makeViewModel();
    Messenger *m = win.host->messenger();
    const auto told = [m] { return m && m->currentSnackBar() ? m->currentText() : QString(); };
    (void)QTest::qWaitFor([&told] { return !told().isEmpty(); }, 20000);
    (void)networkSettled();
    QTextStream(stdout) << told() << Qt::flush;
    return 0;
}

} // namespace

void TestN32RecordDevserver::aClaimWaitsForTheRecordAnotherProcessHolds_data()
{
    QTest::addColumn<int>("heldMs"); // how long the other process holds the record once B's stay is stored
    QTest::addColumn<QString>("amka");
    QTest::newRow("free") << 0 << QStringLiteral("41414112301");
    QTest::newRow("held a moment") << 800 << QStringLiteral("42424212301");
    QTest::newRow("held past the wait") << -1 << QStringLiteral("43434312301");
}

// Another window of the account, a process of its own, takes the record's
// lock as B's save has stored the stay, and holds it. Every claim of B's
// save waits for the record as the first did, and says so on the veil: freed
// within the wait, B goes on and stores the visit; held past it, the visit
// is not sent unclaimed: B stops, says the store was not checked and what to
// do, and a save once the record is free completes the admission.
void TestN32RecordDevserver::aClaimWaitsForTheRecordAnotherProcessHolds()
{
    QFETCH(int, heldMs);
    QFETCH(QString, amka);
    auto first = N32Backend::makeViewModel();
    const QString code = halfDone(*first, amka);
    QVERIFY(!code.isEmpty());
    const QStringList files = QDir(AccountStore::folder()).entryList({QStringLiteral("admission-saves-*.json")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kN32RecordHolder), QDir(AccountStore::folder()).filePath(files.first()) + QStringLiteral(".lock")});
    QVERIFY(holder.waitForStarted());
    const auto stop = qScopeGuard([&holder] {
        holder.closeWriteChannel();
        if (!holder.waitForFinished(10000))
            holder.kill();
    });
    auto b = N32Backend::makeViewModel();
    openByCode(*b, code);
    QStringList veil;
    connect(b.get(), &N32ViewModel::changed, this, [&veil, vm = b.get()] {
        if (vm->busyMessage() && (veil.isEmpty() || veil.last() != *vm->busyMessage()))
            veil << *vm->busyMessage();
    });
    const auto visitInsert = [](const FixtureServer::Request &r) { return n32IsInsert(r, "ER"); };
    const size_t visitsSent = sentWhich("/er", visitInsert);
    // B's update of the stay is held at the proxy while the other process
    // takes the record.
    _trap.arm("/hosp", ProxyTrap::hold, [](const FixtureServer::Request &r) { return !n32IsInsert(r, "Hosp"); });
    auto bDone = std::make_shared<bool>(false);
    auto bSaving = [](std::shared_ptr<N32ViewModel> vm, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await vm->saveTepDetails();
        *done = true;
    }(b, bDone);
    QTRY_COMPARE(sentWhich("/hosp", [](const FixtureServer::Request &r) { return !n32IsInsert(r, "Hosp"); }), size_t(1));
    if (heldMs != 0)
        QVERIFY(n32TellHolder(holder, "hold"));
    QTimer freed;
    freed.setSingleShot(true);
    connect(&freed, &QTimer::timeout, this, [&holder] { holder.write("free\n"); });
    if (heldMs > 0)
        freed.start(heldMs);
    _trap.gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(*bDone, 30000);
    const QString said = snack();
    const QString waiting = QStringLiteral("χρησιμοποιείται από άλλο παράθυρο");
    if (heldMs >= 0) {
        QVERIFY2(said.startsWith(kSaved), qPrintable(said));
        QCOMPARE(sentWhich("/er", visitInsert), visitsSent + 1);
        QCOMPARE(veil.filter(waiting).isEmpty(), heldMs == 0);
        return;
    }
    // Each wait said: the stay's outcome, then the visit's claim.
    QVERIFY2(veil.filter(waiting).size() >= 2, qPrintable(veil.join(QLatin1Char('|'))));
    const QString notChecked = N32ViewModel::kNotCheckedText.arg(QStringLiteral("Τ.Ε.Π."), AccountStore::kBusyText);
    QVERIFY2(said.contains(notChecked), qPrintable(said));
    QCOMPARE(sentWhich("/er", visitInsert), visitsSent);
    QVERIFY(n32TellHolder(holder, "free"));
    clearSheetsAndSnacks();
    await(b->saveTepDetails());
    QVERIFY2(snack().startsWith(kSaved), qPrintable(snack()));
    QCOMPARE(sentWhich("/er", visitInsert), visitsSent + 1);
    QCOMPARE(visitsOf(amka).size(), size_t(1));
}

// A debit note meets the admission record damaged first and sets it aside
// without a word (it is not the wizard). A window of the account opened
// after a restart, a process of its own, finds the copy on disk, says so
// once and removes it; and an admission the record no longer knows, refused
// for the patient's open stay, says why.
void TestN32RecordDevserver::aRecordSetAsideIsToldInTheNextProcess()
{
    const QString amka = QStringLiteral("22222212301");
    auto first = N32Backend::makeViewModel();
    const QString code = halfDone(*first, amka);
    QVERIFY(!code.isEmpty());
    const QDir folder(AccountStore::folder());
    const QStringList files = folder.entryList({QStringLiteral("admission-saves-*.json")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    {
        QFile spoilt(folder.filePath(files.first()));
        QVERIFY(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        spoilt.write("{\"host\": ");
    }
    const QStringList asideName{QStringLiteral("admission-saves-*.unreadable-*")};
    {
        PdfPrintRecorder printer;
        auto note = std::make_shared<XreostikaViewModel>(std::make_shared<HospRepository>(std::make_shared<HospService>()),
                                                         std::make_shared<NotePdfRepository>(std::make_shared<NotePdfService>()));
        await(note->createNewXreostiko(code));
        QCOMPARE(printer.jobs.size(), 1);
    }
    QCOMPARE(folder.entryList(asideName, QDir::Files).size(), 1);
    clearSheetsAndSnacks();

    QProcess opener;
    opener.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kN32Opener), _proxy.baseUrl(), AccountStore::folder()});
    QVERIFY(opener.waitForStarted());
    QVERIFY(opener.waitForFinished(60000));
    QCOMPARE(opener.exitCode(), 0);
    const QString told = QString::fromUtf8(opener.readAllStandardOutput());
    QVERIFY2(told.contains(N32SaveRecord::kSetAsideText.section(QLatin1Char('('), 0, 0)),
             qPrintable(told + QString::fromUtf8(opener.readAllStandardError())));
    QVERIFY2(folder.entryList(asideName, QDir::Files).isEmpty(), qPrintable(folder.entryList().join(QLatin1Char(' '))));

    // The patient's open stay, which the record knew as half done, is no
    // longer known: the refusal says why and where to complete it.
    auto again = N32Backend::makeViewModel();
    fillNew(*again, amka, QString());
    await(again->saveTepDetails());
    const QString refused = snack();
    QVERIFY2(refused.startsWith(QStringLiteral("Υπάρχει ενεργή νοσηλεία για τον ασθενή.")), qPrintable(refused));
    QVERIFY2(refused.contains(N32SaveRecord::kLostText.left(N32SaveRecord::kLostText.indexOf(QStringLiteral("%1")))),
             qPrintable(refused));
}

// Window A's visit insert is on its way (held at the proxy) when A is
// killed. A window opened meanwhile, a process of its own, names the
// unfinished admission with advice that works: not "press Save" now, which
// would only be refused, but after when its request can no longer land.
void TestN32RecordDevserver::adviceSaysWhenWhileARequestMayLand()
{
    const QString amka = QStringLiteral("56565612301");
    auto first = N32Backend::makeViewModel();
    const QString code = halfDone(*first, amka);
    QVERIFY(!code.isEmpty());
    const auto visitInsert = [](const FixtureServer::Request &r) { return n32IsInsert(r, "ER"); };
    const size_t before = sentWhich("/er", visitInsert);
    _trap.arm("/er", ProxyTrap::hold, visitInsert);
    QProcess a;
    a.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kN32ChildWriter), _proxy.baseUrl(), AccountStore::folder(), code});
    QVERIFY(a.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sentWhich("/er", visitInsert) == before + 1 || a.state() == QProcess::NotRunning, 60000);
    QCOMPARE(sentWhich("/er", visitInsert), before + 1);
    a.kill();
    QVERIFY(a.waitForFinished());

    QProcess opener;
    opener.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kN32Opener), _proxy.baseUrl(), AccountStore::folder()});
    QVERIFY(opener.waitForStarted());
    QVERIFY(opener.waitForFinished(60000));
    QCOMPARE(opener.exitCode(), 0);
    const QString told = QString::fromUtf8(opener.readAllStandardOutput());
    QVERIFY2(told.contains(N32ViewModel::kUnfinishedText), qPrintable(told));
    const QString when = N32ViewModel::kUnfinishedAfterText.left(N32ViewModel::kUnfinishedAfterText.indexOf(QStringLiteral("%1")));
    QVERIFY2(told.contains(QStringLiteral(": ") + when), qPrintable(told));
    _trap.abandon = true;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && qstrcmp(argv[1], kN32ChildWriter) == 0)
        return n32ChildWriter(app.arguments());
    if (argc > 1 && qstrcmp(argv[1], kN32RecordHolder) == 0)
        return n32RecordHolder(app.arguments());
    if (argc > 1 && qstrcmp(argv[1], kN32Opener) == 0)
        return n32Opener(app.arguments());
    TestN32RecordDevserver test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_n32_record_devserver.moc"
