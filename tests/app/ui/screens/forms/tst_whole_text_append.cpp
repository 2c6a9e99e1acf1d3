// A line appended to a text the backend keeps whole: how a stored text is
// taken to hold the line, and how the read-backs after a write are spaced
// against a store whose reads lag its writes, keeps its own line ends, or is
// written over by another writer.

#include "ui/screens/form_page/whole_text_append.h"

#include "support/lagging_store.h"
#include "support/test_support.h"

#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using forms::AppendOutcome;
using forms::AppendSpacing;
using std::chrono::milliseconds;

namespace {

using KeptForm = QString (*)(QString);

QString asSent(QString text)
{
    return text;
}

const QString kOld = QStringLiteral("01/03/2026 10:00:00: Κλήση");

// Another writer's whole text after it landed times times: built on base, a
// line of its own each time, or (same) the same text each time.
QString otherText(int times, bool same, const QString &base = kOld)
{
    QString text = base;
    for (int i = 0; i < (same ? qMin(times, 1) : times); ++i)
        text += QStringLiteral("\n05/03/2026 14:29:5%1: Από άλλο παράθυρο").arg(i);
    return text;
}

// The store the steps write to and read from; another writer's text lands
// over the line's first overwrites writes.
struct Backend {
    LaggingStore<QString> text;
    KeptForm kept = asSent;
    QString base = kOld;
    bool sameOther = false;
    std::atomic_int overwrites{0};
    std::atomic_int landed{0};
    std::atomic_int writes{0};
    std::atomic_int reads{0};
};

QCoro::Task<forms::FormReply> writeTo(std::shared_ptr<Backend> b, QString whole)
{
    ++b->writes;
    b->text.set(b->kept(whole));
    if (b->overwrites.fetch_sub(1) > 0)
        b->text.set(b->kept(otherText(++b->landed, b->sameOther, b->base)));
    co_return forms::FormReply{200, QByteArray(), QString(), std::nullopt, true};
}

QCoro::Task<Result<QString>> readFrom(std::shared_ptr<Backend> b)
{
    ++b->reads;
    co_return Result<QString>(Ok<QString>{b->text.read()});
}

struct SpacingCase {
    const char *name;
    int lagMs = 0;
    int overwrites = 0;
    bool sameOther = false;
    KeptForm kept = asSent;
    QString line;
    AppendSpacing spacing;
    AppendOutcome::State state = AppendOutcome::State::Kept;
    int writes = 1;
    // Reads after the writes: exactly, or (exact false) more than that.
    int reads = 1;
    bool exact = true;
    // The text held the same line once before it went (the same words in the same minute).
    bool repeated = false;
};

QList<SpacingCase> spacingCases()
{
    using State = AppendOutcome::State;
    const AppendSpacing quick{milliseconds(10), milliseconds(40), milliseconds(400)};
    const AppendSpacing patient{milliseconds(10), milliseconds(40), milliseconds(10000)};
    const AppendSpacing hasty{milliseconds(10), milliseconds(20), milliseconds(60)};
    const int most = forms::kAppendAgainTimes + 1;
    const QString line = QStringLiteral("05/03/2026 14:30:00: Ενημερώθηκε");
    return {
        {"reads as written: one write, one read", 0, 0, false, asSent, line, quick},
        {"reads lag 150 ms: one write, read again until it shows", 150, 0, false, asSent, line, quick, State::Kept, 1, 1, false},
        // A newer text is no lag: written again at once, not after the allowance.
        {"another writer lands over it once: written again at once", 0, 1, false, asSent, line, patient, State::Kept, 2, 2},
        {"another writer keeps landing over it: written a bounded number of times", 0, 1000, false, asSent, line, patient,
         State::Overwritten, most, most},
        // The same text again looks like a read that lags: waited out each time, and still bounded.
        {"another writer lands the same text again and again", 0, 1000, true, asSent, line, hasty, State::Overwritten, most, most,
         false},
        // Reads that only lag never showed another writer: the line is not
        // confirmed yet, and not written again onto a text that lags.
        {"reads lag past the allowance: written once, not confirmed", 2000, 0, false, asSent, line, hasty, State::Unconfirmed, 1, 1,
         false},
        {"lag, and another writer lands over it once", 150, 1, false, asSent, line, quick, State::Kept, 2, 2, false},
        {"kept with CR LF line ends", 0, 0, false, keptForm::crLf, QStringLiteral("05/03/2026 14:30:00: Πρώτη\nδεύτερη"), quick},
        {"kept with LF line ends", 0, 0, false, keptForm::lf, QStringLiteral("05/03/2026 14:30:00: Πρώτη\r\nδεύτερη"), quick},
        {"kept without trailing spaces", 0, 0, false, keptForm::trimmedLines,
         QStringLiteral("05/03/2026 14:30:00: Πρώτη  \nδεύτερη "), quick},
        // The earlier line is not this one: kept only once the text holds one more.
        {"the same line stored before: one write, one more held", 0, 0, false, asSent, line, quick, State::Kept, 1, 1, true, true},
        {"the same line stored before, another writer lands over it once", 0, 1, false, asSent, line, patient, State::Kept, 2, 2, true,
         true},
    };
}

} // namespace

