/*
 * Forwards to a shared NotePdfService: creating a PDF runs under a SessionScope and yields bytes,
 * while counting the PDFs of a hospId needs no session.
 */
#pragma once

#include "services/note_pdf_service.h"

#include <memory>

class NotePdfRepository {
public:
    explicit NotePdfRepository(std::shared_ptr<NotePdfService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QByteArray>> createNotePdf(SessionScope session, Json &request) { return _service->createNotePdf(session, request); }
    QCoro::Task<Result<qint64>> numberOfNotePdfs(const QString &hospId) { return _service->numberOfNotePdfs(hospId); }

private:
    std::shared_ptr<NotePdfService> _service;
};
