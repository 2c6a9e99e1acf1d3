/*
 * Builds sample pages that show the kit's widgets in chosen states, such as empty, filled,
 * read-only, failed validation, busy, error and half-swiped. A page function creates its widgets,
 * forces the states that would otherwise need a user, and returns one parentless widget. Three of
 * the four wrap each sample in a titled box and lay the boxes out with grid(); the scaffold page
 * is returned as the scaffold itself. Text controllers and state notifiers are plain objects, so
 * those three pages collect them under a holder that is handed to the finished page. pages() lists
 * the builders and window() runs them all into tabs.
 */
#include "dev/gallery/kit_gallery.h"

#include "models/enums/enum.h"
#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/ov_dismissible.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_integer.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "utils/signal_latch.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The layout makes the box the parent of w, so a sample needs no owner of its own. The box has no
// parent until grid() places it.
QWidget *titled(const QString &title, QWidget *w)
{
    auto *box = new QGroupBox(title);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(6, 6, 6, 6);
    l->addWidget(w);
    return box;
}

// Each call builds a new list with the same five entries. The codes are strings, like the text in
// the controllers of selects(): "2" there is the code of the second entry and "3" of the third.
QList<Enum> sampleEnums()
{
    return {Enum(QStringLiteral("Αθήνα"), Json("1")), Enum(QStringLiteral("Θεσσαλονίκη"), Json("2")),
            Enum(QStringLiteral("Πάτρα"), Json("3")), Enum(QStringLiteral("Ηράκλειο"), Json("4")),
            Enum(QStringLiteral("Λάρισα"), Json("5"))};
}

// Fills row by row and takes ownership of the cells through the layout. columns must be above
// zero, since it is used as a divisor.
QWidget *grid(const QList<QWidget *> &cells, int columns)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(8, 8, 8, 8);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(8);
    // With three columns, cell 7 goes to row 7 / 3 = 2 and column 7 % 3 = 1. The top alignment
    // keeps a low cell at its own height beside a taller one.
    for (int i = 0; i < cells.size(); ++i)
        g->addWidget(cells[i], i / columns, i % columns, Qt::AlignTop);
    for (int c = 0; c < columns; ++c)
        g->setColumnStretch(c, 1);
    // Rounds the number of rows up, which gives the index of the first unused row. For 13 cells in
    // three columns that is (13 + 2) / 3 = 5, while the cells fill rows 0 to 4. This empty row
    // takes the spare height, so the cells stay together at the top.
    g->setRowStretch(int((cells.size() + columns - 1) / columns), 1);
    return w;
}

