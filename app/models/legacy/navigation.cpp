/*
 * Holds the catalogue of screens and turns a route key into a page on the navigator. The menu
 * groups and the detail titles together decide which keys exist; wire() ties a factory to such a
 * key in one process-wide table, and buildPage() looks it up after checking the record id and the
 * staff's restrictions. navigateToScreen() pushes what buildPage() returns, while openScreen()
 * makes the same access check for a page its caller builds. The catalogue tables are built on
 * first call and then stay in place, so references and pointers to them remain valid.
 */
#include "models/legacy/navigation.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/switch_env/switch_env.h"

#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Built inside functions only: modules wire their routes while the library
// loads, possibly before this file's own globals exist.
enum class Offered { all, windows, mobile };
// Compile-time constants, so a list can use them even when it is built before this file's other
// globals.
constexpr Offered kAll = Offered::all;
constexpr Offered kWindows = Offered::windows;
constexpr Offered kMobile = Offered::mobile;

Screen entry(const char *id, const char *code, const char *title, const char *icon, Offered offered = kAll)
{
    // Left empty for kAll: an absent list, not a full one, stands for every platform, and
    // offeredOnWindows() reads it that way.
    std::optional<QList<TargetPlatform>> platforms;
    if (offered == Offered::windows)
        platforms = QList<TargetPlatform>{TargetPlatform::windows};
    else if (offered == Offered::mobile)
        platforms = QList<TargetPlatform>{TargetPlatform::android, TargetPlatform::iOS};
    return Screen{QString::fromUtf8(id), QString::fromUtf8(code), QString::fromUtf8(title), QString::fromUtf8(icon),
                  platforms, std::nullopt};
}

// A page without a title bar that only says something, centred. Escape or the
// small back arrow in its corner closes it.
class MessagePage : public QWidget {
public:
    MessagePage(const QString &objectName, const QString &text)
    {
        setObjectName(objectName);
        // A plain child widget paints no background of its own, so whatever lies beneath would
        // show through.
        setAutoFillBackground(true);
        // Without a focus policy the page could not take the focus by click or Tab; key presses,
        // Escape among them, go to the widget that has it.
        setFocusPolicy(Qt::StrongFocus);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(8, 8, 8, 8);
        _back = new QToolButton(this);
        _back->setObjectName(QStringLiteral("back"));
        _back->setIcon(OVIcons::icon(QStringLiteral("arrow_back"), OVColors::onSurface()));
        _back->setIconSize(QSize(24, 24));
        _back->setAutoRaise(true);
        _back->setToolTip(QStringLiteral("Πίσω"));
        connect(_back, &QToolButton::clicked, this, [this] { leave(); });
        col->addWidget(_back, 0, Qt::AlignLeft | Qt::AlignTop);
        auto *label = new QLabel(text, this);
        // A message may contain a key handed in by a caller, as in notImplementedText(). By
        // default a label guesses whether its text is markup; this shows it literally.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("message"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        col->addWidget(label, 1);
        // Balances the row of the back button above, so the label, which takes the remaining
        // height, is centred in the page and not below its middle.
        col->addSpacing(_back->sizeHint().height());
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape)
            leave();
        else
            QWidget::keyPressEvent(e);
    }
    void showEvent(QShowEvent *) override
    {
        // Decided on showing, not in the constructor: the page is made without a parent and
        // belongs to a navigator only once it is pushed. At index 0 there is nothing to go back
        // to, so the arrow is hidden.
        const Navigator *nav = Navigator::of(this);
        _back->setVisible(nav && nav->indexOf(this) > 0);
        // Lets Escape work at once, without a click on the page first.
        setFocus();
    }

private:
    void leave()
    {
        // The index is tested again because Escape arrives even while the arrow is hidden; the
        // navigator's first page must stay.
        if (Navigator *nav = Navigator::of(this); nav && nav->indexOf(this) > 0)
            nav->close(this);
    }
    QToolButton *_back;
};

// The only store of factories, handed out by reference so that wire() can change it. Being created
// on first call, it is ready for a route wired before this file's globals exist.
QHash<QString, Screens::PageFactory> &wiring()
{
    static QHash<QString, Screens::PageFactory> table;
    return table;
}

