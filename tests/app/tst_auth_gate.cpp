#include "auth/auth_service.h"
#include "auth/sign_in_page.h"
#include "auth_gate.h"
#include "needs_upgrade.h"
#include "app/ui/core/kit_test_util.h"
#include "support/closed_port.h"
#include "support/memory_store.h"
#include "support/test_support.h"
#include "models/legacy/navigation.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/widgets/ov_date_strip.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/dashboard/dashboard.h"
#include "ui/switch_env/switch_env.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

namespace {

// The authentication service as the gate sees it, driven by the test.
class FakeAuth : public AuthService {
public:
    std::optional<AuthUser> user;
    int signOuts = 0;
    bool signOutFails = false;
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
        if (signOutFails)
            throw OVFailure(FailureKind::Plain, QStringLiteral("Η αποσύνδεση απέτυχε."));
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

// The full record with its e-mail written as given.
QByteArray staffWithEmail(const QByteArray &email)
{
    QByteArray record = kFullStaff;
    record.replace("\"staffeMail\": \"g.papadopoulos@orvanta.test\"", "\"staffeMail\": \"" + email + '"');
    return record;
}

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

    // Signed in on the first backend: its record held, its dashboard shown.
    void signInOnTheFirstBackend(AuthGate &gate)
    {
        server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Dashboard);
    }

    static QToolButton *logoutButtonOf(AuthGate &gate)
    {
        for (QToolButton *b : gate.content()->findChildren<QToolButton *>())
            if (b->toolTip() == QStringLiteral("Αποσύνδεση") && b->isVisibleTo(gate.content()))
                return b;
        return nullptr;
    }

