/*
 * Checks which backend host a stored choice selects, how that choice is changed and cleared, when
 * a session ends, and which values the build supplies. Config, StaffManager and Session hold state
 * shared by the whole process, so a test that depends on the stored choice installs a new
 * preference store and then runs Config::init() to read it. The start-up test instead writes a
 * real settings file, damages it and enters through OrvAppMain.
 */
#include "../engine/include/orv_app_entry.h" // the entry the engine calls, beside the tests
#include "app.h"
#include "support/memory_store.h"
#include "support/test_support.h"
#include "models/legacy/staff.h"
#include "utils/config.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <map>

// The library's entry point (app_entry.cpp), as the engine calls it.
extern "C" int OrvAppMain(const OrvAppContext *context);

namespace {

// Config owns the store. The returned pointer is a borrowed view for setting up and checking
// values, good only until another store is installed.
MemoryStore *installStore()
{
    auto store = std::make_unique<MemoryStore>();
    // Taken before the move, which leaves the unique_ptr empty.
    MemoryStore *raw = store.get();
    Config::setPreferenceStore(std::move(store));
    return raw;
}

// Fills the callback slot of the context and drops whatever is sent.
void noCallback(OrvMessengerRef, const char *, OrvMessageCallback, void *) {}

// How the settings file is damaged.
enum class Damage {
    None,
    Text,      // its text cannot be read as settings
    Directory, // a directory stands where the file should be
};

} // namespace

