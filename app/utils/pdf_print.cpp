/*
 * Checks PDF bytes, passes them to a replaceable handler and hands back its outcome. The default
 * handler sends them over a platform channel and reads the reply through outcomeOf, so an odd
 * reply or a missing plug-in ends as a Failed outcome with text for the user.
 */
#include "utils/pdf_print.h"

#include "platform_channel.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/whole_pdf.h"

#include <QJsonObject>

namespace {

const QString kPdfPrintChannel = QStringLiteral("orvanta/printing");
const QString kPdfPrintMethod = QStringLiteral("printPdf");

QCoro::Task<PrintOutcome> pdfPrintThroughChannel(QByteArray pdf, QString jobName)
{
    // JSON has no type for bytes, so the PDF travels as base64 text, a third larger: 3 MB become 4
    // MB.
    const QJsonObject args{{QStringLiteral("data"), QString::fromLatin1(pdf.toBase64())},
                           {QStringLiteral("name"), jobName}};
    const platform_channel::Reply reply = co_await platform_channel::call(kPdfPrintChannel, kPdfPrintMethod, args);
    co_return PdfPrint::outcomeOf(reply);
}

PdfPrint::Handler &pdfPrintHandler()
{
    // Handed out by reference: what setHandler assigns here is what later print calls copy.
    static PdfPrint::Handler h = pdfPrintThroughChannel;
    return h;
}

} // namespace

PrintOutcome PdfPrint::outcomeOf(const platform_channel::Reply &reply)
{
    using Kind = platform_channel::Reply::Kind;
    switch (reply.kind) {
    case Kind::Success:
        // Checked first because toBool() gives false for anything that is not a bool, which would
        // read as cancelled by the user.
        if (!reply.result.isBool())
            return PrintOutcome::failed(QStringLiteral("Η εκτύπωση έδωσε απάντηση που δεν αναγνωρίζεται."));
        return {reply.result.toBool() ? PrintOutcome::Kind::Printed : PrintOutcome::Kind::Cancelled, {}};
    case Kind::Error:
        // The plug-in's text is English; the user reads what failed.
        return PrintOutcome::failed(OVError::userText(reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorMessage,
                                                      QStringLiteral("Η εκτύπωση απέτυχε.")));
    // Leaves the switch for the return below, which also catches a kind not listed here.
    case Kind::NotImplemented:
        break;
    }
    return PrintOutcome::failed(QStringLiteral("Η εκτύπωση δεν είναι διαθέσιμη σε αυτόν τον υπολογιστή."));
}

QCoro::Task<PrintOutcome> PdfPrint::print(QByteArray pdf, QString jobName)
{
    if (pdf.isEmpty())
        co_return PrintOutcome::failed(QStringLiteral("Δεν υπάρχει έγγραφο για εκτύπωση."));
    // A page or a cut document would print as whatever the reader made of it.
    if (!isWholePdf(pdf))
        co_return PrintOutcome::failed(kNotWholePdfText);
    // A copy: a handler replaced while this job prints must not be destroyed under it.
    const Handler handler = pdfPrintHandler();
    const PrintOutcome outcome = co_await handler(std::move(pdf), std::move(jobName));
    co_return outcome;
}

void PdfPrint::setHandler(Handler handler)
{
    pdfPrintHandler() = handler ? std::move(handler) : Handler(pdfPrintThroughChannel);
}
