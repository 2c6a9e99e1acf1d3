// The form pages' endpoints: barcode identification (the scan's barcode read
// with ZXing), image capture of the clinic's in-patients, laboratory results
// and the clinic's log of communications with doctors.

#include "clinic.h"
#include "grid_table.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <memory>
#include <mutex>

using namespace devserver;

namespace {

// A page at 600 dpi in colour, with room: past it a scan is no scan.
constexpr int kScanAllocationMb = 160;

// A PNG's bytes with its critical chunks alone: Qt's reader inflates every
// compressed text chunk, twice, before the pixels, and a barcode needs none
// of them. Nothing for what is not a PNG: it goes as it came.
std::optional<std::string> formPagesPixelsOnly(const std::string &bytes)
{
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.compare(0, signature.size(), signature) != 0)
        return std::nullopt;
    std::string out = signature;
    std::size_t at = signature.size();
    while (at + 12 <= bytes.size()) {
        const auto byte = [&bytes](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > bytes.size() - at - 12)
            break;
        // A chunk whose type starts in upper case is one a reader must understand.
        const bool critical = (byte(at + 4) & 0x20) == 0;
        if (critical || bytes.compare(at + 4, 4, "tRNS") == 0)
            out.append(bytes, at, length + 12);
        at += length + 12;
    }
    return out;
}

// The picture formats the route takes, as the client picks them (a png, jpg
// or jpeg file), known by their first bytes; nothing for any other.
const char *formPagesScanFormat(const std::string &bytes)
{
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0)
        return "png";
    if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return "jpeg";
    return nullptr;
}

