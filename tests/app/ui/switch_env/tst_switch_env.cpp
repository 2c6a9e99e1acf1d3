/*
 * Drives the environment page through its radio options and reset button, and compares the marked
 * option, the host Config reports and what the preference store holds. init() gives each test a
 * fresh in-memory store and runs Config::init() again, so a choice made in one test does not reach
 * the next. A restart is imitated by a further Config::init() over the same store. Choices are
 * written asynchronously, so the tests await settled() before they look into the store.
 */
#include "ui/switch_env/switch_env.h"
#include "support/memory_store.h"
#include "support/test_support.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class TestSwitchEnv : public QObject {
    Q_OBJECT

    MemoryStore *store = nullptr;

    // Collects every marked name, so comparing with a one-element list also proves that no other
    // option is marked.
    static QStringList marked(const SwitchEnv &page)
    {
        QStringList names;
        for (const char *n : {"local", "dev", "prod"})
            if (page.option(QString::fromLatin1(n))->isChecked())
                names << QString::fromLatin1(n);
        return names;
    }

private slots:
    void init()
    {
        auto s = std::make_unique<MemoryStore>();
        // Taken before the move, because s is null afterwards.
        store = s.get();
        Config::setPreferenceStore(std::move(s));
        await(Config::init());
    }

    void initialMarking_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("local") << Config::localHost() << QStringList{QStringLiteral("local")};
        QTest::newRow("dev") << Config::devHost() << QStringList{QStringLiteral("dev")};
        QTest::newRow("prod") << Config::prodHost() << QStringList{QStringLiteral("prod")};
        QTest::newRow("unknown host") << QStringLiteral("http://127.0.0.1:5999") << QStringList{};
    }

    void initialMarking()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, expected);
        Config::overrideHost(host);
        SwitchEnv page;
        QCOMPARE(marked(page), expected);
        QCOMPARE(page.selected().has_value(), !expected.isEmpty());
    }

    void choosingDevSurvivesRestart()
    {
        SwitchEnv page;
        page.option(QStringLiteral("dev"))->click();
        QCOMPARE(marked(page), QStringList{QStringLiteral("dev")}); // at once
        await(page.settled());
        QCOMPARE(store->values[Config::envOverrideKey], QStringLiteral("dev"));
        QCOMPARE(Config::host(), Config::devHost());

        await(Config::init()); // a restart
        QCOMPARE(Config::host(), Config::devHost());
        SwitchEnv again;
        QCOMPARE(marked(again), QStringList{QStringLiteral("dev")});
    }

    void resetAfterLocalIsProductionAtOnce()
    {
        SwitchEnv page;
        page.option(QStringLiteral("local"))->click();
        await(page.settled());
        QCOMPARE(Config::host(), Config::localHost());

        page.resetButton()->click();
        // Checked before settled() is awaited: host and mark must change with the click itself.
        QCOMPARE(Config::host(), Config::prodHost());
        QCOMPARE(marked(page), QStringList{QStringLiteral("prod")});
        await(page.settled());
        // Reset removes the key instead of storing "prod". count() is used because operator[]
        // would insert an empty entry.
        QVERIFY(store->values.count(Config::envOverrideKey) == 0);

        await(Config::init());
        QCOMPARE(Config::host(), Config::prodHost());
    }

    void failedWriteChangesNothing()
    {
        SwitchEnv page;
        page.option(QStringLiteral("local"))->click();
        await(page.settled());
        // Set only after "local" is stored, so the failed write has an earlier choice to leave in
        // place.
        store->failWrites = true;

        page.option(QStringLiteral("dev"))->click();
        await(page.settled());

        QCOMPARE(Config::host(), Config::localHost());
        QCOMPARE(marked(page), QStringList{QStringLiteral("local")});
        QCOMPARE(store->values[Config::envOverrideKey], QStringLiteral("local"));
    }
};

QTEST_MAIN(TestSwitchEnv)
#include "tst_switch_env.moc"
