// The leave request (N904) on the loopback fixture: the body in its order,
// dates as the backend reads them, one time stamp, the page closing on
// success, and a refusal that keeps the form.

#include "forms_fixture.h"

#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n904_dutty_off/dutty_off_form_page.h"
#include "utils/config.h"

#include "support/spoiled_reply.h"
#include "support/user_input.h"
#include "ui/core/widgets/ov_error.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// fill() sets the enum values listed here, body() expects them in the request, and the staff names
// are the ones the tests put in as substitutes, so a change here has to be carried there too.
const QByteArray kLeaveReference = FormsBackend::envelope(R"({
    "staff": ["Μαρία Νικολάου", "Πέτρος Αλεξίου"],
    "enums": {"DutyOffTypeOfAbsence": [{"description": "Κανονική άδεια", "value": "REGULAR"}],
              "DutyOffReason": [{"description": "Συνέδριο", "value": "CONFERENCE"}],
              "DutyOffApplicationSeverity": [{"description": "Επείγουσα", "value": "URGENT"}]}
})");

// Opens the leave page over a plain widget, with the reference data already served. page is a raw
// pointer and a successful save closes the page, so a test that looks at it after such a save
// holds it in a QPointer instead.
struct LeaveForm {
    FormsBackend b;
    // The page that must be current again after a successful save; the tests tell "closed" from
    // "kept" by comparing it with the navigator's current page.
    QWidget *beneath = new QWidget;
    DuttyOffFormPage *page = nullptr;

    LeaveForm()
    {
        // Registered before the page is opened, so the page's read of the reference data cannot go
        // out ahead of its answer.
        b.server.on("GET", "/screen/dutyoff/data", FixtureServer::Reply::json(kLeaveReference));
        b.win.nav->push(beneath);
        page = b.open<DuttyOffFormPage>();
    }
    // Writes through the controllers, without key presses or taps. The substitutes and the request
    // text are left alone, so the request text keeps the page's preset unless a test changes it.
    // The approver is the second configured one: with fewer than two, value(1) is an empty string
    // and the required approver field would stop the save.
    void fill(const QString &start, const QString &end)
    {
        page->startController()->setText(start);
        page->endController()->setText(end);
        page->typeController()->setText(QStringLiteral("REGULAR"));
        page->reasonController()->setText(QStringLiteral("CONFERENCE"));
        page->severityController()->setText(QStringLiteral("URGENT"));
        page->approverController()->setText(Config::leaveApprovers().value(1));
    }
    // The field framed under that caption, or null.
    OVFieldFrame *frame(const QString &caption) const
    {
        // The search goes through all descendants and the first match wins. The key is the Greek
        // caption the user sees, so rewording a caption on the page makes this return null, which
        // the callers check before using the frame.
        for (auto *frame : page->findChildren<OVFieldFrame *>())
            if (frame->caption() == caption)
                return frame;
        return nullptr;
    }
};

} // namespace

