#include "support/memory_store.h"
#include "utils/config.h"

#include <QTest>

#include <map>

namespace {

MemoryStore *installStore()
{
    auto store = std::make_unique<MemoryStore>();
    MemoryStore *raw = store.get();
    Config::setPreferenceStore(std::move(store));
    return raw;
}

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
        QTest::newRow("unknown text") << QVariant("staging") << Config::prodHost() << "prod";
        QTest::newRow("letter case matters") << QVariant("DEV") << Config::prodHost() << "prod";
    }
    void environmentFromStoredChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, host);
        QFETCH(QString, env);
        MemoryStore *store = installStore();
        if (stored.isValid())
            store->values[Config::envOverrideKey] = stored.toString();
        QCoro::waitFor(Config::init());
        QCOMPARE(Config::host(), host);
        QCOMPARE(Config::_mapHostToEnv().value_or("none"), env);
    }

    void setEnvironmentSurvivesRestart()
    {
        MemoryStore *store = installStore();
        QCoro::waitFor(Config::init());
        QVERIFY(QCoro::waitFor(Config::setEnvironment("dev")));
        QCOMPARE(store->values[Config::envOverrideKey], QString("dev"));
        QCOMPARE(Config::host(), Config::devHost());
        QCoro::waitFor(Config::init());
        QCOMPARE(Config::host(), Config::devHost());
    }

    void failedWriteKeepsHost()
    {
        MemoryStore *store = installStore();
        QCoro::waitFor(Config::init());
        store->failWrites = true;
        QVERIFY(!QCoro::waitFor(Config::setEnvironment("local")));
        QCOMPARE(Config::host(), Config::prodHost());
        QVERIFY(!store->values.count(Config::envOverrideKey));
    }

    void clearOverrideIsProductionAtOnce()
    {
        MemoryStore *store = installStore();
        QCoro::waitFor(Config::init());
        QVERIFY(QCoro::waitFor(Config::setEnvironment("local")));
        auto task = Config::clearOverride();
        QCOMPARE(Config::host(), Config::prodHost());
        QVERIFY(QCoro::waitFor(std::move(task)));
        QVERIFY(!store->values.count(Config::envOverrideKey));
        QCoro::waitFor(Config::init());
        QCOMPARE(Config::host(), Config::prodHost());
    }

    void unknownHostMapsToNothing()
    {
        installStore();
        Config::overrideHost("http://127.0.0.1:1");
        QVERIFY(!Config::_mapHostToEnv().has_value());
    }

    void versionFromProductVersion_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("version");
        QTest::newRow("build suffix") << "2.2.30+1" << "2.2.30";
        QTest::newRow("no plus") << "2.2.30" << "2.2.30";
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
        QCOMPARE(Config::version(), QString("2.2.30"));
    }

    // The approvers' list passes through the build as one definition: its
    // separators must survive, and its Greek names with them.
    void leaveApproversKeepTheirOrder()
    {
        const QStringList names = Config::leaveApprovers();
        QCOMPARE(names.size(), 6);
        QCOMPARE(names.first(), QString("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(names.last(), QString("Αναστασία Καραγιάννη"));
        QVERIFY(Config::driveFilePrefix().startsWith("https://"));
        QVERIFY(Config::docsPrefix().startsWith("https://"));
        QCOMPARE(Config::clinicName(), QString("Ορβάντα"));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
