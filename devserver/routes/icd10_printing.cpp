// The ICD-10 list of the diagnosis picker and the print template of the
// discharge note: the certificate is the note it is sent, rendered into a PDF
// with Qt's own PDF writer.

#include "devserver.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

using namespace devserver;

namespace {

QString printText(const Json &note, const char *key) { return QString::fromStdString(textField(note, key)).trimmed(); }

// A text of the note as it prints: escaped, its lines kept.
QString printHtml(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// One line of the certificate's table, left out when the note has no value.
void printLine(QString &html, const QString &label, const QString &value)
{
    if (!value.isEmpty())
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(printHtml(label), printHtml(value));
}

// A heading and its text, left out when the note has none.
void printSection(QString &html, const QString &heading, const QString &body)
{
    if (!body.isEmpty())
        html += QStringLiteral("<h3>%1</h3><p>%2</p>").arg(printHtml(heading), body);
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
            lines << printHtml(line);
    }
    return lines.join(QStringLiteral("<br>"));
}

// Two texts joined by a space, either of them possibly empty.
QString printJoined(const QString &a, const QString &b) { return (a + QLatin1Char(' ') + b).trimmed(); }

// The certificate of one note, as HTML for QTextDocument.
QString certificateHtml(const Json &note)
{
    QString html = QStringLiteral("<h2>Εξιτήριο</h2>");
    html += QStringLiteral("<p>%1</p>").arg(printHtml(printJoined(QStringLiteral("Κλινική:"), printText(note, "Κλινική"))));
    html += QStringLiteral("<table cellpadding=\"3\">");
    printLine(html, QStringLiteral("Ονοματεπώνυμο"), printText(note, "Ονοματεπώνυμο"));
    printLine(html, QStringLiteral("Πατρώνυμο"), printText(note, "Πατρώνυμο"));
    printLine(html, QStringLiteral("Ημ/νια γέννησης"), printText(note, "Ημ/νια γέννησης"));
    printLine(html, QStringLiteral("Φύλο"), printText(note, "Φύλο"));
    printLine(html, QStringLiteral("ΑΜΚΑ"), printText(note, "ΑΜΚΑ"));
    printLine(html, QStringLiteral("Διεύθυνση"), printText(note, "Διεύθυνση"));
    printLine(html, QStringLiteral("Τηλέφωνο"), printText(note, "Τηλέφωνο"));
    printLine(html, QStringLiteral("Κωδικός ΝΠΣ"), printText(note, "Κωδικός ΝΠΣ"));
    printLine(html, QStringLiteral("Κλίνη"), printJoined(printText(note, "Κλίνη"), printText(note, "Κωδικός Κλινικής")));
    printLine(html, QStringLiteral("Ημ/νια εισόδου"), printText(note, "Ημ/νια εισόδου"));
    printLine(html, QStringLiteral("Ημ/νια εξόδου"), printJoined(printText(note, "Ημ/νια εξόδου"), printText(note, "Ώρα εξόδου")));
    printLine(html, QStringLiteral("Κύρια ασφάλιση"), printText(note, "Κύρια ασφάλιση"));
    printLine(html, QStringLiteral("Δευτερεύουσα ασφάλιση"), printText(note, "Δευτερεύουσα ασφάλιση"));
    printLine(html, QStringLiteral("Ποσοστό συμμετοχής"), printText(note, "Ποσοστό συμμετοχής"));
    printLine(html, QStringLiteral("Θεράπων ιατρός"), printText(note, "Θεράπων"));
    printLine(html, QStringLiteral("Θεράπων στο ΝΠΣ"), printText(note, "Θεράπων Στο ΝΠΣ"));
    printLine(html, QStringLiteral("Συνθεράπων"), printText(note, "Συνθεράπων"));
    printLine(html, QStringLiteral("Έκβαση"), printText(note, "Έκβαση"));
    html += QStringLiteral("</table>");
    printSection(html, QStringLiteral("Διαγνώσεις εξόδου (ICD-10)"), printItems(note, "Διαγνώσεις εξόδου (ICD-10)"));
    printSection(html, QStringLiteral("Ιατρικές πράξεις"), printItems(note, "Ιατρικές πράξεις"));
    printSection(html, QStringLiteral("Ιστορικό νοσηλείας"), printHtml(printText(note, "Ιστορικό νοσηλείας")));
    printSection(html, QStringLiteral("Οδηγίες εξόδου"), printHtml(printText(note, "Οδηγίες εξόδου")));
    printSection(html, QStringLiteral("Επανέλεγχος"), printHtml(printText(note, "FollowUps")));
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
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QStringLiteral("Εξιτήριο"));
        writer.setCreator(QStringLiteral("orvanta-devserver"));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
    }
    return pdf;
}

} // namespace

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
