/*
 * Tests the screen catalogue and the routing behind Screens: what each menu group holds, which
 * keys can be opened, and what lands on the navigator when one is. A routing test builds a Window,
 * whose navigator starts at depth 1, may swap in its own page factory through TestRoute, calls
 * navigateToScreen() with the root page and inspects the top of the stack. The outcome also
 * depends on the staff record in StaffManager, which is shared state, so it is set before a test
 * runs and cleared afterwards. shippedRouteTable() leaves the shipped factories in place and
 * points their loads at a local server.
 */
#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ui_host.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"
#include "utils/command.h"

#include "support/memory_store.h"
#include "support/scripted_auth.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Wires a key for the length of a test, then puts back what was there.
struct TestRoute {
    QString key;
    Screens::PageFactory previous;
    // wire() returns the factory it replaces, and the destructor wires exactly that value back. If
    // wire() throws, construction never completes, so the destructor does not run and nothing is
    // put back.
    TestRoute(const QString &k, Screens::PageFactory f) : key(k), previous(Screens::wire(k, std::move(f))) {}
    ~TestRoute() { Screens::wire(key, previous); }
};

// Members are built in the order written: stack and nav need window, and host needs both. On the
// way out the destructor body uninstalls the host while it still exists; window goes last and
// deletes stack as its child. Declare a TestRoute after the variables its factory captures by
// reference, so that the old factory is wired again before those variables are gone.
struct Window {
    QWidget window;
    QStackedWidget *stack = new QStackedWidget(&window);
    Navigator *nav = new Navigator(stack);
    UiHost host{&window, nav};
    Window()
    {
        auto *lay = new QVBoxLayout(&window);
        lay->addWidget(stack);
        nav->push(new QWidget); // the page navigation starts from
        UiHost::install(&host);
        window.resize(800, 600);
    }
    ~Window() { UiHost::install(nullptr); }
    // The bottom page, pushed by the constructor. Tests pass it to navigateToScreen() as the
    // starting widget even when other pages already lie above it.
    QWidget *root() const { return stack->widget(0); }
    // Gives an empty string both when there is no current page and when that page has no label
    // named "message", so a comparison with an expected text fails instead of dereferencing null.
    QString topMessage() const
    {
        auto *label = nav->current() ? nav->current()->findChild<QLabel *>(QStringLiteral("message")) : nullptr;
        return label ? label->text() : QString();
    }
};

// Builds a record that differs between tests only in its restricted keys. An empty list restricts
// nothing, which is what init() relies on.
legacy::Staff staffRestricting(const QStringList &keys)
{
    legacy::Staff s;
    s.staffName = QStringLiteral("tester");
    s.staffeMail = QStringLiteral("tester@example.org");
    s.restrictScreens = keys;
    return s;
}

// These are the forms catalogue() produces when it joins an entry's platform names with commas, so
// the spelling, the order and the missing space after the comma all matter.
const QString kWin = QStringLiteral("windows");
const QString kMobile = QStringLiteral("android,iOS");

// The command that loads a list page's rows, from the shipped registry.
using ListLoad = std::function<CommandBase *()>;

// A key the shipped library wires to a page: the class of that page and, for a
// list, the load its route starts before the page is built. Each screen that
// gets a page adds its row here.
struct ShippedPage {
    const char *key;
    // Compared for equality with the class name in the page's meta-object, so it includes the
    // namespace, and the name of a base class would not match.
    const char *pageClass;
    // Empty where there is no load to watch; shippedRouteTable() then skips its checks on load
    // order and on requests.
    ListLoad listLoad;
};

