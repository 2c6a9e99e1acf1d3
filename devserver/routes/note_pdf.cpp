// Debit notes: how many a hospitalization of the clinic has, and a new one as
// a PDF. A new note is the clinic's: the debit-note archive lists it, and its
// link gives back the PDF that was made.

#include "clinic.h"
#include "grid_table.h"
#include "html_pdf.h"

#include <QByteArray>
#include <QString>

using namespace devserver;

namespace {

// The debit note of a stay, as HTML: the case as the clinic holds it now
// (its child as the discharge note names it, code, dates, bed and doctors),
// each value the client sent standing in where the clinic has none.
QString debitNoteHtml(const Clinic &clinic, const Json &stay, const Json &sent, int number, const std::string &id)
{
    const Json joined = clinic.hospRow(stay);
    const Json *room = clinic.roomOf(textField(stay, "Hosp"));
    const auto value = [&](const char *key, const char *sentKey) {
        const std::string own = textField(joined, key);
        return QString::fromStdString(own.empty() ? textField(sent, sentKey) : own).trimmed();
    };
    // The child as its discharge note names it, once a doctor saved the names.
    const std::string onNote = clinic.nameOnNote(textField(stay, "Hosp"));
    const std::pair<const char *, QString> lines[] = {
        {"Ασθενής", onNote.empty() ? value("PatientName", "patient") : QString::fromStdString(onNote)},
        {"Κωδικός ΝΠΣ", value("HospNpsCode", "nps")},
        {"Νοσηλεία", QString::fromStdString(textField(stay, "Hosp"))},
        {"Ημ/νια εισόδου", QString::fromStdString(uiDay(textField(joined, "HospAdmitionDate").empty() ? textField(sent, "admissionDate")
                                                                                                     : textField(joined, "HospAdmitionDate")))},
        {"Κλινική", value("ClinicName", "")},
        {"Κλίνη", room ? QString::fromStdString(textField(*room, "RoomName")) : QString()},
        {"Ασφάλιση", value("InsuranceName", "insurance")},
        {"Παιδίατρος", value("FamilyDoctorName", "pediatrician")},
        {"Παραπέμπων ιατρός", value("ReferralDoctorName", "recommend")},
        {"Θεράπων ιατρός", value("AttendingDoctorName", "therapist")},
    };
    QString html = QStringLiteral("<h2>Χρεωστικό σημείωμα %1</h2><p>Ορβάντα · αρ. %2</p><table cellpadding=\"3\">")
                       .arg(number)
                       .arg(htmlText(QString::fromStdString(id)));
    for (const auto &[label, text] : lines)
        if (!text.isEmpty())
            html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(htmlText(QString::fromUtf8(label)), htmlText(text));
    return html + QStringLiteral("</table>");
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
        std::unique_lock lock(clinic.mutex);
        const Json *stay = clinic.hosp(hosp);
        if (!stay) {
            sendJson(res, 404, errorEnvelope("Δεν βρέθηκε η νοσηλεία " + hosp));
            return;
        }
        Json &note = clinic.addDebitNote(hosp);
        const std::string id = textField(note, "NotePDF");
        const QString html = debitNoteHtml(clinic, *stay, *body, clinic.debitNoteCount(hosp), id);
        const std::string link = "https://drive.google.com/file/d/dev-debit-note-" + id + "/view";
        note["PDFLink"] = link;
        lock.unlock();
        // Rendered without the clinic's lock, as the certificate is.
        const QByteArray pdf = htmlPdf(html, QStringLiteral("Χρεωστικό σημείωμα"));
        rememberUpload(link, pdf.toStdString());
        res.status = 200;
        res.set_content(pdf.constData(), std::size_t(pdf.size()), "application/pdf");
    });
}
