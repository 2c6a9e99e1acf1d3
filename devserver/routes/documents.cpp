// The document endpoints: POST /docToPDF {"driveLink"} answers {"base64Document"}
// (the linked document converted to PDF) and POST /acquireImage {"driveLink"}
// answers {"base64Image"} (the stored file: an image for links that name one,
// a PDF otherwise; a file uploaded during the run, its own bytes). An empty link, or one containing "missing", is a file that
// was never uploaded: 404.

#include "devserver.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string base64(const std::string &bytes)
{
    static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], abc[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += {abc[v >> 18], abc[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], '='};
    }
    return out;
}

bool namesImage(const std::string &link)
{
    for (const char *ext : {".png", ".jpg", ".jpeg", "image"})
        if (link.find(ext) != std::string::npos)
            return true;
    return false;
}

} // namespace

DEVSERVER_ROUTES(documents)
{
    const auto pdf = std::make_shared<std::string>(base64(readFile(ctx.dataDir / "sample_document.pdf")));
    const auto png = std::make_shared<std::string>(base64(readFile(ctx.dataDir / "sample_image.png")));

    auto linkOf = [](const httplib::Request &req, httplib::Response &res) -> std::optional<std::string> {
        const auto body = devserver::jsonBody(req, res);
        if (!body)
            return std::nullopt;
        const auto it = body->find("driveLink");
        const std::string link = it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
        if (link.empty() || link.find("missing") != std::string::npos) {
            devserver::sendJson(res, 404, devserver::errorEnvelope("No file for this link"));
            return std::nullopt;
        }
        return link;
    };

    server.Post("/docToPDF", [pdf, linkOf](const httplib::Request &req, httplib::Response &res) {
        if (linkOf(req, res))
            devserver::sendJson(res, 200, {{"base64Document", *pdf}});
    });
    server.Post("/acquireImage", [pdf, png, linkOf](const httplib::Request &req, httplib::Response &res) {
        const auto link = linkOf(req, res);
        if (!link)
            return;
        // An upload of this run comes back as it was sent.
        if (const auto uploaded = devserver::uploadedFile(*link))
            devserver::sendJson(res, 200, {{"base64Image", base64(*uploaded)}});
        else
            devserver::sendJson(res, 200, {{"base64Image", namesImage(*link) ? *png : *pdf}});
    });
}