// Collected once from the groups, in menu order. Platforms play no part: n201 is offered only on
// mobile, yet it is a key on Windows too and can be wired and opened there.
const QStringList &menuKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const auto &g : Screens::groups())
            for (const Screen &s : *g.entries)
                out << s.id;
        return out;
    }();
    return keys;
}

// The list that makes a key a detail key: isDetailKey(), detailTitle() and routeKeys() all read
// it. A new detail page needs a row here before wire() accepts its key, and buildPage() then
// demands a record id for it.
const QList<QPair<QString, QString>> &detailTitles()
{
    static const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("n3_detail"), QStringLiteral("Καρτέλα ασφαλιστή")},
        {QStringLiteral("n7_detail"), QStringLiteral("Καρτέλα Διάγνωσης")},
        {QStringLiteral("n12_detail"), QStringLiteral("Καρτέλα Επίσκεψης")},
        {QStringLiteral("n26_detail"), QStringLiteral("Καρτέλα Παραπομπής")},
        {QStringLiteral("n28_detail"), QStringLiteral("Καρτέλα Επικοινωνίας με Πελάτη")},
        {QStringLiteral("n34_detail"), QStringLiteral("Καρτέλα PDF Νοσηλείας")},
        {QStringLiteral("n56_detail"), QStringLiteral("Καρτέλα Περιστατικού Σελβάρας")},
        {QStringLiteral("n63_detail"), QStringLiteral("Καρτέλα Εγγραφής Άδειας")},
        {QStringLiteral("n64_detail"), QStringLiteral("Καρτέλα Ηλεκτρονικού Εξιτηρίου")},
        {QStringLiteral("n77_detail"), QStringLiteral("Καρτέλα Διαιτησίας")},
        {QStringLiteral("n80_detail"), QStringLiteral("Καρτέλα Πράξης")},
        {QStringLiteral("n82_detail"), QStringLiteral("Καρτέλα Ενημερωτικού")},
        {QStringLiteral("n115_detail"), QStringLiteral("Καρτέλα Παραγωγής Ιατρού")},
        {QStringLiteral("n130_detail"), QStringLiteral("Καρτέλα Επικοινωνίας Ιατρού")},
        {QStringLiteral("n201_detail"), QStringLiteral("Καρτέλα ιατρού")},
        {QStringLiteral("n300_detail"), QStringLiteral("Καρτέλα Περιστατικού")},
        {QStringLiteral("n320_detail"), QStringLiteral("Περιστατικό νοσηλείας")},
        {QStringLiteral("n330_detail"), QStringLiteral("Λεπτομέρειες Θαλάμου")},
        {QStringLiteral("n470_detail"), QStringLiteral("Καρτέλα Φωτογραφίας")},
        {QStringLiteral("n471_detail"), QStringLiteral("Καρτέλα Φωτογραφίας")},
        {QStringLiteral("n500_detail"), QStringLiteral("Καρτέλα Ασθενή")},
    };
    return rows;
}

// All five parameters have the same type, so the compiler will not notice two that are swapped.
// The bytes are read as UTF-8, which the Greek texts need.
DatasetListTexts texts(const char *detailKey, const char *column, const char *caption, const char *code, const char *title)
{
    return DatasetListTexts{QString::fromUtf8(detailKey), QString::fromUtf8(column), QString::fromUtf8(caption),
                            QString::fromUtf8(code), QString::fromUtf8(title)};
}