// Each slot builds its own LeaveForm, so no requests, dialogs or field texts carry over between
// slots or data rows. The usual course is to wait for the page to load, register the answer to the
// create request, fill the form, click Save, wait for the outcome, and then look at the requests
// received, the current page, the dialog and the snack bar. Qt Test runs a slot once for each row
// of its _data twin, and a failed check leaves the slot at once.
class TestN904DuttyOff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void form()
    {
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        QCOMPARE(f.page->state(), FormPage::State::Loaded);
        QCOMPARE(f.page->scaffold()->barTitle()->text(), QStringLiteral("N904"));
        QCOMPARE(f.page->requestController()->text(), QStringLiteral("Παρακαλώ να μου χορηγήσετε άδεια"));
        widgets::OVSelect *approvers = nullptr;
        for (auto *s : f.page->findChildren<widgets::OVSelect *>())
            if (s->caption() == QStringLiteral("Υπεύθυνος έγκρισης"))
                approvers = s;
        QVERIFY(approvers);
        QStringList offered;
        // Reads the rows from the drop-down's model without opening the list. The comparison below
        // covers order and count as well, so an extra placeholder row would fail it.
        for (int r = 0; r < approvers->dropdown()->model()->rowCount(); ++r)
            offered << approvers->dropdown()->model()->index(r).data().toString();
        QCOMPARE(offered, Config::leaveApprovers());
        QVERIFY(approvers->isRequired());
    }

    // The last two columns are what the backend must receive for the first two. In "March 2025"
    // day and month are both at most 12, so a swap would show: 10/03/2025 must go out as
    // 2025-03-10, not 2025-10-03. "one day" has equal dates, the shortest leave the form accepts,
    // and the rows also cover two, one and no substitutes.
    void body_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("substitute");
        QTest::addColumn<QString>("alternate");
        QTest::addColumn<QString>("startSent");
        QTest::addColumn<QString>("endSent");
        QTest::newRow("March 2025") << "10/03/2025" << "12/03/2025" << "Μαρία Νικολάου" << "Πέτρος Αλεξίου" << "2025-03-10"
                                    << "2025-03-12";
        QTest::newRow("one day") << "20/04/2026" << "20/04/2026" << "Μαρία Νικολάου" << "" << "2026-04-20"
                                 << "2026-04-20";
        QTest::newRow("no substitutes") << "01/12/2026" << "31/12/2026" << "" << "" << "2026-12-01" << "2026-12-31";
    }

    void body()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, substitute);
        QFETCH(QString, alternate);
        QFETCH(QString, startSent);
        QFETCH(QString, endSent);
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/dutyoff/create", FixtureServer::Reply::json("{}", 201));
        f.fill(start, end);
        f.page->substituteController()->setText(substitute);
        f.page->alternateController()->setText(alternate);
        // Replaces the preset text, so the comments value checked below can only have come from
        // the field.
        f.page->requestController()->setText(QStringLiteral("Συνέδριο παιδιατρικής"));
        // Every reading of the clock moves it on a second: one reading only
        // gives two equal stamps.
        int readings = 0;
        // Set after the page has loaded, so readings made while it opened are not counted. The
        // increment comes after the value is used: the first reading gives kNow itself, which the
        // expected stamp is built from, and a second would give kNow plus one second.
        Clock::setOverride([&readings] { return FormsBackend::kNow.addSecs(readings++); });
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // The click only starts the request, so its arrival is waited for; front() on the next
        // line needs the list not to be empty.
        QTRY_COMPARE(f.b.requestsTo("/screen/dutyoff/create").size(), size_t(1));
        const auto sent = f.b.requestsTo("/screen/dutyoff/create").front();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        QVERIFY(!sent.hasHeader("Authorization"));
        const std::string stamp = json::str(FormsBackend::kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The keys stand in the order the backend must get them. The same account fills staff and
        // operator, one stamp fills both time fields, and both substitute keys are present even
        // when no substitute was chosen.
        const Json expected = {{"applicationCreatedDateTime", stamp},
                               {"staff", "g.papadopoulos@orvanta.test"},
                               {"reason", "CONFERENCE"},
                               {"typeOfAbsence", "REGULAR"},
                               {"applicationSeverity", "URGENT"},
                               {"startApplied", json::str(startSent)},
                               {"finishApplied", json::str(endSent)},
                               {"approvalBy", json::str(Config::leaveApprovers().value(1))},
                               {"substitutePerson1", json::str(substitute)},
                               {"substitutePerson2", json::str(alternate)},
                               {"operator", "g.papadopoulos@orvanta.test"},
                               {"modified", stamp},
                               {"comments", "Συνέδριο παιδιατρικής"}};
        // Compares the bytes rather than parsed values, so key order, spacing and the encoding of
        // the Greek text count too.
        QCOMPARE(sent.body, QByteArray::fromStdString(expected.dump()));
        QCOMPARE(readings, 1);
    }

    // 201 closes the page and tells the page beneath; anything else keeps it,
    // and another success (200) may have filed the request: it says so.
    void reply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("dialog"); // empty: closed with the snack bar
        // The empty dialog text is the mark reply() branches on; each other row needs a non-empty
        // one.
        QTest::newRow("201") << 201 << QByteArray("{}") << QString();
        QTest::newRow("200 is no creation") << 200 << QByteArray("{}") << OVError::kOutcomeUnconfirmedText;
        // An error envelope from the backend is quoted whole after the status, as [400 /
        // envelope], so the expected text is built from the same call as the body.
        QTest::newRow("400") << 400 << FormsBackend::errorEnvelope("Μη έγκυρη μορφή ημερομηνίας.")
                             << "Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [400 / " +
                                    QString::fromUtf8(FormsBackend::errorEnvelope("Μη έγκυρη μορφή ημερομηνίας.")) + "]";
        // A gateway's page is never the message: what failed is said in Greek.
        QTest::newRow("503 gateway page") << 503 << gatewayPage(503, "503 Service Temporarily Unavailable").body
                                          << "Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [503 / " +
                                                 OVError::kServerFailureText + "]";
    }

    void reply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, dialog);
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/dutyoff/create", FixtureServer::Reply::json(body, status));
        f.fill(QStringLiteral("10/03/2026"), QStringLiteral("12/03/2026"));
        f.page->substituteController()->setText(QStringLiteral("Πέτρος Αλεξίου"));
        // Turns null if the page is deleted after closing, which the wait below relies on.
        QPointer<DuttyOffFormPage> page(f.page);
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // A null pointer counts as finished, because on 201 the page may be gone before the first
        // look.
        QTRY_VERIFY(!page || !page->isBusy());
        QVERIFY(networkSettled());
        if (dialog.isEmpty()) {
            QCOMPARE(f.b.win.nav->current(), f.beneath);
            QCOMPARE(f.b.snackText(), DuttyOffFormPage::kSaved);
            QVERIFY(!f.b.dialogText());
            return;
        }
        QCOMPARE(f.b.win.nav->current(), page.data());
        // A missing dialog becomes an empty string, which never equals the expected text in this
        // branch, so it fails the comparison instead of reading an empty optional.
        QCOMPARE(f.b.dialogText().value_or(QString()), dialog);
        QCOMPARE(f.b.snackText(), QString());
        // fill() set the dates and the approver, the test set the substitute, and the request text
        // is the page's own preset: a refusal must leave all of these as they were.
        QCOMPARE(page->startController()->text(), QStringLiteral("10/03/2026"));
        QCOMPARE(page->endController()->text(), QStringLiteral("12/03/2026"));
        QCOMPARE(page->substituteController()->text(), QStringLiteral("Πέτρος Αλεξίου"));
        QCOMPARE(page->approverController()->text(), Config::leaveApprovers().value(1));
        QCOMPARE(page->requestController()->text(), QStringLiteral("Παρακαλώ να μου χορηγήσετε άδεια"));
    }

    // An empty required field stops the save and is marked.
    void required_data()
    {
        // The caption serves twice in required(): to find the field's frame, and to choose how
        // that field is emptied.
        QTest::addColumn<QString>("emptied");
        QTest::newRow("request text") << "Κείμενο αίτησης";
        QTest::newRow("approver") << "Υπεύθυνος έγκρισης";
        QTest::newRow("start") << "Αρχή αδείας";
    }

    void required()
    {
        QFETCH(QString, emptied);
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        // Success is served although nothing should arrive: a save that slipped through would show
        // both in the request count and in the page closing.
        f.b.server.on("POST", "/screen/dutyoff/create", FixtureServer::Reply::json("{}", 201));
        // Everything is filled first, so the emptied field is the only one that can stop the save.
        f.fill(QStringLiteral("10/03/2026"), QStringLiteral("12/03/2026"));
        OVFieldFrame *field = f.frame(emptied);
        QVERIFY(field);
        if (emptied == QStringLiteral("Κείμενο αίτησης")) {
            auto *text = qobject_cast<widgets::OVText *>(field);
            // This field is emptied with the keyboard, as a user would do it, which also checks
            // that the controller follows the editor; the other two are cleared through their
            // controllers.
            text->lineEdit()->selectAll();
            QTest::keyClick(text->lineEdit(), Qt::Key_Backspace);
            QCOMPARE(f.page->requestController()->text(), QString());
        } else if (emptied == QStringLiteral("Υπεύθυνος έγκρισης")) {
            f.page->approverController()->clear();
        } else {
            f.page->startController()->clear();
        }
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // A count of zero proves something only once the network is quiet; taken right after the
        // click it could miss a request still on its way.
        QVERIFY(networkSettled());
        QCOMPARE(f.b.requestsTo("/screen/dutyoff/create").size(), size_t(0));
        QCOMPARE(field->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        QCOMPARE(f.b.win.nav->current(), f.page);
    }

    // A leave that ends before it starts is the end field's error, and
    // nothing is sent; moving the end to the start's day or later sends it.
    void endBeforeStartIsRefused()
    {
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/dutyoff/create", FixtureServer::Reply::json("{}", 201));
        f.fill(QStringLiteral("22/12/2026"), QStringLiteral("18/12/2026"));
        OVFieldFrame *end = f.frame(QStringLiteral("Τέλος αδείας"));
        QVERIFY(end);
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!f.page->isBusy());
        QCOMPARE(end->errorText(), DuttyOffFormPage::kEndBeforeStart);
        QCOMPARE(f.b.requestsTo("/screen/dutyoff/create").size(), size_t(0));
        QCOMPARE(f.b.win.nav->current(), f.page);

        // The earliest end allowed for a start on 22/12/2026 is that same day, so this tests the
        // limit itself.
        f.page->endController()->setText(QStringLiteral("22/12/2026"));
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(f.b.requestsTo("/screen/dutyoff/create").size(), size_t(1));
        const Json sent = json::parse(f.b.requestsTo("/screen/dutyoff/create").front().body);
        // The request must carry the mended end, not the 18/12 refused before.
        QCOMPARE(sent["finishApplied"], Json("2026-12-22"));
    }

    // The end's "before the start" text goes as soon as the dates no longer
    // earn it, whichever of the two the user mends; until then it stays.
    void endBeforeStartGoesWhenMended_data()
    {
        // Each row starts from the refused pair 22/12 to 18/12 and changes one of the two dates.
        // For example, a start of 20/12 is still after 18/12 and keeps the error, while a start of
        // 18/12 equals the end and clears it.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("error");
        QTest::newRow("start moved before the end") << "15/12/2026" << "18/12/2026" << "";
        QTest::newRow("start moved to the end's day") << "18/12/2026" << "18/12/2026" << "";
        QTest::newRow("end moved after the start") << "22/12/2026" << "23/12/2026" << "";
        QTest::newRow("start moved, still after the end") << "20/12/2026" << "18/12/2026"
                                                          << DuttyOffFormPage::kEndBeforeStart;
        QTest::newRow("end moved, still before the start") << "22/12/2026" << "19/12/2026"
                                                           << DuttyOffFormPage::kEndBeforeStart;
    }
    void endBeforeStartGoesWhenMended()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, error);
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/dutyoff/create", FixtureServer::Reply::json("{}", 201));
        f.fill(QStringLiteral("22/12/2026"), QStringLiteral("18/12/2026"));
        OVFieldFrame *endField = f.frame(QStringLiteral("Τέλος αδείας"));
        QVERIFY(endField);
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // Compared without waiting: the check of the dates runs within the click.
        QCOMPARE(endField->errorText(), DuttyOffFormPage::kEndBeforeStart);
        // Both fields are written in every row, one of them with the text it already holds, so
        // rewriting an unchanged date must not disturb the result. No second save is made: the
        // edit alone has to update the error.
        f.page->startController()->setText(start);
        f.page->endController()->setText(end);
        QCOMPARE(endField->errorText(), error);
        QVERIFY(networkSettled());
        QCOMPARE(f.b.requestsTo("/screen/dutyoff/create").size(), size_t(0));
    }

    // A user's double-click on Save, the backend answering before the second
    // click: one request, and what the first one's reply shows.
    void doubleClickOnSave_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("created") << 201;
        QTest::newRow("refused") << 400;
    }
    void doubleClickOnSave()
    {
        QFETCH(int, status);
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/dutyoff/create",
                      FixtureServer::Reply::json(status == 201 ? QByteArray("{}") : FormsBackend::errorEnvelope("Άρνηση."), status));
        f.fill(QStringLiteral("10/03/2026"), QStringLiteral("12/03/2026"));
        QPointer<DuttyOffFormPage> page(f.page);
        // The lambda runs between the two clicks and lets the first reply arrive. A check failing
        // inside it returns from the lambda only, but the test is still marked as failed.
        userDoubleClick(f.page->saveButton(), [&] {
            QTRY_VERIFY(!page || !page->isBusy());
            QVERIFY(networkSettled());
        });
        QVERIFY(networkSettled());
        const size_t writes = f.b.requestsTo("/screen/dutyoff/create").size();
        // Logged before the checks, so a failing run still shows what the user would have seen.
        qInfo("writes after one double-click: %d; page %s, dialog: %s, snack: %s", int(writes),
              page ? "kept" : "closed", qPrintable(f.b.dialogText().value_or(QStringLiteral("none"))),
              qPrintable(f.b.snackText()));
        QCOMPARE(writes, size_t(1));
        if (status == 201) {
            QCOMPARE(f.b.win.nav->current(), f.beneath);
            QCOMPARE(f.b.snackText(), DuttyOffFormPage::kSaved);
        } else {
            QCOMPARE(f.b.win.nav->current(), page.data());
            QVERIFY(f.b.dialogText().has_value());
        }
    }

    // A field marked "Υποχρεωτικό πεδίο" by a save loses the mark as soon as
    // it is filled; the other empty fields keep theirs.
    void requiredMarkGoesWhenFilled()
    {
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        // Saves the form untouched, so the required fields without a preset are marked together.
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        widgets::OVSelect *approver = nullptr;
        widgets::OVSelect *type = nullptr;
        for (auto *s : f.page->findChildren<widgets::OVSelect *>()) {
            if (s->caption() == QStringLiteral("Υπεύθυνος έγκρισης"))
                approver = s;
            if (s->caption() == QStringLiteral("Τύπος αδείας"))
                type = s;
        }
        QVERIFY(approver && type);
        QCOMPARE(approver->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        QCOMPARE(type->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        // As a tap on the first approver.
        approver->dropdown()->setSelectedIndex(0);
        // Emitted by hand because the list is never opened and no row is clicked here.
        Q_EMIT approver->dropdown()->chosen(0);
        QCOMPARE(approver->errorText(), QString());
        // The type is still empty, so its mark must outlast the approver's: filling one field
        // clears only that field.
        QCOMPARE(type->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        f.page->startController()->setText(QStringLiteral("10/03/2026"));
        QVERIFY(f.frame(QStringLiteral("Αρχή αδείας")));
        QCOMPARE(f.frame(QStringLiteral("Αρχή αδείας"))->errorText(), QString());
    }

    // In a small window the round save button covers no drop-down's arrow at
    // any scroll position, and the approvers' list opens inside the window.
    void smallWindowKeepsTheArrowsAndTheListInside()
    {
        LeaveForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.win.window->resize(1024, 600);
        // Waits until the new size has been laid out and the form really scrolls; without a scroll
        // range the check at every scroll position would cover only one.
        QTRY_VERIFY(f.page->formScroll()->verticalScrollBar()->maximum() > 0);
        QVERIFY(FormsBackend::arrowsFreeOfTheSaveButton(f.page, f.page->saveButton()));

        widgets::OVSelect *approver = nullptr;
        for (auto *s : f.page->findChildren<widgets::OVSelect *>())
            if (s->caption() == QStringLiteral("Υπεύθυνος έγκρισης"))
                approver = s;
        QVERIFY(approver);
        // The approver at the bottom of the view, as the user scrolls to it.
        QScrollBar *bar = f.page->formScroll()->verticalScrollBar();
        // The lower edge of the approver field in the coordinates of the scrolled content, which
        // is what the scroll bar's value counts in.
        const int y = approver->mapTo(f.page->formContent(), QPoint(0, approver->height())).y();
        // Puts that edge 4 pixels above the bottom of the view, where the list has least room
        // below it. With y at 900 and a view 500 high the value is 404; qBound keeps it within the
        // bar's range.
        bar->setValue(qBound(bar->minimum(), y - f.page->formScroll()->viewport()->height() + 4, bar->maximum()));
        approver->dropdown()->openPopup();
        QVERIFY(approver->dropdown()->isPopupOpen());
        // Taken in screen coordinates, to be compared with the geometry of the popup.
        const QRect window(f.b.win.window->mapToGlobal(QPoint(0, 0)), f.b.win.window->size());
        // contains() needs the whole popup inside the window; on failure the two bottom edges are
        // printed.
        QVERIFY2(window.contains(approver->dropdown()->popup()->geometry()),
                 qPrintable(QStringLiteral("%1 %2").arg(QString::number(approver->dropdown()->popup()->geometry().bottom()),
                                                         QString::number(window.bottom()))));
        approver->dropdown()->closePopup();
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots.
QTEST_MAIN(TestN904DuttyOff)
#include "tst_n904_dutty_off.moc"
