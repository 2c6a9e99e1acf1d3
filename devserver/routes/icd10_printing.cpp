// The ICD-10 list of the diagnosis picker and the print template of the
// discharge note: the certificate is the note it is sent, rendered into a PDF
// with Qt's own PDF writer.

#include "devserver.h"
#include "html_pdf.h"

#include <QString>
#include <QStringList>

using namespace devserver;

namespace {

QString printText(const Json &note, const char *key) { return QString::fromStdString(textField(note, key)).trimmed(); }

// The lines of the certificate's table: a label and the note's value under
// key, followed by its value under then when the note has one. A line the
// note has no value for is left out.
struct PrintLine {
    const char *label;
    const char *key;
    const char *then = nullptr;
};
const PrintLine kPrintLines[] = {
    {"Ονοματεπώνυμο", "Ονοματεπώνυμο"},
    {"Πατρώνυμο", "Πατρώνυμο"},
    {"Ημ/νια γέννησης", "Ημ/νια γέννησης"},
    {"Φύλο", "Φύλο"},
    {"ΑΜΚΑ", "ΑΜΚΑ"},
    {"Διεύθυνση", "Διεύθυνση"},
    {"Τηλέφωνο", "Τηλέφωνο"},
    {"Κωδικός ΝΠΣ", "Κωδικός ΝΠΣ"},
    {"Κλίνη", "Κλίνη", "Κωδικός Κλινικής"},
    {"Ημ/νια εισόδου", "Ημ/νια εισόδου"},
    {"Ημ/νια εξόδου", "Ημ/νια εξόδου", "Ώρα εξόδου"},
    {"Κύρια ασφάλιση", "Κύρια ασφάλιση"},
    {"Δευτερεύουσα ασφάλιση", "Δευτερεύουσα ασφάλιση"},
    {"Ποσοστό συμμετοχής", "Ποσοστό συμμετοχής"},
    {"Θεράπων ιατρός", "Θεράπων"},
    // The print template spells it with a capital Σ.
    {"Θεράπων στο ΝΠΣ", "Θεράπων Στο ΝΠΣ"},
    {"Συνθεράπων", "Συνθεράπων"},
    {"Έκβαση", "Έκβαση"},
};

// A heading and its text, left out when the note has none.
void printSection(QString &html, const QString &heading, const QString &body)
{
    if (!body.isEmpty())
        html += QStringLiteral("<h3>%1</h3><p>%2</p>").arg(htmlText(heading), body);
}

// A list of the note ({"Κωδικός", "Περιγραφή"} items) as lines of text; the
// primary diagnosis is marked.
QString printItems(const Json &note, const char *key)
{
    const auto it = note.find(key);
    if (it == note.end() || !it->is_array())
        return {};
    QStringList lines;
    for (const Json &item : *it) {
        QString line = QString::fromStdString(textField(item, "Κωδικός") + " " + textField(item, "Περιγραφή")).trimmed();
        const auto primary = item.is_object() ? item.find("PrimaryFlag") : item.end();
        if (item.is_object() && primary != item.end() && primary->is_boolean() && primary->get<bool>())
            line += QStringLiteral(" (κύρια)");
        if (!line.isEmpty())
            lines << htmlText(line);
    }
    return lines.join(QStringLiteral("<br>"));
}

// Two texts joined by a space, either of them possibly empty.
QString printJoined(const QString &a, const QString &b) { return (a + QLatin1Char(' ') + b).trimmed(); }

// The certificate of one note, as HTML for QTextDocument.
QString certificateHtml(const Json &note)
{
    QString html = QStringLiteral("<h2>Εξιτήριο</h2>");
    html += QStringLiteral("<p>%1</p>").arg(htmlText(printJoined(QStringLiteral("Κλινική:"), printText(note, "Κλινική"))));
    html += QStringLiteral("<table cellpadding=\"3\">");
    for (const PrintLine &line : kPrintLines) {
        const QString value = line.then ? printJoined(printText(note, line.key), printText(note, line.then)) : printText(note, line.key);
        if (!value.isEmpty())
            html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(htmlText(QString::fromUtf8(line.label)), htmlText(value));
    }
    html += QStringLiteral("</table>");
    printSection(html, QStringLiteral("Διαγνώσεις εξόδου (ICD-10)"), printItems(note, "Διαγνώσεις εξόδου (ICD-10)"));
    printSection(html, QStringLiteral("Ιατρικές πράξεις"), printItems(note, "Ιατρικές πράξεις"));
    printSection(html, QStringLiteral("Ιστορικό νοσηλείας"), htmlText(printText(note, "Ιστορικό νοσηλείας")));
    printSection(html, QStringLiteral("Οδηγίες εξόδου"), htmlText(printText(note, "Οδηγίες εξόδου")));
    printSection(html, QStringLiteral("Επανέλεγχος"), htmlText(printText(note, "FollowUps")));
    return html;
}

// The certificates of the notes, one to a page, as one PDF.
QByteArray certificatesPdf(const Json &notes)
{
    QString html;
    for (const Json &note : notes) {
        if (!html.isEmpty())
            html += QStringLiteral("<div style=\"page-break-before: always\"></div>");
        html += certificateHtml(note);
    }
    return htmlPdf(html, QStringLiteral("Εξιτήριο"));
}

} // namespace

DEVSERVER_ROUTES(icd10_printing)
{
    const auto icd10 = std::make_shared<Json>(ctx.loadData("icd10.json"));

    // Pages as asked through the paging headers (the client asks for one page
    // that holds everything).
    server.Get("/icd10", [icd10](const httplib::Request &req, httplib::Response &res) {
        const PageAsked paging = pageAsked(req.get_header_value("X-Paging-Page"), req.get_header_value("X-Paging-PageSize"), "X-Paging-Page",
                                           "X-Paging-PageSize", (long long)icd10->size(), (long long)icd10->size());
        if (pagingRefused(req, res, paging))
            return;
        const Json &codes = *icd10;
        Json out = Json::array();
        const auto [first, last] = pageRows(paging, codes.size());
        for (std::size_t i = first; i < last; ++i)
            out.push_back(codes.at(i));
        sendJson(res, 200, out);
    });

    // The one template the client prints is the discharge certificate.
    server.Post("/printing", [](const httplib::Request &req, httplib::Response &res) {
        if (req.get_param_value("templateName") != "Eksitirio") {
            sendJson(res, 404, errorEnvelope("Unknown template"));
            return;
        }
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const auto notes = body->find("Ασθενείς");
        if (notes == body->end() || !notes->is_array() || notes->empty()) {
            sendJson(res, 400, errorEnvelope("\"Ασθενείς\" must hold the note to print."));
            return;
        }
        for (const Json &note : *notes)
            if (!note.is_object()) {
                sendJson(res, 400, errorEnvelope("Every entry of \"Ασθενείς\" must be a note (an object)."));
                return;
            }
        const QByteArray pdf = certificatesPdf(*notes);
        res.status = 200;
        res.set_content(pdf.constData(), std::size_t(pdf.size()), "application/pdf");
    });
}
