// Every way into a screen of a route key besides the menu asks the one access
// rule: a staff record that restricts the key gets the refusal page, before
// anything is loaded, and the same opener with the key open shows the screen.
// The backend trusts the identity header alone, so this is the only gate.

#include "app/ui/core/kit_test_util.h"
#include "support/dataset_replies.h"
#include "support/loopback_backend.h"
#include "support/test_support.h"

#include "models/legacy/navigation.h"
#include "registry.h"
#include "repositories/w12_repository.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/n314/n314_actions.h"
#include "ui/screens/n314/n314_related_list_screen.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_list.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w11_pricing/widgets/w11_pricing_detail.h"
#include "ui/w12_er/widgets/w12_er_detail.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_list.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

// A case of the case search with every value its actions need.
N314Case openerCase()
{
    // The stay number and the second identifier go in twice, once through the response data and
    // once through HospCase, so both must be changed together to keep describing the same case.
    GetHospResponseData d;
    d.hosp = QStringLiteral("3051");
    d.npsCode = QStringLiteral("Ν-1");
    d.patientName = QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ");
    d.patient = QStringLiteral("7001");
    d.er = QStringLiteral("42");
    return N314Case(d, HospCase{QStringLiteral("3051"), QStringLiteral("Ν-1"), QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ")});
}

// Builds a fresh case on each call. It serves both as the opener under test and, through
// openerRelatedList, as the step that brings up a list for a card row.
void openerAction(QWidget *context, N314Action action)
{
    n314OpenAction(context, action, openerCase());
}

// The page a related row is tapped on: the case's related list, loaded.
QWidget *openerRelatedList(QWidget *root, N314Action action)
{
    openerAction(root, action);
    // The action has already pushed its page when this runs, so the current page is the result.
    // The cast gives null if anything but a related list came up, for example the refusal page,
    // and the null return then stops the test at QVERIFY(context).
    auto *list = qobject_cast<N314RelatedListScreen *>(Navigator::of(root)->current());
    // The null test comes first so that the waiting lambda never dereferences a missing list.
    // Waiting for Loaded matters because tapRow(0) needs a row to tap; after 10 seconds the helper
    // gives up.
    if (!list || !QTest::qWaitFor([list] { return list->state() == N314RelatedListScreen::State::Loaded; }, 10000))
        return nullptr;
    return list;
}

using OpenerPrepare = std::function<QWidget *(QWidget *root)>;
using OpenerOpen = std::function<void(QWidget *context)>;

// The text fields point at string literals, which live as long as the program, so a row copied out
// of a temporary list stays valid.
struct OpenerRow {
    const char *name;
    // A card has a key of its own: restricting "n34_detail" leaves "n34" open, so the list its
    // card is tapped on can still be prepared.
    const char *key;       // the route key the screen belongs to
    // Compared through QObject::inherits, so it must be the full meta-object class name, namespace
    // included, as in "legacy::DetailScreen".
    const char *pageClass; // what opens when the key is open
    OpenerOpen open;
    OpenerPrepare prepare; // the page the opener is used from; the root when empty
};

// Called once to name the data rows and again inside each test run, which finds its row by index.
// The list must therefore come out in the same order on every call.
QList<OpenerRow> openerRows()
{
    // The inner lambda captures the action by value because it runs long after this call has
    // returned.
    const auto related = [](N314Action action) { return [action](QWidget *root) { return openerRelatedList(root, action); }; };
    // The cast is unchecked, so tapFirst may only be paired with a prepare made by related(),
    // which returns a related list or null, and null never reaches the opener.
    const auto tapFirst = [](QWidget *context) { static_cast<N314RelatedListScreen *>(context)->tapRow(0); };
    const auto action = [](N314Action a) { return [a](QWidget *context) { openerAction(context, a); }; };
    return {
        {"case search: ER forms", "w12", "W12ERDetail", action(N314Action::tep), {}},
        {"case search: discharge", "n908", "N908DischargeScreen", action(N314Action::discharge), {}},
        {"case search: demographics", "w500", "W500PatientDetail", action(N314Action::demographics), {}},
        {"case search: hospitalization", "w300", "W300HospDetail", action(N314Action::hospDetails), {}},
        {"case search: X-ray link", "w300", "N314W300LinkScreen", action(N314Action::xray), {}},
        {"case search: hospitalizations", "w300", "N314RelatedListScreen", action(N314Action::hospitalizations), {}},
        {"case search: debit notes", "n34", "N314RelatedListScreen", action(N314Action::xreostiko), {}},
        {"case search: information notes", "n82", "N314RelatedListScreen", action(N314Action::mednote), {}},
        {"case search: referrals", "n26", "N314RelatedListScreen", action(N314Action::referrals), {}},
        {"case search: procedures", "n80", "N314RelatedListScreen", action(N314Action::procedures), {}},
        {"case search: a debit note's card", "n34_detail", "legacy::DetailScreen", tapFirst, related(N314Action::xreostiko)},
        {"case search: an information note's card", "n82_detail", "legacy::DetailScreen", tapFirst,
         related(N314Action::mednote)},
        {"case search: a referral's card", "n26_detail", "legacy::DetailScreen", tapFirst, related(N314Action::referrals)},
        {"case search: a procedure's card", "n80_detail", "legacy::DetailScreen", tapFirst, related(N314Action::procedures)},
        {"case search: another hospitalization", "w300", "W300HospDetail",
         [](QWidget *context) { n314OpenHospDetailById(context, QStringLiteral("3052")); }, {}},
        {"dataset card: discharge button", "n908", "N908DischargeScreen",
         [](QWidget *context) {
             // The button comes without a place in the window; parenting it to the context puts it
             // in that widget tree and gives it an owner that deletes it. click() runs the
             // connected handlers before returning and does not need the button to be visible.
             QPushButton *button = legacy::caseDischargeButton(QStringLiteral("Ν-1"));
             button->setParent(context);
             button->click();
         },
         {}},
        {"discharge list: a case", "n908", "N908DischargeScreen",
         [](QWidget *context) { N908DischargeScreen::open(context, QStringLiteral("Ν-1")); }, {}},
        {"visit register: a visit", "w12", "W12ERDetail",
         [](QWidget *context) { openW12ERDetail(context, registry().get<W12Repository>(), QStringLiteral("5001"), {}); }, {}},
        {"hospitalization register: a stay", "w300", "W300HospDetail",
         [](QWidget *context) { openW300HospDetail(context, QStringLiteral("3051"), {}); }, {}},
        {"patient register: a patient", "w500", "W500PatientDetail",
         [](QWidget *context) { openPatientCardAndReload(context, nullptr, 7001); }, {}},
        {"doctor register: a doctor", "w201", "W201DoctorDetail",
         [](QWidget *context) { openDoctorCardAndReload(context, nullptr, 12); }, {}},
        {"pricing register: a pricing", "w11", "W11PricingDetail",
         [](QWidget *context) { openW11PricingAndReload(context, registry().get<W11PricingViewModel>(), QStringLiteral("9")); },
         {}},
        {"case pricing register: a line", "w111", "W111PricingDetailScreen",
         [](QWidget *context) { openW111PricingDetail(context, nullptr, QStringLiteral("9")); }, {}},
        {"mail log: an entry", "w57", "W57MailerLogDetail",
         [](QWidget *context) { openMailerEntry(context, nullptr, QStringLiteral("9")); }, {}},
        {"information notes: a note", "w4", "W4MednoteScreen",
         [](QWidget *context) { openMednote(context, nullptr, QStringLiteral("9")); }, {}},
    };
}

// Looks through all widgets of the process, not just the current page, so a page that was built
// but never shown is found too. A page of the same class left alive by an earlier row would also
// count.
bool openerPageExists(const QByteArray &className)
{
    const auto widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [&className](const QWidget *w) {
        return w->inherits(className.constData());
    });
}

legacy::Staff openerStaff(const QString &restricted)
{
    legacy::Staff s;
    s.staffName = QStringLiteral("tester");
    s.staffRealName = QStringLiteral("Δοκιμαστής");
    s.staffeMail = QStringLiteral("tester@example.org");
    s.restrictScreens = {restricted};
    return s;
}

} // namespace