class TstWholeTextAppend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A line is found as one or more whole lines of the text, whatever line
    // ends the backend wrote and whatever spaces it dropped at a line's ends;
    // never as part of a line, nor with its own lines apart.
    void holdsLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("held");
        QTest::newRow("the text alone") << "a b" << "a b" << 1;
        QTest::newRow("the last line, LF") << "x\na b" << "a b" << 1;
        QTest::newRow("the first line, CR LF") << "a b\r\nx" << "a b" << 1;
        QTest::newRow("between others, CR") << "x\ra b\ry" << "a b" << 1;
        QTest::newRow("trailing spaces dropped by the backend") << "x\na b" << "a b  " << 1;
        QTest::newRow("trailing spaces added by the backend") << "x\na b \t" << "a b" << 1;
        QTest::newRow("the leading space of a trimmed text") << "a b" << " a b" << 1;
        QTest::newRow("blank lines after it trimmed away") << "x\na b" << "a b\n\n" << 1;
        QTest::newRow("a line of two, sent LF, kept CR LF") << "x\r\na\r\nb\r\ny" << "a\nb" << 1;
        QTest::newRow("a line of two, sent CR LF, kept LF") << "x\na\nb" << "a\r\nb" << 1;
        QTest::newRow("the same line twice") << "a b\r\nx\r\na b" << "a b" << 2;
        QTest::newRow("a line of two twice, side by side") << "a\nb\na\nb" << "a\nb" << 2;
        QTest::newRow("a longer line is another") << "x\na b c" << "a b" << 0;
        QTest::newRow("inside a line is not a line") << "xa by" << "a b" << 0;
        QTest::newRow("another line before a line break") << "a b c\nx" << "a b" << 0;
        QTest::newRow("only the first of its two lines") << "x\na" << "a\nb" << 0;
        QTest::newRow("its two lines apart") << "a\nx\nb" << "a\nb" << 0;
        QTest::newRow("an empty line is never held") << "x\n\ny" << "" << 0;
        QTest::newRow("nothing stored") << "" << "a b" << 0;
    }
    void holdsLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QFETCH(int, held);
        QCOMPARE(forms::linesHeld(text, line), held);
        QCOMPARE(forms::holdsLine(text, line), held > 0);
    }

    // A write is read back after a wait, and read again after longer ones
    // while what is read shows nothing newer than the text the line went
    // onto: a store whose reads lag gets the line once. A newer text without
    // the line is another writer's, and the line goes again onto it at once;
    // either way the writes are bounded.
    void readBacksAreSpaced_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = spacingCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void readBacksAreSpaced()
    {
        QFETCH(int, index);
        const SpacingCase c = spacingCases().at(index);
        auto b = std::make_shared<Backend>();
        b->base = c.repeated ? kOld + QLatin1Char('\n') + c.line : kOld;
        b->text.setSettled(c.kept(b->base));
        b->text.setLag(milliseconds(c.lagMs));
        b->kept = c.kept;
        b->sameOther = c.sameOther;
        b->overwrites = c.overwrites;

        forms::WholeTextAppend steps;
        steps.line = c.line;
        steps.onto = [line = c.line](const QString &stored) { return stored + QLatin1Char('\n') + line; };
        steps.write = [b](QString whole) { return writeTo(b, std::move(whole)); };
        steps.read = [b] { return readFrom(b); };
        steps.spacing = c.spacing;
        steps.heldBefore = c.repeated ? 1 : 0;
        const AppendOutcome outcome = await(forms::appendKept(b->text.read(), std::move(steps)));

        QCOMPARE(outcome.state, c.state);
        QCOMPARE(outcome.writes, c.writes);
        QCOMPARE(b->writes.load(), c.writes);
        if (c.exact)
            QCOMPARE(b->reads.load(), c.reads);
        else
            QVERIFY2(b->reads.load() > c.reads, qPrintable(QString::number(b->reads.load())));
        const QString stored = b->text.get();
        if (c.state == AppendOutcome::State::Kept) {
            // The line once, on the newest text, as the store keeps it.
            QCOMPARE(stored, c.kept(otherText(c.overwrites, false, b->base) + QLatin1Char('\n') + c.line));
            QCOMPARE(outcome.stored, stored);
        } else if (c.state == AppendOutcome::State::Unconfirmed) {
            // The line went once and is stored; the reads have not shown it yet.
            QCOMPARE(stored, c.kept(b->base + QLatin1Char('\n') + c.line));
            QCOMPARE(outcome.stored, c.kept(b->base));
        } else if (c.overwrites) {
            QCOMPARE(stored, otherText(c.writes, c.sameOther, b->base));
        }
    }

    // The waits are timers: the window's events go on while a lagging read
    // is waited out.
    void waitsDoNotBlockTheThread()
    {
        auto b = std::make_shared<Backend>();
        b->text.setSettled(QStringLiteral("x"));
        b->text.setLag(milliseconds(300));
        forms::WholeTextAppend steps;
        steps.line = QStringLiteral("y");
        steps.onto = [](const QString &stored) { return stored + QStringLiteral("\ny"); };
        steps.write = [b](QString whole) { return writeTo(b, std::move(whole)); };
        steps.read = [b] { return readFrom(b); };
        steps.spacing = AppendSpacing{milliseconds(20), milliseconds(100), milliseconds(2000)};
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(10);
        bool done = false;
        auto running = [](forms::WholeTextAppend s, bool &finished) -> QCoro::Task<> {
            co_await forms::appendKept(QStringLiteral("x"), std::move(s));
            finished = true;
        }(std::move(steps), done);
        // Back from the start with the write sent: a wait that blocked would
        // have ended the whole append inside it.
        QCOMPARE(b->writes.load(), 1);
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(b->writes.load(), 1);
    }
};

QTEST_MAIN(TstWholeTextAppend)
#include "tst_whole_text_append.moc"
