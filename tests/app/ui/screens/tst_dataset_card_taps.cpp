// A tap on a dataset card, as a user makes it: a mouse press and release on
// the window over the card (its own surface or a text in it), on every kind of
// card, in a list seen plainly, after a tab, and scrolled. Exactly one page
// opens, and it is the tapped row's.

#include "app/ui/core/kit_test_util.h"
#include "support/dataset_replies.h"
#include "support/test_support.h"

#include "ui/screens/data_set_card_list.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n115/n115_screen.h"
#include "ui/screens/n12/n12_screen.h"
#include "ui/screens/n130/n130_screen.h"
#include "ui/screens/n201/n201_screen.h"
#include "ui/screens/n26/n26_screen.h"
#include "ui/screens/n28/n28_screen.h"
#include "ui/screens/n3/n3_screen.h"
#include "ui/screens/n300/n300_screen.h"
#include "ui/screens/n320/n320_screen.h"
#include "ui/screens/n330/n330_screen.h"
#include "ui/screens/n34/n34_screen.h"
#include "ui/screens/n470/n470_screen.h"
#include "ui/screens/n471/n471_screen.h"
#include "ui/screens/n500/n500_screen.h"
#include "ui/screens/n56/n56_screen.h"
#include "ui/screens/n63/n63_screen.h"
#include "ui/screens/n64/n64_screen.h"
#include "ui/screens/n7/n7_screen.h"
#include "ui/screens/n77/n77_screen.h"
#include "ui/screens/n80/n80_screen.h"
#include "ui/screens/n82/n82_screen.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace legacy;

namespace {

using EntryOf = const DataSetScreenEntry &(*)();

// Every dataset list whose cards open a detail page.
const QList<QPair<const char *, EntryOf>> &tapEntries()
{
    // Built once on the first call and handed out by reference, so the index that a data row
    // stores names the same entry when the test reads it back. The pairs hold functions, so an
    // entry is asked for only when its case calls it.
    static const QList<QPair<const char *, EntryOf>> entries{
        {"n3", n3Screen},     {"n7", n7Screen},     {"n12", n12Screen},   {"n26", n26Screen},   {"n28", n28Screen},
        {"n34", n34Screen},   {"n56", n56Screen},   {"n63", n63Screen},   {"n64", n64Screen},   {"n77", n77Screen},
        {"n80", n80Screen},   {"n82", n82Screen},   {"n115", n115Screen}, {"n130", n130Screen}, {"n201", n201Screen},
        {"n300", n300Screen}, {"n320", n320Screen}, {"n330", n330Screen}, {"n470", n470Screen}, {"n471", n471Screen},
        {"n500", n500Screen},
    };
    return entries;
}

// Well away from the row numbers and from the small integers that fill the other fields, so a page
// opened with a row index or a count in place of the key fails the comparison.
constexpr qint64 kFirstKey = 7001;

// Rows that fill every field of the entry's table, keyed firstKey upwards.
QByteArray tapRows(const DataSetScreenEntry &entry, int count, qint64 firstKey)
{
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        nlohmann::json row = nlohmann::json::object();
        // The fields come from the entry's own table, so one loop serves each kind of card. The
        // values differ by kind: row 2 with first key 7001 gets key 7003 and integers of 3.
        for (const RowField &f : entry.fields->fields()) {
            switch (f.kind) {
            case RowKind::Key:
                row[f.key] = firstKey + i;
                break;
            case RowKind::Integer:
            case RowKind::Count:
                row[f.key] = i + 1;
                break;
            case RowKind::Real:
                row[f.key] = 1.5;
                break;
            case RowKind::Digits:
                // Sent as a string, since a JSON number could not keep the leading zeros.
                row[f.key] = "000123";
                break;
            default:
                row[f.key] = "Κείμενο " + std::to_string(i + 1);
            }
        }
        rows.push_back(row);
    }
    return QByteArray::fromStdString(rows.dump());
}

// Where on the card the press and release land.
enum class Spot { CardSurface, TextInCard, GapBelowCard };

// An aggregate filled by position: check() is also called with only the first four values, and the
// rest fall back to the defaults. A new field belongs at the end, or the existing cases shift.
struct TapCase {
    const char *name;
    EntryOf entry;
    int row;
    Spot spot = Spot::CardSurface;
    // A bottom tab chosen before the tap; -1 for none.
    int tab = -1;
    // Scrolled to the list's end before the tap.
    bool scrolled = false;
    // A page opens with the row's key.
    bool opens = true;
    // The key of row 0; the tapped row must open firstKey + row.
    qint64 firstKey = kFirstKey;
};

