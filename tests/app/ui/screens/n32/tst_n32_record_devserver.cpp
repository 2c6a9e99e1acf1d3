// The admission wizard's own record of its saves against the development
// backend, behind a proxy that loses a reply after the backend stored the
// request (or fails a write): a stay, a visit or a picture an insert without a
// reply stored is found and completed, never inserted again; two windows of
// one account (two view models on one record folder) complete an admission
// once.

#include "n32_fixture.h"

#include "models/medImage/get_med_image_request.h"
#include "models/medImage/get_med_image_response.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/med_image_repository.h"
#include "support/dev_backend_proxy.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/config.h"

#include "../../core/kit_test_util.h"

#include <QTest>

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
    enum How { loseReply, loseRequest, fail };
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
        const std::lock_guard lock(mutex);
        armed = false;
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
            return _proxy.forward(r);
        });
        Config::overrideHost(_proxy.baseUrl());
        QVERIFY(signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test")));
    }
    void init() { _first = _proxy.server().requests().size(); }
    void cleanup()
    {
        _trap.disarm();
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
};

void TestN32RecordDevserver::stayInsertWithoutReplyIsCompleted_data()
{
    QTest::addColumn<bool>("anotherWindow");
    QTest::addColumn<QString>("amka");
    QTest::newRow("the same window") << false << QStringLiteral("03030312301");
    QTest::newRow("another window") << true << QStringLiteral("04040412301");
}

// The stay's insert reaches the backend, its reply does not, and no code was
// typed: the record names the patient and the day. A new admission of the
// patient is refused by the check for that stay; the save finds it among the
// patient's open stays and completes it, inserting no second one.
void TestN32RecordDevserver::stayInsertWithoutReplyIsCompleted()
{
    QFETCH(bool, anotherWindow);
    QFETCH(QString, amka);
    auto vm = N32Backend::makeViewModel();
    fillNew(*vm, amka, QStringLiteral("Χαμένη"));
    _trap.arm("/hosp", ProxyTrap::loseReply, [](const FixtureServer::Request &r) { return n32IsInsert(r, "Hosp"); });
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
    QCOMPARE(sent("/hosp", "Hosp", true), stayInserts);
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
    QTest::addColumn<QString>("amka");
    QTest::newRow("stored, the same window") << false << true << QStringLiteral("05050512301");
    QTest::newRow("stored, another window") << true << true << QStringLiteral("06060612301");
    QTest::newRow("not stored, the same window") << false << false << QStringLiteral("07070712301");
}

// The ER insert's reply is lost: completing the admission (the stay opened
// again by its code, in the same window or another) looks for the visit that
// names the stay first. Found, it is the admission's (sent as an update);
// not there, it is inserted.
void TestN32RecordDevserver::visitInsertWithoutReplyIsLookedFor()
{
    QFETCH(bool, anotherWindow);
    QFETCH(bool, stored);
    QFETCH(QString, amka);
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

QTEST_MAIN(TestN32RecordDevserver)
#include "tst_n32_record_devserver.moc"