// Codes as the list pages carry them: "Ν28", "Ν82" and "Ν201" begin with the
// Greek capital Nu, and "N64" here is Latin although its menu card is not.
const QHash<QString, DatasetListTexts> &datasetLists()
{
    // Keyed by the list's menu key, not by its detail key. Not each list with a detail title has a
    // row: n26, n300 and n320 have none, so datasetList() returns nothing for them.
    static const QHash<QString, DatasetListTexts> rows = {
        {QStringLiteral("n3"), texts("n3_detail", "Ονοματεπώνυμο παιδιού", "Όνομα", "N3", "Ασφαλιστές")},
        {QStringLiteral("n7"), texts("n7_detail", "ICD10*", "ICD10", "N7", "Αρχείο Διαγνώσεων")},
        {QStringLiteral("n12"), texts("n12_detail", "Ονοματεπώνυμο στο ΤΕΠ", "Ασθενής", "N12", "Επισκέψεις εξωτερικών ιατρείων")},
        {QStringLiteral("n28"), texts("n28_detail", "Πελάτης*", "Πελάτης", "Ν28", "Επικοινωνία με πελάτες")},
        {QStringLiteral("n34"), texts("n34_detail", "Ονοματεπώνυμο παιδιού", "Ασθενής", "N34", "PDF Νοσηλείας")},
        {QStringLiteral("n56"), texts("n56_detail", "Ονοματεπώνυμο παιδιού*", "Ασθενής", "N56", "Αρχείο Σελβάρας")},
        {QStringLiteral("n63"), texts("n63_detail", "Αίτηση από*", "Αιτών", "N63", "Άδειες προσωπικού")},
        {QStringLiteral("n64"), texts("n64_detail", "Ονοματεπώνυμο ασθενή (στο εξιτήριο)", "Ασθενής", "N64", "Αρχείο Ηλεκτρονικών Εξιτηρίων")},
        {QStringLiteral("n80"), texts("n80_detail", "Ονοματεπώνυμο παιδιού", "Ασθενής", "N80", "Ιατρικές Πράξεις")},
        {QStringLiteral("n82"), texts("n82_detail", "Ονομα Ασθενή", "Ασθενής", "Ν82", "Αρχείο ενημερωτικών")},
        {QStringLiteral("n77"), texts("n77_detail", "Ονοματεπώνυμο ασθενή", "Ασθενής", "N77", "Αρχείο Περιστατικών Διαιτησίας")},
        {QStringLiteral("n115"), texts("n115_detail", "PricingDetail", "Αριθμός Εγγραφής Παραγωγής", "N115", "Παραγωγή Ιατρού")},
        {QStringLiteral("n130"), texts("n130_detail", "Ονομα ιατρού*", "Ιατρός", "N130", "Επικοινωνία με ιατρούς")},
        {QStringLiteral("n201"), texts("n201_detail", "Ονοματεπώνυμο ιατρού", "Ιατρός", "Ν201", "Ιατροί")},
        {QStringLiteral("n330"), texts("n330_detail", "Ασθενής κράτησης", "Ασθενής", "N330", "Θάλαμοι νοσηλείας ασθενών")},
        {QStringLiteral("n470"), texts("n470_detail", "Ονοματεπώνυμο ασθενή (στο ΝΠΣ)", "Ασθενής", "N470", "Αρχείο φωτογραφιών")},
        {QStringLiteral("n471"), texts("n471_detail", "Ονοματεπώνυμο ασθενή (στο ΝΠΣ)", "Ασθενής", "N471", "PDF files για το αρχείο φωτογραφιών")},
        {QStringLiteral("n500"), texts("n500_detail", "Ονοματεπώνυμο ασθενή*", "Ασθενής", "N500", "Ασθενείς")},
        // The attendance list opens no detail page.
        {QStringLiteral("n61"), texts("", "Ονοματεπώνυμο*", "Ιατρός", "N61", "Παρουσιολόγιο")},
    };
    return rows;
}

} // namespace

// Read when a page is refused, not while routes are being wired, so unlike the lists these can be
// plain globals.
const QString Screens::kAccessDeniedText = QStringLiteral("Δεν έχετε δικαίωμα πρόσβασης σε αυτή την οθόνη.");
const QString Screens::kNoStaffText =
    QStringLiteral("Η οθόνη δεν μπορεί να ανοίξει: δεν έχει ολοκληρωθεί η σύνδεσή σας στο σύστημα.");

// An entry made with kAll or kWindows gives true; one made with kMobile lists android and iOS only
// and gives false.
bool Screen::offeredOnWindows() const
{
    return !platforms || platforms->contains(TargetPlatform::windows);
}