const QList<ShippedPage> &shippedPages()
{
    // Built on the first call and kept, so the references handed out stay valid. The lambdas put
    // off the registry lookup: building the test rows touches no view model, and each one is
    // fetched only when its row runs.
    static const QList<ShippedPage> rows = {
        {"switch_env", "SwitchEnv", {}},
        {"barcode_scanner_tep", "TepBarcodeScanner", {}},
        {"barcode_scanner_xreostika", "XreostikaBarcodeScanner", {}},
        {"quorix_results", "QuorixResults", {}},
        {"n905", "CommunicationFormPage", {}},
        {"capture_image", "CaptureImage", {}},
        {"dutty_off", "DuttyOffFormPage", {}},
        {"n60", "N60", {}},
        {"n81", "N81", {}},
        {"n260", "N260", {}},
        {"n301", "N301", {}},
        {"n32", "N32", {}},
        {"w201", "W201DoctorsList", [] { return registry().get<W201DoctorsViewModel>()->loadList; }},
        {"w500", "W500PatientsList", [] { return registry().get<W500PatientsViewModel>()->loadList; }},
        {"w11", "W11PricingList", [] { return registry().get<W11PricingViewModel>()->loadList; }},
        {"w111", "W111PricingDetailList", [] { return registry().get<W111PricingDetailListViewModel>()->loadList; }},
        {"w12", "W12ERList", [] { return registry().get<W12ERViewModel>()->loadList; }},
        {"w300", "W300HospList", [] { return registry().get<W300HospViewModel>()->loadList; }},
        {"n7", "legacy::ListScreen", {}},
        {"n7_detail", "legacy::DetailScreen", {}},
        {"n56", "legacy::ListScreen", {}},
        {"n56_detail", "legacy::DetailScreen", {}},
        {"n61", "legacy::ListScreen", {}},
        {"n64", "legacy::ListScreen", {}},
        {"n64_detail", "legacy::DetailScreen", {}},
        {"n82", "legacy::ListScreen", {}},
        {"n82_detail", "legacy::DetailScreen", {}},
        {"n470", "legacy::ListScreen", {}},
        {"n470_detail", "legacy::DetailScreen", {}},
        {"n471", "legacy::ListScreen", {}},
        {"n471_detail", "legacy::DetailScreen", {}},
        {"n300", "legacy::ListScreen", {}},
        {"n300_detail", "legacy::DetailScreen", {}},
        {"n320", "legacy::ListScreen", {}},
        {"n320_detail", "legacy::DetailScreen", {}},
        {"n330", "legacy::ListScreen", {}},
        {"n26", "legacy::ListScreen", {}},
        {"n26_detail", "legacy::DetailScreen", {}},
        {"n34", "legacy::ListScreen", {}},
        {"n34_detail", "legacy::DetailScreen", {}},
        {"n80", "legacy::ListScreen", {}},
        {"n80_detail", "legacy::DetailScreen", {}},
        {"n330_detail", "legacy::DetailScreen", {}},
        {"n63", "legacy::ListScreen", {}},
        {"n63_detail", "legacy::DetailScreen", {}},
        {"n115", "legacy::ListScreen", {}},
        {"n115_detail", "legacy::DetailScreen", {}},
        {"n77", "legacy::ListScreen", {}},
        {"n77_detail", "legacy::DetailScreen", {}},
        {"n12", "legacy::ListScreen", {}},
        {"n12_detail", "legacy::DetailScreen", {}},
        {"n28", "legacy::ListScreen", {}},
        {"n28_detail", "legacy::DetailScreen", {}},
        {"n130", "legacy::ListScreen", {}},
        {"n130_detail", "legacy::DetailScreen", {}},
        {"n201", "legacy::ListScreen", {}},
        {"n201_detail", "legacy::DetailScreen", {}},
        {"n3", "legacy::ListScreen", {}},
        {"n3_detail", "legacy::DetailScreen", {}},
        {"n500", "legacy::ListScreen", {}},
        {"n500_detail", "legacy::DetailScreen", {}},
        {"n908", "N908DischargeList", [] { return registry().get<N908DischargeViewModel>()->loadHospCases; }},
        {"n314", "N314SearchScreen", {}},
        {"w57", "W57MailerLogList", [] { return registry().get<W57MailerLogViewModel>()->loadList; }},
        {"w4", "W4MednoteList", [] { return registry().get<W4MednoteListViewModel>()->loadList; }},
    };
    return rows;
}

// What a route does; the last two with no staff record held (signed out, or
// while a backend reads it again).
enum class RouteOutcome { opens, refused, notImplemented, opensWithoutRecord, refusedWithoutRecord };

// The refusal with no staff record held.
const QString kNoStaffText = QStringLiteral("Η οθόνη δεν μπορεί να ανοίξει: δεν έχει ολοκληρωθεί η σύνδεσή σας στο σύστημα.");

// Looks at every widget of the application, hidden and parentless ones included, so it also finds
// a page that was built but never pushed. inherits() accepts subclasses too. A page left alive by
// an earlier row would count as well, so each row's Window has to be gone before the next row
// asks.
bool pageOfClassExists(const QByteArray &className)
{
    const auto widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [&className](const QWidget *w) {
        return w->inherits(className.constData());
    });
}

// Counts the starts of a command and notes whether a page of a class existed
// at the first start.
struct LoadWatch {
    int starts = 0;
    bool pageBeforeFirstStart = false;
    bool wasRunning = false;
    QMetaObject::Connection connection;

    // A null load leaves the watch idle: starts stays 0, and disconnecting the default connection
    // does nothing.
    LoadWatch(CommandBase *load, const QByteArray &pageClass)
    {
        if (!load)
            return;
        // Taken before connecting, so that a load already under way is not counted as a start at
        // its next signal.
        wasRunning = load->running();
        connection = QObject::connect(load, &CommandBase::changed, [this, load, pageClass] {
            // Counts only the change from idle to running, since changed may also fire while the
            // state stays the same: signals seen with running true, true, false give one start.
            // The increment comes last in the condition, so it happens only on such a change, and
            // the page lookup is made for the first start alone.
            if (load->running() && !wasRunning && starts++ == 0)
                pageBeforeFirstStart = pageOfClassExists(pageClass);
            wasRunning = load->running();
        });
    }
    // The lambda holds this, and the command comes from the registry and can signal again later,
    // so the connection must end with the watch. For the same reason a LoadWatch must not be
    // copied or moved.
    ~LoadWatch() { QObject::disconnect(connection); }
};

} // namespace

