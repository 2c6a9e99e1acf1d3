#include "auth/auth_service.h"
#include "auth/sign_in_page.h"
#include "auth_gate.h"
#include "needs_upgrade.h"
#include "support/closed_port.h"
#include "support/test_support.h"
#include "ui/core/widgets/ov_date_strip.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/dashboard/dashboard.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

namespace {

// The authentication service as the gate sees it, driven by the test.
class FakeAuth : public AuthService {
public:
    std::optional<AuthUser> user;
    int signOuts = 0;
    int signIns = 0;
    std::vector<Result<Unit>> signInOutcomes;
    AuthUser signsInAs{QStringLiteral("uid-1"), QStringLiteral("g.papadopoulos@orvanta.test"),
                       QStringLiteral("Γεώργιος Παπαδόπουλος"), QStringLiteral("https://photos.example/gp.png")};

    QCoro::Task<Result<Unit>> initializeApp(QJsonObject) override { co_return Ok<Unit>{}; }
    std::optional<AuthUser> currentUser() const override { return user; }
    QCoro::Task<Result<Unit>> signIn(AuthProvider) override
    {
        Result<Unit> outcome = signIns < int(signInOutcomes.size()) ? signInOutcomes[signIns] : Result<Unit>(Ok<Unit>{});
        ++signIns;
        if (outcome.isOk())
            setUser(signsInAs);
        co_return outcome;
    }
    void cancelSignIn() override {}
    QCoro::Task<> signOut() override
    {
        ++signOuts;
        user.reset();
        emit authStateChanged();
        co_return;
    }
    QCoro::Task<std::optional<QString>> accessToken() override { co_return std::nullopt; }

    void setUser(std::optional<AuthUser> u)
    {
        user = std::move(u);
        emit authStateChanged();
    }
};

const QByteArray kFullStaff = R"({"responseEntity":{"staff":{
    "staff": 101, "staffName": "gpapadopoulos", "staffRealName": "Γεώργιος Παπαδόπουλος",
    "staffeMail": "g.papadopoulos@orvanta.test",
    "staffRights": [{"roleName": "Ιατρός", "functionName": "patients", "create": 1}],
    "restrictScreens": ["w11"]}}, "error": null})";

} // namespace

class TestAuthGate : public QObject {
    Q_OBJECT
    // "Today" is one fixed day while the tests run.
    PinnedClock _clock;

    std::unique_ptr<FixtureServer> server;
    std::unique_ptr<FakeAuth> auth;

    static void waitShows(AuthGate &gate, AuthGate::Shows kind)
    {
        QTRY_VERIFY_WITH_TIMEOUT(gate.shows() == kind, 5000);
    }

