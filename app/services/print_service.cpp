#include "services/print_service.h"

#include "services/core/service_core.h"

namespace {
const service::ServiceName kPrintService{"Printing", service::MessageShape::CodeOnly};
}

QCoro::Task<Result<QByteArray>> PrintService::generateDocument(const QString &jsonText)
{
    return service::guarded<QByteArray>([body = jsonText.toUtf8()]() -> QCoro::Task<QByteArray> {
        const QUrl url = service::address(QStringLiteral("/printing?templateName=Eksitirio"));
        const HttpResponse reply = co_await httpClient().postQuery(url, service::jsonContentType, body);
        service::checkStatus(kPrintService, reply, url);
        // A page or a cut PDF would be stored and printed as the certificate.
        co_return service::pdfBody(kPrintService, reply);
    });
}