// Lets both types serve as test data columns, which are stored by meta-type. The macro specialises
// a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ListLoad)
Q_DECLARE_METATYPE(RouteOutcome)

class TestNavigation : public QObject {
    Q_OBJECT
    ScriptedAuth auth{AuthUser{QStringLiteral("uid"), QStringLiteral("tester@example.org"), QStringLiteral("Δοκιμαστής"), QString()}};
private Q_SLOTS:
    // auth is a member of the test object and so outlives every test; cleanupTestCase() still
    // takes the pointer out before the object is destroyed.
    void initTestCase() { AuthService::setInstance(&auth); }
    void cleanupTestCase() { AuthService::setInstance(nullptr); }
    // Signed in as a member of staff whom nothing is restricted.
    void init() { StaffManager::instance().setStaff(staffRestricting({})); }
    // Qt Test runs init() and cleanup() around every data row, not just around every function, so
    // a record set by one row never reaches the next.
    void cleanup() { StaffManager::instance().clear(); }

    void catalogue_data();
    void catalogue();
    void groupsInMenuOrder();
    void routeKeys();
    void datasetListTexts_data();
    void datasetListTexts();
    void fallbackForKeysWithoutPage_data();
    void fallbackForKeysWithoutPage();
    void wiredKeyOpensItsPage();
    void detailKeyGetsItsRecord_data();
    void detailKeyGetsItsRecord();
    void detailKeyWithoutRecordPushesNothing_data();
    void detailKeyWithoutRecordPushesNothing();
    void restrictedKeyIsRefusedBeforeItsFirstStep();
    void visibility_data();
    void visibility();
    void onlyRouteKeysCanBeWired();
    void fallbackPageCanBeLeft();
    void shippedRouteTable_data();
    void shippedRouteTable();
};

void TestNavigation::catalogue_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("platforms");

    // An empty platforms string means the entry carries no platform limit.
    struct Row {
        int group;
        const char *id, *code, *title, *icon;
        QString platforms;
    };
    const Row rows[] = {
        {0, "barcode_scanner_tep", "N901 Έγγραφα", "Ταυτοποίηση εγγράφων ΤΕΠ", "qr_code_scanner", {}},
        {0, "n12", "N12", "Επισκέψεις εξωτερικών ιατρείων", "local_hospital", {}},
        {0, "w12", "W12", "Επισκέψεις εξωτερικών ιατρείων", "local_hospital", kWin},
        {1, "n60", "N60", "Κατάσταση παρουσιολογίου ιατρού", "checklist", {}},
        {1, "n61", "N61", "Παρουσιολόγιο", "how_to_reg", {}},
        {1, "n63", "N63", "Άδειες προσωπικού", "flight_takeoff", {}},
        {1, "n77", "N77", "Περιστατικά Διαιτησίας", "gavel", {}},
        {1, "n115", "N115", "Παραγωγή Ιατρού", "bar_chart", {}},
        {2, "n26", "N26", "Αρχείο παραπομπών σε ειδικούς ιατρούς", "assignment_return", {}},
        {2, "n32", "N32", "Εισαγωγή ασθενή", "add_box", {}},
        {2, "n34", "N34", "PDF νοσηλείας", "picture_as_pdf", {}},
        {2, "n56", "N56", "Αρχείο Σελβάρας", "local_hospital", {}},
        {2, "n80", "N80", "Ιατρικές Πράξεις", "content_paste_search", {}},
        {2, "n300", "N300", "Περιστατικά νοσηλείας", "monitor_heart", {}},
        {2, "w300", "W300", "Περιστατικά νοσηλείας", "monitor_heart", kWin},
        {2, "n314", "N314", "Αναζήτηση Περιστατικών", "manage_search", {}},
        {2, "n320", "N320", "Κατάσταση κλινικής", "domain", {}},
        {2, "n330", "N330", "Θάλαμοι νοσηλείας ασθενών", "bed", {}},
        {3, "n28", "N28", "Επικοινωνία με πελάτες", "contacts", {}},
        {3, "n130", "N130", "Επικοινωνία με ιατρούς", "phone", {}},
        {3, "n201", "N201", "Ιατροί", "medical_services", kMobile},
        {3, "w201", "W201", "Ιατροί", "medical_services", kWin},
        {4, "n3", "N3", "Ασφαλιστές", "health_and_safety", {}},
        {5, "n500", "N500", "Ασθενείς", "boy", kMobile},
        {5, "w500", "W500", "Ασθενείς", "boy", kWin},
        {5, "n7", "N7", "Αρχείο Διαγνώσεων", "label", {}},
        {6, "barcode_scanner_xreostika", "N902 Έγγραφα", "Ταυτοποίηση Χρεωστικών εγγράφων", "qr_code_scanner", {}},
        {6, "n64", "\u039D64", "Αρχείο Ηλεκτρονικών Εξιτηρίων", "meeting_room", {}},
        {6, "n82", "N82", "Αρχείο ενημερωτικών", "description", {}},
        {6, "w4", "W4", "Αρχείο Ενημερωτικών", "description", kWin},
        {6, "n470", "N470", "Αρχείο φωτογραφιών", "photo_library", {}},
        {6, "n471", "N471", "PDF files για το αρχείο φωτογραφιών", "picture_as_pdf", {}},
        {6, "quorix_results", "N907", "Αποτελέσματα Εργαστηριακών", "science", {}},
        {7, "switch_env", "ENV", "Αλλαγή περιβάλλοντος", "dns", {}},
        {7, "w11", "W11", "Τιμολόγηση", "point_of_sale", kWin},
        {7, "w111", "W111", "Τιμολόγηση Περιστατικών", "payments", kWin},
        {7, "w57", "W57", "Mailer Log", "outbox", kWin},
        {7, "n908", "N908", "Εξιτήριο", "meeting_room", {}},
        {7, "n81", "N81", "Εισαγωγή Ιατρικής Πράξης", "healing", {}},
        {7, "n260", "N260", "Παραπομπή σε ειδικό ιατρό", "assignment_ind", {}},
        {7, "n301", "N301", "Εισαγωγή/Αλλαγή θαλάμου νοσηλευόμενου ασθενή", "single_bed", {}},
        {7, "n905", "N905", "Επικοινωνία με ιατρούς", "contact_phone", {}},
        {7, "capture_image", "N903 Εικόνες", "Αποθήκευση εικόνων", "add_photo_alternate", {}},
        {7, "dutty_off", "N904 Άδειες", "Αίτηση αδείας", "event_busy", {}},
    };
    // Position of each row within its group, so that order is checked too.
    int position[8] = {};
    // Packs group and position into one number, which catalogue() splits again. n300 is the sixth
    // row of group 2, so it becomes 2 * 100 + 5 = 205, and 205 / 100 = 2 and 205 % 100 = 5 lead
    // back to it. This holds as long as no group has more than 100 entries.
    for (const Row &r : rows) {
        const int at = position[r.group]++;
        QTest::addRow("%d.%d %s", r.group, at, r.id)
            << (r.group * 100 + at) << QString::fromUtf8(r.id) << QString::fromUtf8(r.code) << QString::fromUtf8(r.title)
            << QString::fromUtf8(r.icon) << r.platforms;
    }
    // Catches a card that has no row here. Each row only proves that its own position exists and
    // matches; with the totals equal as well (44 rows), no group can hold an entry that goes
    // unchecked.
    int total = 0;
    for (const auto &g : Screens::groups())
        total += int(g.entries->size());
    QCOMPARE(total, int(std::size(rows)));
}