class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void environmentFromStoredChoice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("env");
        QTest::newRow("nothing stored") << QVariant() << Config::prodHost() << "prod";
        QTest::newRow("dev") << QVariant("dev") << Config::devHost() << "dev";
        QTest::newRow("local") << QVariant("local") << QString("http://127.0.0.1:8080") << "local";
        QTest::newRow("prod") << QVariant("prod") << Config::prodHost() << "prod";
        // Text that names no known environment falls back to production, and so does a known name
        // in another letter case.
        QTest::newRow("unknown text") << QVariant("staging") << Config::prodHost() << "prod";
        QTest::newRow("letter case matters") << QVariant("DEV") << Config::prodHost() << "prod";
    }
    void environmentFromStoredChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, host);
        QFETCH(QString, env);
        MemoryStore *store = installStore();
        // An invalid QVariant leaves the key absent, which is a different case from storing an
        // empty text.
        if (stored.isValid())
            store->values[Config::envOverrideKey] = stored.toString();
        QCoro::waitFor(Config::init());
        QCOMPARE(Config::host(), host);
        // Maps the chosen host back to its name. "none" matches no row, so a host without a name
        // fails here.
        QCOMPARE(Config::_mapHostToEnv().value_or("none"), env);
    }

    void setEnvironmentSurvivesRestart()
    {
        MemoryStore *store = installStore();
        QCoro::waitFor(Config::init());
        QVERIFY(QCoro::waitFor(Config::setEnvironment("dev")));
        QCOMPARE(store->values[Config::envOverrideKey], QString("dev"));
        QCOMPARE(Config::host(), Config::devHost());
        // A second init() plays the restart: it has to find the choice in the store again.
        QCoro::waitFor(Config::init());
        QCOMPARE(Config::host(), Config::devHost());
    }

    void failedWriteKeepsHost()
    {
        MemoryStore *store = installStore();
        QCoro::waitFor(Config::init());
        // Set after init(), so that just the write of the new choice fails. The host must then
        // stay where it was, in step with the store.
        store->failWrites = true;
        QVERIFY(!QCoro::waitFor(Config::setEnvironment("local")));
        QCOMPARE(Config::host(), Config::prodHost());
        // Uses count() because operator[] would insert the key it is looking for.
        QVERIFY(!store->values.count(Config::envOverrideKey));
    }

    void clearOverrideIsProductionAtOnce()
    {
        MemoryStore *store = installStore();
        QCoro::waitFor(Config::init());
        QVERIFY(QCoro::waitFor(Config::setEnvironment("local")));
        auto task = Config::clearOverride();
        // Checked before the task is awaited: the host must change within the call itself, without
        // waiting for the caller to see the removal through.
        QCOMPARE(Config::host(), Config::prodHost());
        QVERIFY(QCoro::waitFor(std::move(task)));
        QVERIFY(!store->values.count(Config::envOverrideKey));
        QCoro::waitFor(Config::init());
        QCOMPARE(Config::host(), Config::prodHost());
    }

    // A run started in one session must not go on in another: switching the
    // environment, signing out, or another account signing in ends it; the
    // same account's record stored again (a token refresh) does not.
    void sessionEndsWithTheBackendOrTheAccount_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ends");
        QTest::newRow("environment switched") << "env" << true;
        QTest::newRow("same address set again") << "same-host" << false;
        QTest::newRow("signed out") << "sign-out" << true;
        QTest::newRow("another account") << "other-account" << true;
        QTest::newRow("same account, other case") << "same-account" << false;
    }

    void sessionEndsWithTheBackendOrTheAccount()
    {
        QFETCH(QString, change);
        QFETCH(bool, ends);
        installStore();
        QCoro::waitFor(Config::init());
        legacy::Staff staff;
        staff.staffName = "gpapadopoulos";
        staff.staffeMail = "g.papadopoulos@orvanta.test";
        // The account and the host must be in place before the scope is built, because the scope
        // is later compared with the session it was made in.
        StaffManager::instance().setStaff(staff);
        const SessionScope scope;
        // The account is known by its e-mail address, not by staffName.
        QCOMPARE(scope.key().account, QString("g.papadopoulos@orvanta.test"));
        int endedSignals = 0;
        // Connected after the sign-in above, so that only the change under test is counted.
        const auto connection = QObject::connect(&Session::instance(), &Session::ended, [&] { ++endedSignals; });

        if (change == "env") {
            QVERIFY(QCoro::waitFor(Config::setEnvironment("local")));
        } else if (change == "same-host") {
            Config::overrideHost(Config::host());
        } else if (change == "sign-out") {
            StaffManager::instance().clear();
        } else if (change == "other-account") {
            staff.staffeMail = "n.nikolaou@orvanta.test";
            StaffManager::instance().setStaff(staff);
        } else {
            // The same address in other letters, which must count as the same account.
            staff.staffeMail = "G.Papadopoulos@Orvanta.test";
            StaffManager::instance().setStaff(staff);
        }
        // The lambda writes to a local, while Session outlives this test. It is disconnected
        // before the checks, since a failed check returns early, and before the clear() below,
        // which signs out again.
        QObject::disconnect(connection);

        QCOMPARE(scope.isCurrent(), !ends);
        // A change that ends the session must signal it exactly once.
        QCOMPARE(endedSignals, ends ? 1 : 0);
        if (ends) {
            try {
                scope.ensureCurrent();
                QFAIL("a run went on in another session");
            } catch (const OVFailure &failure) {
                QCOMPARE(failure.message(), SessionScope::kChangedText);
            }
        } else {
            scope.ensureCurrent();
        }
        // StaffManager is shared, so the account is removed before the next row or test.
        StaffManager::instance().clear();
    }

    // A settings store that cannot be read is not an empty one: start-up stops
    // on a page that says why, rather than start quietly on production while
    // the user had chosen another environment.
    void unreadableStoreStopsStartUp_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("readable") << int(Damage::None) << QByteArray("env_override=local\n");
        // The valid first line shows that a choice standing before the damage must not be used as
        // if the file were whole.
        QTest::newRow("unterminated section") << int(Damage::Text) << QByteArray("env_override=local\n[broken\n");
        QTest::newRow("line without a value") << int(Damage::Text) << QByteArray("env_override=dev\nnot a setting\n");
        // The length is given because the text holds a zero byte, at which a plain C string would
        // end after two of its five bytes.
        QTest::newRow("not text at all") << int(Damage::Text) << QByteArray("\xff\xfe\x00\x01[", 5);
        QTest::newRow("a directory in its place") << int(Damage::Directory) << QByteArray();
    }
    void unreadableStoreStopsStartUp()
    {
        QFETCH(int, damage);
        QFETCH(QByteArray, text);
        const QTemporaryDir home;
        // Must come before the store is created and asked for its file name, so that both use the
        // temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        Config::setPreferenceStore(std::make_unique<SettingsPreferenceStore>());
        const QString file = SettingsPreferenceStore::fileName();
        // Stops the test before it writes anything if the redirection did not take effect, which
        // protects the real settings of whoever runs it.
        QVERIFY(file.startsWith(home.path()));
        // For the directory case the full file path is created as a directory. Otherwise only its
        // parent is made.
        QVERIFY(QDir().mkpath(damage == int(Damage::Directory) ? file : QFileInfo(file).path()));
        if (damage != int(Damage::Directory)) {
            // The inner scope closes the file, and so flushes it, before the store reads it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }

        if (damage == int(Damage::None)) {
            // The undamaged row is the control: it proves that the file is found and read, so the
            // other rows fail because of their damage.
            QCoro::waitFor(Config::init());
            QCOMPARE(Config::host(), Config::localHost());
            return;
        }
        // Start-up as the engine runs it: the store is read once, by it.
        QWidget view;
        // The view owns the layout, so neither needs deleting.
        new QVBoxLayout(&view);
        const OrvAppContext context{sizeof(OrvAppContext), 0, nullptr, &view, nullptr, nullptr, &noCallback, nullptr};
        // Start-up returns 0 even with an unreadable store; the failure shows on the page, not in
        // the return value.
        QCOMPARE(OrvAppMain(&context), 0);
        QLabel *shown = nullptr;
        // The label may appear only after events have run, so this keeps the event loop turning
        // until it is found or the time limit passes.
        QTRY_VERIFY((shown = view.findChild<QLabel *>()));
        const QString page = shown->text();
        QVERIFY2(page.startsWith(QStringLiteral("Η εφαρμογή δεν μπόρεσε να ξεκινήσει.\n")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral("Οι ρυθμίσεις της εφαρμογής δεν μπορούν να διαβαστούν από το αρχείο ") +
                               QDir::toNativeSeparators(file)),
                 qPrintable(page));
        // The page must stand in place of the app, not beside it.
        QVERIFY(!view.findChild<Orvanta *>());
    }

    void unknownHostMapsToNothing()
    {
        installStore();
        // overrideHost() accepts an address that belongs to no environment, so the reverse lookup
        // has to be able to answer with nothing.
        Config::overrideHost("http://127.0.0.1:1");
        QVERIFY(!Config::_mapHostToEnv().has_value());
    }

    void versionFromProductVersion_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("version");
        QTest::newRow("build suffix") << "2.2.30+1" << "2.2.30";
        QTest::newRow("no plus") << "2.2.30" << "2.2.30";
        // The cut is at the first plus; a cut at the last one would leave "3.0.1+2".
        QTest::newRow("first plus only") << "3.0.1+2+x" << "3.0.1";
    }
    void versionFromProductVersion()
    {
        QFETCH(QString, product);
        QFETCH(QString, version);
        QCOMPARE(Config::versionFromProductVersion(product), version);
    }

    void versionComesFromTheBuild()
    {
        installStore();
        QCoro::waitFor(Config::init());
        // A literal, so it has to be changed together with the version the build defines.
        QCOMPARE(Config::version(), QString("2.2.30"));
    }

    // The approvers' list passes through the build as one definition: its
    // separators must survive, and its Greek names with them.
    void leaveApproversKeepTheirOrder()
    {
        const QStringList names = Config::leaveApprovers();
        // A lost separator would join two names and a stray one would split a name; either changes
        // the count. The first and last names then pin the two ends of the order.
        QCOMPARE(names.size(), 6);
        QCOMPARE(names.first(), QString("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(names.last(), QString("Αναστασία Καραγιάννη"));
        QVERIFY(Config::driveFilePrefix().startsWith("https://"));
        QVERIFY(Config::docsPrefix().startsWith("https://"));
        QCOMPARE(Config::clinicName(), QString("Ορβάντα"));
    }
};

// Start-up is tested on a real QWidget, which needs the full application object that this macro
// creates.
QTEST_MAIN(TestConfig)
#include "tst_config.moc"