QWidget *textFields()
{
    // Parent for the controllers until the page exists. The controllers are not widgets, so no
    // layout would take them over.
    auto *holder = new QObject;
    auto *requiredEmpty = new OVTextFormField(QStringLiteral("Επώνυμο"), QString(), true);
    // Validation is called by hand because no user edits the field here. The value is empty and
    // the field required, so the cell shows the outcome of a failed check.
    requiredEmpty->validate();
    auto *filled = new OVTextFormField(QStringLiteral("Όνομα"), QStringLiteral("Μαρία"));
    auto *checking = new OVTextFormField(QStringLiteral("ΑΜΚΑ (έλεγχος)"), QStringLiteral("01010112345"));
    // Answers only when the field goes, so the checking state stays on show
    // and the check does not outlive its field.
    checking->setSanitizer([checking](QString) -> QCoro::Task<std::optional<QString>> {
        OVSignalLatch fieldGone;
        // The captured pointer lives in the lambda object, not in the coroutine's frame, and is
        // read only before the wait. After the wait both the lambda and the field may be gone, so
        // nothing below may use checking. The latch is a local of the coroutine and stays alive
        // while it is suspended.
        QObject::connect(checking, &QObject::destroyed, &fieldGone, &OVSignalLatch::endAfterDestruction);
        co_await fieldGone.ended();
        co_return std::nullopt;
    });
    // Starts a check that never answers, to show the checking state.
    checking->lineEdit()->setFocus();
    checking->lineEdit()->clearFocus();
    QMetaObject::invokeMethod(checking, [checking] { QEvent e(QEvent::FocusOut); QCoreApplication::sendEvent(checking->lineEdit(), &e); }, Qt::QueuedConnection);
    auto *untitled = new OVTextFormField(QString(), QStringLiteral("χωρίς τίτλο"));

    auto *c1 = new TextController(QString(), holder);
    auto *c2 = new TextController(QStringLiteral("Σημείωση πρώτη γραμμή\nδεύτερη γραμμή"), holder);
    auto *c3 = new TextController(QStringLiteral("μόνο για ανάγνωση"), holder);
    auto *c4 = new TextController(QStringLiteral("42"), holder);
    auto *wRequired = new widgets::OVText(c1, QStringLiteral("Διάγνωση (υποχρεωτικό)"), false, true);
    wRequired->validate();
    auto *wNotes = new widgets::OVText(c2, QStringLiteral("Σημειώσεις"), false, false, 4, 4);
    auto *wRead = new widgets::OVText(c3, QStringLiteral("Κωδικός"), true);
    auto *integer = new OVInteger(QStringLiteral("Ηλικία"), c4);

    auto *display = new OVDisplayField(QStringLiteral("Κλινική"), QStringLiteral("Παιδιατρική Α"));
    auto *displayInline = new OVDisplayField(QStringLiteral("Κατάσταση:"), QStringLiteral("Ενεργή"), OVColors::green700(), true);
    auto *label = new OVLabel(false, QStringLiteral("Ιστορικό"), QStringLiteral("Μία γραμμή κειμένου."));
    // Five lines of text against a limit of three, so that the effect of the limit can be seen.
    auto *labelReq = new OVLabel(true, QStringLiteral("Αναλυτικά (maxLines 3)"),
                                 QStringLiteral("Γραμμή 1\nΓραμμή 2\nΓραμμή 3\nΓραμμή 4\nΓραμμή 5"), 3);
    auto *plain = new ui::OVText(QStringLiteral("ui::OVText — Σελίδα 1 από 5, 230 εγγραφές"));

    auto *w = grid({titled("OVTextFormField required, validated", requiredEmpty), titled("OVTextFormField", filled),
                    titled("OVTextFormField checking", checking), titled("OVTextFormField no title", untitled),
                    titled("widgets::OVText required, validated", wRequired), titled("widgets::OVText 4 lines", wNotes),
                    titled("widgets::OVText read-only", wRead), titled("OVInteger", integer),
                    titled("OVDisplayField", display), titled("OVDisplayField inline", displayInline),
                    titled("OVLabel", label), titled("OVLabel required, maxLines", labelReq), titled("ui::OVText", plain)},
                   3);
    // The page widget exists only once grid() has returned, so the holder is attached last. From
    // here on the controllers are deleted with the page; without this they would leak.
    holder->setParent(w);
    return w;
}

