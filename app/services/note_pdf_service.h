#pragma once

#include "models/note_pdf/create_note_pdf_request.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QByteArray>
#include <qcorotask.h>

// Debit notes: how many a hospitalization has, and a new one rendered as PDF.
class NotePdfService {
public:
    // Takes the JSON form of a CreateNotePdfRequest; the signed-in staff name
    // is written into it as "activeUser". Delivers the reply's bytes as they
    // came, once they are a whole PDF (or nothing, by its length): a cut or
    // foreign body leaves the note's creation of unknown outcome.
    QCoro::Task<Result<QByteArray>> createNotePdf(SessionScope session, Json &request);
    QCoro::Task<Result<qint64>> numberOfNotePdfs(const QString &hospId);
};