class TestScreenOpeners : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each data row, failed ones included. StaffManager is shared by the
    // whole process, so a record left in place would carry over into the next row.
    void cleanup()
    {
        QVERIFY(networkSettled());
        StaffManager::instance().clear();
    }

    // Each opener with its key open, with the key restricted, and with no
    // staff record held by the time it is used (signed out, or while a
    // switched backend reads the record again), as a deferred opener would.
    void openerAsksTheAccessRule_data()
    {
        // Only the index and the access mode travel as test data; the callables stay in
        // openerRows() and are looked up again.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("access");
        const QList<OpenerRow> rows = openerRows();
        for (int i = 0; i < rows.size(); ++i) {
            QTest::addRow("%s, %s restricted", rows[i].name, rows[i].key) << i << QStringLiteral("restricted");
            QTest::addRow("%s, open", rows[i].name) << i << QStringLiteral("open");
            QTest::addRow("%s, no staff record", rows[i].name) << i << QStringLiteral("no record");
        }
    }
    void openerAsksTheAccessRule()
    {
        QFETCH(int, row);
        QFETCH(QString, access);
        const OpenerRow r = openerRows().at(row);
        const QString key = QString::fromLatin1(r.key);
        const bool restricted = access == u"restricted";
        // Covers two cases: with "no record", restricted is false but refused is true, and the
        // expected message differs accordingly.
        const bool refused = access != u"open";
        // "zz9" is no row's key, so in the other two modes the record still restricts something,
        // yet leaves the tested key open.
        LoopbackBackend backend(openerStaff(restricted ? key : QStringLiteral("zz9")));
        // One row for every related list; each key column names it.
        backend.server.on("POST", "/db/dataset/exec",
                          FixtureServer::Reply::json(datasetRowsReply(
                              R"([{"NotePDF": 5, "MednoteDoc": 5, "Consultation": 5, "MedProcedure": 5}])",
                              R"({"totalRecords": 1})")));
        // Declared after the backend and so destroyed before it: the window goes while the server
        // still exists.
        TestWindow tw;
        auto *root = new QWidget;
        tw.open(root);
        QWidget *context = r.prepare ? r.prepare(root) : root;
        QVERIFY(context);
        // Requests started by the preparation must finish first, or they would be counted after
        // the baseline below and look like the opener's own.
        QVERIFY(networkSettled());
        const size_t before = backend.server.requests().size();
        const int depth = tw.nav->depth();
        // Cleared only after the preparation, which needs the record to get its list open.
        if (access == u"no record")
            StaffManager::instance().clear();

        r.open(context);

        // Holds for both outcomes, since a refusal is a pushed page as well. There is no wait
        // before it, so an opener has to push within the call itself.
        QCOMPARE(tw.nav->depth(), depth + 1);
        QWidget *top = tw.nav->current();
        const QByteArray pageClass(r.pageClass);
        if (refused) {
            QCOMPARE(top->objectName(), QStringLiteral("ScreenAccessDenied"));
            auto *message = top->findChild<QLabel *>(QStringLiteral("message"));
            QVERIFY(message);
            // The two texts tell a restricted key from a missing record, so a refusal for the
            // wrong reason fails here.
            QCOMPARE(message->text(), restricted ? Screens::kAccessDeniedText
                                                 : QStringLiteral("Η οθόνη δεν μπορεί να ανοίξει: δεν έχει ολοκληρωθεί η "
                                                                  "σύνδεσή σας στο σύστημα."));
            QVERIFY2(!openerPageExists(pageClass), "the restricted screen was built");
            // Refused before its first step: nothing of it was asked for.
            QVERIFY(networkSettled());
            // Compared only once the network has settled, so that a request sent late is still
            // caught.
            QCOMPARE(backend.server.requests().size(), before);
        } else {
            // On failure the message names the class that really opened.
            QVERIFY2(top->inherits(pageClass.constData()), top->metaObject()->className());
        }
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestScreenOpeners)
#include "tst_screen_openers.moc"