    static QPushButton *environmentButtonOf(QWidget *page)
    {
        for (QPushButton *b : page->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Αλλαγή περιβάλλοντος") && b->isVisibleTo(page))
                return b;
        return nullptr;
    }
    static QPushButton *environmentButtonOf(AuthGate &gate) { return environmentButtonOf(gate.content()); }

    // The line of the sign-in page that names the environment; null when it has none.
    static QLabel *environmentOf(SignInPage &page) { return page.findChild<QLabel *>(QStringLiteral("signInEnvironment")); }

    // The preferences in memory, holding the environment choice stored, if any.
    static MemoryStore *installMemoryStore(const QString &stored = QString())
    {
        auto store = std::make_unique<MemoryStore>();
        MemoryStore *raw = store.get();
        if (!stored.isEmpty())
            raw->values[Config::envOverrideKey] = stored;
        Config::setPreferenceStore(std::move(store));
        return raw;
    }

    // A gate in a window, signed in on the first backend, over preferences
    // in memory that hold the environment choice stored.
    struct SignedIn {
        AuthGate *gate = nullptr; // null when signing in failed
        MemoryStore *store = nullptr;
        QPointer<QWidget> dashboard;
        QString host;
    };
    SignedIn openSignedIn(TestWindow &tw, const QString &stored)
    {
        SignedIn in;
        in.store = installMemoryStore(stored);
        in.host = Config::host();
        auto *gate = tw.open(new AuthGate);
        signInOnTheFirstBackend(*gate);
        if (!QTest::currentTestFailed()) {
            in.gate = gate;
            in.dashboard = gate->content();
        }
        return in;
    }

    // What the environment page's choice of "Dev" does once the switch is
    // accepted, with a fixture in the development backend's place.
    static std::function<QCoro::Task<bool>()> choosingDevAt(MemoryStore *store, const QString &host)
    {
        return [store, host]() -> QCoro::Task<bool> {
            store->values[Config::envOverrideKey] = QStringLiteral("dev");
            Config::overrideHost(host);
            co_return true;
        };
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

    // Only a clear "no" says that the account is not staff: it signs the
    // account out, and the sign-in page says why. A refused check says so;
    // anything else that leaves the account unknown (a record for another
    // e-mail too) says that the check could not be completed, with the status
    // when one came. Each of those lands on the failure page, still signed
    // in, with a way on.
    void checkOutcome_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("shows");
        // What the failure page says (a part of it).
        QTest::addColumn<QString>("notice");

        const int failure = int(AuthGate::Shows::Failure);
        const QString none;
        QTest::newRow("200 staff record") << 200 << kFullStaff << int(AuthGate::Shows::Dashboard) << none;
        QTest::newRow("200 own record, e-mail written otherwise")
            << 200 << staffWithEmail(" G.Papadopoulos@ORVANTA.test ") << int(AuthGate::Shows::Dashboard) << none;
        // A record under an alias never passes: said as what it is, with
        // whom to ask, never as a check to try again later.
        const QString otherAccount = QStringLiteral(
            "Η σύνδεση δεν ολοκληρώθηκε: η καταχώρισή σας στο προσωπικό της κλινικής αναφέρει άλλον λογαριασμό από τον "
            "g.papadopoulos@orvanta.test. Επικοινωνήστε με τον διαχειριστή του συστήματος για να τη διορθώσει.");
        QTest::newRow("200 another account's record")
            << 200 << staffWithEmail("k.nikolaou@orvanta.test") << failure << otherAccount;
        QTest::newRow("200 record of an account that only begins the same")
            << 200 << staffWithEmail("g.papadopoulos@orvanta.test.example") << failure << otherAccount;
        QTest::newRow("200 record with an empty e-mail") << 200 << staffWithEmail("") << failure << otherAccount;
        // A user signed in with the wrong account, or in the wrong
        // environment, sees which (<address>: the backend's, an environment
        // other than production) and how to choose another.
        const QString notStaff = QStringLiteral(
            "Η σύνδεση δεν ολοκληρώθηκε: ο λογαριασμός g.papadopoulos@orvanta.test δεν είναι καταχωρισμένος στο προσωπικό "
            "της κλινικής στο περιβάλλον «<address>». Αν πρέπει να έχετε πρόσβαση, επικοινωνήστε με τον διαχειριστή του "
            "συστήματος ή επιλέξτε άλλο περιβάλλον με το «Αλλαγή περιβάλλοντος».");
        const int signIn = int(AuthGate::Shows::SignIn);
        QTest::newRow("200 responseEntity null") << 200 << QByteArray(R"({"responseEntity":null})") << signIn << notStaff;
        QTest::newRow("200 staff null") << 200 << QByteArray(R"({"responseEntity":{"staff":null}})") << signIn << notStaff;
        QTest::newRow("200 no responseEntity") << 200 << QByteArray(R"({"error":null})") << signIn << notStaff;
        QTest::newRow("404") << 404 << QByteArray("{}") << signIn << notStaff;
        const QString refused = QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε: το σύστημα δεν δέχτηκε τον έλεγχο του λογαριασμού σας (%1).");
        QTest::newRow("401") << 401 << QByteArray("{}") << failure << refused.arg(401);
        QTest::newRow("403") << 403 << QByteArray("<html>Forbidden</html>") << failure << refused.arg(403);
        const QString incomplete = QStringLiteral(
            "Η σύνδεση δεν ολοκληρώθηκε: ο έλεγχος του λογαριασμού σας δεν μπόρεσε να γίνει, γιατί η υπηρεσία του "
            "συστήματος απάντησε με κωδικό %1. Δοκιμάστε ξανά σε λίγο.");
        for (const int odd : {302, 307, 400, 408, 429, 500, 502, 503, 504})
            QTest::addRow("%d", odd) << odd << QByteArray("<html>Not the user</html>") << failure << incomplete.arg(odd);
        QTest::newRow("no reply") << 0 << QByteArray() << failure
                                  << QStringLiteral("ο έλεγχος του λογαριασμού σας δεν μπόρεσε να γίνει, γιατί δεν ήρθε "
                                                    "απάντηση από την υπηρεσία του συστήματος");
        QTest::newRow("412") << 412 << QByteArray() << int(AuthGate::Shows::Upgrade) << none;
        const QString unreadable = QStringLiteral("ο έλεγχος του λογαριασμού σας δεν μπόρεσε να γίνει, γιατί η απάντηση της "
                                                  "υπηρεσίας του συστήματος δεν ήταν δυνατό να διαβαστεί");
        QByteArray textNumber = kFullStaff;
        textNumber.replace("\"staff\": 101", "\"staff\": \"101\"");
        QTest::newRow("staff number as text") << 200 << textNumber << failure << unreadable;
        QTest::newRow("staff is a text") << 200 << QByteArray(R"({"responseEntity":{"staff":"gpapadopoulos"}})") << failure
                                         << unreadable;
        QTest::newRow("responseEntity a list") << 200 << QByteArray(R"({"responseEntity":[]})") << failure << unreadable;
        QTest::newRow("body not JSON") << 200 << QByteArray("<html>Service Unavailable</html>") << failure << unreadable;
        QTest::newRow("body a list") << 200 << QByteArray("[]") << failure << unreadable;
    }

    void checkOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, shows);
        QFETCH(QString, notice);
        notice.replace(QStringLiteral("<address>"), server->baseUrl());
        if (status == 0) {
            FixtureServer::Reply drop;
            drop.drop = true;
            server->on("GET", "/user", drop);
        } else {
            server->on("GET", "/user", FixtureServer::Reply::json(body, status));
        }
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
        case AuthGate::Shows::Upgrade:
            QVERIFY(qobject_cast<NeedsUpgrade *>(gate.content()));
            QCOMPARE(auth->signOuts, 0);
            QVERIFY(!StaffManager::instance().staff());
            break;
        case AuthGate::Shows::SignIn: {
            // Not staff: signed out (so not kept for the next start), nothing
            // opened, and told why where the user can sign in again.
            QCOMPARE(auth->signOuts, 1);
            QVERIFY(!auth->user);
            QVERIFY(!StaffManager::instance().staff());
            auto *page = qobject_cast<SignInPage *>(gate.content());
            QVERIFY(page);
            QVERIFY(!page->messageLabel()->isHidden());
            QCOMPARE(page->messageLabel()->text(), notice);
            QVERIFY(page->providerButton(0)->isEnabled());
            // Off production the page names its environment and offers another.
            const QLabel *environment = environmentOf(*page);
            QVERIFY(environment && !environment->isHidden());
            QVERIFY2(environment->text().contains(server->baseUrl()), qPrintable(environment->text()));
            QVERIFY(environmentButtonOf(gate) && environmentButtonOf(gate)->isEnabled());
            break;
        }
        case AuthGate::Shows::Failure: {
            // Still signed in, nothing opened, and told why.
            QCOMPARE(auth->signOuts, 0);
            QVERIFY(auth->user);
            QVERIFY(!StaffManager::instance().staff());
            auto *error = gate.content()->findChild<OVError *>();
            QVERIFY(error);
            const QString said = error->hintLabel()->text();
            QVERIFY2(said.contains(notice), qPrintable(said));
            // "Not registered" is for a clear no only.
            QCOMPARE(said.contains(QStringLiteral("δεν είναι καταχωρισμένος")), notice.contains(QStringLiteral("δεν είναι καταχωρισμένος")));
            QVERIFY(!error->errorText().isEmpty());
            // A way on: try again, sign out, or choose another environment.
            QVERIFY(error->retryButton() && !error->retryButton()->isHidden());
            QCOMPARE(error->retryButton()->text(), QStringLiteral("Δοκιμάστε ξανά"));
            QVERIFY(logoutButtonOf(gate));
            QVERIFY(environmentButtonOf(gate));
            QVERIFY(networkSettled());
            QCOMPARE(gate.shows(), AuthGate::Shows::Failure);
            break;
        }
        default:
            QFAIL("unexpected");
        }
        // A read whose connection dropped is asked again on a new one.
        if (status != 0)
            QCOMPARE(server->requests().size(), size_t(1));
    }

    // Not registered in an environment other than production: signed out,
    // and the sign-in page it lands on names that environment and leads to
    // the environment choice, where another is chosen without signing in, so
    // a choice stored for the next start does not lock the user out. Back on
    // the page, what it said follows the environment chosen: the refusal
    // stays the one environment's it came from, the page says where it signs
    // in now, and points to the choice only where the page still offers it.
    void notRegisteredLeavesTheWayToAnotherEnvironment_data()
    {
        QTest::addColumn<QString>("option");    // on the environment page, kept for the next start
        QTest::addColumn<QString>("named");     // the page's environment line; empty: none shown
        QTest::addColumn<QString>("afterward"); // what the page says after the refusal
        QTest::newRow("Dev") << QStringLiteral("dev") << QStringLiteral("Περιβάλλον εργασίας: Dev")
                             << QStringLiteral("Το περιβάλλον εργασίας είναι τώρα «Dev»: συνδεθείτε ξανά για να συνεχίσετε σε αυτό "
                                               "ή επιλέξτε άλλο με το «Αλλαγή περιβάλλοντος».");
        QTest::newRow("production") << QStringLiteral("prod") << QString()
                                    << QStringLiteral("Το περιβάλλον εργασίας είναι τώρα «Prod»: συνδεθείτε ξανά για να "
                                                      "συνεχίσετε σε αυτό.");
    }
    void notRegisteredLeavesTheWayToAnotherEnvironment()
    {
        QFETCH(QString, option);
        QFETCH(QString, named);
        QFETCH(QString, afterward);
        MemoryStore *store = installMemoryStore();
        server->on("GET", "/user", FixtureServer::Reply::json("{}", 404));
        TestWindow tw;
        auto *gate = tw.open(new AuthGate);
        auth->setUser(auth->signsInAs);
        waitShows(*gate, AuthGate::Shows::SignIn);
        QCOMPARE(auth->signOuts, 1);
        QPointer<SignInPage> page = qobject_cast<SignInPage *>(gate->content());
        QVERIFY(page);
        const QString refused = QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε: ο λογαριασμός g.papadopoulos@orvanta.test δεν είναι "
                                               "καταχωρισμένος στο προσωπικό της κλινικής στο περιβάλλον «%1».")
                                    .arg(server->baseUrl());
        const QString here = QStringLiteral(" Αν πρέπει να έχετε πρόσβαση, επικοινωνήστε με τον διαχειριστή του συστήματος ή "
                                            "επιλέξτε άλλο περιβάλλον με το «Αλλαγή περιβάλλοντος».");
        QCOMPARE(page->messageLabel()->text(), refused + here);
        QVERIFY(environmentButtonOf(*gate));

        environmentButtonOf(*gate)->click();
        QPointer<SwitchEnv> choice = qobject_cast<SwitchEnv *>(tw.nav->current());
        QVERIFY2(choice, tw.nav->current()->metaObject()->className());
        choice->option(option)->click();
        await(choice->settled());
        QVERIFY(choice->messageLabel()->isHidden());
        QCOMPARE(Config::host(), Config::hostForEnvironment(option));
        QCOMPARE(store->values[Config::envOverrideKey], option);
        QVERIFY(server->requests().size() == 1);

        // Back on the same sign-in page: it names the environment now chosen,
        // and says the refusal as the other one's.
        QVERIFY(tw.nav->pop());
        QTRY_COMPARE(tw.nav->current(), static_cast<QWidget *>(gate));
        QCOMPARE(gate->content(), page.data());
        QVERIFY(!page->messageLabel()->isHidden());
        QCOMPARE(page->messageLabel()->text(), refused + QLatin1Char(' ') + afterward);
        QCOMPARE(environmentOf(*page) && !environmentOf(*page)->isHidden(), !named.isEmpty());
        if (!named.isEmpty())
            QCOMPARE(environmentOf(*page)->text(), named);
        QCOMPARE(environmentButtonOf(*gate) != nullptr, !named.isEmpty());
        if (const QString dir = qEnvironmentVariable("ORV_GALLERY_DIR"); !dir.isEmpty() && option == u"dev")
            tw.window->grab().save(dir + QStringLiteral("/sign_in_not_registered.png"));

        // Chosen back, it says the refusal as it first did.
        Config::overrideHost(server->baseUrl());
        QCOMPARE(page->messageLabel()->text(), refused + here);
    }

    // The sign-in page names the environment it signs in to, and offers
    // another, everywhere but in production, where it is the clinic's own
    // page; a "not registered" names the environment everywhere, and points
    // to the choice only where the page offers it.
    void signInPageNamesItsEnvironment_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("named"); // empty: nothing named or offered
        QTest::newRow("production") << Config::prodHost() << QString();
        QTest::newRow("development") << Config::devHost() << QStringLiteral("Dev");
        QTest::newRow("local") << Config::localHost() << QStringLiteral("Local");
        QTest::newRow("another address") << QStringLiteral("http://10.0.0.7:8081") << QStringLiteral("http://10.0.0.7:8081");
    }
    void signInPageNamesItsEnvironment()
    {
        QFETCH(QString, host);
        QFETCH(QString, named);
        Config::overrideHost(host);
        SignInPage page(AuthGate::_getProviders());
        const QLabel *environment = environmentOf(page);
        QCOMPARE(environment && !environment->isHidden(), !named.isEmpty());
        QCOMPARE(environmentButtonOf(&page) != nullptr, !named.isEmpty());
        if (environment && !named.isEmpty())
            QCOMPARE(environment->text(), QStringLiteral("Περιβάλλον εργασίας: %1").arg(named));

        AppInfo notRegistered;
        notRegistered.status = 404;
        const QString said = AuthGate::notAdmittedText(notRegistered, QStringLiteral("g.papadopoulos@orvanta.test"));
        const QString name = named.isEmpty() ? QStringLiteral("Prod") : named;
        QVERIFY2(said.contains(QStringLiteral("στο περιβάλλον «%1»").arg(name)), qPrintable(said));
        QCOMPARE(said.contains(QStringLiteral("«Αλλαγή περιβάλλοντος»")), !named.isEmpty());
    }

    // The record is the account's only when its e-mail is the account's,
    // spaces, tabs and line ends around it and the letters A to Z in capitals
    // aside: no other character is folded into another (the Kelvin sign is
    // not K, a long s is not s, σ is not ς, a no-break space is not nothing).
    // Once accepted, the record's own e-mail, without what surrounds it, is
    // whom every request names: a backend may compare it as it stores it.
    void acceptsOnlyTheAccountsOwnEmail_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("record"); // as written in the JSON reply
        QTest::addColumn<QByteArray>("identity"); // sent as "X-USER-EMAIL" and as the user's; empty: refused
        const QString gp = QStringLiteral("g.papadopoulos@orvanta.test");
        const QString greek = QStringLiteral("γιώργος@παράδειγμα.ελ");
        QTest::newRow("as written") << gp << QByteArray("g.papadopoulos@orvanta.test") << QByteArray("g.papadopoulos@orvanta.test");
        QTest::newRow("capitals and spaces around it in the record")
            << gp << QByteArray(" G.Papadopoulos@ORVANTA.test ") << QByteArray("G.Papadopoulos@ORVANTA.test");
        QTest::newRow("a line end after it in the record")
            << gp << QByteArray("g.papadopoulos@orvanta.test\\r\\n") << QByteArray("g.papadopoulos@orvanta.test");
        QTest::newRow("a tab before it and a line end after it in the record")
            << gp << QByteArray("\\tG.Papadopoulos@orvanta.test\\n") << QByteArray("G.Papadopoulos@orvanta.test");
        QTest::newRow("capitals in the account") << QStringLiteral("G.Papadopoulos@Orvanta.TEST")
                                                 << QByteArray("g.papadopoulos@orvanta.test") << QByteArray("g.papadopoulos@orvanta.test");
        QTest::newRow("Greek, as written") << greek << greek.toUtf8() << greek.toUtf8();
        QTest::newRow("the Kelvin sign for K") << QStringLiteral("k.nikolaou@orvanta.test")
                                               << QByteArray("\\u212A.nikolaou@orvanta.test") << QByteArray();
        QTest::newRow("a long s for s") << gp << QByteArray("g.papadopoulo\\u017F@orvanta.test") << QByteArray();
        QTest::newRow("σ for a final ς") << greek << QStringLiteral("γιώργοσ@παράδειγμα.ελ").toUtf8() << QByteArray();
        QTest::newRow("a no-break space after it") << gp << QByteArray("g.papadopoulos@orvanta.test\\u00A0") << QByteArray();
    }
    void acceptsOnlyTheAccountsOwnEmail()
    {
        QFETCH(QString, account);
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, identity);
        server->on("GET", "/user", FixtureServer::Reply::json(staffWithEmail(record)));
        server->on("GET", "/probe", FixtureServer::Reply::json("{}"));
        auth->signsInAs.email = account;
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        if (identity.isEmpty()) {
            waitShows(gate, AuthGate::Shows::Failure);
            QVERIFY(!StaffManager::instance().staff());
            auto *error = gate.content()->findChild<OVError *>();
            QVERIFY(error);
            QVERIFY2(error->hintLabel()->text().contains(QStringLiteral("αναφέρει άλλον λογαριασμό από τον ") + account),
                     qPrintable(error->hintLabel()->text()));
            return;
        }
        waitShows(gate, AuthGate::Shows::Dashboard);
        // The session's account is compared as the check compares it.
        QCOMPARE(Session::key().account, legacy::normalisedEmail(QString::fromUtf8(identity)));
        // A write's session and a read without one name the same account.
        const QUrl probe(server->baseUrl() + QStringLiteral("/probe"));
        await(httpClient().send(SessionScope(), QByteArrayLiteral("GET"), QNetworkRequest(probe)));
        await(httpClient().get(probe));
        // So does a query that names the user: the user's own dashboard.
        auto *dashboard = qobject_cast<Dashboard *>(gate.content());
        QVERIFY(dashboard);
        dashboard->tabButton(3)->click();
        QTRY_COMPARE(server->requestsTo("/screen/userdashboard/data").size(), size_t(1));
        QVERIFY(networkSettled());
        const QByteArray userQuery = server->requestsTo("/screen/userdashboard/data").front().query;
        QVERIFY2(userQuery.startsWith("user="), userQuery.constData());
        QCOMPARE(QByteArray::fromPercentEncoding(userQuery.mid(int(qstrlen("user=")))), identity);
        int probes = 0;
        for (const auto &r : server->requests()) {
            if (r.path == "/user")
                continue;
            probes += r.path == "/probe";
            QVERIFY2(r.header("X-USER-EMAIL") == identity, r.target.constData());
        }
        QCOMPARE(probes, 2);
    }

    // A clear "not staff" whose sign-out does not happen is not left on the
    // loading page: the failure page says why, with its ways on; once signed
    // out the sign-in page says it, and the next sign-in starts without it.
    void notStaffWhoseSignOutFails()
    {
        server->on("GET", "/user", FixtureServer::Reply::json("{}", 404));
        auth->signOutFails = true;
        AuthGate gate;
        auth->setUser(auth->signsInAs);
        waitShows(gate, AuthGate::Shows::Failure);
        QCOMPARE(auth->signOuts, 1);
        auto *error = gate.content()->findChild<OVError *>();
        QVERIFY(error);
        QVERIFY2(error->hintLabel()->text().contains(QStringLiteral("δεν είναι καταχωρισμένος")), qPrintable(error->hintLabel()->text()));
        QVERIFY(error->retryButton() && !error->retryButton()->isHidden());

        auth->signOutFails = false;
        logoutButtonOf(gate)->click();
        waitShows(gate, AuthGate::Shows::SignIn);
        auto *page = qobject_cast<SignInPage *>(gate.content());
        QVERIFY(page);
        QVERIFY(page->messageLabel()->isHidden());
    }

    // The failure page's ways on, each used as a user would: trying again
    // once the backend is back needs no restart; signing out brings the
    // sign-in page; the environment choice opens over the gate.
    void failedCheckLeavesAWayOn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("try again") << QStringLiteral("retry");
        QTest::newRow("sign out") << QStringLiteral("sign-out");
        QTest::newRow("another environment") << QStringLiteral("environment");
    }
    void failedCheckLeavesAWayOn()
    {
        QFETCH(QString, way);
        MemoryStore *store = installMemoryStore();
        server->on("GET", "/user", FixtureServer::Reply::json("<html>Service Unavailable</html>", 503));
        TestWindow tw;
        auto *gate = tw.open(new AuthGate);
        auth->setUser(auth->signsInAs);
        waitShows(*gate, AuthGate::Shows::Failure);

        if (way == u"retry") {
            // The backend is back a moment later.
            server->on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
            gate->content()->findChild<OVError *>()->retryButton()->click();
            waitShows(*gate, AuthGate::Shows::Dashboard);
            QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos"));
            QCOMPARE(server->requests().size(), size_t(2));
            QCOMPARE(auth->signOuts, 0);
        } else if (way == u"sign-out") {
            logoutButtonOf(*gate)->click();
            waitShows(*gate, AuthGate::Shows::SignIn);
            QCOMPARE(auth->signOuts, 1);
            QCOMPARE(server->requests().size(), size_t(1));
        } else {
            environmentButtonOf(*gate)->click();
            QCOMPARE(tw.nav->depth(), 2);
            QPointer<SwitchEnv> page = qobject_cast<SwitchEnv *>(tw.nav->current());
            QVERIFY2(page, tw.nav->current()->metaObject()->className());
            QCOMPARE(page->selected(), Config::_mapHostToEnv());
            QVERIFY(store->values.empty());
            // An environment that knows the account: the switch the page
            // makes there opens its dashboard with its record.
            FixtureServer b;
            b.on("GET", "/user", FixtureServer::Reply::json(kFullStaff));
            const QString bHost = b.baseUrl();
            QCOMPARE(await(AuthGate::switchBackend(bHost, choosingDevAt(store, bHost))), std::nullopt);
            QCOMPARE(gate->shows(), AuthGate::Shows::Dashboard);
            QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos"));
            QCOMPARE(Config::host(), bHost);
            QTRY_VERIFY(!page);
            QCOMPARE(b.requests().size(), size_t(1));
            QCOMPARE(auth->signOuts, 0);
        }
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
        server->on("GET", "/user", FixtureServer::Reply::json(staffWithEmail("a.b+c@orvanta.test")));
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
        // Trimmed, it still holds a line end of its own.
        QTest::newRow("CR LF and a header, a line end after it") << QByteArray("a@b.c\\r\\nX-Injected: yes\\r\\n") << false;
        QTest::newRow("NUL") << QByteArray("a@b.c\\u0000X-Injected") << false;
        QTest::newRow("Greek letters") << QByteArray("γιώργος@παράδειγμα.ελ") << true;
    }
    void staffEmailThatCannotBeSentStopsSignIn()
    {
        QFETCH(QByteArray, email);
        QFETCH(bool, opens);
        server->on("GET", "/user", FixtureServer::Reply::json(staffWithEmail(email)));
        // The account is the record's where the record can be sent at all.
        if (opens)
            auth->signsInAs.email = QString::fromUtf8(email);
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

    // The staff record belongs to the backend that gave it. A backend
    // changed under a signed-in account without a check (a developer's
    // tool) is asked again before anything opens there, with the first
    // identity sent nowhere: the new backend's record and restrictions rule,
    // a clear "not staff" there signs out and says why, and a check it
    // refuses or fails (a record for another e-mail too) lands on the
    // failure page, still signed in, with its way on.
    void movedWithoutACheckReadsTheStaffRecordAgain_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens at the new backend
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QString>("notice");
        QByteArray other = kFullStaff;
        other.replace("\"restrictScreens\": [\"w11\"]", "\"restrictScreens\": [\"w500\"]");
        other.replace("\"staffName\": \"gpapadopoulos\"", "\"staffName\": \"gpapadopoulos-b\"");
        const int failure = int(AuthGate::Shows::Failure);
        QTest::newRow("staff there too") << 200 << other << int(AuthGate::Shows::Dashboard) << QString();
        const int signIn = int(AuthGate::Shows::SignIn);
        QTest::newRow("not staff there") << 404 << QByteArray("{}") << signIn
                                         << QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε: ο λογαριασμός");
        QTest::newRow("200 without a record") << 200 << QByteArray(R"({"responseEntity":null})") << signIn
                                              << QStringLiteral("δεν είναι καταχωρισμένος");
        other.replace("\"staffeMail\": \"g.papadopoulos@orvanta.test\"", "\"staffeMail\": \"k.nikolaou@orvanta.test\"");
        QTest::newRow("another account's record there") << 200 << other << failure
                                                        << QStringLiteral("αναφέρει άλλον λογαριασμό από τον g.papadopoulos@orvanta.test");
        QTest::newRow("check refused") << 401 << QByteArray("{}") << failure << QStringLiteral("δεν δέχτηκε τον έλεγχο");
        QTest::newRow("service did not answer") << 503 << QByteArray("<html>Service Unavailable</html>") << failure
                                                << QStringLiteral("απάντησε με κωδικό 503");
        QTest::newRow("unreachable") << 0 << QByteArray() << failure
                                     << QStringLiteral("δεν ήταν δυνατή η επικοινωνία με την υπηρεσία του συστήματος");
        QTest::newRow("upgrade") << 412 << QByteArray() << int(AuthGate::Shows::Upgrade) << QString();
    }
    void movedWithoutACheckReadsTheStaffRecordAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, shows);
        QFETCH(QString, notice);
        AuthGate gate;
        signInOnTheFirstBackend(gate);
        QVERIFY(!QTest::currentTestFailed());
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
        QCOMPARE(auth->signOuts, AuthGate::Shows(shows) == AuthGate::Shows::SignIn ? 1 : 0);
        switch (AuthGate::Shows(shows)) {
        case AuthGate::Shows::SignIn: {
            QVERIFY(!StaffManager::instance().staff());
            auto *page = qobject_cast<SignInPage *>(gate.content());
            QVERIFY(page);
            QVERIFY2(page->messageLabel()->text().contains(notice), qPrintable(page->messageLabel()->text()));
            break;
        }
        case AuthGate::Shows::Dashboard:
            QVERIFY(qobject_cast<Dashboard *>(gate.content()));
            QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos-b"));
            QVERIFY(StaffManager::instance().staff()->restrictScreen(QStringLiteral("w500")));
            QVERIFY(!StaffManager::instance().staff()->restrictScreen(QStringLiteral("w11")));
            break;
        case AuthGate::Shows::Failure: {
            QVERIFY(!StaffManager::instance().staff());
            auto *error = gate.content()->findChild<OVError *>();
            QVERIFY(error);
            QVERIFY2(error->hintLabel()->text().contains(notice), qPrintable(error->hintLabel()->text()));
            QVERIFY(error->retryButton() && !error->retryButton()->isHidden());
            QVERIFY(logoutButtonOf(gate) && environmentButtonOf(gate));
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

    // A switch of environment is kept, for this run and the next start, only
    // once the new backend has accepted the account; asked under nobody's
    // name, a backend that is down, refuses the check, does not know the
    // account or asks for an upgrade leaves the client where it was, signed
    // in with its record and its dashboard, and the switch says why.
    void switchIsKeptOnlyOnceTheNewBackendAccepts_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens at the new backend
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("why"); // empty: the switch is made
        // Whom requests name once the switch is made: the new backend's record.
        QTest::addColumn<QByteArray>("identity");
        QByteArray other = kFullStaff;
        other.replace("\"restrictScreens\": [\"w11\"]", "\"restrictScreens\": [\"w500\"]");
        other.replace("\"staffName\": \"gpapadopoulos\"", "\"staffName\": \"gpapadopoulos-b\"");
        const QString lead = QStringLiteral("Το περιβάλλον εργασίας δεν άλλαξε και συνεχίζετε στο προηγούμενο. Στο νέο περιβάλλον ");
        const QString notStaff = lead + QStringLiteral("ο λογαριασμός g.papadopoulos@orvanta.test δεν είναι καταχωρισμένος στο "
                                                       "προσωπικό της κλινικής. Αν πρέπει να έχετε πρόσβαση, επικοινωνήστε με "
                                                       "τον διαχειριστή του συστήματος.");
        const QString refused = lead + QStringLiteral("το σύστημα δεν δέχτηκε τον έλεγχο του λογαριασμού σας (%1). Δοκιμάστε "
                                                      "ξανά· αν το πρόβλημα επιμένει, επικοινωνήστε με τον διαχειριστή του "
                                                      "συστήματος.");
        const QString incomplete = lead + QStringLiteral("ο έλεγχος του λογαριασμού σας δεν μπόρεσε να γίνει, γιατί %1. "
                                                         "Δοκιμάστε ξανά σε λίγο.");
        QTest::newRow("staff there") << 200 << other << QString() << QByteArray("g.papadopoulos@orvanta.test");
        QByteArray otherWritten = other;
        otherWritten.replace("\"staffeMail\": \"g.papadopoulos@orvanta.test\"", "\"staffeMail\": \"G.PAPADOPOULOS@orvanta.test \"");
        QTest::newRow("staff there, e-mail written otherwise") << 200 << otherWritten << QString()
                                                            << QByteArray("G.PAPADOPOULOS@orvanta.test");
        QByteArray otherAccount = other;
        otherAccount.replace("\"staffeMail\": \"g.papadopoulos@orvanta.test\"", "\"staffeMail\": \"k.nikolaou@orvanta.test\"");
        QTest::newRow("another account's record there")
            << 200 << otherAccount
            << lead + QStringLiteral("η καταχώρισή σας στο προσωπικό της κλινικής αναφέρει άλλον λογαριασμό από τον "
                                     "g.papadopoulos@orvanta.test. Επικοινωνήστε με τον διαχειριστή του συστήματος για να "
                                     "τη διορθώσει.") << QByteArray();
        QTest::newRow("not staff there") << 404 << QByteArray("{}") << notStaff << QByteArray();
        QTest::newRow("200 without a record") << 200 << QByteArray(R"({"responseEntity":{"staff":null}})") << notStaff << QByteArray();
        QTest::newRow("401") << 401 << QByteArray("{}") << refused.arg(401) << QByteArray();
        QTest::newRow("403") << 403 << QByteArray("{}") << refused.arg(403) << QByteArray();
        QTest::newRow("302") << 302 << QByteArray() << incomplete.arg(QStringLiteral("η υπηρεσία του συστήματος απάντησε με κωδικό 302")) << QByteArray();
        QTest::newRow("503") << 503 << QByteArray("<html>Service Unavailable</html>")
                             << incomplete.arg(QStringLiteral("η υπηρεσία του συστήματος απάντησε με κωδικό 503")) << QByteArray();
        QTest::newRow("unreachable") << 0 << QByteArray()
                                     << incomplete.arg(QStringLiteral("δεν ήταν δυνατή η επικοινωνία με την υπηρεσία του συστήματος")) << QByteArray();
        QTest::newRow("unreadable") << 200 << QByteArray("<html>Gateway</html>")
                                    << incomplete.arg(QStringLiteral("η απάντηση της υπηρεσίας του συστήματος δεν ήταν δυνατό να "
                                                                     "διαβαστεί")) << QByteArray();
        QTest::newRow("upgrade") << 412 << QByteArray()
                                 << lead + QStringLiteral("η υπηρεσία του συστήματος ζητά νεότερη έκδοση της εφαρμογής.") << QByteArray();
    }
    void switchIsKeptOnlyOnceTheNewBackendAccepts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, why);
        QFETCH(QByteArray, identity);
        TestWindow tw;
        const SignedIn in = openSignedIn(tw, QStringLiteral("local"));
        QVERIFY(in.gate);
        AuthGate *gate = in.gate;
        MemoryStore *store = in.store;
        QPointer<QWidget> above = new QWidget;
        tw.nav->push(above);

        FixtureServer b;
        b.on("GET", "/user", FixtureServer::Reply::json(body, status));
        const ClosedPort closed;
        const QString bHost = status == 0 ? closed.url() : b.baseUrl();
        const std::optional<QString> told = await(AuthGate::switchBackend(bHost, choosingDevAt(store, bHost)));

        QCOMPARE(auth->signOuts, 0);
        QCOMPARE(server->requests().size(), size_t(1));
        if (status != 0) {
            // Asked once, naming nobody there.
            QCOMPARE(b.requests().size(), size_t(1));
            QCOMPARE(b.requests().front().header("X-USER-EMAIL"), QByteArray());
        }
        if (why.isEmpty()) {
            QCOMPARE(told, std::nullopt);
            QCOMPARE(Config::host(), bHost);
            QCOMPARE(store->values[Config::envOverrideKey], QStringLiteral("dev"));
            // The new backend's record, read before the switch, and its dashboard.
            QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos-b"));
            QVERIFY(StaffManager::instance().staff()->restrictScreen(QStringLiteral("w500")));
            QCOMPARE(gate->shows(), AuthGate::Shows::Dashboard);
            QVERIFY(gate->content() != in.dashboard);
            QTRY_VERIFY(!above);
            QCOMPARE(b.requests().size(), size_t(1)); // not asked a second time
            b.on("GET", "/probe", FixtureServer::Reply::json("{}"));
            await(httpClient().get(QUrl(bHost + QStringLiteral("/probe"))));
            QCOMPARE(b.requestsTo("/probe").size(), size_t(1));
            QCOMPARE(b.requestsTo("/probe").front().header("X-USER-EMAIL"), identity);
            return;
        }
        QVERIFY(told);
        QVERIFY2(*told == why, qPrintable(*told));
        // Where it was: the backend, the stored choice, the record, the pages.
        QCOMPARE(Config::host(), in.host);
        QCOMPARE(store->values[Config::envOverrideKey], QStringLiteral("local"));
        QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos"));
        QVERIFY(StaffManager::instance().staff()->restrictScreen(QStringLiteral("w11")));
        QCOMPARE(gate->shows(), AuthGate::Shows::Dashboard);
        QCOMPARE(gate->content(), in.dashboard.data());
        QCOMPARE(tw.nav->current(), above.data());
        QVERIFY(networkSettled());
        QCOMPARE(server->requests().size(), size_t(1));
    }

    // The user's own road: signed in, "Dev" chosen on "Αλλαγή περιβάλλοντος"
    // while it cannot be reached, or "Επαναφορά" while production cannot.
    // The page is veiled while it is asked; then the client is where it was
    // (this run and the next start), still signed in with its record, and
    // the page says why and marks what holds.
    void choosingAnEnvironmentThatCannotBeReachedKeepsTheOneInUse_data()
    {
        QTest::addColumn<QString>("choice"); // an option, or "reset"
        QTest::newRow("Dev") << QStringLiteral("dev");
        QTest::newRow("Επαναφορά") << QStringLiteral("reset");
    }
    void choosingAnEnvironmentThatCannotBeReachedKeepsTheOneInUse()
    {
        QFETCH(QString, choice);
        TestWindow tw;
        const SignedIn in = openSignedIn(tw, QStringLiteral("local"));
        QVERIFY(in.gate);
        Screens::navigateToScreen(in.gate, QStringLiteral("switch_env"));
        QPointer<SwitchEnv> page = qobject_cast<SwitchEnv *>(tw.nav->current());
        QVERIFY(page);

        if (choice == u"reset")
            page->resetButton()->click();
        else
            page->option(choice)->click();
        // Marked at once.
        QCOMPARE(page->selected(), std::optional<QString>(choice == u"reset" ? QStringLiteral("prod") : choice));
        QVERIFY2(page->findChild<OVVeil *>(), "the page could be used while the new backend was asked");
        await(page->settled());

        QVERIFY(page);
        QVERIFY(!page->findChild<OVVeil *>());
        QCOMPARE(Config::host(), in.host);
        QCOMPARE(in.store->values[Config::envOverrideKey], QStringLiteral("local"));
        QCOMPARE(auth->signOuts, 0);
        QCOMPARE(StaffManager::instance().staff()->staffName, QStringLiteral("gpapadopoulos"));
        QCOMPARE(in.gate->content(), in.dashboard.data());
        QCOMPARE(tw.nav->current(), page.data());
        QCOMPARE(page->selected(), Config::_mapHostToEnv());
        auto *message = page->findChild<QLabel *>(QStringLiteral("switchEnvMessage"));
        QVERIFY(message && message->isVisible());
        QVERIFY2(message->text().startsWith(QStringLiteral("Το περιβάλλον εργασίας δεν άλλαξε και συνεχίζετε στο προηγούμενο. "
                                                           "Στο νέο περιβάλλον ο έλεγχος του λογαριασμού σας δεν μπόρεσε να γίνει")),
                 qPrintable(message->text()));
        QCOMPARE(server->requests().size(), size_t(1));
        // A restart starts on the choice stored before, not on the refused one.
        await(Config::init());
        QCOMPARE(Config::host(), Config::localHost());
    }

    // Signed out while the new backend was asked: its late acceptance moves
    // nothing and names nobody.
    void switchOvertakenBySignOutMovesNothing()
    {
        MemoryStore *store = installMemoryStore();
        AuthGate gate;
        signInOnTheFirstBackend(gate);
        QVERIFY(!QTest::currentTestFailed());
        const QString aHost = Config::host();

        FixtureServer b;
        FixtureServer::Reply late = FixtureServer::Reply::json(kFullStaff);
        late.delayMs = 300;
        b.on("GET", "/user", late);
        bool committed = false;
        auto task = AuthGate::switchBackend(b.baseUrl(), [&committed]() -> QCoro::Task<bool> {
            committed = true;
            co_return true;
        });
        QTRY_COMPARE(b.requests().size(), size_t(1));
        auth->setUser(std::nullopt);
        QCOMPARE(gate.shows(), AuthGate::Shows::SignIn);
        const std::optional<QString> told = await(std::move(task));

        QVERIFY(told && told->startsWith(QStringLiteral("Το περιβάλλον εργασίας δεν άλλαξε")));
        QVERIFY(!committed);
        QCOMPARE(Config::host(), aHost);
        QVERIFY(store->values.empty());
        QVERIFY(!StaffManager::instance().staff());
        QCOMPARE(gate.shows(), AuthGate::Shows::SignIn);
    }

    // Switched on and back before the second backend answered: the first
    // backend's record is read again and kept; the late refusal of the
    // second, asked for an environment no longer chosen, signs nobody out.
    void switchedBackBeforeTheCheckAnswered()
    {
        AuthGate gate;
        signInOnTheFirstBackend(gate);
        QVERIFY(!QTest::currentTestFailed());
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
        AuthGate gate;
        signInOnTheFirstBackend(gate);
        QVERIFY(!QTest::currentTestFailed());
        auto *placeholder = qobject_cast<Dashboard *>(gate.content());
        QVERIFY(placeholder);
        placeholder->logoutButton()->click();
        waitShows(gate, AuthGate::Shows::SignIn);
        QTRY_VERIFY(!StaffManager::instance().staff());
    }
};

QTEST_MAIN(TestAuthGate)
#include "tst_auth_gate.moc"