// The code of the first barcode ZXing finds in the image bytes, or "". Only
// a PNG or a JPEG is decoded, by its own reader: another picture (an SVG,
// whose drawing Qt would render, a GIF, …) is a scan without a code.
std::string formPagesReadBarcode(const std::string &bytes)
{
    const char *format = formPagesScanFormat(bytes);
    if (!format)
        return {};
    const std::optional<std::string> stripped = formPagesPixelsOnly(bytes);
    const std::string &pixels = stripped ? *stripped : bytes;
    QByteArray data = QByteArray::fromRawData(pixels.data(), qsizetype(pixels.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc &) {
        return {};
    }
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? result.text() : std::string();
}

// The entity of a barcode upload, or nothing after answering 400.
std::optional<Json> formPagesEntity(const httplib::Request &req, httplib::Response &res, const std::vector<const char *> &keys)
{
    if (!req.is_multipart_form_data() || !req.has_file("entity") || !req.has_file("file") ||
        req.get_file_value("file").content.empty()) {
        sendJson(res, 400, errorEnvelope("A multipart request with \"entity\" and \"file\" is expected."));
        return std::nullopt;
    }
    std::string why;
    std::optional<Json> entity = parseRequestJson(req.get_file_value("entity").content, why);
    if (!entity) {
        sendJson(res, 400, errorEnvelope("\"entity\": " + why));
        return std::nullopt;
    }
    for (const char *key : keys)
        if (!entity->is_object() || !entity->contains(key) || !entity->at(key).is_string()) {
            sendJson(res, 400, errorEnvelope(std::string("\"entity\" lacks \"") + key + "\" as text."));
            return std::nullopt;
        }
    return entity;
}

// The list of names asked for in a query value "A,B" that the sample holds.
Json formPagesPick(const Json &all, const std::string &names)
{
    Json out = Json::object();
    size_t from = 0;
    while (from <= names.size() && !names.empty()) {
        const size_t comma = names.find(',', from);
        const std::string name = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (all.contains(name))
            out[name] = all.at(name);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return out;
}

// dd/MM/yyyy... → yyyy-MM-dd
std::string formPagesSqlDay(const std::string &uiDate)
{
    if (uiDate.size() < 10)
        return {};
    return uiDate.substr(6, 4) + "-" + uiDate.substr(3, 2) + "-" + uiDate.substr(0, 2);
}

bool formPagesMatches(const Json &criteria, const char *key, const std::string &value)
{
    return !criteria.contains(key) || criteria.at(key).is_null() || textOf(criteria.at(key)) == value;
}

void formPagesBarcode(httplib::Server &server, const Json &sample)
{
    // Qt counts four bytes a pixel whatever the depth: its own limit would
    // refuse a black and white page at 600 dpi.
    QImageReader::setAllocationLimit(kScanAllocationMb);
    server.Get("/screen/barcodeScanner/data", [sample](const httplib::Request &req, httplib::Response &res) {
        Json enums = formPagesPick(sample.at("enums"), req.get_param_value("enums"));
        // The categories come with every reply.
        enums["BarcodeScannerTypes"] = sample.at("enums").at("BarcodeScannerTypes");
        sendJson(res, 200, envelope({{"enums", enums}, {"relations", formPagesPick(sample.at("relations"), req.get_param_value("relations"))}}));
    });
    server.Post("/screen/barcodeScanner/create", [](const httplib::Request &req, httplib::Response &res) {
        const auto entity = formPagesEntity(req, res, {"barcode", "category", "notes"});
        if (!entity)
            return;
        std::string code = entity->at("barcode").get<std::string>();
        if (code.empty())
            code = formPagesReadBarcode(req.get_file_value("file").content);
        if (!code.empty()) {
            sendJson(res, 201, envelope({{"barcode", code}, {"category", entity->at("category")}}));
            return;
        }
        if (entity->at("category") == "TEP") {
            res.status = 599;
            res.set_content("", "text/plain");
        } else {
            sendJson(res, 400, errorEnvelope("-920001"));
        }
    });
}

void formPagesCapture(httplib::Server &server, const Json &sample, Clinic &clinic)
{
    server.Get("/screen/captureImage/data", [sample, &clinic](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, envelope(withInPatients(clinic, sample)));
    });
    // The picture is kept among the case's documents, under its category,
    // and its link gives back the bytes sent.
    const Json categories = sample.at("enums").at("MedImageType");
    server.Post("/screen/captureImage/create", [&clinic, categories](const httplib::Request &req, httplib::Response &res) {
        const auto entity = formPagesEntity(req, res, {"hosp", "category", "notes"});
        if (!entity)
            return;
        const std::string code = entity->at("hosp").get<std::string>(), category = entity->at("category").get<std::string>();
        std::lock_guard lock(clinic.mutex);
        const Json *hosp = clinic.inPatients().contains(code) ? clinic.hospByNps(code) : nullptr;
        if (!hosp) {
            sendJson(res, 400, errorEnvelope("Άγνωστος κωδικός ΝΠΣ."));
            return;
        }
        const auto file = req.get_file_value("file");
        const std::string id = clinic.nextDocumentId();
        const std::string description = enumDescription(categories, category);
        const std::string sender = clinic.staffNameOf(userEmail(req));
        Json picture = {{"MedImage", id}, {"MedImageNPSOnCreation", code}, {"MedImageUserDefinedCategory", description},
                        {"MedImageWriterName", sender}, {"MedImageSendTimeStamp", nowText("%Y-%m-%d %H:%M:%S")},
                        {"MedImageSenderName", sender}, {"MedImageLink", "https://drive.google.com/file/d/1OrvantaCapture" + id + "/view"},
                        {"MedImageSenderEmail", userEmail(req)}, {"MedImagePDFFileName", file.filename},
                        {"MedImageER", textField(*hosp, "HospER")}, {"MedImageComments", entity->at("notes")},
                        {"MedImageType", category}, {"MedImageTypeDescription", description.empty() ? category : description},
                        {"Hosp", textField(*hosp, "Hosp")}, {"Deleted", "ΟΧΙ"}, {"Size", std::to_string(file.content.size())}};
        rememberUpload(textField(picture, "MedImageLink"), file.content);
        clinic.documents.push_back(std::move(picture));
        sendJson(res, 201, envelope({{"hosp", entity->at("hosp")}, {"size", file.content.size()}}));
    });
}

void formPagesLaboratory(httplib::Server &server, const Json &sample)
{
    Json reference = sample;
    reference.erase("results");
    server.Get("/screen/n907/data", [reference](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, envelope(reference));
    });
    server.Post("/screen/n907", [sample](const httplib::Request &req, httplib::Response &res) {
        const auto criteria = jsonBody(req, res);
        if (!criteria)
            return;
        Json rows = Json::array();
        for (const Json &row : sample.at("results")) {
            const std::string day = formPagesSqlDay(textOf(row.at("Ημερομηνία αίτησης")));
            if (formPagesMatches(*criteria, "Κωδικός ΝΠΣ", textOf(row.at("Κωδικός ΝΠΣ"))) &&
                formPagesMatches(*criteria, "Ημερομηνία έναρξης", day) &&
                (!criteria->contains("Ονοματεπώνυμο") || criteria->at("Ονοματεπώνυμο").is_null() ||
                 sameText(textOf(sample.at("patients").value(textOf(row.at("Κωδικός ΝΠΣ")), Json(""))),
                          textOf(criteria->at("Ονοματεπώνυμο")))))
                rows.push_back(row);
        }
        sendJson(res, 200, envelope({{"entity", rows}}));
    });
}