QList<TapCase> tapCases()
{
    // Rows 18 and 19 are the last of the 20 that check() serves. The two large keys are tapped on
    // row 1: 2147483647 + 1 is the first value past a signed 32-bit integer, and 4294967300 + 1
    // would shrink to 5 if cut to 32 bits.
    QList<TapCase> cases{
        {"n56 first card", n56Screen, 0},
        {"n56 first card, on its text", n56Screen, 0, Spot::TextInCard},
        {"n56 gap under a card opens nothing", n56Screen, 1, Spot::GapBelowCard, -1, false, false},
        {"n64 after the filter tab", n64Screen, 2, Spot::CardSurface, 1},
        {"n63 after the filter tab, on its text", n63Screen, 2, Spot::TextInCard, 1},
        {"n320 middle tab", n320Screen, 3, Spot::TextInCard, 1},
        {"n26 scrolled", n26Screen, 19, Spot::CardSurface, -1, true},
        {"n63 scrolled, on its text", n63Screen, 18, Spot::TextInCard, -1, true},
        {"n64 scrolled, on its text", n64Screen, 19, Spot::TextInCard, -1, true},
        {"n56 a key of 2^31", n56Screen, 1, Spot::CardSurface, -1, false, true, 2147483647},
        {"n26 a key past 32 bits", n26Screen, 1, Spot::TextInCard, -1, false, true, 4294967300},
    };
    return cases;
}

// A text of the card outside its buttons whose middle is in the list's view.
QLabel *tapTextOf(QWidget *card, const QWidget *view)
{
    for (QLabel *label : card->findChildren<QLabel *>()) {
        bool inButton = false;
        // Climbs from the label to the card and stops there, so only a button between the two
        // rules the label out, not the card itself.
        for (QWidget *w = label; w && w != card; w = w->parentWidget())
            inButton = inButton || qobject_cast<QAbstractButton *>(w);
        // A label scrolled out of the view still counts as visible to Qt, so its middle is checked
        // against the view's rectangle as well. The view must be an ancestor of the card for mapTo
        // to work.
        const QPoint middle = label->mapTo(view, label->rect().center());
        if (!inButton && label->isVisible() && !label->text().isEmpty() && label->width() > 4 && label->height() > 4
            && view->rect().contains(middle))
            return label;
    }
    return nullptr;
}

} // namespace