QWidget *selects()
{
    auto *holder = new QObject;
    auto *c1 = new TextController(QStringLiteral("2"), holder);
    auto *c2 = new TextController(QString(), holder);
    auto *c3 = new TextController(QStringLiteral("Β"), holder);
    auto *c4 = new TextController(QString(), holder);
    auto *c5 = new TextController(QStringLiteral("3"), holder);
    auto *enumSel = new widgets::OVSelect(c1, QStringLiteral("Πόλη"), {sampleEnums(), {}, false, false});
    auto *required = new widgets::OVSelect(c2, QStringLiteral("Πόλη (υποχρεωτικό)"), {sampleEnums(), {}, false, true});
    // The controller is empty and the select required, so this brings up the state after a failed
    // check without any user action.
    required->validate();
    // Uses the second list of the options, plain texts, and leaves the Enum list empty. The
    // controller then holds one of the texts itself instead of a code.
    auto *textSel = new widgets::OVSelect(c3, QStringLiteral("Κατηγορία"),
                                          {{}, {QStringLiteral("Α"), QStringLiteral("Β"), QStringLiteral("Γ")}, false, false});
    auto *empty = new widgets::OVSelect(c4, QStringLiteral("Χωρίς στοιχεία"));
    auto *readOnly = new widgets::OVSelect(c5, QStringLiteral("Μόνο ανάγνωση"), {sampleEnums(), {}, true, false});
    auto *uiSel = new ui::OVSelect(QStringLiteral("Ασφάλεια"), sampleEnums(), sampleEnums().at(0));
    // No title and no selection at all: nullopt, unlike the next sample, which has a selected
    // entry with nothing in it.
    auto *uiOutlined = new ui::OVSelect(QString(), sampleEnums(), std::nullopt);
    // The selected entry is present, but its name and code are both empty. Validating it shows how
    // a required select treats such an entry, which a test for nullopt alone would not cover.
    auto *uiReq = new ui::OVSelect(QStringLiteral("Ιατρός (υποχρεωτικό)"), sampleEnums(), Enum(QString(), Json("")), true);
    uiReq->validate();

    // The controllers hold text, not date values, and the three filled ones use three different
    // forms: date, time, and both together. A sample must keep the form its picker reads.
    auto *d1 = new TextController(QStringLiteral("07/03/2025"), holder);
    auto *d2 = new TextController(QStringLiteral("14:05:00"), holder);
    auto *d3 = new TextController(QStringLiteral("02 Mar 2025 14:05:00"), holder);
    auto *d4 = new TextController(QString(), holder);
    widgets::OVDatePickerOptions dopt;
    dopt.canClear = true;
    auto *date = new widgets::OVDatePicker(d1, QStringLiteral("Ημ/νία εισαγωγής"), dopt);
    auto *time = new OVTimePicker(d2, QStringLiteral("Ώρα"));
    auto *dateTime = new OVDateTimePicker(d3, std::nullopt, QStringLiteral("Ημ/νία και ώρα εξόδου"));
    // A second options object, so that the required sample does not also inherit canClear from the
    // first and each cell shows one option.
    widgets::OVDatePickerOptions ropt;
    ropt.required = true;
    auto *dateReq = new widgets::OVDatePicker(d4, QStringLiteral("Ημ/νία (υποχρεωτικό)"), ropt);
    dateReq->validate();
    auto *uiDate = new ui::OVDatePicker(QStringLiteral("Ημ/νία γέννησης"), QStringLiteral("01/02/2020"));
    auto *uiDateReq = new ui::OVDatePicker(QStringLiteral("Ημ/νία (υποχρεωτικό)"), QString(), true);
    uiDateReq->validate();

    auto *w = grid({titled("widgets::OVSelect Enum, value 2", enumSel), titled("widgets::OVSelect required, validated", required),
                    titled("widgets::OVSelect text", textSel), titled("widgets::OVSelect empty", empty),
                    titled("widgets::OVSelect read-only", readOnly), titled("ui::OVSelect", uiSel),
                    titled("ui::OVSelect outlined (no title)", uiOutlined), titled("ui::OVSelect required, empty entry", uiReq),
                    titled("widgets::OVDatePicker canClear", date), titled("OVTimePicker", time),
                    titled("OVDateTimePicker", dateTime), titled("widgets::OVDatePicker required, validated", dateReq),
                    titled("ui::OVDatePicker", uiDate), titled("ui::OVDatePicker required, validated", uiDateReq)},
                   3);
    holder->setParent(w);
    return w;
}

