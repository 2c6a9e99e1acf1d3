/*
 * Passes a document's JSON text, unparsed, to a shared PrintService and returns the generated
 * document's bytes or the failure.
 */
#pragma once

#include "services/print_service.h"

#include <memory>

class PrintRepository {
public:
    explicit PrintRepository(std::shared_ptr<PrintService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<QByteArray>> generateDocument(const QString &jsonText) { return _service->generateDocument(jsonText); }

private:
    std::shared_ptr<PrintService> _service;
};
