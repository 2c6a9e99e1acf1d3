/*
 * Forwards the W57 calls to a shared MailerService. List and detail take just a request, create
 * and update a SessionScope as well, and these four answer with the same W57Envelope; getW57Data
 * needs no request and yields W57Data.
 */
#pragma once

#include "services/mailer_service.h"

#include <memory>

class MailerRepository {
public:
    explicit MailerRepository(std::shared_ptr<MailerService> service) : _service(std::move(service)) {}

    QCoro::Task<Result<W57Envelope>> getW57List(const Json &request) { return _service->getW57List(request); }
    QCoro::Task<Result<W57Envelope>> getW57Detail(const Json &request) { return _service->getW57Detail(request); }
    QCoro::Task<Result<W57Envelope>> createW57Mailer(SessionScope session, const Json &request) { return _service->createW57Mailer(session, request); }
    QCoro::Task<Result<W57Envelope>> updateW57Mailer(SessionScope session, const Json &request) { return _service->updateW57Mailer(session, request); }
    QCoro::Task<Result<W57Data>> getW57Data() { return _service->getW57Data(); }

private:
    std::shared_ptr<MailerService> _service;
};