QWidget *status()
{
    auto *holder = new QObject;
    // The empty callback is there to have the retry offered; pressing it does nothing. The 412
    // sample below is built without a callback.
    auto *net = new OVError(Error(FailureKind::Status, QStringLiteral("Patients API response: 500"), 500), [] {});
    auto *upgrade = new OVError(Error(FailureKind::Status, QStringLiteral("Patients API response: 412"), 412));
    // A status other than 412 decides, even when the text holds "412" by chance.
    auto *open = new OVError(Error(FailureKind::Status, QStringLiteral("Ν64 API response: 503 (/db/dataset/4125)"), 503));
    // Clicks the header as a user would, so the page starts with the details panel open.
    open->panelHeader()->click();

    // Makes a new list on every call, because a widget can have only one parent and the list is
    // needed under three different covers.
    auto listPage = [] {
        auto *l = new QListWidget;
        l->addItems({QStringLiteral("Παπαδόπουλος Γιώργος"), QStringLiteral("Ιωάννου Ελένη"), QStringLiteral("Κωνσταντίνου Νίκος")});
        return l;
    };
    // Nothing changes these notifiers afterwards, so the two indicators stay in the busy and the
    // error state for as long as the page is shown.
    auto *busyState = new ActionStateNotifier(ActionState::busy, holder);
    auto *errState = new ActionStateNotifier(ActionState::error, holder);
    auto *busy = new OVBusyIndicator(listPage(), busyState);
    auto *err = new OVBusyIndicator(listPage(), errState);
    busy->setMinimumHeight(180);
    err->setMinimumHeight(180);

    auto *progress = new QWidget;
    auto *pl = new QHBoxLayout(progress);
    pl->addWidget(new OVLoadingIndicator(progress));
    pl->addWidget(new OVLoadingIcon(progress));
    pl->addStretch(1);

    auto *opacityHost = listPage();
    opacityHost->setMinimumHeight(120);
    // The veil lies over the list and gets a layout of its own to centre the indicator. The cell
    // below receives the list, not the veil.
    auto *veil = OVBusyOpacity::cover(opacityHost, 0.5);
    auto *vl = new QVBoxLayout(veil);
    vl->addWidget(new OVLoadingIndicator(veil), 0, Qt::AlignCenter);

    auto *rows = new QWidget;
    auto *rl = new QVBoxLayout(rows);
    rl->setSpacing(2);
    // A label paints no background by default. The white fill makes the row opaque, so that what
    // lies behind it shows only where the row has been moved aside.
    auto row = [](const QString &t) {
        auto *l = new QLabel(t);
        l->setAutoFillBackground(true);
        l->setContentsMargins(12, 10, 12, 10);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::white);
        l->setPalette(p);
        return l;
    };
    auto *d1 = new OVDismissible(QStringLiteral("J06.9"), row(QStringLiteral("J06.9 Λοίμωξη ανώτερου αναπνευστικού")));
    auto *d2 = new OVDismissible(QStringLiteral("A09"), row(QStringLiteral("A09 Γαστρεντερίτιδα (σύρεται)")));
    d1->setMinimumHeight(40);
    d2->setMinimumHeight(40);
    rl->addWidget(d1);
    rl->addWidget(d2);
    rl->addStretch(1);
    // Half-swiped, to show the delete background.
    QTimer::singleShot(0, d2, [d2] {
        // Runs from the event loop, after the page has been built, and only if d2 still exists.
        // Positions are in d2's own coordinates, with the global ones derived from them.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 10), d2->mapToGlobal(QPointF(300, 10)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d2, &press);
        // Drags from x = 300 to x = 200, which is 100 pixels to the left. A move has no button
        // that caused it, so the left one appears only among those held down. No release follows,
        // so the swipe is left unfinished.
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 10), d2->mapToGlobal(QPointF(200, 10)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(d2, &move);
    });

    auto *w = grid({titled("OVError network, with retry", net), titled("OVError 412", upgrade),
                    titled("OVError panel open", open), titled("OVBusyIndicator busy", busy),
                    titled("OVBusyIndicator error", err), titled("OVLoadingIndicator, OVLoadingIcon", progress),
                    titled("OVBusyOpacity 0.5", opacityHost), titled("OVDismissible", rows)},
                   3);
    holder->setParent(w);
    return w;
}