void TestNavigation::catalogue()
{
    QFETCH(int, group);
    QFETCH(QString, id);
    QFETCH(QString, code);
    QFETCH(QString, title);
    QFETCH(QString, icon);
    QFETCH(QString, platforms);

    const auto &entries = *Screens::groups().at(group / 100).entries;
    // Checked before at(), which asserts on an index out of range, so a group that is too short
    // shows up as a failed row instead of ending the run.
    QVERIFY(group % 100 < entries.size());
    const Screen &s = entries.at(group % 100);
    QCOMPARE(s.id, id);
    QCOMPARE(s.code, code);
    QCOMPARE(s.title, title);
    QCOMPARE(s.icon, icon);
    // A code point of 0 stands for an icon name the icon table does not know; the name itself is
    // printed on failure.
    QVERIFY2(OVIcons::codePoint(s.icon) != 0, qPrintable(s.icon));
    QVERIFY(!s.minimumWidth);
    // Stays empty when the entry has no platform list, and joining nothing gives the empty string
    // that the unrestricted rows expect.
    QStringList names;
    if (s.platforms)
        for (TargetPlatform p : *s.platforms)
            names << (p == TargetPlatform::android ? QStringLiteral("android")
                      : p == TargetPlatform::iOS  ? QStringLiteral("iOS")
                                                  : QStringLiteral("windows"));
    QCOMPARE(names.join(QLatin1Char(',')), platforms);
}

void TestNavigation::groupsInMenuOrder()
{
    const QStringList headers = {QStringLiteral("Εξωτερικά Ιατρεία"), QStringLiteral("Προσωπικό"),
                                 QStringLiteral("Νοσηλεία"),           QStringLiteral("Συνεργάτες"),
                                 QStringLiteral("Ασφαλιστές"),         QStringLiteral("Βασικοί Πίνακες"),
                                 QStringLiteral("Ιατρικός Φάκελος"),   QStringLiteral("Εργαλεία")};
    // Compared by address further down: every group must point at the very list its accessor
    // returns, not at a copy with equal contents.
    const QList<const QList<Screen> *> lists = {&Screens::outpatientClinic(), &Screens::personnel(),
                                                &Screens::hospitalization(),  &Screens::partners(),
                                                &Screens::insurers(),         &Screens::basicTables(),
                                                &Screens::medicalFolder(),    &Screens::tools()};
    // Comes before the loop because at(i) below needs both lists to be equally long.
    QCOMPARE(Screens::groups().size(), headers.size());
    for (int i = 0; i < headers.size(); ++i) {
        QCOMPARE(Screens::groups().at(i).header, headers.at(i));
        QCOMPARE(Screens::groups().at(i).entries, lists.at(i));
    }
    // Only the n64 card carries the Greek capital Nu.
    for (const auto &g : Screens::groups())
        for (const Screen &s : *g.entries)
            QCOMPARE(s.code.contains(QChar(0x039D)), s.id == QLatin1String("n64"));
}

