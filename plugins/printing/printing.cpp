/*
 * Bridges the printing channel to a separately loaded library: the base64 text is decoded first,
 * then the library's entry is fetched, and only then are the bytes handed over. The entry fills an
 * Outcome, which the handler turns into one reply: an error when its text is set, otherwise the
 * printed flag, so a cancelled dialog answers false and not an error.
 */
#include "printing.h"

#include "method_channel.h"

#include "orv_sibling_library.h"

#include <QJsonObject>

namespace orv::printing {

PrintEntry loadPrinting()
{
    // The static is initialised once, so a failed lookup is kept as well: later calls return the
    // same null without trying again.
    static const PrintEntry entry = reinterpret_cast<PrintEntry>(
        orvSiblingLibraryEntry(reinterpret_cast<const void *>(&OrvPrintingPluginRegisterWithRegistrar),
                               "liborv_printing_pdf.so", "OrvPrintingPrintPdfWithDialog"));
    return entry;
}

} // namespace orv::printing

extern "C" void OrvPrintingPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    auto *channel = orv::plugin::openChannel(registrar, QStringLiteral("orvanta/printing"));
    if (!channel)
        return;
    channel->setHandler([](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
        if (call.method != QLatin1String("printPdf")) {
            result->notImplemented();
            return;
        }
        const QJsonObject args = call.args.toObject();
        const auto decoded = QByteArray::fromBase64Encoding(args.value(QStringLiteral("data")).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            result->error(QStringLiteral("bad_document"), QStringLiteral("The document is not valid base64"));
            return;
        }
        const auto print = orv::printing::loadPrinting();
        if (!print) {
            result->error(QStringLiteral("print_failed"), QStringLiteral("The printing support could not be loaded"));
            return;
        }
        orv::printing::Outcome outcome;
        const QString name = args.value(QStringLiteral("name")).toString();
        print(&*decoded, &name, &outcome);
        if (!outcome.error.isEmpty())
            result->error(QStringLiteral("print_failed"), outcome.error);
        else
            result->success(outcome.printed);
    });
}
