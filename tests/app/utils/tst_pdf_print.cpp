/*
 * Checks how a PDF print job is handed over and how the answer comes back as a PrintOutcome of
 * printed, cancelled or failed. One group of rows feeds ready-made channel replies straight to
 * PdfPrint::outcomeOf. The others go through PdfPrint::print and wait for its result, with a
 * PdfPrintRecorder standing in for the plug-in where the job itself is examined. The recorder
 * takes over for as long as it lives, so it has to exist before print is called and be gone before
 * a test that expects the real channel.
 */
#include "platform_channel.h"
#include "support/pdf_print_recorder.h"
#include "support/test_support.h"
#include "utils/pdf_print.h"
#include "utils/whole_pdf.h"

#include <QTest>

// QFETCH and addColumn carry these types through Qt's meta-type system, which needs them declared
// before the test class uses them.
Q_DECLARE_METATYPE(platform_channel::Reply)
Q_DECLARE_METATYPE(PrintOutcome::Kind)

namespace {

platform_channel::Reply pdfPrintReply(platform_channel::Reply::Kind kind, const QJsonValue &result,
                                      const QString &code = {}, const QString &message = {})
{
    platform_channel::Reply r;
    r.kind = kind;
    r.result = result;
    r.errorCode = code;
    r.errorMessage = message;
    return r;
}

// Starts with the PDF header and ends with the end marker and one line feed. Rows further down
// append to it or cut it by byte counts, so a change to its tail shifts where they cut.
const QByteArray kPdfPrintSample = QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\n%%EOF\n");

} // namespace

class TestPdfPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pluginAnswers_data()
    {
        using K = platform_channel::Reply::Kind;
        QTest::addColumn<platform_channel::Reply>("reply");
        QTest::addColumn<PrintOutcome::Kind>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("printed") << pdfPrintReply(K::Success, true) << PrintOutcome::Kind::Printed << QString();
        QTest::newRow("cancelled") << pdfPrintReply(K::Success, false) << PrintOutcome::Kind::Cancelled << QString();
        // The plug-in's English text is expected to be replaced by the Greek sentence, the same
        // one the next row gets from a code without any text.
        QTest::newRow("failure text") << pdfPrintReply(K::Error, {}, "print_failed", "The printer refused a page")
                                      << PrintOutcome::Kind::Failed << QStringLiteral("Η εκτύπωση απέτυχε.");
        QTest::newRow("failure code only") << pdfPrintReply(K::Error, {}, "bad_document")
                                           << PrintOutcome::Kind::Failed << QStringLiteral("Η εκτύπωση απέτυχε.");
        QTest::newRow("no plug-in") << pdfPrintReply(K::NotImplemented, {}) << PrintOutcome::Kind::Failed
                                    << QStringLiteral("Η εκτύπωση δεν είναι διαθέσιμη σε αυτόν τον υπολογιστή.");
        // A string "true" is not a JSON boolean, so it must not pass for a printed page.
        QTest::newRow("answer not a flag") << pdfPrintReply(K::Success, QStringLiteral("true"))
                                           << PrintOutcome::Kind::Failed
                                           << QStringLiteral("Η εκτύπωση έδωσε απάντηση που δεν αναγνωρίζεται.");
    }
    void pluginAnswers()
    {
        QFETCH(platform_channel::Reply, reply);
        QFETCH(PrintOutcome::Kind, kind);
        QFETCH(QString, error);
        const PrintOutcome outcome = PdfPrint::outcomeOf(reply);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.error, error);
        // Both callers show the text as it is.
        QVERIFY2(!latinOnly(outcome.error), qPrintable(outcome.error));
        // A cancelled job is no failure, yet printed() must be false for it too.
        QCOMPARE(outcome.printed(), kind == PrintOutcome::Kind::Printed);
    }

    // There is no engine in a test: the default handler reaches the channel,
    // which nobody answers, and that is a failure with a text, never "printed".
    void withoutThePlugInNothingCountsAsPrinted()
    {
        const PrintOutcome outcome = await(PdfPrint::print(kPdfPrintSample, QStringLiteral("Εξιτήριο")));
        QCOMPARE(outcome.kind, PrintOutcome::Kind::Failed);
        QVERIFY(!outcome.error.isEmpty());
    }

    void jobReachesTheHandlerUnchanged_data()
    {
        QTest::addColumn<PrintOutcome::Kind>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("printed") << PrintOutcome::Kind::Printed << QString();
        QTest::newRow("cancelled") << PrintOutcome::Kind::Cancelled << QString();
        QTest::newRow("failed") << PrintOutcome::Kind::Failed << QStringLiteral("Ο εκτυπωτής δεν απαντά");
    }
    void jobReachesTheHandlerUnchanged()
    {
        QFETCH(PrintOutcome::Kind, answer);
        QFETCH(QString, error);
        PdfPrintRecorder recorder;
        recorder.answer = {answer, error};
        recorder.delay = std::chrono::milliseconds(5);
        const PrintOutcome outcome = await(PdfPrint::print(kPdfPrintSample, QStringLiteral("Εξιτήριο - 20240001")));
        QCOMPARE(outcome.kind, answer);
        QCOMPARE(outcome.error, error);
        // QCOMPARE leaves the test when the count is wrong, so first() below is not reached on an
        // empty list.
        QCOMPARE(recorder.jobs.size(), 1);
        QCOMPARE(recorder.jobs.first().pdf, kPdfPrintSample);
        QCOMPARE(recorder.jobs.first().name, QStringLiteral("Εξιτήριο - 20240001"));
    }

    // Only a whole PDF reaches the printer: what came in its place with a
    // 200 (a gateway's or a sign-in page), or a PDF cut short where its
    // connection closed, would print as whatever the reader made of it.
    void onlyAWholeDocumentReachesThePlugIn_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("error"); // empty: printed; "*": any text
        // An incremental update appended to a finished PDF, so the bytes hold two end markers, the
        // sample's own in the middle and a new one last.
        const QByteArray update = kPdfPrintSample + "2 0 obj<</Type/Page>>endobj\nxref\n0 1\n0000000000 65535 f \ntrailer<</Prev 9>>\n%%EOF\n";
        // Refused as well, but its wording is left open.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("*");
        QTest::newRow("whole, line ends after its end marker") << kPdfPrintSample + "\r\n\r\n" << QString();
        QTest::newRow("a sign-in page") << QByteArray("<!DOCTYPE html><html><body>Sign in</body></html>") << kNotWholePdfText;
        QTest::newRow("a gateway's page that ends as a PDF would")
            << QByteArray("<html><body>502 Bad Gateway</body></html>\n%%EOF\n") << kNotWholePdfText;
        // Eight bytes take the six of "%%EOF" and its line feed, then the line feed before them
        // and the "j" of "endobj".
        QTest::newRow("cut before its end marker") << kPdfPrintSample.chopped(8) << kNotWholePdfText;
        // Forty bytes take the last end marker, the trailer and 15 of the 20 bytes of the xref
        // entry. The sample's earlier marker is still there, so finding one somewhere in the file
        // is not enough to call it whole.
        QTest::newRow("an appended update cut short") << update.chopped(40) << kNotWholePdfText;
        QTest::newRow("an appended update, whole") << update << QString();
    }
    void onlyAWholeDocumentReachesThePlugIn()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, error);
        PdfPrintRecorder recorder;
        // No answer is set on the recorder, so the accepted rows rely on its default being
        // Printed.
        const PrintOutcome outcome = await(PdfPrint::print(pdf, QStringLiteral("Εξιτήριο")));
        if (error.isEmpty()) {
            QVERIFY(outcome.printed());
            QCOMPARE(recorder.jobs.size(), 1);
            QCOMPARE(recorder.jobs.first().pdf, pdf);
            return;
        }
        QCOMPARE(outcome.kind, PrintOutcome::Kind::Failed);
        QVERIFY(!outcome.error.isEmpty());
        if (error != QLatin1String("*"))
            QCOMPARE(outcome.error, error);
        // The refusal has to come before the handler is called, not from the handler's answer.
        QVERIFY(recorder.jobs.isEmpty());
    }

    void recorderGoneRestoresThePlugInChannel()
    {
        {
            // The inner scope ends the recorder's life before the second print, which then fails
            // as it does with no plug-in. A recorder that stayed installed would leak into later
            // tests.
            PdfPrintRecorder recorder;
            const PrintOutcome during = await(PdfPrint::print(kPdfPrintSample, QStringLiteral("a")));
            QVERIFY(during.printed());
        }
        const PrintOutcome after = await(PdfPrint::print(kPdfPrintSample, QStringLiteral("a")));
        QCOMPARE(after.kind, PrintOutcome::Kind::Failed);
    }
};

QTEST_MAIN(TestPdfPrint)
#include "tst_pdf_print.moc"
