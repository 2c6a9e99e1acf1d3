#pragma once

#include "utils/pdf_print.h"

#include <QList>
#include <chrono>
#include <qcorotimer.h>

// Stands in for the printing plug-in while it lives: records every job handed
// to PdfPrint and answers with `answer`, after `delay` when one is set.
class PdfPrintRecorder {
public:
    struct Job {
        QByteArray pdf;
        QString name;
    };
    QList<Job> jobs;
    PrintOutcome answer{PrintOutcome::Kind::Printed, {}};
    std::chrono::milliseconds delay{0};

    PdfPrintRecorder()
    {
        PdfPrint::setHandler([this](QByteArray pdf, QString name) -> QCoro::Task<PrintOutcome> {
            jobs.append({pdf, name});
            // Copied before waiting: the recorder may be gone when the answer is due.
            const PrintOutcome reply = answer;
            const auto wait = delay;
            if (wait.count() > 0)
                co_await QCoro::sleepFor(wait);
            co_return reply;
        });
    }
    ~PdfPrintRecorder() { PdfPrint::setHandler({}); }
    PdfPrintRecorder(const PdfPrintRecorder &) = delete;
    PdfPrintRecorder &operator=(const PdfPrintRecorder &) = delete;
};