    // What the sign-in page says once a press of its provider button has
    // ended; nothing when it says nothing.
    static std::optional<QString> signInMessage(AuthGate &gate)
    {
        auto *page = qobject_cast<SignInPage *>(gate.content());
        if (!page)
            return std::nullopt;
        page->providerButton(0)->click();
        if (!QTest::qWaitFor([page] { return !page->isWaiting(); }, 5000) || page->messageLabel()->isHidden())
            return std::nullopt;
        return page->messageLabel()->text();
    }

private slots:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        auth = std::make_unique<FakeAuth>();
        AuthService::setInstance(auth.get());
        StaffManager::instance().clear();
    }

    void cleanup()
    {
        AuthService::setInstance(nullptr);
        auth.reset();
        server.reset();
        StaffManager::instance().clear();
    }

    void nobodySignedInSeesOnlyGoogle()
    {
        AuthGate gate;
        QCOMPARE(gate.shows(), AuthGate::Shows::SignIn);
        auto *page = qobject_cast<SignInPage *>(gate.content());
        QVERIFY(page);
        QCOMPARE(page->providerCount(), 1);
        QCOMPARE(page->providerButton(0)->text(), QStringLiteral("Σύνδεση με Google"));
        QVERIFY(server->requests().empty());
    }

    void providersAreGoogleWithEmailAndProfile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("auth.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[auth]\noauthClientId=1234-abc.apps.example\n");
        f.close();
        qputenv("ORVANTA_AUTH_SETTINGS", ini.toUtf8());
        const auto providers = AuthGate::_getProviders();
        qunsetenv("ORVANTA_AUTH_SETTINGS");
        QCOMPARE(providers.size(), 1);
        QCOMPARE(providers[0].providerId, QStringLiteral("google.com"));
        QCOMPARE(providers[0].clientId, QStringLiteral("1234-abc.apps.example"));
        QCOMPARE(providers[0].scopes, (QStringList{QStringLiteral("email"), QStringLiteral("profile")}));
    }

    void checkOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("shows");
        // What the sign-in page then says (a part of it); empty: nothing.
        QTest::addColumn<QString>("notice");

        const int signIn = int(AuthGate::Shows::SignIn), failure = int(AuthGate::Shows::Failure);
        const QString none;
        QTest::newRow("200 staff record") << 200 << kFullStaff << int(AuthGate::Shows::Dashboard) << none;
        // Not staff, or the check refused: signed out, and told why with the
        // account's address, so a user signed in with the wrong account sees it.
        const QString notStaff = QStringLiteral("ο λογαριασμός g.papadopoulos@orvanta.test δεν είναι καταχωρισμένος");
        const QString refused = QStringLiteral("το σύστημα δεν δέχτηκε τον έλεγχο του λογαριασμού σας");
        QTest::newRow("200 responseEntity null") << 200 << QByteArray(R"({"responseEntity":null})") << signIn << notStaff;
        QTest::newRow("200 staff null") << 200 << QByteArray(R"({"responseEntity":{"staff":null}})") << signIn << notStaff;
        QTest::newRow("200 no responseEntity") << 200 << QByteArray(R"({"error":null})") << signIn << notStaff;
        QTest::newRow("404") << 404 << QByteArray("{}") << signIn << notStaff;
        QTest::newRow("401") << 401 << QByteArray("{}") << signIn << refused;
        QTest::newRow("403") << 403 << QByteArray("<html>Forbidden</html>") << signIn << refused;
        // The service failed to answer: signed out all the same, and told.
        QTest::newRow("500") << 500 << QByteArray("not even JSON") << signIn << AuthGate::kServiceDidNotAnswer;
        QTest::newRow("503") << 503 << QByteArray("<html>Service Unavailable</html>") << signIn << AuthGate::kServiceDidNotAnswer;
        QTest::newRow("504") << 504 << QByteArray("<html>Gateway Time-out</html>") << signIn << AuthGate::kServiceDidNotAnswer;
        QTest::newRow("412") << 412 << QByteArray() << int(AuthGate::Shows::Upgrade) << none;
        QByteArray textNumber = kFullStaff;
        textNumber.replace("\"staff\": 101", "\"staff\": \"101\"");
        QTest::newRow("staff number as text") << 200 << textNumber << failure << none;
        QTest::newRow("staff is a text") << 200 << QByteArray(R"({"responseEntity":{"staff":"gpapadopoulos"}})") << failure << none;
        QTest::newRow("responseEntity a list") << 200 << QByteArray(R"({"responseEntity":[]})") << failure << none;
        QTest::newRow("body not JSON") << 200 << QByteArray("<html>Service Unavailable</html>") << failure << none;
        QTest::newRow("body a list") << 200 << QByteArray("[]") << failure << none;
    }

    void checkOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, shows);
        QFETCH(QString, notice);
        server->on("GET", "/user", FixtureServer::Reply::json(body, status));
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows(shows));

        switch (AuthGate::Shows(shows)) {
        case AuthGate::Shows::Dashboard: {
            QVERIFY(qobject_cast<Dashboard *>(gate.content()));
            const auto &staff = StaffManager::instance().staff();
            QVERIFY(staff);
            QCOMPARE(staff->staffName, QStringLiteral("gpapadopoulos"));
            QCOMPARE(staff->staffRealName, QStringLiteral("Γεώργιος Παπαδόπουλος"));
            QCOMPARE(staff->photoURL, std::optional<QString>(QStringLiteral("https://photos.example/gp.png")));
            QVERIFY(staff->restrictScreen(QStringLiteral("w11")));
            QCOMPARE(auth->signOuts, 0);
            break;
        }
        case AuthGate::Shows::SignIn: {
            QCOMPARE(auth->signOuts, 1);
            QVERIFY(!auth->user);
            QVERIFY(!StaffManager::instance().staff());
            auto *page = qobject_cast<SignInPage *>(gate.content());
            QVERIFY(page);
            QCOMPARE(page->messageLabel()->isHidden(), notice.isEmpty());
            if (!notice.isEmpty())
                QVERIFY2(page->messageLabel()->text().contains(notice), qPrintable(page->messageLabel()->text()));
            // Told once: the next sign-in page starts blank.
            auth->setUser(std::nullopt);
            auto *next = qobject_cast<SignInPage *>(gate.content());
            QVERIFY(next && next != page);
            QVERIFY(next->messageLabel()->isHidden());
            break;
        }
        case AuthGate::Shows::Upgrade:
            QVERIFY(qobject_cast<NeedsUpgrade *>(gate.content()));
            QCOMPARE(auth->signOuts, 0);
            QVERIFY(!StaffManager::instance().staff());
            break;
        case AuthGate::Shows::Failure: {
            auto *error = gate.content()->findChild<OVError *>();
            QVERIFY(error);
            QVERIFY(!error->errorText().isEmpty());
            QVERIFY(!error->retryButton() || error->retryButton()->isHidden());
            QCOMPARE(auth->signOuts, 0); // stays until the next sign-in event
            QVERIFY(!StaffManager::instance().staff());
            QVERIFY(networkSettled());
            QCOMPARE(gate.shows(), AuthGate::Shows::Failure);
            break;
        }
        default:
            QFAIL("unexpected");
        }
        QCOMPARE(server->requests().size(), size_t(1));
    }

    void upgradeSignOutEmptiesStaff()
    {
        server->on("GET", "/user", FixtureServer::Reply::withStatus(412));
        signInAs(QStringLiteral("left-over"), QStringLiteral("old@orvanta.test"));
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Upgrade);
        auto *upgrade = qobject_cast<NeedsUpgrade *>(gate.content());
        QVERIFY(upgrade);
        QCOMPARE(upgrade->versionLabel()->text(), Config::version());
        QVERIFY(upgrade->downloadLink()->text().contains(QStringLiteral("Κατεβάστε την νέα έκδοση")));

        upgrade->logoutButton()->click();

        waitShows(gate, AuthGate::Shows::SignIn);
        QCOMPARE(auth->signOuts, 1);
        QTRY_VERIFY(!StaffManager::instance().staff());
    }

    // The date and version strip stands between the app bar and the content
    // card, with 16 pixels to either side and the date at 18 pixels.
    void upgradePageStripSitsUnderTheBar()
    {
        server->on("GET", "/user", FixtureServer::Reply::withStatus(412));
        AuthGate gate;
        gate.resize(1000, 700);
        gate.show();
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Upgrade);
        auto *upgrade = qobject_cast<NeedsUpgrade *>(gate.content());
        QVERIFY(upgrade);
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        auto *scaffold = upgrade->findChild<OVScaffold *>();
        QVERIFY(scaffold);
        QVERIFY(!scaffold->card()->isAncestorOf(upgrade->strip()));

        auto within = [scaffold](const QWidget *w) { return QRect(w->mapTo(scaffold, QPoint(0, 0)), w->size()); };
        const QRect bar = within(scaffold->barTitle()->parentWidget());
        const QRect strip = within(upgrade->strip());
        const QRect card = within(scaffold->card());
        QVERIFY2(strip.top() >= bar.bottom() && strip.bottom() < card.top(),
                 qPrintable(QStringLiteral("bar %1, strip %2-%3, card %4").arg(bar.bottom()).arg(strip.top()).arg(strip.bottom()).arg(card.top())));
        QCOMPARE(within(upgrade->dateLabel()).left(), 16);
        QCOMPARE(scaffold->width() - 1 - within(upgrade->versionLabel()).right(), 16);
        QCOMPARE(upgrade->dateLabel()->font().pixelSize(), 18);
        QCOMPARE(upgrade->dateLabel()->text(), OVDateStrip::format(PinnedClock::kNow.date()));
        QCOMPARE(upgrade->versionLabel()->text(), Config::version());
        if (const QString dir = qEnvironmentVariable("ORV_GALLERY_DIR"); !dir.isEmpty())
            gate.grab().save(dir + QStringLiteral("/needs_upgrade.png"));
    }

    void firstCheckCarriesEmptyIdentityAndTheWholeAddress()
    {
        server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
        auth->signsInAs.email = QStringLiteral("a.b+c@orvanta.test");
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Dashboard);
        const auto request = server->requests().at(0);
        QVERIFY(request.hasHeader("X-USER-EMAIL"));
        QCOMPARE(request.header("X-USER-EMAIL"), QByteArray());
        QVERIFY(request.query.startsWith("userEmail="));
        const QByteArray value = request.query.mid(int(qstrlen("userEmail=")));
        // A bare "+" would be read as a space by the backend.
        QVERIFY2(!value.contains('+'), value.constData());
        QCOMPARE(QByteArray::fromPercentEncoding(value), QByteArray("a.b+c@orvanta.test"));
    }

    void accountWithoutEmailFails()
    {
        server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
        auth->signsInAs.email.clear();
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Failure);
        QVERIFY(server->requests().empty());
    }

    // The record's e-mail goes into a header of every request: one that could
    // add header lines of its own stops the sign-in, and nothing is sent with it.
    void staffEmailThatCannotBeSentStopsSignIn_data()
    {
        QTest::addColumn<QByteArray>("email"); // as written in the JSON reply
        QTest::addColumn<bool>("opens");
        QTest::newRow("CR LF and a header") << QByteArray("a@b.c\\r\\nX-Injected: yes") << false;
        QTest::newRow("LF and a header") << QByteArray("a@b.c\\nX-Injected: yes") << false;
        QTest::newRow("NUL") << QByteArray("a@b.c\\u0000X-Injected") << false;
        QTest::newRow("Greek letters") << QByteArray("γιώργος@παράδειγμα.ελ") << true;
    }
    void staffEmailThatCannotBeSentStopsSignIn()
    {
        QFETCH(QByteArray, email);
        QFETCH(bool, opens);
        QByteArray record = kFullStaff;
        record.replace("\"staffeMail\": \"g.papadopoulos@orvanta.test\"", "\"staffeMail\": \"" + email + '"');
        server->on("GET", "/user", FixtureServer::Reply::json(record));
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, opens ? AuthGate::Shows::Dashboard : AuthGate::Shows::Failure);
        QVERIFY(networkSettled());
        for (const auto &r : server->requests())
            QVERIFY2(!r.hasHeader("X-Injected"), r.target.constData());
        if (opens)
            return;
        QVERIFY(!StaffManager::instance().staff());
        auto *error = gate.content()->findChild<OVError *>();
        QVERIFY(error);
        QCOMPARE(error->hintLabel()->text(),
                 QStringLiteral("Η διεύθυνση e-mail του λογαριασμού σας στο σύστημα περιέχει χαρακτήρες που δεν επιτρέπονται. "
                                "Επικοινωνήστε με τον διαχειριστή του συστήματος."));
        QCOMPARE(server->requests().size(), std::size_t(1));
    }

    void lostConnectionFails()
    {
        FixtureServer::Reply drop;
        drop.drop = true;
        server->on("GET", "/user", drop);
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Failure);
        QVERIFY(!StaffManager::instance().staff());
    }

    void signOutDuringCheckIgnoresItsAnswer()
    {
        FixtureServer::Reply slow = FixtureServer::Reply::json(kFullStaff);
        slow.delayMs = 300;
        server->on("GET", "/user", slow);
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        QCOMPARE(gate.shows(), AuthGate::Shows::Loading);
        auth->setUser(std::nullopt);
        QCOMPARE(gate.shows(), AuthGate::Shows::SignIn);
        QVERIFY(networkSettled()); // the slow reply has come and gone
        QCOMPARE(gate.shows(), AuthGate::Shows::SignIn);
        QVERIFY(!StaffManager::instance().staff());
    }

    void failedSignInIsToldAndCanBeRetried()
    {
        server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
        const QString refused = QStringLiteral("Η υπηρεσία ταυτοποίησης αρνήθηκε τη σύνδεση: η άδεια σύνδεσης έληξε ή δεν είναι πια έγκυρη.");
        auth->signInOutcomes = {Error(FailureKind::Plain, refused)};
        AuthGate gate;
        auto *page = qobject_cast<SignInPage *>(gate.content());
        QVERIFY(page);

        page->providerButton(0)->click();
        QTRY_VERIFY(!page->isWaiting());
        QCOMPARE(gate.shows(), AuthGate::Shows::SignIn);
        QVERIFY(!page->messageLabel()->isHidden());
        QCOMPARE(page->messageLabel()->text(), refused);
        QVERIFY(page->providerButton(0)->isEnabled());

        page->providerButton(0)->click();
        waitShows(gate, AuthGate::Shows::Dashboard);
        QCOMPARE(auth->signIns, 2);
    }

    // What the plug-in or the provider says in English is not what the user
    // reads: the page says in Greek that signing in failed.
    void signInFailureIsToldInGreek_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString failed = QStringLiteral("Η σύνδεση απέτυχε. Δοκιμάστε ξανά.");
        QTest::newRow("browser") << QStringLiteral("The browser could not be opened") << failed;
        QTest::newRow("provider's code") << QStringLiteral("invalid_grant") << failed;
        QTest::newRow("Greek around the transport's English")
            << QStringLiteral("Δεν ήταν δυνατή η επικοινωνία με την υπηρεσία ταυτοποίησης (Server returned nothing (no headers, no data)). "
                              "Δοκιμάστε ξανά.")
            << failed;
        QTest::newRow("Greek around a provider's code") << QStringLiteral("Η υπηρεσία ταυτοποίησης αρνήθηκε τη σύνδεση (invalid_grant).")
                                                      << failed;
        QTest::newRow("empty") << QString() << failed;
        QTest::newRow("programmer's word") << QStringLiteral("Exception: Η σύνδεση ακυρώθηκε.") << QStringLiteral("Η σύνδεση ακυρώθηκε.");
        QTest::newRow("greek") << QStringLiteral("Η σύνδεση ακυρώθηκε.") << QStringLiteral("Η σύνδεση ακυρώθηκε.");
    }
    void signInFailureIsToldInGreek()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        auth->signInOutcomes = {Error(FailureKind::Plain, message)};
        AuthGate gate;
        QCOMPARE(signInMessage(gate), std::optional<QString>(shown));
    }

    // Without the kit's plug-ins to answer, signing in fails in Greek, not
    // with the name of the channel's method.
    void signInWithoutTheKitIsToldInGreek()
    {
        AuthService::setInstance(nullptr);
        AuthGate gate;
        QCOMPARE(signInMessage(gate),
                 std::optional<QString>(QStringLiteral("Η υπηρεσία σύνδεσης δεν είναι διαθέσιμη σε αυτή την εγκατάσταση.")));
    }

    // However many lines the failure takes on the card, all of them show.
    void signInFailureIsReadInFull_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QSize>("window");
        QTest::newRow("one line") << QStringLiteral("Η σύνδεση ακυρώθηκε.") << QSize(1000, 700);
        QTest::newRow("missing settings")
            << QStringLiteral("Η σύνδεση δεν έχει ρυθμιστεί: λείπει η ρύθμιση «apiKey», «oauthClientId», «oauthClientSecret», "
                              "«tokenEndpoint» από τις ρυθμίσεις σύνδεσης της εφαρμογής.")
            << QSize(1000, 700);
        QTest::newRow("missing settings, wide window")
            << QStringLiteral("Η σύνδεση δεν έχει ρυθμιστεί: λείπει η ρύθμιση «apiKey», «oauthClientId», «oauthClientSecret», "
                              "«tokenEndpoint» από τις ρυθμίσεις σύνδεσης της εφαρμογής.")
            << QSize(1600, 900);
    }
    void signInFailureIsReadInFull()
    {
        QFETCH(QString, message);
        QFETCH(QSize, window);
        auth->signInOutcomes = {Error(FailureKind::Plain, message)};
        AuthGate gate;
        gate.resize(window);
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        auto *page = qobject_cast<SignInPage *>(gate.content());
        QVERIFY(page);
        page->providerButton(0)->click();
        QTRY_VERIFY(!page->isWaiting());
        QLabel *label = page->messageLabel();
        QTRY_VERIFY(label->isVisible());
        QCOMPARE(label->text(), message);
        // The label has the height its lines need at its own width, and the
        // card around it shows all of it.
        QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        QWidget *card = label->parentWidget();
        QVERIFY(card->rect().contains(QRect(label->pos(), label->size())));
        QVERIFY(QRect(QPoint(0, 0), gate.size()).contains(QRect(card->mapTo(&gate, QPoint(0, 0)), card->size())));
        if (const QString dir = qEnvironmentVariable("ORV_GALLERY_DIR"); !dir.isEmpty())
            gate.grab().save(dir + QStringLiteral("/sign_in_failure_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + QStringLiteral(".png"));
    }

    // The staff record belongs to the backend that gave it. A switch of
    // environment under a signed-in account reads it again from the new
    // backend before anything opens there, with the first identity sent
    // nowhere: the new backend's record and restrictions rule, and a check
    // it refuses or fails signs out and says why.
    void switchingTheEnvironmentReadsTheStaffRecordAgain_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens at the new backend
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QString>("notice");
        QByteArray other = kFullStaff;
        other.replace("\"restrictScreens\": [\"w11\"]", "\"restrictScreens\": [\"w500\"]");
        other.replace("\"staffName\": \"gpapadopoulos\"", "\"staffName\": \"gpapadopoulos-b\"");
        const int signIn = int(AuthGate::Shows::SignIn);
        QTest::newRow("staff there too") << 200 << other << int(AuthGate::Shows::Dashboard) << QString();
        QTest::newRow("not staff there") << 404 << QByteArray("{}") << signIn
                                         << AuthGate::kRecheckedText + QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε: ο λογαριασμός");
        QTest::newRow("200 without a record") << 200 << QByteArray(R"({"responseEntity":null})") << signIn
                                              << QStringLiteral("δεν είναι καταχωρισμένος");
        QTest::newRow("check refused") << 401 << QByteArray("{}") << signIn << QStringLiteral("δεν δέχτηκε τον έλεγχο");
        QTest::newRow("service did not answer") << 503 << QByteArray("<html>Service Unavailable</html>") << signIn
                                                << AuthGate::kServiceDidNotAnswer;
        QTest::newRow("unreachable") << 0 << QByteArray() << signIn << QStringLiteral("Ο έλεγχος απέτυχε");
        QTest::newRow("upgrade") << 412 << QByteArray() << int(AuthGate::Shows::Upgrade) << QString();
    }
    void switchingTheEnvironmentReadsTheStaffRecordAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, shows);
        QFETCH(QString, notice);
        server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Dashboard);
        QVERIFY(StaffManager::instance().staff()->restrictScreen(QStringLiteral("w11")));

        FixtureServer b;
        b.on("GET", "/user", FixtureServer::Reply::json(body, status));
        const ClosedPort closed;
        const QString bHost = status == 0 ? closed.url() : b.baseUrl();
        Config::overrideHost(bHost);
        // Nothing of the first backend's stays up while the new one is asked.
        QCOMPARE(gate.shows(), AuthGate::Shows::Loading);
        QVERIFY(!StaffManager::instance().staff());
        waitShows(gate, AuthGate::Shows(shows));
        if (status != 0) {
            QCOMPARE(b.requests().size(), size_t(1));
            QCOMPARE(b.requests().front().header("X-USER-EMAIL"), QByteArray());
        }
        QCOMPARE(server->requests().size(), size_t(1));
        switch (AuthGate::Shows(shows)) {
        case AuthGate::Shows::Dashboard:
            QVERIFY(qobject_cast<Dashboard *>(gate.content()));
            QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos-b"));
            QVERIFY(StaffManager::instance().staff()->restrictScreen(QStringLiteral("w500")));
            QVERIFY(!StaffManager::instance().staff()->restrictScreen(QStringLiteral("w11")));
            QCOMPARE(auth->signOuts, 0);
            break;
        case AuthGate::Shows::SignIn: {
            QCOMPARE(auth->signOuts, 1);
            QVERIFY(!StaffManager::instance().staff());
            auto *page = qobject_cast<SignInPage *>(gate.content());
            QVERIFY(page && !page->messageLabel()->isHidden());
            QVERIFY2(page->messageLabel()->text().contains(notice), qPrintable(page->messageLabel()->text()));
            QVERIFY2(page->messageLabel()->text().startsWith(AuthGate::kRecheckedText), qPrintable(page->messageLabel()->text()));
            break;
        }
        case AuthGate::Shows::Upgrade:
            QVERIFY(qobject_cast<NeedsUpgrade *>(gate.content()));
            QVERIFY(!StaffManager::instance().staff());
            break;
        default:
            QFAIL("unexpected");
        }
    }

    // Switched on and back before the second backend answered: the first
    // backend's record is read again and kept; the late refusal of the
    // second, asked for an environment no longer chosen, signs nobody out.
    void switchedBackBeforeTheCheckAnswered()
    {
        server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Dashboard);
        const QString aHost = Config::host();

        FixtureServer b;
        FixtureServer::Reply refused = FixtureServer::Reply::json("{}", 404);
        refused.delayMs = 400;
        b.on("GET", "/user", refused);
        Config::overrideHost(b.baseUrl());
        QCOMPARE(gate.shows(), AuthGate::Shows::Loading);
        QTRY_COMPARE(b.requests().size(), size_t(1));
        Config::overrideHost(aHost);
        waitShows(gate, AuthGate::Shows::Dashboard);
        // Past the second backend's answer.
        QTest::qWait(600);
        QCOMPARE(gate.shows(), AuthGate::Shows::Dashboard);
        QCOMPARE(auth->signOuts, 0);
        QCOMPARE(server->requests().size(), size_t(2));
        QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos"));
    }

    void logOutFromDashboardEmptiesStaff()
    {
        server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Dashboard);
        auto *placeholder = qobject_cast<Dashboard *>(gate.content());
        QVERIFY(placeholder);
        placeholder->logoutButton()->click();
        waitShows(gate, AuthGate::Shows::SignIn);
        QTRY_VERIFY(!StaffManager::instance().staff());
    }
};

QTEST_MAIN(TestAuthGate)
#include "tst_auth_gate.moc"