void TestNavigation::routeKeys()
{
    const QStringList &keys = Screens::routeKeys();
    // A duplicate key would shrink the set below the size of the list.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    // The menu keys that have a detail page, without the "_detail" suffix. A new detail key must
    // be added here, or the total further down no longer fits.
    const QStringList details = {"n3", "n7", "n12", "n26", "n28", "n34", "n56", "n63", "n64", "n77", "n80",
                                 "n82", "n115", "n130", "n201", "n300", "n320", "n330", "n470", "n471", "n500"};
    for (const QString &d : details) {
        const QString key = d + QStringLiteral("_detail");
        QVERIFY2(Screens::isRouteKey(key), qPrintable(key));
        QVERIFY(Screens::isDetailKey(key));
        QVERIFY(Screens::detailTitle(key).has_value());
        // Every detail key belongs to a menu key.
        QVERIFY(Screens::isRouteKey(d) && !Screens::isDetailKey(d));
    }
    // 44 menu keys, as many as catalogue_data() has rows, plus the 21 detail keys above make 65.
    // Since duplicates are already ruled out, an unexpected extra key shows up here.
    QCOMPARE(keys.size(), 44 + details.size());
    // Dereferencing is sound because the loop above has already required a title for both keys.
    QCOMPARE(*Screens::detailTitle(QStringLiteral("n320_detail")), QStringLiteral("Περιστατικό νοσηλείας"));
    QCOMPARE(*Screens::detailTitle(QStringLiteral("n471_detail")), QStringLiteral("Καρτέλα Φωτογραφίας"));
    // n61 is a list without a detail page, and keys are case-sensitive: n12 is a route key, N12 is
    // not.
    QVERIFY(!Screens::isRouteKey(QStringLiteral("n61_detail")));
    QVERIFY(!Screens::isRouteKey(QStringLiteral("N12")));
}

void TestNavigation::datasetListTexts_data()
{
    // The texts of a list page are independent of those on its menu card. The n28 card has a Latin
    // N while its list has the Greek Nu, and n64 is the other way round. The column is matched as
    // a whole, including a trailing asterisk, and an empty detailKey means that the list opens no
    // detail page.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("detailKey");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");
    QTest::newRow("n28 Greek Nu") << "n28" << "n28_detail" << "Πελάτης*" << "\u039D28" << "Επικοινωνία με πελάτες";
    QTest::newRow("n82 Greek Nu") << "n82" << "n82_detail" << "Ονομα Ασθενή" << "\u039D82" << "Αρχείο ενημερωτικών";
    QTest::newRow("n201 Greek Nu") << "n201" << "n201_detail" << "Ονοματεπώνυμο ιατρού" << "\u039D201" << "Ιατροί";
    QTest::newRow("n64 list is Latin") << "n64" << "n64_detail" << "Ονοματεπώνυμο ασθενή (στο εξιτήριο)" << "N64"
                                       << "Αρχείο Ηλεκτρονικών Εξιτηρίων";
    QTest::newRow("n34 title differs from its card") << "n34" << "n34_detail" << "Ονοματεπώνυμο παιδιού" << "N34"
                                                     << "PDF Νοσηλείας";
    QTest::newRow("n61 without detail") << "n61" << "" << "Ονοματεπώνυμο*" << "N61" << "Παρουσιολόγιο";
    QTest::newRow("n63 searches the applicant") << "n63" << "n63_detail" << "Αίτηση από*" << "N63" << "Άδειες προσωπικού";
    QTest::newRow("n77 title differs from its card") << "n77" << "n77_detail" << "Ονοματεπώνυμο ασθενή" << "N77"
                                                     << "Αρχείο Περιστατικών Διαιτησίας";
    QTest::newRow("n115 searches its key column") << "n115" << "n115_detail" << "PricingDetail" << "N115" << "Παραγωγή Ιατρού";
    QTest::newRow("n130 Latin N") << "n130" << "n130_detail" << "Ονομα ιατρού*" << "N130" << "Επικοινωνία με ιατρούς";
}

void TestNavigation::datasetListTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, detailKey);
    QFETCH(QString, column);
    QFETCH(QString, code);
    QFETCH(QString, title);
    const auto t = Screens::datasetList(key);
    // Must hold before t is dereferenced below.
    QVERIFY(t.has_value());
    QCOMPARE(t->detailKey, detailKey);
    QCOMPARE(t->searchColumn, column);
    QCOMPARE(t->code, code);
    QCOMPARE(t->title, title);
    QVERIFY(!Screens::datasetList(QStringLiteral("n26")).has_value()); // built by its own constructor
}

