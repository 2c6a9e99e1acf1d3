// Laboratory results N907: the search's criteria, the grouping of the reply
// into day-and-code blocks, failures with a retry, and opening a stored result.

#include "forms_fixture.h"

#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n907_quorix/quorix_results.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QPushButton>

namespace {

// NPS-2 stands before NPS-1 and two codes share one name, so a list that is neither sorted nor
// freed of repeats gives itself away: three codes, but only two different names.
const QByteArray kN907Reference = R"({
    "patients": {"NPS-2": "Δημήτρης Καραγιάννης", "NPS-1": "Αλεξάνδρα Ιωάννου", "NPS-3": "Αλεξάνδρα Ιωάννου"},
    "enums": {"YesNo": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}],
              "LaboratoryTestVisibility": [{"description": "Ορατή", "value": "V"}],
              "LabEvaluation": [{"description": "High", "value": "H"}],
              "LaboratoryTestPendingImportance": [{"description": "Υψηλή", "value": "3"}]}
})";

// Builds one row of the reply. Dates are written day first with seconds, as in "01/02/2024
// 08:00:00". The include argument is ΝΑΙ or ΟΧΙ and decides whether the category gets its own
// title line. Without a link the key is still there, with a JSON null.
Json row(const char *code, const char *date, const char *category, const char *include, const char *test, const char *value,
         const char *evaluation, const char *link = nullptr)
{
    return Json{{"Κωδικός ΝΠΣ", code}, {"Ημερομηνία αίτησης", date}, {"Αποτέλεσμα", value}, {"Αξιολόγηση", evaluation},
                {"Εργαστηριακή Εξέταση", test}, {"Κατηγορία εξέτασης", category},
                {"Εμφάνιση κατηγορίας ως τίτλος στο απαντητικό", include},
                {"Result PDF Link", link ? Json(link) : Json(nullptr)}, {"Φυσ Τιμές", nullptr}, {"Μονάδες", "mg/dl"},
                {"Deleted", nullptr}};
}

// Wraps the rows as {"entity": [...]} inside the server's usual envelope, so an empty array still
// gives a reply that has an entity.
QByteArray entityOf(const Json &rows) { return FormsBackend::envelope(QByteArray::fromStdString(Json{{"entity", rows}}.dump())); }

// A line as text: "H:title", "S:title", "I:title|result|#colour|file".
QStringList linesOf(const QList<N907Line> &lines)
{
    // Flattens the model's lines so that one QCOMPARE checks order, text, colour and file mark
    // together. HexArgb writes the alpha first, so opaque black reads #ff000000, and an item with
    // no file link simply ends after its colour.
    QStringList out;
    for (const N907Line &l : lines) {
        switch (l.kind) {
        case N907Line::Kind::Header: out << QStringLiteral("H:") + l.title; break;
        case N907Line::Kind::Subheader: out << QStringLiteral("S:") + l.title; break;
        case N907Line::Kind::Item:
            out << QStringLiteral("I:%1|%2|%3%4").arg(l.title, l.result, l.colour.name(QColor::HexArgb),
                                                      l.fileLink ? QStringLiteral("|file") : QString());
            break;
        }
    }
    return out;
}

// One page with its own fixture server. The reply and status given here answer each search until a
// test registers another answer for the same route. The page pointer is not deleted here, and it
// is used only while b is alive.
struct OpenedResults {
    FormsBackend b;
    QuorixResults *page;
    // Both answers are registered before the page opens, so a request sent during opening already
    // finds its reply. The default is a successful search with no rows.
    explicit OpenedResults(const QByteArray &reply = entityOf(Json::array()), int status = 200)
    {
        b.server.on("GET", "/screen/n907/data", FixtureServer::Reply::json(FormsBackend::envelope(kN907Reference)));
        b.server.on("POST", "/screen/n907", FixtureServer::Reply::json(reply, status));
        page = b.open<QuorixResults>();
    }
    // Clicks the real button and waits until the page is idle, so the request and its reply are
    // over when the caller goes on. The button is hidden while results show, so a second search
    // needs the back button first. A QVERIFY that fails in here leaves only this helper, not the
    // calling test.
    void search()
    {
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
    }
    // Reads the newest search request, so after two searches it gives the second body. It needs at
    // least one search to have been sent, because back() on an empty list is undefined. The
    // opening request to /screen/n907/data is not counted among these.
    Json lastBody() const { return bodyJson(b.requestsTo("/screen/n907").back()); }
};

} // namespace

