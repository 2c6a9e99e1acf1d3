/*
 * Drives the scaffold, the navigator's page stack, the busy veil, the icons and the contact
 * buttons as a user would, and reads back pages, pixels, snack texts, links and the clipboard.
 * init() puts a recording link handler and a known clipboard text in place before each test. The
 * widget tests build a TestWindow and push pages on its navigator, which then closes and deletes
 * them, so pages that are looked at after closing are held in a QPointer. Coroutines that wait for
 * a page to close resume through the event loop, and the checks on them therefore use QTRY macros.
 */
#include "kit_test_util.h"

#include "support/test_support.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/view_model/action_state_notifier.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/url_launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

// Lets an ActionState be stored in a QVariant, as the listState column of
// secondQuickBackStillGoesBack_data needs.
Q_DECLARE_METATYPE(ActionState)

class TstOvScaffold : public QObject {
    Q_OBJECT
    QList<QUrl> launched;

private Q_SLOTS:
    // Qt Test calls init() by its name before each test and before each data row, so links
    // recorded by one row are not seen by the next.
    void init()
    {
        launched.clear();
        // Records the link and reports success, so a click on an email button opens no mail
        // program.
        UrlLauncher::setHandler([this](const QUrl &u) {
            launched << u;
            return true;
        });
        // A marker text: a test that still finds "πριν" afterwards knows that nothing was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("πριν"));
    }

    void iconFontHasTheKitsIcons()
    {
        // codePoint() gives 0 for a name it does not know, so a nonzero result means the icon
        // exists. The name is passed as the message, to tell which one is missing.
        for (const char *name : {"error_outline", "unsubscribe", "phone_disabled", "smartphone", "mobile_off", "close",
                                 "arrow_drop_down", "arrow_back", "delete", "info", "error", "zoom_in"})
            QVERIFY2(OVIcons::codePoint(name) != 0, name);
        QCOMPARE(OVIcons::codePoint("error_outline"), char32_t(0xe001));
        QCOMPARE(OVIcons::codePoint("no_such_icon"), char32_t(0));
        QVERIFY(OVIcons::family().contains("Material", Qt::CaseInsensitive));
    }

