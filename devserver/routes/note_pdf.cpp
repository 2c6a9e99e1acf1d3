// Debit notes: how many a hospitalization of the clinic has, and a new one as
// a PDF. A new note is the clinic's: the debit-note archive lists it, and its
// link gives back the PDF that was made.

#include "clinic.h"
#include "grid_table.h"

#include <cstdio>

using namespace devserver;

namespace {

// Keeps a text inside a PDF string literal: printable ASCII only (the
// standard fonts have no Greek), with the delimiters escaped.
std::string pdfText(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
    }
    return out;
}

// A one-page PDF with a few lines of text and a correct cross-reference table.
std::string debitNotePdf(const std::vector<std::string> &lines)
{
    std::string content = "BT /F1 14 Tf 72 770 Td 18 TL\n";
    for (const auto &line : lines)
        content += "(" + pdfText(line) + ") Tj T*\n";
    content += "ET\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

DEVSERVER_ROUTES(note_pdf)
{
    Clinic &clinic = Clinic::of(ctx);

    server.Get(R"(/notePdf/numberOfNotePdfs/([^/]+))", [&clinic](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(clinic.mutex);
        res.status = 200;
        res.set_content(std::to_string(clinic.debitNoteCount(req.matches[1].str())), "text/plain; charset=utf-8");
    });

    server.Post("/notePdf/createNotePdf", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const std::string hosp = grid::text(body->value("hosp", Json()));
        if (hosp.empty() || grid::text(body->value("activeUser", Json())).empty()) {
            sendJson(res, 400, errorEnvelope("hosp and activeUser are required"));
            return;
        }
        std::lock_guard lock(clinic.mutex);
        if (!clinic.hosp(hosp)) {
            sendJson(res, 404, errorEnvelope("Δεν βρέθηκε η νοσηλεία " + hosp));
            return;
        }
        Json &note = clinic.addDebitNote(hosp);
        const std::string id = textField(note, "NotePDF");
        const std::string pdf = debitNotePdf({"Orvanta - Debit note " + std::to_string(clinic.debitNoteCount(hosp)) + " (" + id + ")",
                                              "Hospitalization: " + hosp,
                                              "NPS code: " + grid::text(body->value("nps", Json())),
                                              "Admission date: " + grid::text(body->value("admissionDate", Json()))});
        note["PDFLink"] = "https://drive.google.com/file/d/dev-debit-note-" + id + "/view";
        rememberUpload(textField(note, "PDFLink"), pdf);
        res.status = 200;
        res.set_content(pdf, "application/pdf");
    });
}
