// A window of the account, a process of its own, claims a store and is then
// held up past a request's life before its request leaves (a debugger, a
// paused machine). Another window finds the claim aged and takes the store
// over; the first one's request may then leave only while the claim is
// still its own: it leaves nothing, and never writes its mark over the
// other's. Claimed and left alone meanwhile, it goes on as it was.

#include "ui/screens/n32/view_model/n32_save_record.h"
#include "utils/account_store.h"
#include "utils/boot_clock.h"
#include "utils/writer_mark.h"

#include "support/state_folder.h"
#include "support/stepped_boot_clock.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <iostream>
#include <memory>
#include <string>

namespace {

const char kClaimer[] = "--claimer";
const SessionKey kClaimKey{QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("g.papadopoulos@orvanta.test")};
const QString kAdmission = QStringLiteral("admission");
const QString kStay = QStringLiteral("4001");

// The store a row claims: an admission's visit or referral picture, or the
// stay's debit note.
N32Store claimStoreOf(const QString &store)
{
    if (store == u"picture")
        return {-1, QStringLiteral("52")};
    return {kN32StepER, {}};
}

// Claims the store for `writer`; what the record said.
QString claimAs(const QString &store, const QString &writer)
{
    if (store == u"debit note") {
        N32NoteAsk ask;
        ask.hosp = kStay;
        ask.writer = writer;
        ask.countAsked = BootClock::now();
        const Result<N32NoteAnswer> said = await(N32SaveRecord::claimDebitNote(kClaimKey, ask));
        return said.isError() ? said.error().message() : said.value().claim == N32NoteClaim::send ? QStringLiteral("send") : QStringLiteral("not send");
    }
    N32ClaimAsk ask;
    ask.store = claimStoreOf(store);
    ask.writer = writer;
    const Result<N32ClaimAnswer> said = await(N32SaveRecord::claim(kClaimKey, kAdmission, ask, [](N32RecordedSave &) {}));
    return said.isError() ? said.error().message() : said.value().claim == N32Claim::send ? QStringLiteral("send") : QStringLiteral("not send");
}

// The request leaves for `writer`, as the window would mark it; "left" or
// "taken over".
QString leaveAs(const QString &store, const QString &writer)
{
    if (store == u"debit note") {
        const Result<bool> left = await(N32SaveRecord::debitNoteLeaving(kClaimKey, kStay, writer));
        return left.isError() ? left.error().message() : left.value() ? QStringLiteral("left") : QStringLiteral("taken over");
    }
    const N32Store at = claimStoreOf(store);
    const N32SaveRecord::Change leaving = [at, writer](N32RecordedSave &save) {
        (at.upload.isEmpty() ? save.onItsWay[at.step] : save.uploads[at.upload].onItsWay) = WriterMark::now(writer).leaving();
    };
    const Result<std::optional<N32RecordedSave>> left = await(N32SaveRecord::leave(kClaimKey, kAdmission, writer, at, true, leaving));
    return left.isError() ? left.error().message() : left.value() ? QStringLiteral("left") : QStringLiteral("taken over");
}

// The window held up, as a process of its own on the record folder given:
// "claim" and "leave" on its standard input, each answered with what the
// record said.
int claimer(const QStringList &arguments)
{
    if (arguments.size() < 4)
        return 2;
    AccountStore::setFolder(arguments[2]);
    const QString store = arguments[3];
    const QString writer = QStringLiteral("the window held up");
    WriterMarks::enter(writer);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString said = line == "claim" ? claimAs(store, writer) : line == "leave" ? leaveAs(store, writer) : QString();
        std::cout << said.toStdString() << std::endl;
    }
    return 0;
}

QString tell(QProcess &process, const QByteArray &what)
{
    process.write(what + '\n');
    if (!process.canReadLine() && !process.waitForReadyRead(20000))
        return QString();
    return QString::fromUtf8(process.readLine()).trimmed();
}

// The mark the record keeps on the admission's store now.
WriterMark markNow(const QString &store)
{
    const std::optional<N32RecordedSave> save = N32SaveRecord::find(kClaimKey, kAdmission);
    return save ? save->markOf(claimStoreOf(store).step, claimStoreOf(store).upload) : WriterMark{};
}

} // namespace

class TestN32ClaimsAcrossProcesses : public QObject {
    Q_OBJECT
    std::unique_ptr<ScopedStateFolder> _kept;

private Q_SLOTS:
    void init()
    {
        _kept = std::make_unique<ScopedStateFolder>();
        // The admission whose stay is stored, its visit and picture owed.
        N32RecordedSave save;
        save.id = kAdmission;
        save.patient = QStringLiteral("10077");
        save.hosp = kStay;
        save.steps[kN32StepPatient] = N32StepOutcome::stored;
        save.steps[kN32StepHosp] = N32StepOutcome::stored;
        N32SaveRecord::put(kClaimKey, save);
    }
    void cleanup() { _kept.reset(); }

    void aClaimLeavesOnlyWhileItIsItsWriters_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("takenOver"); // another window takes the aged claim over
        for (const char *store : {"visit", "picture", "debit note"}) {
            QTest::addRow("%s, taken over meanwhile", store) << QString::fromLatin1(store) << true;
            QTest::addRow("%s, left alone meanwhile", store) << QString::fromLatin1(store) << false;
        }
    }
    void aClaimLeavesOnlyWhileItIsItsWriters()
    {
        QFETCH(QString, store);
        QFETCH(bool, takenOver);
        QProcess held;
        held.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kClaimer), AccountStore::folder(), store});
        QVERIFY(held.waitForStarted());
        const auto stop = qScopeGuard([&held] {
            held.closeWriteChannel();
            if (!held.waitForFinished(10000))
                held.kill();
        });
        QCOMPARE(tell(held, "claim"), QStringLiteral("send"));

        // Past a request's life on this window's clock: the other's claim
        // has aged, its process still there.
        SteppedBootClock boot;
        boot.pastLanding();
        const QString me = QStringLiteral("the window that goes on");
        WriterMarks::enter(me);
        const auto leaveMe = qScopeGuard([&me] { WriterMarks::leave(me); });
        if (takenOver) {
            QCOMPARE(claimAs(store, me), QStringLiteral("send"));
            QCOMPARE(leaveAs(store, me), QStringLiteral("left"));
        }
        QCOMPARE(tell(held, "leave"), takenOver ? QStringLiteral("taken over") : QStringLiteral("left"));
        if (store != u"debit note") {
            const WriterMark mark = markNow(store);
            QCOMPARE(mark.writer, takenOver ? me : QStringLiteral("the window held up"));
            QVERIFY(mark.left > 0);
        } else if (takenOver) {
            // Still this window's note on its way: another claim is not had.
            QCOMPARE(claimAs(store, QStringLiteral("a third window")), QStringLiteral("not send"));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kClaimer) == 0)
        return claimer(app.arguments());
    TestN32ClaimsAcrossProcesses test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_n32_claims_across_processes.moc"