    // Icons draw their glyph when asked, in the colour of the mode, never
    // larger than their size, and sharp at a device pixel ratio of 2.
    void iconsDrawTheirGlyphPerMode()
    {
        const QColor blue(0x15, 0x65, 0xC0);
        const QIcon icon = OVIcons::icon(QStringLiteral("login"), blue, 20);
        // The size asked for is met up to the icon's own 20 px: 16 stays 16, and 48 comes down to
        // 20.
        QCOMPARE(icon.actualSize(QSize(16, 16)), QSize(16, 16));
        QCOMPARE(icon.actualSize(QSize(48, 48)), QSize(20, 20));

        // Finds the most opaque pixel, the first one if several are equal. The edges of a glyph
        // are smoothed and partly transparent, so a fully opaque pixel is the place where the ink
        // colour can be compared exactly.
        const auto darkest = [](const QImage &img) {
            QColor best(Qt::transparent);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.alpha() > best.alpha())
                        best = c;
                }
            return best;
        };
        const QImage normal = icon.pixmap(QSize(20, 20), 1.0, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(20, 20), 1.0, QIcon::Disabled).toImage();
        QCOMPARE(normal.size(), QSize(20, 20));
        const QColor n = darkest(normal), d = darkest(disabled);
        QCOMPARE(n.alpha(), 255); // a glyph was drawn, not an empty square
        QCOMPARE(n.rgb(), blue.rgb());
        QCOMPARE(d.alpha(), 255);
        // The disabled mode uses its own grey and ignores the blue the icon was made with.
        QCOMPARE(d.rgb(), QColor(0x9E, 0x9E, 0x9E).rgb());

        const QPixmap sharp = icon.pixmap(QSize(20, 20), 2.0);
        // The pixmap holds 20 × 2 = 40 real pixels a side but still counts as 20 wide when laid
        // out, because it carries the ratio.
        QCOMPARE(sharp.size(), QSize(40, 40));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);

        // Painted straight into a widget's surface too.
        QImage surface(24, 24, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before its alpha values mean
        // anything.
        surface.fill(Qt::transparent);
        QPainter p(&surface);
        icon.paint(&p, QRect(2, 2, 20, 20));
        // The painter has to let go of the image before the pixels are read.
        p.end();
        QCOMPARE(darkest(surface).rgb(), blue.rgb());
        // The icon was painted in a rectangle that begins at (2, 2), so the corner outside it must
        // stay untouched.
        QCOMPARE(surface.pixelColor(0, 0).alpha(), 0);
    }

    // Icons are drawn from the font file directly; each must come out as the
    // same glyph text in the registered family would, at every size in use.
    void iconsLookLikeTheirGlyphAsText()
    {
        const QColor ink(0x15, 0x65, 0xC0);
        // 6 names, 7 sizes and 2 ratios make 84 comparisons, each exact to the pixel.
        for (const char *name : {"login", "search", "close", "calendar_today", "error_outline", "arrow_drop_down"}) {
            for (int size : {14, 18, 20, 22, 24, 32, 48}) {
                for (qreal dpr : {1.0, 2.0}) {
                    // The pixmap is made in real pixels, 28 a side for size 14 at ratio 2. Once
                    // the ratio is set, the painter works in logical units, so the font and the
                    // rectangle below keep the plain size.
                    QPixmap asText(QSize(size, size) * dpr);
                    asText.setDevicePixelRatio(dpr);
                    asText.fill(Qt::transparent);
                    QPainter p(&asText);
                    p.setRenderHint(QPainter::TextAntialiasing);
                    p.setPen(ink);
                    p.setFont(OVIcons::font(size));
                    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, OVIcons::glyph(name));
                    p.end();
                    // QImage finds two images unequal when their formats differ, so both are
                    // brought to one format before they are compared.
                    const QImage want = asText.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    const QImage got = OVIcons::pixmap(name, ink, size, dpr).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    QVERIFY2(got == want, qPrintable(QStringLiteral("%1 at %2 px, ratio %3").arg(name).arg(size).arg(dpr)));
                }
            }
        }
        // An unknown name draws nothing rather than a box.
        const QImage none = OVIcons::pixmap(QStringLiteral("no_such_icon"), ink, 20, 1.0).toImage();
        for (int y = 0; y < none.height(); ++y)
            for (int x = 0; x < none.width(); ++x)
                QCOMPARE(none.pixelColor(x, y).alpha(), 0);
    }

    void navigatorStack()
    {
        TestWindow tw;
        auto *root = new QLabel("root");
        // The QPointer turns null when the label is deleted, which the last check waits for.
        QPointer<QLabel> a = new QLabel("a");
        tw.nav->push(root);
        QVERIFY(!tw.nav->pop()); // the root stays
        tw.nav->push(a);
        QCOMPARE(tw.nav->depth(), 2);
        QCOMPARE(tw.nav->stack()->currentWidget(), a.data());
        QVERIFY(Navigator::isMounted(a));
        QCOMPARE(Navigator::of(a), tw.nav);

        bool closedSeen = false;
        // Takes what it needs as parameters, which the coroutine keeps in its own frame. A
        // captured variable would be read through the lambda object, which would then have to
        // outlive the wait.
        auto waiter = [](Navigator *nav, QWidget *page, bool *flag) -> QCoro::Task<> {
            co_await nav->waitClosed(page);
            *flag = true;
        };
        // Runs at once as far as waitClosed() and suspends there, so the flag is still false on
        // the next line.
        auto task = waiter(tw.nav, a, &closedSeen);
        QVERIFY(!closedSeen);
        QVERIFY(tw.nav->pop());
        QTRY_VERIFY(closedSeen);
        QVERIFY(!Navigator::isMounted(a)); // closed before it is deleted
        // After the pop the root is the current page again. The closed page is deleted later, from
        // the event loop, hence the QTRY on its pointer.
        QCOMPARE(tw.nav->current(), root);
        QTRY_VERIFY(!a);
    }

    // Two pages leaving in one turn (an editor over its list): each waiter
    // wakes once, and no late wake-up reaches a waiter that has finished.
    void waitersOfPagesClosedTogether()
    {
        TestWindow tw;
        tw.nav->push(new QLabel("root"));
        QPointer<QLabel> list = new QLabel("list");
        QPointer<QLabel> editor = new QLabel("editor");
        tw.nav->push(list);
        tw.nav->push(editor);
        int listWakes = 0, editorWakes = 0;
        auto waiter = [](Navigator *nav, QWidget *page, int *wakes) -> QCoro::Task<> {
            co_await nav->waitClosed(page);
            ++*wakes;
        };
        auto onEditor = waiter(tw.nav, editor, &editorWakes);
        auto onList = waiter(tw.nav, list, &listWakes);
        // Both pops happen before the event loop turns again, so the two closings are pending at
        // the same time.
        QVERIFY(tw.nav->pop());
        QVERIFY(tw.nav->pop());
        QTRY_COMPARE(editorWakes, 1);
        QTRY_COMPARE(listWakes, 1);
        QTRY_VERIFY(!editor && !list);
        // One more turn of the loop gives a late wake-up the chance to arrive. The counts must
        // still be 1 after it.
        QCoreApplication::processEvents();
        QCOMPARE(editorWakes, 1);
        QCOMPARE(listWakes, 1);
    }

    // Waits on pages, and on a question shown over one, end with their window
    // (as at shutdown): none is left suspended. They go on once the window is
    // wholly gone, so that guards on it read empty rather than a
    // half-destroyed widget. The editor's callback does not run for a
    // navigator that has gone.
    void waitsEndWithTheirWindow()
    {
        // The editor opens only to a member of staff.
        signInAs(QStringLiteral("tester"));
        const auto signOut = qScopeGuard([] { signInAs(QString()); });
        // Held by pointer so that the window can be destroyed in the middle of the test.
        auto tw = std::make_unique<TestWindow>();
        tw->nav->push(new QLabel("root"));
        QPointer<QLabel> page = new QLabel("page");
        tw->nav->push(page);
        bool woke = false;
        bool navigatorGoneOnWaking = false;
        // The navigator comes in as a QPointer, which reads null once it is deleted, so the waiter
        // can note on waking whether the window had already gone.
        auto waiter = [](QPointer<Navigator> nav, QWidget *p, bool *flag, bool *gone) -> QCoro::Task<> {
            co_await nav->waitClosed(p);
            *flag = true;
            *gone = nav.isNull();
        };
        auto onPage = waiter(tw->nav, page, &woke, &navigatorGoneOnWaking);
        int refreshed = 0;
        auto editor = ovOpenEditor(page, QStringLiteral("w12"), [] { return new QLabel("editor"); }, [&refreshed] { ++refreshed; });
        auto question = OVConfirmDialog::ask(page.data(), QStringLiteral("Ερώτηση"), QStringLiteral("Σίγουρα;"));
        // Three waits hang on the window at this point: the one on the page, the editor pushed
        // over it and the question. None may have ended before the window is destroyed, or the
        // test would prove nothing.
        QVERIFY(!onPage.isReady() && !editor.isReady() && !question.isReady());
        // Destroys the window with its pages still open. Nothing is popped or answered first.
        tw.reset();
        QTRY_VERIFY(woke);
        QVERIFY(navigatorGoneOnWaking);
        QVERIFY(onPage.isReady());
        QTRY_VERIFY(editor.isReady());
        QCOMPARE(refreshed, 0);
        QTRY_VERIFY(question.isReady());
        // A question that loses its window counts as not confirmed.
        QCOMPARE(QCoro::waitFor(std::move(question)), false);
    }

    // Two quick clicks on the arrow (a double click to the system): the first
    // leaves the editor, the second lands on the arrow of the list it
    // uncovered, which is reloading under its busy veil, and goes back too.
    void secondQuickBackStillGoesBack_data()
    {
        QTest::addColumn<ActionState>("listState");
        QTest::newRow("list idle") << ActionState::idle;
        QTest::newRow("list reloading") << ActionState::busy;
        QTest::newRow("list failed") << ActionState::error;
    }
    void secondQuickBackStillGoesBack()
    {
        QFETCH(ActionState, listState);
        TestWindow tw;
        ActionStateNotifier state;
        // A page under the list gives the second step back somewhere to go: the stack is three
        // deep before the clicks and one deep after them.
        tw.nav->push(new OVScaffold(QStringLiteral("Αρχική"), new QWidget));
        auto *bodyButton = new QPushButton(QStringLiteral("Γραμμή"));
        int bodyClicks = 0;
        // Counts clicks that land on the list's row, which would mean that the second click missed
        // the arrow.
        connect(bodyButton, &QPushButton::clicked, this, [&bodyClicks] { ++bodyClicks; });
        auto *list = new OVListScreen(QStringLiteral("Λίστα"), bodyButton);
        tw.nav->push(new OVBusyIndicator(list, &state));
        auto *editor = new OVScaffold(QStringLiteral("Καρτέλα"), new QWidget);
        tw.nav->push(editor);
        tw.window->show();
        // The clicks are sent to the native window, which has to be on screen before it can take
        // them.
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        // Leaving the editor makes the list reload.
        connect(tw.nav, &Navigator::closed, &state, [&state, listState] { state.setValue(listState); });
        QWidget *back = editor->backButton();
        QVERIFY(back && back->isVisible());
        // Worked out before the click, while the editor is still there. The list's arrow has to
        // lie at the same point of the window to catch the second click.
        const QPoint at = back->mapTo(tw.window.get(), back->rect().center());
        // Sent to the window and not to the button, so Qt looks for the widget under the point at
        // each press. Sent to the button, both clicks would go to the editor's own arrow.
        QTest::mouseDClick(tw.window->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(tw.nav->depth(), 1);

        QCOMPARE(bodyClicks, 0);
    }

    // While the veil is up it takes the taps on the page's rows, not on its bar.
    void busyVeilLeavesTheBarFree()
    {
        TestWindow tw;
        // Busy from the start, so the veil is already up when the list is shown.
        ActionStateNotifier state(ActionState::busy);
        tw.nav->push(new OVScaffold(QStringLiteral("Αρχική"), new QWidget));
        auto *bodyButton = new QPushButton(QStringLiteral("Γραμμή"));
        int bodyClicks = 0;
        connect(bodyButton, &QPushButton::clicked, this, [&bodyClicks] { ++bodyClicks; });
        auto *list = new OVListScreen(QStringLiteral("Λίστα"), bodyButton);
        tw.nav->push(new OVBusyIndicator(list, &state));
        tw.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        // Goes through the window so that the veil can catch it. A click sent straight to the
        // button would bypass whatever lies over it.
        QTest::mouseClick(tw.window->windowHandle(), Qt::LeftButton, {}, bodyButton->mapTo(tw.window.get(), bodyButton->rect().center()));
        QCOMPARE(bodyClicks, 0);
        QWidget *back = list->backButton();
        QTest::mouseClick(tw.window->windowHandle(), Qt::LeftButton, {}, back->mapTo(tw.window.get(), back->rect().center()));
        // The arrow on the bar works under the veil: the stack goes from two pages to the home
        // page alone.
        QTRY_COMPARE(tw.nav->depth(), 1);
    }

    void scaffoldTitleAndBack()
    {
        TestWindow tw;
        auto *home = new OVScaffold(QStringLiteral("Αρχική"), new QLabel("x"));
        tw.nav->push(home);
        tw.window->show();
        QCOMPARE(home->barTitle()->text(), QStringLiteral("Αρχική"));
        QCOMPARE(home->barTitle()->font().pixelSize(), 22);
        // Without a code the title stands on the bar itself at 22 px and the line below it is not
        // shown. With a code, as for the second page, the code takes the bar at 16 px and the
        // title moves to that line.
        QVERIFY(!home->titleLine()->isVisible());
        // The first page has nothing to go back to, so its arrow is hidden.
        QVERIFY(!home->backButton()->isVisible());

        OVScaffold::Parts parts;
        parts.code = QStringLiteral("N905");
        QPointer<OVScaffold> page = new OVScaffold(QStringLiteral("Επικοινωνία με ιατρό"), new QLabel("y"), parts);
        tw.nav->push(page);
        // Lets the pending layout and show events run before visibility is checked.
        QCoreApplication::processEvents();
        QCOMPARE(page->barTitle()->text(), QStringLiteral("N905"));
        QCOMPARE(page->barTitle()->font().pixelSize(), 16);
        QVERIFY(page->titleLine()->isVisible());
        QCOMPARE(page->titleLine()->text(), QStringLiteral("Επικοινωνία με ιατρό"));
        QVERIFY(page->backButton()->isVisible());
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QCOMPARE(tw.nav->current(), home);
    }

    // What the user sees: the bar and the page around the card in one light
    // grey, the card in its own colour, or in the one the page asks for.
    void scaffoldColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("asked"); // invalid: no card colour given
        QTest::addColumn<QColor>("card");
        QTest::newRow("title only") << QString() << QColor() << QColor::fromRgba(0xFFF6F3F2);
        QTest::newRow("with a code") << QStringLiteral("N905") << QColor() << QColor::fromRgba(0xFFF6F3F2);
        QTest::newRow("card colour given") << QString() << QColor(0xE3, 0xF2, 0xFD) << QColor(0xE3, 0xF2, 0xFD);
    }
    void scaffoldColours()
    {
        QFETCH(QString, code);
        QFETCH(QColor, asked);
        QFETCH(QColor, card);
        TestWindow tw(QSize(800, 600));
        OVScaffold::Parts parts;
        parts.code = code;
        // The card colour is set only when the row gives one. Left unset, the scaffold uses its
        // own, which the first two rows expect.
        if (asked.isValid())
            parts.cardColor = asked;
        auto *page = new OVScaffold(QStringLiteral("Επικοινωνία με ιατρό"), new QWidget, parts);
        tw.nav->push(page);
        tw.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        // grab() draws the page alone, without the window around it, so the pixels are counted
        // from the page's own corner. They match widget coordinates at a device pixel ratio of 1.
        const QImage shot = page->grab().toImage();
        const QRgb bar = 0xFFEAE8E9;
        // Right end of the bar (no actions there) and the page's edge beside the card.
        QCOMPARE(shot.pixel(page->width() - 8, 30), bar);
        QCOMPARE(shot.pixel(1, page->height() / 2), bar);
        // The card's place is mapped into page coordinates, the ones the shot uses. The body is an
        // empty widget, so the centre shows the bare card.
        const QRect inCard(page->card()->mapTo(page, QPoint(0, 0)), page->card()->size());
        QCOMPARE(shot.pixel(inCard.center()), card.rgba());
        // Saved under the name of the row with underscores for spaces: "with a code" gives
        // "scaffold_with_a_code".
        saveForGallery(page, QStringLiteral("scaffold_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    void contactButtons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("snack");     // "" = none
        QTest::addColumn<QString>("clipboard"); // what the clipboard holds afterwards
        QTest::addColumn<QString>("url");       // launched link, "" = none
        QTest::newRow("email") << "email" << "a@b.gr" << "email" << "" << "a@b.gr" << "mailto:a@b.gr";
        // The question mark is escaped as %3F while "&" and "=" stay as they are, so the whole
        // text remains the address. The clipboard gets it unescaped.
        QTest::newRow("email with a query in it") << "email" << "a@b.gr?subject=x&body=y" << "email" << ""
                                                  << "a@b.gr?subject=x&body=y" << "mailto:a@b.gr%3Fsubject=x&body=y";
        // An empty value changes the icon, and a click then shows the message, copies nothing and
        // launches nothing.
        QTest::newRow("no email") << "email" << "" << "unsubscribe" << "Δεν έχει καταχωρηθεί email" << "πριν" << "";
        // A number is copied and shown in the snack but not launched. The email button does it the
        // other way round: it copies and launches without a snack.
        QTest::newRow("phone") << "phone" << "2101234567" << "phone" << "2101234567" << "2101234567" << "";
        QTest::newRow("no phone") << "phone" << "" << "phone_disabled" << "Δεν έχει καταχωρηθεί σταθερό τηλέφωνο" << "πριν" << "";
        QTest::newRow("mobile") << "mobile" << "6901234567" << "smartphone" << "6901234567" << "6901234567" << "";
        QTest::newRow("no mobile") << "mobile" << "" << "mobile_off" << "Δεν έχει καταχωρηθεί κινητό τηλέφωνο" << "πριν" << "";
    }
    void contactButtons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, icon);
        QFETCH(QString, snack);
        QFETCH(QString, clipboard);
        QFETCH(QString, url);
        TestWindow tw;
        // The branches make three different types, so each is cast to QToolButton to give the
        // conditional one common type.
        QToolButton *b = kind == "email" ? static_cast<QToolButton *>(new OVActionEmail(value))
                         : kind == "phone" ? static_cast<QToolButton *>(new OVActionPhone(value))
                                           : static_cast<QToolButton *>(new OVActionMobile(value));
        tw.nav->push(b);
        tw.window->show();
        // The button keeps the name of its icon in the "ovIcon" property, so the choice can be
        // checked without comparing pixels.
        QCOMPARE(b->property("ovIcon").toString(), icon);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(tw.host->messenger()->currentText(), snack);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // The fully encoded form keeps %3F visible. An empty list is tested first because first()
        // needs at least one entry.
        QCOMPARE(launched.isEmpty() ? QString() : launched.first().toString(QUrl::FullyEncoded), url);
        if (!url.isEmpty())
            QCOMPARE(launched.first().query(), QString()); // the address never becomes a query
    }

    void rows()
    {
        TestWindow tw;
        auto *w = new QWidget;
        auto *lay = new QVBoxLayout(w);
        auto *ep = new EmailPhoneRow(QString(), QStringLiteral("a@b.gr"));
        // Both numbers are trimmed: the first becomes "2101234567", and the second, made of spaces
        // alone, counts as missing.
        auto *pr = new PhonesRow(QStringLiteral("  2101234567 "), QStringLiteral("   "));
        auto *br = new BuildRow(QStringLiteral("person"), QStringLiteral("Ασθενής:"),
                                QStringLiteral("Ένα πολύ μεγάλο όνομα που σίγουρα δεν χωράει σε τόσο στενή γραμμή"), 12);
        // 220 px is too narrow for the name above, which forces the row to shorten it.
        br->setFixedWidth(220);
        lay->addWidget(ep);
        lay->addWidget(pr);
        lay->addWidget(br);
        tw.nav->push(w);
        tw.window->show();
        // The rows get their sizes when the layout runs, and the shortened text depends on the
        // width.
        QCoreApplication::processEvents();

        QCOMPARE(ep->phoneButton()->property("ovIcon").toString(), QStringLiteral("phone_disabled"));
        QTest::mouseClick(ep->phoneButton(), Qt::LeftButton);
        QCOMPARE(tw.host->messenger()->currentText(), QStringLiteral("Δεν έχει καταχωρηθεί τηλέφωνο ιατρίου"));
        QTest::mouseClick(ep->emailButton(), Qt::LeftButton);
        // The click on the missing phone launched nothing, so the email is the one recorded link.
        QCOMPARE(launched.size(), 1);

        QCOMPARE(pr->attendingButton()->property("ovIcon").toString(), QStringLiteral("phone_disabled"));
        QCOMPARE(pr->attendingButton()->toolTip(), QStringLiteral("Υπ. Επιμελητής"));
        QTest::mouseClick(pr->attendingButton(), Qt::LeftButton);
        QCOMPARE(tw.host->messenger()->currentText(), QStringLiteral("Δεν έχει καταχωρηθεί τηλέφωνο ιατρίου"));
        QTest::mouseClick(pr->familyButton(), Qt::LeftButton);
        QCOMPARE(tw.host->messenger()->currentText(), QStringLiteral("2101234567"));
        // The copied number has lost its outer spaces, just as the one in the snack has.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2101234567"));

        // U+2026 is the ellipsis character, which shows that the name was cut at its end and not
        // wrapped.
        QVERIFY(br->shownValue().endsWith(QChar(0x2026)));
        QVERIFY(br->sizeHint().height() < 40); // one line
    }
};

// Defines main() and runs the class. The moc include must stay in this file, since the Q_OBJECT
// class is declared here and in no header.
QTEST_MAIN(TstOvScaffold)
#include "tst_ov_scaffold.moc"