void TestNavigation::fallbackForKeysWithoutPage_data()
{
    QTest::addColumn<QString>("key");
    // When true, the test wires the lower-case form of the key, so that a lookup ignoring case
    // would find a factory and be noticed.
    QTest::addColumn<bool>("wireLowerCase");
    QTest::newRow("upper case does not match") << "N12" << true;
    QTest::newRow("n61 has no detail") << "n61_detail" << false;
    QTest::newRow("unknown") << "zz9" << false;
    QTest::newRow("empty") << "" << false;
}

void TestNavigation::fallbackForKeysWithoutPage()
{
    QFETCH(QString, key);
    QFETCH(bool, wireLowerCase);
    Window w;
    // Counts the factory's calls. It is declared before route because the factory keeps a
    // reference to it.
    int built = 0;
    // Optional because only one of the rows wires anything; emplace() builds the TestRoute in
    // place, so no temporary copy can restore the old factory too early.
    std::optional<TestRoute> route;
    if (wireLowerCase)
        route.emplace(key.toLower(), [&built](std::optional<int>) {
            ++built;
            return new QWidget;
        });
    Screens::navigateToScreen(w.root(), key);
    // Depth 2 is the starting page plus the fallback: an unknown key still pushes a page instead
    // of being ignored.
    QCOMPARE(w.nav->depth(), 2);
    QCOMPARE(w.nav->current()->objectName(), QStringLiteral("ScreenNotImplemented"));
    // The key appears exactly as given, without a change of case. For the empty key two spaces
    // therefore stand side by side: "Screen for  has not been implemented".
    QCOMPARE(w.topMessage(), QStringLiteral("Screen for ") + key + QStringLiteral(" has not been implemented"));
    QCOMPARE(built, 0);
}

void TestNavigation::wiredKeyOpensItsPage()
{
    // n201 and n500 are never in the menu, yet their routes open their pages.
    for (const QString &key : {QStringLiteral("n201"), QStringLiteral("n500"), QStringLiteral("w12")}) {
        Window w;
        QList<std::optional<int>> ids;
        TestRoute route(key, [&ids, key](std::optional<int> id) {
            ids << id;
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page_") + key);
            return page;
        });
        Screens::navigateToScreen(w.root(), key, 7);
        QCOMPARE(w.nav->depth(), 2);
        QCOMPARE(w.nav->current()->objectName(), QStringLiteral("page_") + key);
        // One navigation calls the factory exactly once.
        QCOMPARE(ids.size(), 1);
        // Each visit builds a fresh page.
        QWidget *first = w.nav->current();
        // Opening the same key again stacks a second page instead of returning to the first. As
        // the depth of 3 shows, the first page is still alive, so comparing the two pointers is
        // meaningful.
        Screens::navigateToScreen(w.root(), key);
        QCOMPARE(w.nav->depth(), 3);
        QVERIFY(w.nav->current() != first);
    }
}

// Record ids are 64-bit all the way: a key past 32 bits is neither cut nor
// wrapped on its way to the page.
void TestNavigation::detailKeyGetsItsRecord_data()
{
    // Each value breaks a different narrowing. 2147483648 is one more than a signed 32-bit integer
    // can hold and would turn negative; 4294967301 is 2^32 + 5 and would be cut to 5.
    QTest::addColumn<qint64>("id");
    QTest::newRow("small") << qint64(4711);
    QTest::newRow("2^31") << qint64(2147483648);
    QTest::newRow("past 32 bits") << qint64(4294967301);
}

void TestNavigation::detailKeyGetsItsRecord()
{
    QFETCH(qint64, id);
    Window w;
    std::optional<qint64> seen;
    // The parameter has to be 64-bit as well, since a factory taking std::optional<int> would
    // itself narrow the id. seen stays empty if the factory is never called, so the comparison
    // below also proves the call.
    TestRoute route(QStringLiteral("n300_detail"), [&seen](std::optional<qint64> id) {
        seen = id;
        return new QWidget;
    });
    Screens::navigateToScreen(w.root(), QStringLiteral("n300_detail"), id);
    QCOMPARE(seen, std::optional<qint64>(id));
    QVERIFY(w.nav->current()->objectName() != QStringLiteral("ScreenNotImplemented"));
}

void TestNavigation::detailKeyWithoutRecordPushesNothing_data()
{
    QTest::addColumn<QString>("key");
    // True where the test puts its own counting factory in place of the shipped one; otherwise the
    // shipped wiring is exercised as it is.
    QTest::addColumn<bool>("wired");
    QTest::newRow("dataset card, shipped") << "n7_detail" << false;
    QTest::newRow("wired by a test") << "n3_detail" << true;
}

void TestNavigation::detailKeyWithoutRecordPushesNothing()
{
    QFETCH(QString, key);
    QFETCH(bool, wired);
    Window w;
    int built = 0;
    std::optional<TestRoute> route;
    if (wired)
        route.emplace(key, [&built](std::optional<int>) {
            ++built;
            return new QWidget;
        });
    Screens::navigateToScreen(w.root(), key);
    // Only the starting page remains: a detail key opened without an id adds neither its page nor
    // a fallback or refusal page.
    QCOMPARE(w.nav->depth(), 1);
    QCOMPARE(built, 0);
}

