// The ICD-10 list of the diagnosis picker and the print template of the
// discharge note.

#include "devserver.h"

#include <fstream>
#include <sstream>

using namespace devserver;

DEVSERVER_ROUTES(icd10_printing)
{
    const auto icd10 = std::make_shared<Json>(ctx.loadData("icd10.json"));

    // Pages as asked through the paging headers (the client asks for one page
    // that holds everything).
    server.Get("/icd10", [icd10](const httplib::Request &req, httplib::Response &res) {
        const long page = std::max(1L, std::strtol(req.get_header_value("X-Paging-Page").c_str(), nullptr, 10));
        long size = std::strtol(req.get_header_value("X-Paging-PageSize").c_str(), nullptr, 10);
        if (size <= 0)
            size = long(icd10->size());
        Json out = Json::array();
        for (long i = (page - 1) * size; i < page * size && i < long(icd10->size()); ++i)
            out.push_back((*icd10)[std::size_t(i)]);
        sendJson(res, 200, out);
    });

    std::string pdf;
    {
        std::ifstream in(ctx.dataDir / "sample_document.pdf", std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot open sample_document.pdf");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        pdf = bytes.str();
    }
    server.Post("/printing", [pdf](const httplib::Request &req, httplib::Response &res) {
        if (req.get_param_value("templateName") != "Eksitirio") {
            sendJson(res, 404, errorEnvelope("Unknown template"));
            return;
        }
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        if (!body->contains("Ασθενείς") || !(*body)["Ασθενείς"].is_array() || (*body)["Ασθενείς"].empty()) {
            sendJson(res, 400, errorEnvelope("\"Ασθενείς\" must hold the note to print."));
            return;
        }
        res.status = 200;
        res.set_content(pdf, "application/pdf");
    });
}