class TestDatasetCardTaps : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

    // Answers the list and the detail page alike: both descriptions are the same, and each exec
    // request gets the same full page of rows. The reply therefore can't show which row a page
    // wanted, which is why check() reads the request body.
    void serve(const DataSetScreenEntry &entry, int rows, qint64 firstKey)
    {
        const auto description = FixtureServer::Reply::json(R"({"responseEntity":{"dataset":
            {"DataTable":"T","PKey":"T.K","Columns":[{"Header":"K","Value":"T.K","Type":"Int"}]}}})");
        server->on("GET", QByteArray("/db/dataset/") + entry.listDataSet, description);
        server->on("GET", QByteArray("/db/dataset/") + entry.detailDataSet, description);
        const QByteArray page = datasetRowsReply(tapRows(entry, rows, firstKey).constData(),
                                                 QByteArray(R"({"totalRecords":)" + QByteArray::number(rows) + "}").constData());
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(page));
    }

    // Presses and releases the left button on the window at a point of w,
    // which must be the widget shown there.
    static void tap(QWidget *w, QPoint at)
    {
        QWidget *window = w->window();
        const QPoint inWindow = w->mapTo(window, at);
        // childAt gives the deepest visible child at the point, so this fails when something else
        // covers the spot. A failure returns from tap() only, not from its caller.
        QCOMPARE(window->childAt(inWindow), w);
        // The click goes to the native window and not to the widget, so Qt's own hit testing picks
        // the receiver, as it does for a real mouse.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow);
    }

    // Runs one case from start to end: serve the rows, open the list, choose a tab or scroll,
    // bring the card into view, tap it, then compare the page stack and the last request.
    void check(const TapCase &c)
    {
        const DataSetScreenEntry &entry = c.entry();
        serve(entry, 20, c.firstKey);
        TestWindow win(QSize(480, 760));
        // Fixes the depths checked below: 1 is this page, 2 the list, 3 an opened detail page.
        win.nav->push(new QWidget); // the dashboard under the list
        auto *list = new ListScreen(entry);
        QSignalSpy settled(list, &ListScreen::settled);
        win.open(list);
        QVERIFY(QTest::qWaitForWindowExposed(win.window.get()));
        QVERIFY(settled.wait(5000));
        if (c.tab >= 0) {
            QAbstractButton *tab = list->tabs()->button(c.tab);
            QVERIFY(tab);
            tab->click();
            // The wait counts only a signal that arrives while it runs, so the one from the first
            // load does not satisfy it.
            QVERIFY(settled.wait(5000));
            QCOMPARE(list->tabs()->checkedId(), c.tab);
        }
        DataSetCardList *cards = list->cards();
        QCOMPARE(cards->rowCount(), 20);
        if (c.scrolled) {
            QVERIFY(QTest::qWaitFor([cards] {
                // The maximum is read again on each turn, so the bar follows a range that grows
                // while cards are being built. The loop ends once each row has its card.
                cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
                QCoreApplication::processEvents();
                return cards->builtCards() == cards->rowCount();
            }, 5000));
            // Proves that the list is taller than its view; otherwise the case would pass without
            // any scrolling.
            QVERIFY(cards->verticalScrollBar()->value() > 0);
        }
        QTRY_VERIFY(cards->card(c.row));
        QWidget *card = cards->card(c.row);
        // Once the layout has placed the card, the view brings it in.
        QVERIFY(QTest::qWaitFor([cards, card] {
            cards->ensureWidgetVisible(card, 0, 0);
            QCoreApplication::processEvents();
            // The same point that a surface tap uses, so the wait ends only when that spot can be
            // pressed.
            return cards->viewport()->rect().contains(card->mapTo(cards->viewport(), QPoint(3, 3)));
        }, 5000));
        QCOMPARE(win.nav->depth(), 2);

        switch (c.spot) {
        case Spot::CardSurface:
            tap(card, QPoint(3, 3));
            break;
        case Spot::TextInCard: {
            QLabel *text = tapTextOf(card, cards->viewport());
            QVERIFY2(text, "the card shows no text");
            tap(text, text->rect().center());
            break;
        }
        case Spot::GapBelowCard:
            QVERIFY(cards->card(c.row + 1));
            // QRect::bottom() is the last pixel row inside the card: at y 0 and height 100 it is
            // 99, and the tap below lands at 101. The comparison in tap() then confirms that the
            // list's content widget, not the next card, is there.
            QVERIFY(cards->card(c.row + 1)->y() > card->geometry().bottom() + 1);
            tap(cards->widget(), card->geometry().bottomLeft() + QPoint(card->width() / 2, 2));
            break;
        }
        // The comparison in tap() leaves only that function, so a failed one has to be picked up
        // here before the results are judged.
        if (QTest::currentTestFailed())
            return;
        QCoreApplication::processEvents();

        if (!c.opens) {
            QCOMPARE(win.nav->depth(), 2);
            QCOMPARE(win.nav->current(), list);
        } else {
            // Exactly 3: a tap handled twice would push a second page and give 4.
            QCOMPARE(win.nav->depth(), 3);
            auto *detail = qobject_cast<DetailScreen *>(win.nav->current());
            QVERIFY(detail);
            const qint64 key = c.firstKey + c.row;
            QCOMPARE(detail->pk(), key);
            // The card asks the backend for that row.
            QVERIFY(networkSettled());
            // The list posts to the same path, so the newest request is taken and its datasetId
            // must be the detail one. The key travels as decimal text, for example "7002".
            const Json asked = bodyJson(server->requestsTo("/db/dataset/exec").back());
            QCOMPARE(QString::fromStdString(asked["datasetId"].get<std::string>()), QString::fromUtf8(entry.detailDataSet));
            QCOMPARE(QString::fromStdString(asked["filters"][0]["value"].get<std::string>()), QString::number(key));
        }
        // Requests still running must end before the window and its pages are destroyed on return.
        QVERIFY(networkSettled());
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each data row, so no recorded request carries over from the last case. The
        // host is set again because it must point at the new server.
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        signInAs(QStringLiteral("ΓΙΑΤΡΟΣ1"));
    }
    void cleanup()
    {
        // Replies still under way need the server, so it is dropped only after the network is
        // quiet.
        QVERIFY(networkSettled());
        server.reset();
    }

    // Each kind of card: on its surface and on a text in it.
    void everyCardOpensItsOwnRow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("onText");
        for (int i = 0; i < tapEntries().size(); ++i) {
            QTest::newRow(qPrintable(QStringLiteral("%1 card").arg(QString::fromLatin1(tapEntries()[i].first)))) << i << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 text").arg(QString::fromLatin1(tapEntries()[i].first)))) << i << true;
        }
    }
    void everyCardOpensItsOwnRow()
    {
        QFETCH(int, index);
        QFETCH(bool, onText);
        // Row 1 and not row 0, so a card that always opened the first row would fail: the expected
        // key is 7002.
        check({"", tapEntries()[index].second, 1, onText ? Spot::TextInCard : Spot::CardSurface});
    }

    // The first card, a tab, a scrolled list, the gap between two cards.
    void tapsInPlace_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = tapCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void tapsInPlace()
    {
        QFETCH(int, index);
        check(tapCases().at(index));
    }
};

QTEST_MAIN(TestDatasetCardTaps)
#include "tst_dataset_card_taps.moc"