// The position in the log of the record with this id; id 0 is the first that
// is still to be done (the first record when all are done). Nothing when the
// log has no such record.
std::optional<std::size_t> formPagesCommunicationAt(const Clinic &clinic, const std::string &id)
{
    const Json &log = clinic.communications;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (id == "0" ? textField(log[i], "completedDate").empty() : textField(log[i], "id") == id)
            return i;
    if (id == "0" && !log.empty())
        return 0;
    return std::nullopt;
}

void formPagesCommunication(httplib::Server &server, const Json &sample, Clinic &clinic)
{
    server.Get("/screen/communication/data", [sample, &clinic](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        sendJson(res, 200, envelope({{"staff", clinic.staffNames()}, {"enums", sample.at("enums")}}));
    });
    server.Get(R"(/screen/communication/(-?\d+))", [&clinic](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        const auto at = formPagesCommunicationAt(clinic, req.matches[1].str());
        sendJson(res, 200, envelope(at ? Json{{"communication", clinic.communicationRow(*at)}} : Json::object()));
    });
    const auto enums = std::make_shared<const Json>(sample.at("enums"));
    server.Put("/screen/communication/update", [&clinic, enums](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        // Every value is one text, as the form sends it: a list is none.
        if (const std::string key = keyNotText(*body); !key.empty()) {
            sendJson(res, 400, errorEnvelope(wrongTypeMessage(key, "κείμενο")));
            return;
        }
        std::lock_guard lock(clinic.mutex);
        const std::string id = textField(*body, "id");
        const auto at = id.empty() || id == "0" ? std::nullopt : formPagesCommunicationAt(clinic, id);
        if (!at) {
            sendJson(res, 400, errorEnvelope("Άγνωστη επικοινωνία."));
            return;
        }
        Json &record = clinic.communications[*at];
        // Who told the doctor is of the staff, and how it went values of the form's lists.
        if (const WriteRefusal refusal = unnamedValue(
                *body, &record,
                {Named::code("communicationDone", enums->at("CommunicationDone"), "value"),
                 Named::code("communicationWay", enums->at("CommunicationWay"), "value"),
                 Named::code("docContactClimate", enums->at("DocContactClimate"), "value"),
                 Named::staffName("communicationDoneBy", clinic)})) {
            sendJson(res, 400, errorEnvelope(refusal->second));
            return;
        }
        for (const char *key : {"communicationDone", "communicationDoneBy", "communicationWay", "docContactClimate", "report"})
            if (body->contains(key))
                record[key] = textField(*body, key);
        // Done, the communication is completed the day it is told so.
        if (textField(record, "communicationDone") == "1" && textField(record, "completedDate").empty())
            record["completedDate"] = nowText("%Y-%m-%d");
        sendJson(res, 200, envelope({{"id", record.at("id")}}));
    });
}

} // namespace

DEVSERVER_ROUTES(form_pages)
{
    const Json data = ctx.loadData("forms.json");
    Clinic &clinic = Clinic::of(ctx);
    formPagesBarcode(server, data.at("barcode"));
    formPagesCapture(server, data.at("captureImage"), clinic);
    formPagesLaboratory(server, data.at("n907"));
    formPagesCommunication(server, data.at("communication"), clinic);
}
