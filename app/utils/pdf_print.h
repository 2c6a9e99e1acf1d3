#pragma once

// Hands ready PDF bytes to the printing plug-in (channel "orvanta/printing",
// method "printPdf"), which shows the system print dialog. The outcome is
// printed, cancelled by the user, or a failure with its text, which callers
// show in a snack bar. Tests put their own handler in place, as they do for
// UrlLauncher.

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

#include <functional>

namespace platform_channel {
struct Reply;
}

struct PrintOutcome {
    enum class Kind { Printed, Cancelled, Failed };
    Kind kind = Kind::Failed;
    QString error; // what failed, as the user reads it; empty unless kind is Failed

    bool printed() const { return kind == Kind::Printed; }
    static PrintOutcome failed(const QString &text) { return {Kind::Failed, text}; }
};

class PdfPrint {
public:
    using Handler = std::function<QCoro::Task<PrintOutcome>(QByteArray pdf, QString jobName)>;

    // Empty bytes, and any that are not a whole PDF (isWholePdf), are refused
    // before anything reaches the handler.
    static QCoro::Task<PrintOutcome> print(QByteArray pdf, QString jobName);
    // An empty handler puts the plug-in's channel back.
    static void setHandler(Handler handler);

    // The plug-in's answer read as an outcome: true printed, false cancelled.
    static PrintOutcome outcomeOf(const platform_channel::Reply &reply);
};