void TestNavigation::restrictedKeyIsRefusedBeforeItsFirstStep()
{
    Window w;
    int firstSteps = 0;
    // Stands for whatever a route does first. A count of 0 after the refusal shows that the staff
    // check comes before the factory runs, not just before the page is shown.
    TestRoute route(QStringLiteral("w12"), [&firstSteps](std::optional<int>) {
        ++firstSteps; // a grid module would start its load here
        return new QWidget;
    });
    StaffManager::instance().setStaff(staffRestricting({QStringLiteral("w12"), QStringLiteral("zz9")}));
    Screens::navigateToScreen(w.root(), QStringLiteral("w12"));
    QCOMPARE(firstSteps, 0);
    QCOMPARE(w.nav->current()->objectName(), QStringLiteral("ScreenAccessDenied"));
    QCOMPARE(w.topMessage(), Screens::kAccessDeniedText);

    // A key restricted only by its case is another key.
    StaffManager::instance().setStaff(staffRestricting({QStringLiteral("W12")}));
    // Uses the same window and wiring as above, so only the new staff record can change the
    // result: restrictions are read at each navigation.
    Screens::navigateToScreen(w.root(), QStringLiteral("w12"));
    QCOMPARE(firstSteps, 1);
}

void TestNavigation::visibility_data()
{
    // The expected values assume that the tests run where the catalogue takes the platform to be
    // windows: w12 is visible there, while n201 and n500 are not. The n120 row guards against
    // prefix matching, which would hide n12 as well.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("restricted");
    QTest::addColumn<bool>("visible");
    QTest::newRow("all platforms") << "n12" << QStringList() << true;
    QTest::newRow("windows only") << "w12" << QStringList() << true;
    QTest::newRow("mobile only n201") << "n201" << QStringList() << false;
    QTest::newRow("mobile only n500") << "n500" << QStringList() << false;
    QTest::newRow("restricted") << "n12" << QStringList{"n12"} << false;
    QTest::newRow("restricted windows entry") << "w500" << QStringList{"w500"} << false;
    QTest::newRow("other key restricted") << "n12" << QStringList{"n120"} << true;
}

void TestNavigation::visibility()
{
    QFETCH(QString, key);
    QFETCH(QStringList, restricted);
    QFETCH(bool, visible);
    // The pointer stays valid after the loop because a group only points at its list, which
    // belongs to the catalogue.
    const Screen *found = nullptr;
    for (const auto &g : Screens::groups())
        for (const Screen &s : *g.entries)
            if (s.id == key)
                found = &s;
    QVERIFY(found);
    QCOMPARE(Screens::isVisible(*found, staffRestricting(restricted)), visible);
}

void TestNavigation::onlyRouteKeysCanBeWired()
{
    // wire() refuses a key outside the route table, so a mistyped key fails at the moment of
    // wiring. The check below makes sure that the refused call left nothing behind.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, Screens::wire(QStringLiteral("n61_detail"), [](std::optional<int>) {
        return new QWidget;
    }));
    QVERIFY(!Screens::isWired(QStringLiteral("n61_detail")));
}

void TestNavigation::fallbackPageCanBeLeft()
{
    Window w;
    // Needed for the isVisible() check below, which is true only when every parent widget is shown
    // too.
    w.window.show();
    Screens::navigateToScreen(w.root(), QStringLiteral("nowhere"));
    QCOMPARE(w.nav->depth(), 2);
    auto *back = w.nav->current()->findChild<QToolButton *>(QStringLiteral("back"));
    QVERIFY(back && back->isVisible());
    back->click();
    QCOMPARE(w.nav->depth(), 1);
    // The click has already popped the first fallback, so a new one is opened to test the Escape
    // key separately. back belongs to the popped page and must not be used from here on.
    Screens::navigateToScreen(w.root(), QStringLiteral("nowhere"));
    // Sent to the page itself instead of to whichever widget has the focus.
    QTest::keyClick(w.nav->current(), Qt::Key_Escape);
    QCOMPARE(w.nav->depth(), 1);
}