// The order here is the order within the group. An "n" and a "w" entry are separate routes with
// their own factories: n12 is offered everywhere and w12 only on Windows, so Windows offers both.
const QList<Screen> &Screens::outpatientClinic()
{
    static const QList<Screen> list = {
        entry("barcode_scanner_tep", "N901 Έγγραφα", "Ταυτοποίηση εγγράφων ΤΕΠ", "qr_code_scanner"),
        entry("n12", "N12", "Επισκέψεις εξωτερικών ιατρείων", "local_hospital"),
        entry("w12", "W12", "Επισκέψεις εξωτερικών ιατρείων", "local_hospital", kWindows),
    };
    return list;
}

const QList<Screen> &Screens::personnel()
{
    static const QList<Screen> list = {
        entry("n60", "N60", "Κατάσταση παρουσιολογίου ιατρού", "checklist"),
        entry("n61", "N61", "Παρουσιολόγιο", "how_to_reg"),
        entry("n63", "N63", "Άδειες προσωπικού", "flight_takeoff"),
        entry("n77", "N77", "Περιστατικά Διαιτησίας", "gavel"),
        entry("n115", "N115", "Παραγωγή Ιατρού", "bar_chart"),
    };
    return list;
}

const QList<Screen> &Screens::hospitalization()
{
    static const QList<Screen> list = {
        entry("n26", "N26", "Αρχείο παραπομπών σε ειδικούς ιατρούς", "assignment_return"),
        entry("n32", "N32", "Εισαγωγή ασθενή", "add_box"),
        entry("n34", "N34", "PDF νοσηλείας", "picture_as_pdf"),
        entry("n56", "N56", "Αρχείο Σελβάρας", "local_hospital"),
        entry("n80", "N80", "Ιατρικές Πράξεις", "content_paste_search"),
        entry("n300", "N300", "Περιστατικά νοσηλείας", "monitor_heart"),
        entry("w300", "W300", "Περιστατικά νοσηλείας", "monitor_heart", kWindows),
        entry("n314", "N314", "Αναζήτηση Περιστατικών", "manage_search"),
        entry("n320", "N320", "Κατάσταση κλινικής", "domain"),
        entry("n330", "N330", "Θάλαμοι νοσηλείας ασθενών", "bed"),
    };
    return list;
}

// Here the pair excludes itself: n201 is for mobile and w201 for Windows, so one platform never
// offers both. n500 and w500 work the same way.
const QList<Screen> &Screens::partners()
{
    static const QList<Screen> list = {
        entry("n28", "N28", "Επικοινωνία με πελάτες", "contacts"),
        entry("n130", "N130", "Επικοινωνία με ιατρούς", "phone"),
        entry("n201", "N201", "Ιατροί", "medical_services", kMobile),
        entry("w201", "W201", "Ιατροί", "medical_services", kWindows),
    };
    return list;
}

const QList<Screen> &Screens::insurers()
{
    static const QList<Screen> list = {
        entry("n3", "N3", "Ασφαλιστές", "health_and_safety"),
    };
    return list;
}

const QList<Screen> &Screens::basicTables()
{
    static const QList<Screen> list = {
        entry("n500", "N500", "Ασθενείς", "boy", kMobile),
        entry("w500", "W500", "Ασθενείς", "boy", kWindows),
        entry("n7", "N7", "Αρχείο Διαγνώσεων", "label"),
    };
    return list;
}

const QList<Screen> &Screens::medicalFolder()
{
    static const QList<Screen> list = {
        entry("barcode_scanner_xreostika", "N902 Έγγραφα", "Ταυτοποίηση Χρεωστικών εγγράφων", "qr_code_scanner"),
        // Greek capital Nu, as the card has always shown it.
        entry("n64", "Ν64", "Αρχείο Ηλεκτρονικών Εξιτηρίων", "meeting_room"),
        entry("n82", "N82", "Αρχείο ενημερωτικών", "description"),
        entry("w4", "W4", "Αρχείο Ενημερωτικών", "description", kWindows),
        entry("n470", "N470", "Αρχείο φωτογραφιών", "photo_library"),
        entry("n471", "N471", "PDF files για το αρχείο φωτογραφιών", "picture_as_pdf"),
        entry("quorix_results", "N907", "Αποτελέσματα Εργαστηριακών", "science"),
    };
    return list;
}