QWidget *scaffoldAndActions()
{
    auto *actions = new QWidget;
    auto *al = new QGridLayout(actions);
    al->addWidget(new QLabel(QStringLiteral("OVActionEmail / Phone / Mobile με τιμή:")), 0, 0);
    al->addWidget(new OVActionEmail(QStringLiteral("doctor@example.org")), 0, 1);
    al->addWidget(new OVActionPhone(QStringLiteral("2101234567")), 0, 2);
    al->addWidget(new OVActionMobile(QStringLiteral("6901234567")), 0, 3);
    al->addWidget(new QLabel(QStringLiteral("χωρίς τιμή:")), 1, 0);
    al->addWidget(new OVActionEmail(QString()), 1, 1);
    al->addWidget(new OVActionPhone(QString()), 1, 2);
    al->addWidget(new OVActionMobile(QString()), 1, 3);
    al->addWidget(new QLabel(QStringLiteral("EmailPhoneRow:")), 2, 0);
    al->addWidget(new EmailPhoneRow(QStringLiteral("2101234567"), QString()), 2, 1, 1, 3);
    al->addWidget(new QLabel(QStringLiteral("PhonesRow:")), 3, 0);
    // The second number is three spaces, not an empty string, to show how the row handles a value
    // that is blank but not empty.
    al->addWidget(new PhonesRow(QStringLiteral("2101234567"), QStringLiteral("   ")), 3, 1, 1, 3);
    auto *rows = new QWidget;
    auto *rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new BuildRow(QStringLiteral("person"), QStringLiteral("Ασθενής:"), QStringLiteral("Παπαδόπουλος Γιώργος"), 13, true, true));
    rl->addWidget(new BuildRow(QStringLiteral("local_hospital"), QStringLiteral("Κλινική:"),
                               QStringLiteral("Παιδιατρική κλινική με πολύ μεγάλο όνομα που δεν χωράει σε μία γραμμή της κάρτας"), 12,
                               false, false, OVColors::teal700()));
    // Narrow enough that the long clinic name above cannot fit on one line, which is the case this
    // sample is for.
    rows->setMaximumWidth(360);
    al->addWidget(new QLabel(QStringLiteral("BuildRow:")), 4, 0);
    al->addWidget(rows, 4, 1, 1, 3);
    // Column 4 and row 5 hold nothing and take the spare space, so the samples stay at the top
    // left.
    al->setColumnStretch(4, 1);
    al->setRowStretch(5, 1);
    for (int c = 1; c <= 3; ++c)
        al->setColumnMinimumWidth(c, 110);

    OVScaffold::Parts parts;
    parts.code = QStringLiteral("N905");
    auto *refresh = new QToolButton;
    refresh->setIcon(OVIcons::icon(QStringLiteral("refresh"), OVColors::onSurface(), 24));
    refresh->setAutoRaise(true);
    parts.actions = {refresh};
    auto *header = new QLabel(QStringLiteral("header: OVScaffold με code, actions, header, floating button, bottom bar"));
    header->setContentsMargins(12, 4, 12, 4);
    parts.header = header;
    auto *fab = new QPushButton(OVIcons::icon(QStringLiteral("add"), OVColors::onPrimaryContainer(), 24), QString());
    fab->setFixedSize(56, 56);
    // name() gives the colour as #rrggbb, the form a style sheet accepts. The radius of 16 rounds
    // the corners of the 56 by 56 button without making it a circle.
    fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 16px; }").arg(OVColors::primaryContainer().name()));
    parts.floatingActionButton = fab;
    auto *bottom = new QLabel(QStringLiteral("bottom bar"));
    bottom->setAlignment(Qt::AlignCenter);
    bottom->setFixedHeight(48);
    bottom->setStyleSheet(QStringLiteral("background: %1;").arg(OVColors::secondaryContainer().name()));
    parts.bottomNavigationBar = bottom;
    // The action samples become the body, and the widgets set in parts are handed over with it.
    auto *scaffold = new OVScaffold(QStringLiteral("Επικοινωνία με ιατρό"), actions, parts);
    return scaffold;
}

} // namespace

// Returns functions, not widgets: nothing is built until build() is called, and each call makes a
// new page.
QList<KitGallery::Page> KitGallery::pages()
{
    return {{QStringLiteral("fields"), textFields},
            {QStringLiteral("selects_pickers"), selects},
            {QStringLiteral("status"), status},
            {QStringLiteral("scaffold_actions"), scaffoldAndActions}};
}

// Builds every page at once, not when its tab is first opened. The tabs own the pages, and the
// caller owns the returned widget.
QWidget *KitGallery::window()
{
    auto *tabs = new QTabWidget;
    for (const Page &p : pages())
        tabs->addTab(p.build(), p.name);
    return tabs;
}