void TestNavigation::shippedRouteTable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<RouteOutcome>("outcome");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<ListLoad>("listLoad");

    QSet<QString> wired;
    // Each shipped key gets three rows: opened normally, restricted, and without a staff record.
    // Refused rows carry the class and the load as well, so that the test can prove neither came
    // into play.
    for (const ShippedPage &p : shippedPages()) {
        const QString key = QString::fromUtf8(p.key);
        wired << key;
        QTest::addRow("%s opens", p.key) << key << RouteOutcome::opens << QString::fromUtf8(p.pageClass) << p.listLoad;
        QTest::addRow("%s restricted", p.key) << key << RouteOutcome::refused << QString::fromUtf8(p.pageClass) << p.listLoad;
        // Only the environment choice, which the sign-in's failure page
        // offers, opens before a record is held.
        QTest::addRow("%s without a staff record", p.key)
            << key << (key == u"switch_env" ? RouteOutcome::opensWithoutRecord : RouteOutcome::refusedWithoutRecord)
            << QString::fromUtf8(p.pageClass) << p.listLoad;
    }
    // Every other key of the route table, as the table itself lists them.
    for (const QString &key : Screens::routeKeys()) {
        // shippedPages() has 65 entries, the same number routeKeys() expects, so rows are added
        // below only for a route key that has no entry there. If such a key is wired all the same,
        // its "not implemented" row fails with a message naming shippedPages().
        if (wired.contains(key))
            continue;
        const QByteArray name = key.toUtf8();
        QTest::addRow("%s not implemented", name.constData()) << key << RouteOutcome::notImplemented << QString() << ListLoad();
        QTest::addRow("%s restricted", name.constData()) << key << RouteOutcome::refused << QString() << ListLoad();
        QTest::addRow("%s without a staff record", name.constData())
            << key << RouteOutcome::refusedWithoutRecord << QString() << ListLoad();
    }
}

void TestNavigation::shippedRouteTable()
{
    QFETCH(QString, key);
    QFETCH(RouteOutcome, outcome);
    QFETCH(QString, pageClass);
    QFETCH(ListLoad, listLoad);

    // Whatever a page loads goes to a local fixture (which answers 404), and
    // whatever it stores stays in memory.
    FixtureServer server;
    // Set anew for every row, as each has its own server. The server is declared before the Window
    // and so outlives the page that sends requests to it.
    Config::overrideHost(server.baseUrl());
    Config::setPreferenceStore(std::make_unique<MemoryStore>());
    // Signed in, the staff record restricts this key or another one; or no
    // record is held.
    const bool withoutRecord = outcome == RouteOutcome::opensWithoutRecord || outcome == RouteOutcome::refusedWithoutRecord;
    // Replaces the record that init() set. The restriction on zz9 in the rows that should open
    // shows that a restriction on some other key does no harm.
    if (withoutRecord)
        StaffManager::instance().clear();
    else
        StaffManager::instance().setStaff(staffRestricting({outcome == RouteOutcome::refused ? key : QStringLiteral("zz9")}));

    CommandBase *load = listLoad ? listLoad() : nullptr;
    // The commands come from the registry and are shared between rows. If one were still running
    // when the watch is created, a start in this row might not be seen as a change from idle to
    // running.
    if (load) // still running from an earlier row
        QTRY_VERIFY_WITH_TIMEOUT(!load->running(), 10000);
    const QByteArray className = pageClass.toUtf8();
    Window w;
    // Must exist before the navigation below, or the first start would be missed.
    LoadWatch watch(load, className);

    // A detail key is opened with a record.
    const std::optional<int> id = Screens::isDetailKey(key) ? std::optional<int>(1) : std::nullopt;
    Screens::navigateToScreen(w.root(), key, id);
    QCOMPARE(w.nav->depth(), 2);
    QWidget *page = w.nav->current();

    switch (outcome) {
    case RouteOutcome::opens:
    case RouteOutcome::opensWithoutRecord:
        QVERIFY(Screens::isWired(key));
        QCOMPARE(QByteArray(page->metaObject()->className()), className);
        // No event loop has run since navigateToScreen(), so a count of 1 means that the load
        // started during that call. The two waits then let the request reach the server and the
        // load finish before the window and the server are destroyed.
        if (load) {
            QCOMPARE(watch.starts, 1);
            QVERIFY2(!watch.pageBeforeFirstStart, "the page was built before its load started");
            QTRY_VERIFY_WITH_TIMEOUT(!server.requests().empty(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!load->running(), 10000);
        }
        break;
    case RouteOutcome::refused:
    case RouteOutcome::refusedWithoutRecord:
        QCOMPARE(page->objectName(), QStringLiteral("ScreenAccessDenied"));
        // Both refusals show the same page and differ only in the text: one for a restricted key,
        // one for a missing staff record.
        QCOMPARE(w.topMessage(), withoutRecord ? kNoStaffText : Screens::kAccessDeniedText);
        QCOMPARE(watch.starts, 0);
        // Empty for a key without a shipped page, where there is no class to look for. Otherwise
        // no widget of the class may exist anywhere, which rules out a page that was built and
        // then held back.
        if (!className.isEmpty())
            QVERIFY(!pageOfClassExists(className));
        break;
    case RouteOutcome::notImplemented:
        QVERIFY2(!Screens::isWired(key), "a wired key needs its row in shippedPages()");
        QCOMPARE(page->objectName(), QStringLiteral("ScreenNotImplemented"));
        QCOMPARE(w.topMessage(), Screens::notImplementedText(key));
        break;
    }
}

// QTEST_MAIN creates the QApplication that widgets need. The test class is defined in a .cpp file,
// so its moc output has to be included after it; Qt Test finds the private slots to run through
// that meta-object.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
