// What the client keeps on disk for a backend and an account: found again by
// the same pair only, private to the user, a damaged file set aside (never
// read as what it is not, nor written over), a busy one waited for.

#include "support/state_folder.h"
#include "utils/account_store.h"
#include "utils/result.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <QSaveFile>

#include <future>
#include <memory>
#include <thread>

namespace {

const SessionKey kKept{QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("g.papadopoulos@orvanta.test")};
const QString kName = QStringLiteral("admission-saves");
// What the group and others may do with a file.
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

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

    // A file that is not what the client wrote is set aside (kept beside it,
    // as it was), the owner learns of it once, and the store goes on empty:
    // a read finds nothing, a change writes a new file. A good file beside
    // them is the ordinary case.
    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("what the store wrote") << QByteArray() << false;
        QTest::newRow("cut short") << QByteArray("{\"host\": ") << true;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << true;
        QTest::newRow("nothing kept in it") << QByteArray(R"({"host": "x", "account": "y"})") << true;
        QTest::newRow("null host") << QByteArray(R"({"host": null, "account": "y", "kept": {}})") << true;
        QTest::newRow("a number for the account") << QByteArray(R"({"host": "x", "account": 7, "kept": {}})") << true;
        QTest::newRow("what its owner does not write") << QByteArray("owner") << true;
        QTest::newRow("past the bound") << QByteArray(AccountStore::kMaxBytes + 1, ' ') << true;
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        const QStringList files = keptFiles(folder);
        QCOMPARE(files.size(), 1);
        const QString path = folder.path() + QLatin1Char('/') + files.first();
        // The owner's own check: it writes a text under "hosp".
        const AccountStore::Check owner = [](const Json &kept) { return !kept.contains("hosp") || kept["hosp"].is_string(); };
        if (content == "owner") {
            AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = 4301; });
        } else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray written = before.readAll();
        before.close();
        const QDateTime reading = QDateTime::currentDateTimeUtc();
        const Json read = AccountStore::read(kKept, kName, owner);
        QCOMPARE(read.value("hosp", Json()).is_string(), !damaged);
        // Beside it, as it was, until its owner takes it.
        const QStringList beside = QDir(folder.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
        QCOMPARE(beside.size(), damaged ? 1 : 0);
        if (damaged) {
            QVERIFY(!QFile::exists(path));
            QFile kept(folder.path() + QLatin1Char('/') + beside.first());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), written);
            QCOMPARE(kept.permissions() & kOthers, QFileDevice::Permissions());
        }
        // Another backend's or account's owner is not told of it.
        QVERIFY(AccountStore::takeSetAside(SessionKey{kKept.host, QStringLiteral("e.nikolaou@orvanta.test")}, kName).isEmpty());
        const QList<AccountStore::SetAside> aside = AccountStore::takeSetAside(kKept, kName);
        QCOMPARE(aside.size(), damaged ? 1 : 0);
        // Said once only: taken, it is gone.
        QVERIFY(AccountStore::takeSetAside(kKept, kName).isEmpty());
        if (damaged) {
            QVERIFY2(aside.first().path.startsWith(path), qPrintable(aside.first().path));
            QVERIFY(!QFile::exists(aside.first().path));
            // When it was set aside, as its name says.
            QVERIFY(aside.first().at >= reading && aside.first().at <= QDateTime::currentDateTimeUtc());
        }
        // A change goes on, on a new file.
        AccountStore::update(kKept, kName, [](Json &kept) { kept["er"] = "1400"; }, owner);
        const Json after = AccountStore::read(kKept, kName, owner);
        QCOMPARE(after.value("er", std::string()), std::string("1400"));
        QCOMPARE(after.contains("hosp"), !damaged);
    }

    // Another window holds the lock: a change waits for it off the window's
    // thread (the window's events keep running), then says that the file is
    // busy, not damaged; the file is left as it was. Once free, it goes.
    void busyLockIsWaitedForAndSaid()
    {
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        const QString path = folder.path() + QLatin1Char('/') + keptFiles(folder).first();
        auto held = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        QVERIFY(held->tryLock(0));
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(50);
        const Result<Unit> busy = await(AccountStore::updateOffThread(kKept, kName, [](Json &kept) { kept["hosp"] = "4302"; }));
        tick.stop();
        QVERIFY(busy.isError());
        QCOMPARE(busy.error().message(), AccountStore::kBusyText);
        QVERIFY(!busy.error().message().contains(QStringLiteral("δεν διαβάζεται")));
        QVERIFY2(ticks > 0, "the window's thread waited for the lock");
        // A read takes the lock too: it is said as busy while the other
        // window holds it.
        const Result<Json> busyRead = await(AccountStore::readOffThread(kKept, kName));
        QVERIFY(busyRead.isError());
        QCOMPARE(busyRead.error().message(), AccountStore::kBusyText);
        held.reset();
        QCOMPARE(AccountStore::read(kKept, kName).value("hosp", std::string()), std::string("4301"));
        QVERIFY(AccountStore::takeSetAside(kKept, kName).isEmpty());
        QVERIFY(await(AccountStore::updateOffThread(kKept, kName, [](Json &kept) { kept["hosp"] = "4302"; })).isOk());
        QCOMPARE(AccountStore::read(kKept, kName).value("hosp", std::string()), std::string("4302"));
    }

    // A file that is there but does not open (another program holds it, or
    // something that is not a file stands in its place) is not an empty
    // record: a read and a change end as unreadable, say which file, keep
    // nothing back as empty, and leave it where it is.
    void aFileThatDoesNotOpenIsNoEmptyRecord()
    {
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        const QString path = folder.path() + QLatin1Char('/') + keptFiles(folder).first();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        const Result<Json> read = await(AccountStore::readOffThread(kKept, kName));
        QVERIFY2(read.isError(), read.isOk() ? read.value().dump().c_str() : "");
        QVERIFY2(read.error().message().contains(QStringLiteral("δεν μπόρεσε να διαβάσει")), qPrintable(read.error().message()));
        QVERIFY(read.error().message().contains(QDir::toNativeSeparators(path)));
        QVERIFY(!AccountStore::cannotWrite(read.error()));
        const Result<Unit> changed = await(AccountStore::updateOffThread(kKept, kName, [](Json &kept) { kept["hosp"] = "4302"; }));
        QVERIFY(changed.isError());
        QVERIFY(!AccountStore::cannotWrite(changed.error()));
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(AccountStore::takeSetAside(kKept, kName).isEmpty());
    }

    // A folder that cannot be written at all (a file where it should be) is
    // said as such, so that what the store only keeps apart may go on once
    // without it; a busy lock is not that.
    void aFolderThatCannotBeWrittenIsToldApart()
    {
        ScopedStateFolder folder;
        const QString notAFolder = folder.path() + QStringLiteral("/kept");
        {
            QFile file(notAFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString before = AccountStore::setFolder(notAFolder);
        const auto back = qScopeGuard([&before] { AccountStore::setFolder(before); });
        const Result<Unit> changed = await(AccountStore::updateOffThread(kKept, kName, [](Json &kept) { kept["hosp"] = "4302"; }));
        QVERIFY(changed.isError());
        QVERIFY2(AccountStore::cannotWrite(changed.error()), qPrintable(changed.error().message()));
        const Result<Json> read = await(AccountStore::readOffThread(kKept, kName));
        QVERIFY(read.isError());
        QVERIFY2(AccountStore::cannotWrite(read.error()), qPrintable(read.error().message()));
        QVERIFY(AccountStore::unguardedText(QStringLiteral("η αναφορά")).contains(QDir::toNativeSeparators(notAFolder)));
        QVERIFY(!AccountStore::cannotWrite(Error(FailureKind::Plain, AccountStore::kBusyText)));
    }

    // Another window's change holds the lock while it replaces the file: a
    // read waits for it and finds what it wrote, since on Windows a read
    // beside the change makes its replace fail. With nobody writing, a read
    // finds the file as it is.
    void readWaitsForAChangeUnderWay_data()
    {
        QTest::addColumn<bool>("changing");
        QTest::newRow("nobody writing") << false;
        QTest::newRow("a change under way") << true;
    }
    void readWaitsForAChangeUnderWay()
    {
        QFETCH(bool, changing);
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        const QString path = folder.path() + QLatin1Char('/') + keptFiles(folder).first();
        std::promise<void> locked;
        std::thread other;
        if (changing) {
            other = std::thread([&path, &locked] {
                QLockFile lock(path + QStringLiteral(".lock"));
                const bool held = lock.tryLock(0);
                locked.set_value();
                if (!held)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                const Json whole = {{"host", json::str(kKept.host)}, {"account", json::str(kKept.account)},
                                    {"kept", {{"hosp", "4302"}}}};
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly)) {
                    file.write(QByteArray::fromStdString(whole.dump()));
                    file.commit();
                }
            });
            locked.get_future().wait();
        }
        const Json read = AccountStore::read(kKept, kName);
        if (other.joinable())
            other.join();
        QCOMPARE(read.value("hosp", std::string()), std::string(changing ? "4302" : "4301"));
    }

    // Another window holds the lock: the owner is told as the wait begins,
    // and may choose not to wait; a free lock tells nothing.
    void busyLockIsToldAsTheWaitBegins_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("wait");
        QTest::addColumn<bool>("changed");
        QTest::newRow("free") << false << true << true;
        QTest::newRow("held, freed during the wait") << true << true << true;
        QTest::newRow("held, not waited for") << true << false << false;
    }
    void busyLockIsToldAsTheWaitBegins()
    {
        QFETCH(bool, held);
        QFETCH(bool, wait);
        QFETCH(bool, changed);
        ScopedStateFolder folder;
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        const QString path = folder.path() + QLatin1Char('/') + keptFiles(folder).first();
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        if (held)
            QVERIFY(lock->tryLock(0));
        int told = 0;
        const AccountStore::OnBusy onBusy = [&told, &lock, wait] {
            ++told;
            // The other window is done a moment after the wait began.
            if (wait)
                QTimer::singleShot(200, [&lock] { lock->unlock(); });
            return wait;
        };
        const Result<Unit> done =
            await(AccountStore::updateOffThread(kKept, kName, [](Json &kept) { kept["hosp"] = "4302"; }, {}, onBusy));
        lock.reset();
        QCOMPARE(told, held ? 1 : 0);
        QCOMPARE(done.isOk(), changed);
        if (!changed)
            QCOMPARE(done.error().message(), AccountStore::kBusyText);
        QCOMPARE(AccountStore::read(kKept, kName).value("hosp", std::string()), std::string(changed ? "4302" : "4301"));
    }

    // What is kept names patients' stays: the folder and the file are the
    // user's alone, also when the folder was made open before.
    void keptPrivate()
    {
        ScopedStateFolder folder;
        const QString dir = folder.path() + QStringLiteral("/kept");
        QVERIFY(QDir().mkpath(dir));
        QFile::setPermissions(dir, QFileDevice::Permissions(0x7755));
        const QString before = AccountStore::setFolder(dir);
        AccountStore::update(kKept, kName, [](Json &kept) { kept["hosp"] = "4301"; });
        AccountStore::update(kKept, kName, [](Json &kept) { kept["er"] = "1400"; });
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files);
        AccountStore::setFolder(before);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QFileInfo(dir).permissions() & kOthers, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(dir + QLatin1Char('/') + files.first()).permissions() & kOthers, QFileDevice::Permissions());
        QVERIFY(QFileInfo(dir + QLatin1Char('/') + files.first()).permissions() & QFileDevice::ReadOwner);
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
