// What the client keeps on disk for a backend and an account: found again by
// the same pair only, and a damaged file is refused rather than read as
// empty or written over.

#include "support/state_folder.h"
#include "utils/account_store.h"
#include "utils/result.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const SessionKey kKept{QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("g.papadopoulos@orvanta.test")};
const QString kName = QStringLiteral("admission-saves");

QStringList keptFiles(const ScopedStateFolder &folder)
{
    return QDir(folder.path()).entryList({QStringLiteral("*.json")}, QDir::Files);
}

} // namespace

class TestAccountStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptForItsBackendAndAccount_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same") << kKept.host << kKept.account << kName << true;
        QTest::newRow("another account") << kKept.host << QStringLiteral("e.nikolaou@orvanta.test") << kName << false;
        QTest::newRow("nobody signed in") << kKept.host << QString() << kName << false;
        QTest::newRow("another backend") << QStringLiteral("https://orvanta.example.org") << kKept.account << kName << false;
        QTest::newRow("another name") << kKept.host << kKept.account << QStringLiteral("other") << false;
    }
    void keptForItsBackendAndAccount()
    {
        QFETCH(QString, host);
        QFETCH(QString, account);
        QFETCH(QString, name);
        QFETCH(bool, found);
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        const Json read = AccountStore::read(SessionKey{host, account}, name);
        QCOMPARE(read.value("hosp", std::string()), found ? std::string("4301") : std::string());
        // The file does not show whose it is by its name.
        for (const QString &file : keptFiles(folder))
            QVERIFY2(!file.contains(QStringLiteral("papadopoulos")) && !file.contains(QStringLiteral("127.0.0.1")), qPrintable(file));
    }

    // A file that is not what the client wrote is named in a Greek message,
    // and neither taken for an empty one nor written over.
    void damagedFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"host\": ");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("nothing kept in it") << QByteArray(R"({"host": "x", "account": "y"})");
        QTest::newRow("past the bound") << QByteArray(AccountStore::kMaxBytes + 1, ' ');
    }
    void damagedFileIsRefused()
    {
        QFETCH(QByteArray, content);
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        const QStringList files = keptFiles(folder);
        QCOMPARE(files.size(), 1);
        const QString path = folder.path() + QLatin1Char('/') + files.first();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        for (const bool writing : {false, true}) {
            try {
                if (writing)
                    AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4302"; });
                else
                    AccountStore::read(kKept, kName);
                QFAIL("the damaged file was taken");
            } catch (const OVFailure &failure) {
                QVERIFY2(failure.message().contains(QDir::toNativeSeparators(path)), qPrintable(failure.message()));
                QVERIFY2(failure.message().contains(QStringLiteral("δεν διαβάζεται")), qPrintable(failure.message()));
            }
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // Nothing left to keep: no file stays behind.
    void emptiedIsRemoved()
    {
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        QCOMPARE(keptFiles(folder).size(), 1);
        AccountStore::update(kKept, kName, [](Json &kept) { kept = Json::object(); });
        QVERIFY(keptFiles(folder).isEmpty());
        QVERIFY(AccountStore::read(kKept, kName).empty());
    }
};

QTEST_MAIN(TestAccountStore)
#include "tst_account_store.moc"