// The switch_env entry does more than show a card: it makes the key a route key, without which
// wire() would throw for it. signInKeys() names the same key, so the two must stay in step.
const QList<Screen> &Screens::tools()
{
    static const QList<Screen> list = {
        entry("switch_env", "ENV", "Αλλαγή περιβάλλοντος", "dns"),
        entry("w11", "W11", "Τιμολόγηση", "point_of_sale", kWindows),
        entry("w111", "W111", "Τιμολόγηση Περιστατικών", "payments", kWindows),
        entry("w57", "W57", "Mailer Log", "outbox", kWindows),
        entry("n908", "N908", "Εξιτήριο", "meeting_room"),
        entry("n81", "N81", "Εισαγωγή Ιατρικής Πράξης", "healing"),
        entry("n260", "N260", "Παραπομπή σε ειδικό ιατρό", "assignment_ind"),
        entry("n301", "N301", "Εισαγωγή/Αλλαγή θαλάμου νοσηλευόμενου ασθενή", "single_bed"),
        entry("n905", "N905", "Επικοινωνία με ιατρούς", "contact_phone"),
        entry("capture_image", "N903 Εικόνες", "Αποθήκευση εικόνων", "add_photo_alternate"),
        entry("dutty_off", "N904 Άδειες", "Αίτηση αδείας", "event_busy"),
    };
    return list;
}

// Each group points at its list instead of copying it, which works because the lists are statics
// that are never destroyed before the program ends. A list left out here would have no route keys,
// and wiring one of its screens would throw.
const QList<Screens::Group> &Screens::groups()
{
    static const QList<Group> list = {
        {QStringLiteral("Εξωτερικά Ιατρεία"), &outpatientClinic()},
        {QStringLiteral("Προσωπικό"), &personnel()},
        {QStringLiteral("Νοσηλεία"), &hospitalization()},
        {QStringLiteral("Συνεργάτες"), &partners()},
        {QStringLiteral("Ασφαλιστές"), &insurers()},
        {QStringLiteral("Βασικοί Πίνακες"), &basicTables()},
        {QStringLiteral("Ιατρικός Φάκελος"), &medicalFolder()},
        {QStringLiteral("Εργαλεία"), &tools()},
    };
    return list;
}

// Decides only whether a card is shown. Without a staff record no restriction is known and the
// platform alone counts, so a card may be visible while accessRefusal() still keeps its screen
// shut.
bool Screens::isVisible(const Screen &screen, const std::optional<legacy::Staff> &staff)
{
    if (staff && staff->restrictScreen(screen.id))
        return false;
    return screen.offeredOnWindows();
}

// Menu keys come first, then detail keys. The result is computed once and kept, so the groups and
// titles must be complete at the first call.
const QStringList &Screens::routeKeys()
{
    static const QStringList keys = [] {
        QStringList out = menuKeys();
        for (const auto &row : detailTitles())
            out << row.first;
        return out;
    }();
    return keys;
}

bool Screens::isRouteKey(const QString &key)
{
    // Case matters: "n12" is a key, while "N12", the code on its card, is not.
    return routeKeys().contains(key, Qt::CaseSensitive);
}

bool Screens::isDetailKey(const QString &key)
{
    return detailTitle(key).has_value();
}