// QtTest runs each slot as a test, and a slot named with _data fills the table that its namesake
// reads through QFETCH, once per row. Each test builds its own OpenedResults, so no criterion,
// reply or recorded request passes from one to the next.
class TestN907Quorix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noCriteriaSendsElevenNulls()
    {
        OpenedResults r;
        QVERIFY(FormsBackend::loaded(r.page));
        r.search();
        const Json expected = Json::parse(R"({"Κωδικός ΝΠΣ":null,"Ονοματεπώνυμο":null,"Ημερομηνία έναρξης":null,"Ημερομηνία λήξης":null,
            "Μόνο νέα αποτελέσματα":null,"Με εκκρεμότητες":null,"Να φαίνονται τα πεδία χωρίς αποτέλεσμα":null,
            "Null values visible":null,"Visibility":null,"Αξιολόγηση":null,"Βαρύτητα εκκρεμότητας":null})");
        // Whole dumps are compared, so an extra key fails just as a missing one does. Both sides
        // go through parse and dump, which makes the line breaks in the literal above harmless.
        QCOMPARE(r.lastBody().dump(), expected.dump());
        QCOMPARE(r.b.requestsTo("/screen/n907")[0].header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    }

    void oneDateInBothKeys()
    {
        OpenedResults r;
        QVERIFY(FormsBackend::loaded(r.page));
        // The field takes day first and the request carries year first: 05/03/2024 must become
        // 2024-03-05. Day and month are both below 13, so a swapped reading would give the valid
        // but wrong 2024-05-03 and be caught.
        r.page->criterion(QStringLiteral("Συγκεκριμένη ημερομηνία αίτησης"))->setText(QStringLiteral("05/03/2024"));
        r.search();
        // A single date is sent as a range of one day, with the same value as its start and its
        // end.
        QCOMPARE(r.lastBody()["Ημερομηνία έναρξης"], Json("2024-03-05"));
        QCOMPARE(r.lastBody()["Ημερομηνία λήξης"], Json("2024-03-05"));
    }

    // The results fill the page down to its foot; the back button sits
    // beside them, so no band is kept free for it under them.
    void resultsFillTheRest()
    {
        OpenedResults r(entityOf(Json::array({row("NPS-1", "01/02/2024 08:00:00", "Β", "ΝΑΙ", "Γ", "1", "Normal")})));
        QVERIFY(FormsBackend::loaded(r.page));
        r.search();
        QCOMPARE(r.page->mode(), QuorixResults::Mode::Results);
        QVERIFY(r.page->resultsView()->isVisible());
        const int room = FormsBackend::roomBelow(r.page, r.page->resultsView());
        // A result from 0 to 16 passes, which leaves space for a small margin but not for a row of
        // buttons. The measured value is printed when the check fails.
        QVERIFY2(room >= 0 && room <= 16, qPrintable(QString::number(room)));
        QVERIFY(FormsBackend::clearOf(r.page->resultsView(), r.page->backButton()));
        saveForGallery(r.page->window(), QStringLiteral("n907_results"));
    }

    void codeAndNameAreAlternatives_data()
    {
        // Both orders are tried because the rule depends on which field was chosen last, not on
        // one field outranking the other.
        QTest::addColumn<bool>("codeFirst");
        QTest::newRow("name after code") << true;
        QTest::newRow("code after name") << false;
    }

    void codeAndNameAreAlternatives()
    {
        QFETCH(bool, codeFirst);
        OpenedResults r;
        QVERIFY(FormsBackend::loaded(r.page));
        // The name field is looked up by its label on the page, Ονοματεπώνυμο Ασθενή, while the
        // request below uses the shorter key Ονοματεπώνυμο.
        widgets::OVSelect *code = r.page->criterionSelect(QStringLiteral("Κωδικός ΝΠΣ"));
        widgets::OVSelect *name = r.page->criterionSelect(QStringLiteral("Ονοματεπώνυμο Ασθενή"));
        // Offered sorted, each name once.
        QCOMPARE(code->dropdown()->model()->index(0, 0).data().toString(), QStringLiteral("NPS-1"));
        // The reference data has three patients, but NPS-1 and NPS-3 have the same name, which
        // leaves two entries.
        QCOMPARE(name->dropdown()->model()->rowCount(), 2);
        if (codeFirst) {
            QVERIFY(tapDropdownItem(code->dropdown(), QStringLiteral("NPS-2")));
            QVERIFY(tapDropdownItem(name->dropdown(), QStringLiteral("Αλεξάνδρα Ιωάννου")));
        } else {
            QVERIFY(tapDropdownItem(name->dropdown(), QStringLiteral("Αλεξάνδρα Ιωάννου")));
            QVERIFY(tapDropdownItem(code->dropdown(), QStringLiteral("NPS-2")));
        }
        r.search();
        // The later choice empties the earlier one. With the code first, NPS-2 is dropped and only
        // the name is sent; with the name first, the name becomes null and NPS-2 is sent.
        QCOMPARE(r.lastBody()["Κωδικός ΝΠΣ"], codeFirst ? Json(nullptr) : Json("NPS-2"));
        QCOMPARE(r.lastBody()["Ονοματεπώνυμο"], codeFirst ? Json("Αλεξάνδρα Ιωάννου") : Json(nullptr));
    }

    void grouping_data()
    {
        // The rows travel as JSON text and the expected lines in the notation of linesOf.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("lines");
        const char *store = "https://drive.google.com/file/d/abc/view";
        // The reply lists 1 February before 3 February, and the blocks must come out the other way
        // round. Both days hold the same category, and its title is repeated because each block
        // starts its categories afresh.
        QTest::newRow("newer day first")
            << QByteArray::fromStdString(Json::array({row("NPS-1", "01/02/2024 08:00:00", "Βιοχημικές", "ΝΑΙ", "Γλυκόζη", "88", "Normal"),
                                                      row("NPS-1", "03/02/2024 09:00:00", "Βιοχημικές", "ΝΑΙ", "CRP", "46", "Critically High")})
                                             .dump())
            << QStringList{"H:03/02/2024 - NPS-1", "S:Βιοχημικές", "I:CRP|46|#ffd32f2f", "H:01/02/2024 - NPS-1", "S:Βιοχημικές",
                           "I:Γλυκόζη|88|#ff000000"};
        // The rows arrive as NPS-1, NPS-3, NPS-1 and must be gathered into two blocks, with the
        // NPS-1 rows in the order of the reply. The times 07:55 and 11:20 do not appear in the
        // headers, as only the day counts. ΟΧΙ on each row means no category titles.
        QTest::newRow("two codes on a day")
            << QByteArray::fromStdString(Json::array({row("NPS-1", "05/12/2026 07:55:00", "Ούρα", "ΟΧΙ", "Ειδικό βάρος", "1.020", "Normal"),
                                                      row("NPS-3", "05/12/2026 11:20:00", "Ούρα", "ΟΧΙ", "Ειδικό βάρος", "1.030", "High"),
                                                      row("NPS-1", "05/12/2026 07:55:00", "Ούρα", "ΟΧΙ", "pH", "6", "Low")})
                                             .dump())
            << QStringList{"H:05/12/2026 - NPS-1", "I:Ειδικό βάρος|1.020|#ff000000", "I:pH|6|#ff1e8fff", "H:05/12/2026 - NPS-3",
                           "I:Ειδικό βάρος|1.030|#fff08080"};
        // The first category opens with ΟΧΙ, so it gets no title even though its second row says
        // ΝΑΙ. Πήξη opens with ΝΑΙ and gets one.
        QTest::newRow("subheader follows the category's first row")
            << QByteArray::fromStdString(Json::array({row("NPS-2", "02/12/2026 09:40:00", "Γενική αίματος", "ΟΧΙ", "Αιμοσφαιρίνη", "12", "Normal"),
                                                      row("NPS-2", "02/12/2026 09:40:00", "Γενική αίματος", "ΝΑΙ", "Αιμοπετάλια", "95", "Critically Low"),
                                                      row("NPS-2", "02/12/2026 09:40:00", "Πήξη", "ΝΑΙ", "INR", "1.1", "Eval not Applicable")})
                                             .dump())
            << QStringList{"H:02/12/2026 - NPS-2", "I:Αιμοσφαιρίνη|12|#ff000000", "I:Αιμοπετάλια|95|#ff2196f3", "S:Πήξη",
                           "I:INR|1.1|#ffc0c0c0"};
        // With an empty value, the link itself is shown as the result. Only the first row is
        // marked as a file: the second host merely begins with the store's name, and the third is
        // another host altogether. An evaluation outside the known ones, or an empty one, is drawn
        // in black.
        QTest::newRow("PDF links, the store's exact host only")
            << QByteArray::fromStdString(Json::array({row("NPS-2", "02/12/2026 09:40:00", "Ούρα", "ΟΧΙ", "Καλλιέργεια", "", "Not Evaluated", store),
                                                      row("NPS-2", "02/12/2026 09:40:00", "Ούρα", "ΟΧΙ", "Άλλη", "", "Ελεγχόμενο",
                                                          "https://drive.google.com.evil.org/file/d/x"),
                                                      row("NPS-2", "02/12/2026 09:40:00", "Ούρα", "ΟΧΙ", "Τρίτη", "", "", "https://example.org/r.pdf")})
                                             .dump())
            << QStringList{"H:02/12/2026 - NPS-2", QStringLiteral("I:Καλλιέργεια|%1|#ff808080|file").arg(QString::fromUtf8(store)),
                           "I:Άλλη|https://drive.google.com.evil.org/file/d/x|#ff000000", "I:Τρίτη|https://example.org/r.pdf|#ff000000"};
    }

    void grouping()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, lines);
        // The table holds bare rows, so the entity key is added here as text before the envelope
        // goes round it.
        OpenedResults r(FormsBackend::envelope("{\"entity\": " + rows + "}"));
        QVERIFY(FormsBackend::loaded(r.page));
        r.search();
        QCOMPARE(r.page->mode(), QuorixResults::Mode::Results);
        QCOMPARE(linesOf(r.page->resultsModel()->lines()), lines);
        QVERIFY(r.page->resultsView()->isVisible());
        QVERIFY(r.page->backButton()->isVisible());
        QVERIFY(!r.page->searchButton()->isVisible());
        // The picture is saved for one row of the table only. The tag is a plain C string, so it
        // is compared through QByteArray to match the text and not the pointer.
        if (QTest::currentDataTag() == QByteArray("two codes on a day")) {
            saveForGallery(r.b.win.window.get(), QStringLiteral("forms_n907_results"));
        }
        // Back to the search: the criteria stay, the results go.
        QTest::mouseClick(r.page->backButton(), Qt::LeftButton);
        QCOMPARE(r.page->mode(), QuorixResults::Mode::Search);
        QCOMPARE(r.page->resultsModel()->rowCount(), 0);
    }

    void emptyEntity()
    {
        // The default reply has an entity with no rows. That counts as a successful search with
        // its own message, unlike a reply with no entity at all, which failedSearchThenRetry
        // expects to be an error.
        OpenedResults r;
        QVERIFY(FormsBackend::loaded(r.page));
        r.search();
        QCOMPARE(r.page->mode(), QuorixResults::Mode::Results);
        QVERIFY(r.page->emptyResults()->isVisible());
        QCOMPARE(r.page->emptyResults()->text(), QuorixResults::kNoResults);
    }

    void failedSearchThenRetry_data()
    {
        // Each row is a reply, its HTTP status, whether the upgrade notice is expected, and the
        // hint text. Most of them arrive with status 200, so the page must judge the body and not
        // just the status.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("upgrade");
        QTest::addColumn<QString>("hint"); // what the error view tells the user
        const QString unreadable = OVError::kUnreadableReplyText;
        // The date is year first and has no seconds, unlike the day-first form that the rows use.
        // One such row turns the whole reply into an error instead of being left out.
        QTest::newRow("a bad row date")
            << entityOf(Json::array({row("NPS-1", "2024-02-01 08:00", "Β", "ΝΑΙ", "Γ", "1", "Normal")})) << 200 << false
            << unreadable;
        // Μονάδες is the number 7 where text is expected, which also makes the whole reply
        // unreadable.
        QTest::newRow("a column that is no text")
            << QByteArray(FormsBackend::envelope(R"({"entity": [{"Κωδικός ΝΠΣ": "NPS-1", "Μονάδες": 7}]})")) << 200 << false
            << unreadable;
        // A message sent by the server is shown to the user as it stands.
        QTest::newRow("no entity") << FormsBackend::errorEnvelope("Σφάλμα αναζήτησης") << 200 << false << "Σφάλμα αναζήτησης";
        // A reply came, so the network is not what to check.
        QTest::newRow("neither entity nor error") << FormsBackend::envelope("{}") << 200 << false << unreadable;
        // An empty message would leave the user with a blank hint, so the general text for an
        // unreadable reply takes its place.
        QTest::newRow("an empty error message")
            << QByteArray(R"({"responseEntity": {}, "error": {"errorMessage": ""}})") << 200 << false << unreadable;
        // Status 412 leads to the upgrade notice. Its hint is left empty because the test does not
        // compare hints in that case.
        QTest::newRow("412") << QByteArray("{}") << 412 << true << "";
        QTest::newRow("500") << QByteArray("") << 500 << false << OVError::kServerFailureText;
    }

    void failedSearchThenRetry()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(bool, upgrade);
        QFETCH(QString, hint);
        OpenedResults r(reply, status);
        QVERIFY(FormsBackend::loaded(r.page));
        // A criterion is filled in so that the comparison of the two bodies at the end has a real
        // value to lose.
        r.page->criterion(QStringLiteral("Κωδικός ΝΠΣ"))->setText(QStringLiteral("NPS-1"));
        r.search();
        QCOMPARE(r.page->state(), FormPage::State::Error);
        QCOMPARE(r.page->errorView()->showsUpgradeNotice(), upgrade);
        if (!upgrade)
            QCOMPARE(r.page->errorView()->hintLabel()->text(), hint);
        if (QTest::currentDataTag() == QByteArray("no entity"))
            QCOMPARE(r.page->errorView()->errorText(), QStringLiteral("Σφάλμα αναζήτησης"));
        // The good answer must be in place before the retry is clicked, since the click sends the
        // request at once to the same route.
        r.b.server.on("POST", "/screen/n907", FixtureServer::Reply::json(entityOf(Json::array({row("NPS-1", "01/02/2024 08:00:00", "Β", "ΝΑΙ", "Γ", "1", "Normal")}))));
        // The 412 case ends here; the retry is checked only for the other failures.
        if (!upgrade) {
            QVERIFY(r.page->errorView()->retryButton());
            QTest::mouseClick(r.page->errorView()->retryButton(), Qt::LeftButton);
            QVERIFY(FormsBackend::idle(r.page));
            QCOMPARE(r.page->state(), FormPage::State::Loaded);
            QCOMPARE(r.page->mode(), QuorixResults::Mode::Results);
            const auto sent = r.b.requestsTo("/screen/n907");
            // Exactly two requests: the failed one and its retry. The bodies must match to the
            // byte, so the retry repeats the search with the criteria it had.
            QCOMPARE(sent.size(), size_t(2));
            QCOMPARE(sent[1].body, sent[0].body);
        }
    }

    void choiceInAClosedPanelIsSent()
    {
        OpenedResults r;
        QVERIFY(FormsBackend::loaded(r.page));
        QVERIFY(!r.page->extraPanel()->isVisible());
        QTest::mouseClick(r.page->extraHeader(), Qt::LeftButton);
        QVERIFY(r.page->extraPanel()->isVisible());
        QVERIFY(tapDropdownItem(r.page->criterionSelect(QStringLiteral("Μόνο νέα αποτελέσματα"))->dropdown(), QStringLiteral("ΝΑΙ")));
        QVERIFY(tapDropdownItem(r.page->criterionSelect(QStringLiteral("Αξιολόγηση"))->dropdown(), QStringLiteral("High")));
        // The panel is closed again before searching, because hiding a field must not drop its
        // value from the request.
        QTest::mouseClick(r.page->extraHeader(), Qt::LeftButton);
        QVERIFY(!r.page->extraPanel()->isVisible());
        r.search();
        QCOMPARE(r.lastBody()["Μόνο νέα αποτελέσματα"], Json("ΝΑΙ"));
        QCOMPARE(r.lastBody()["Αξιολόγηση"], Json("High"));
        // A criterion nobody touched stays null, which shows that the two choices did not spill
        // over into their neighbour.
        QCOMPARE(r.lastBody()["Με εκκρεμότητες"], Json(nullptr));
        // The clear button empties every criterion.
        QTest::mouseClick(r.page->backButton(), Qt::LeftButton);
        // The panel is still closed at this point, so clearing too has to reach fields that are
        // out of sight.
        QTest::mouseClick(r.page->clearButton(), Qt::LeftButton);
        r.search();
        QCOMPARE(r.lastBody()["Μόνο νέα αποτελέσματα"], Json(nullptr));
        QCOMPARE(r.lastBody()["Αξιολόγηση"], Json(nullptr));
    }

    // The search fields keep their own height, with the extra criteria
    // closed or open: the room left over stays below them.
    void searchFieldsAreNotStretched_data()
    {
        QTest::addColumn<bool>("extraOpen");
        QTest::newRow("extra criteria closed") << false;
        QTest::newRow("extra criteria open") << true;
    }
    void searchFieldsAreNotStretched()
    {
        QFETCH(bool, extraOpen);
        OpenedResults r;
        QVERIFY(FormsBackend::loaded(r.page));
        if (extraOpen)
            QTest::mouseClick(r.page->extraHeader(), Qt::LeftButton);
        QCOMPARE(r.page->extraPanel()->isVisible(), extraOpen);
        // Opening the panel only asks for a new layout. The pending events are handled first so
        // that the heights read below are the final ones.
        QCoreApplication::processEvents();
        int shown = 0;
        // findChildren also returns the fields inside a closed panel. They are skipped, as a
        // hidden widget may not have been given its real size yet.
        for (auto *field : r.page->findChildren<OVFieldFrame *>()) {
            if (!field->isVisible())
                continue;
            ++shown;
            QVERIFY2(field->height() <= field->sizeHint().height(),
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(field->caption()).arg(field->height()).arg(field->sizeHint().height())));
        }
        // Without this count the loop would pass even if it had found no visible field to measure.
        QVERIFY(shown >= 2);
    }

    // The date's clear button shows only while a date is set.
    void dateClearButtonOnlyWithADate()
    {
        OpenedResults r;
        QVERIFY(FormsBackend::loaded(r.page));
        QTest::mouseClick(r.page->extraHeader(), Qt::LeftButton);
        auto *date = r.page->findChild<widgets::OVDatePicker *>();
        QVERIFY(date && date->clearButton());
        // isVisible is false for a widget whose parent is hidden. The picker itself is checked
        // first, so that the hidden clear button on the next line means no date and not a closed
        // panel.
        QVERIFY(date->isVisible());
        QVERIFY(!date->clearButton()->isVisible());
        // pick() is a coroutine that ends only once its dialog is answered. The task is therefore
        // kept while the dialog is found and accepted, and waited for afterwards; waiting first
        // would never return.
        auto task = date->pick();
        auto *d = openDialog<OVDateDialog>(r.b.win.window.get());
        QVERIFY(d);
        d->calendar()->setSelectedDate(QDate(2025, 2, 3));
        d->accept();
        QCoro::waitFor(std::move(task));
        // 3 February 2025 is shown day first, as 03/02/2025.
        QCOMPARE(date->display()->text(), QStringLiteral("03/02/2025"));
        QVERIFY(date->clearButton()->isVisible());
        QTest::mouseClick(date->clearButton(), Qt::LeftButton);
        QCOMPARE(date->display()->text(), QString());
        QVERIFY(!date->clearButton()->isVisible());
        // A clear of the whole search empties the date and hides the button too.
        date->display()->setFocus();
        // This time no day is selected, and accepting the dialog as it opens is enough to set a
        // date. Only the clear button is checked, because the date itself is not fixed by the
        // test.
        task = date->pick();
        d = openDialog<OVDateDialog>(r.b.win.window.get());
        QVERIFY(d);
        d->accept();
        QCoro::waitFor(std::move(task));
        QVERIFY(date->clearButton()->isVisible());
        QTest::mouseClick(r.page->clearButton(), Qt::LeftButton);
        QVERIFY(!date->clearButton()->isVisible());
    }

    // A long list of results scrolls down only: each row is as wide as the
    // list, with no horizontal scroll bar.
    void resultRowsFitTheListsWidth()
    {
        // Forty rows of the same day, code and category form a single block, long enough to need
        // the vertical scroll bar, which itself takes width from the rows.
        Json rows = Json::array();
        for (int i = 0; i < 40; ++i)
            rows.push_back(row("NPS-1", "01/02/2024 08:00:00", "Αιματολογικές", "ΝΑΙ", "Εξέταση", "12", "Normal"));
        OpenedResults r(entityOf(rows));
        QVERIFY(FormsBackend::loaded(r.page));
        r.search();
        QListView *view = r.page->resultsView();
        // The bar appears only after the view has laid out its rows, so the check is repeated
        // until it holds or times out.
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        // A hidden bar can still have a range to scroll through, so its maximum must be 0 as well.
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        // Index 0 is the block's header and index 1 the category title. The width is compared with
        // the viewport, which leaves out the vertical scroll bar.
        QCOMPARE(view->visualRect(r.page->resultsModel()->index(1)).width(), view->viewport()->width());
    }

    void fileButtonOpensTheStoredResult()
    {
        const char *store = "https://drive.google.com/file/d/lab-42/view";
        OpenedResults r(entityOf(Json::array({row("NPS-1", "01/02/2024 08:00:00", "Ούρα", "ΟΧΙ", "Καλλιέργεια", "", "Normal", store)})));
        // Only the request is checked in this test, not what the page does with this answer.
        r.b.server.on("POST", "/acquireImage", FixtureServer::Reply::json(R"({"base64Document": ""})"));
        QVERIFY(FormsBackend::loaded(r.page));
        r.search();
        QListView *view = r.page->resultsView();
        QCoreApplication::processEvents();
        // The category is marked ΟΧΙ, so no title line comes between the header at index 0 and the
        // item at index 1.
        const QModelIndex item = r.page->resultsModel()->index(1);
        const QRect rowRect = view->visualRect(item);
        // A tap on the test's name opens nothing; a tap on the file button opens it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rowRect.left() + 30, rowRect.top() + 18));
        // That nothing was sent can only be told once the network has settled; checked straight
        // after the tap, a late request would be missed.
        QVERIFY(networkSettled());
        QVERIFY(r.b.requestsTo("/acquireImage").empty());
        // The delegate's own function gives the button's place, so the test follows any change in
        // the drawing. It is handed the top 36 of the row at full width. The tap on the name was
        // 18 down, the middle of that same band, so the two taps differ in where they fall across
        // the row.
        const QRect button = N907ResultsDelegate::fileButtonRect(QRect(rowRect.topLeft(), QSize(rowRect.width(), 36)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        // The request leaves some time after the click, hence the repeated check. The size of 1
        // also rules out that the first tap sent one.
        QTRY_COMPARE(r.b.requestsTo("/acquireImage").size(), size_t(1));
        QCOMPARE(bodyJson(r.b.requestsTo("/acquireImage")[0])["driveLink"], Json(store));
    }
};

// Supplies main(), which creates the application and runs the slots. The moc file is included
// below because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// unit.
QTEST_MAIN(TestN907Quorix)
#include "tst_n907_quorix.moc"