// Returns a copy, or nothing for a key without a row, which callers must expect even for valid
// menu keys.
std::optional<DatasetListTexts> Screens::datasetList(const QString &key)
{
    const auto &rows = datasetLists();
    auto it = rows.constFind(key);
    if (it == rows.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> Screens::detailTitle(const QString &key)
{
    for (const auto &row : detailTitles())
        if (row.first == key)
            return row.second;
    return std::nullopt;
}

// The page has no parent yet, so the caller owns it until it is pushed or given one.
QWidget *Screens::messagePage(const QString &objectName, const QString &text)
{
    return new MessagePage(objectName, text);
}

QString Screens::notImplementedText(const QString &key)
{
    return QStringLiteral("Screen for ") + key + QStringLiteral(" has not been implemented");
}

// Sets, replaces or, given an empty factory, removes a key's factory, and returns the one before
// it. Passing that result back restores the earlier state even when the key was not wired: the
// result is then empty, and an empty factory removes the entry.
Screens::PageFactory Screens::wire(const QString &key, PageFactory factory)
{
    // Thrown before the table is touched. An exception that escapes the initialisation of a global
    // ends the program, so a mistyped key in a route wired that way shows at startup.
    if (!isRouteKey(key))
        throw std::logic_error("Not a route key: " + key.toStdString());
    // Copied out before the insert below overwrites it; value() gives an empty factory for an
    // unknown key and adds no entry.
    PageFactory previous = wiring().value(key);
    if (factory)
        wiring().insert(key, std::move(factory));
    else
        wiring().remove(key);
    return previous;
}

bool Screens::isWired(const QString &key)
{
    // wire() never stores an empty factory, so being in the table means there is one to call.
    return wiring().contains(key);
}

// Returns nullptr when the screen may open, otherwise a new page that tells why not, for the
// caller to show. Both refusals carry the same object name and differ only in their text.
QWidget *Screens::accessRefusal(const QString &key)
{
    const auto &staff = StaffManager::instance().staff();
    // Without a record (signed out, or while a backend reads it again) no
    // restriction is known, so nothing opens but what the sign-in offers.
    if (!staff)
        return signInKeys().contains(key) ? nullptr : new MessagePage(QStringLiteral("ScreenAccessDenied"), kNoStaffText);
    // With a record, the record alone decides: even a sign-in key such as switch_env is refused
    // when it is restricted.
    if (staff->restrictScreen(key))
        return new MessagePage(QStringLiteral("ScreenAccessDenied"), kAccessDeniedText);
    return nullptr;
}

// The keys that open without a staff record.
const QStringList &Screens::signInKeys()
{
    static const QStringList keys{QStringLiteral("switch_env")};
    return keys;
}

// Returns nullptr in one case only, a detail key without an id; otherwise there is a page, be it
// the screen, a refusal or a notice. For n7_detail with id 42 the access check comes first, then
// the wired factory is called with 42. The page has no parent, so the caller must push or delete
// it.
QWidget *Screens::buildPage(const QString &key, std::optional<qint64> id)
{
    // A detail page always needs its record; without one there is nothing to
    // show, not even a fallback page.
    if (isDetailKey(key) && !id)
        return nullptr;
    // A restricted key is refused before its first step: no load is started.
    if (QWidget *refused = accessRefusal(key))
        return refused;

    const auto &table = wiring();
    auto it = table.constFind(key);
    if (it == table.constEnd() || !*it)
        return new MessagePage(QStringLiteral("ScreenNotImplemented"), notImplementedText(key));
    if (QWidget *page = (*it)(id))
        return page;
    // A factory may decline by returning nullptr; the user then sees the same notice as for a key
    // that was never wired.
    return new MessagePage(QStringLiteral("ScreenNotImplemented"), notImplementedText(key));
}

// For callers that build the page themselves and go on working with it. A nullptr result does not
// mean that nothing was shown: on a refusal the message page has been pushed, and the caller
// should just stop.
QWidget *Screens::openScreen(QWidget *context, const QString &key, const std::function<QWidget *()> &make)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        return nullptr;
    // Comes before make(), so a refused screen is never constructed and starts no work.
    if (QWidget *refused = accessRefusal(key)) {
        nav->push(refused);
        return nullptr;
    }
    QWidget *page = make ? make() : nullptr;
    nav->push(page);
    return page;
}

void Screens::navigateToScreen(QWidget *context, const QString &key, std::optional<qint64> id)
{
    // Looked up before the page is built: outside a navigator nobody would own the new page.
    Navigator *nav = Navigator::of(context);
    if (!nav)
        return;
    // A detail key without an id gives no page, and the navigator stays as it is.
    if (QWidget *page = buildPage(key, id))
        nav->push(page);
}

// No page is made at this point: the lambda runs when the screen is opened, and makes a new page
// each time. It has to accept the id that factories are given, but ignores it.
static const ScreenRoute switchEnvRoute(QStringLiteral("switch_env"), [](std::optional<qint64>) -> QWidget * {
    return new SwitchEnv;
});
