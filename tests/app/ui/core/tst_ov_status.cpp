/*
 * Checks what the user is told when something fails or is running. failureOf() makes an Error for
 * a Cause, and the table-driven tests pass it to OVError, both as a widget and through its static
 * userText(), which gives the text for dialogs and snack bars. Further tests set an
 * ActionStateNotifier and look at the overlay that OVBusyIndicator lays over its page, swipe an
 * OVDismissible row with drag(), and follow notifications from a widget up through its listeners.
 */
#include "kit_test_util.h"

#include "services/core/multipart.h"
#include "services/core/service_core.h"
#include "support/fixture_server.h"
#include "support/closed_port.h"
#include "support/test_support.h"
#include "utils/config.h"
#include "utils/utils.h"

#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/ov_dismissible.h"
#include "ui/core/widgets/ov_error.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace {

// How a failure is made: a real request, or a failure a step throws.
enum class Cause { Refused, Status404, Status500, Status412, StatusGreek, StatusCommunication, DatasetStatus, DatasetText, Unreadable, BadJson, GreekKey, Fault };

// Causes that return build their Error on the spot; those that break only prepare the server and
// share the request at the end. The server and the closed port are locals, so the request has to
// finish before this function returns, which await() sees to.
Error failureOf(Cause cause)
{
    FixtureServer server;
    const ClosedPort closed;
    // Set before the switch, since Refused replaces it with an address where nothing listens. Each
    // call has its own server, so the host must be set anew each time.
    Config::overrideHost(server.baseUrl());
    const service::ServiceName name{"Discharge"};
    switch (cause) {
    case Cause::Refused: Config::overrideHost(closed.url()); break;
    case Cause::Status404: server.on("GET", "/x", FixtureServer::Reply::withStatus(404)); break;
    case Cause::Status500: server.on("GET", "/x", FixtureServer::Reply::text("Internal Server Error", "text/plain", 500)); break;
    case Cause::Status412: server.on("GET", "/x", FixtureServer::Reply::withStatus(412)); break;
    case Cause::StatusGreek:
        return Error(FailureKind::Status, QStringLiteral("Η εγγραφή είναι κλειδωμένη από άλλον χρήστη."), 409);
    case Cause::StatusCommunication: return Error(FailureKind::Status, OVError::kCommunicationText, 503);
    // The dataset screens put a programmer's word before their texts.
    case Cause::DatasetStatus:
        return Error(FailureKind::Status, QStringLiteral("Exception: ") + OVError::kCommunicationText, 500);
    case Cause::DatasetText:
        return Error(FailureKind::Format, QStringLiteral("Exception: Δεν βρέθηκε η εγγραφή 7"));
    case Cause::Unreadable:
        // The lambda is called on the spot so that the catch block can return a value.
        // fromCurrentException() needs an exception in flight, so it must stay inside the catch;
        // the default Error after it is reached only if reading the missing file does not throw.
        return [] {
            try {
                service::readUploadFile(QStringLiteral("/nonexistent/σάρωση.png"));
            } catch (...) {
                return Error::fromCurrentException();
            }
            return Error();
        }();
    // The reply itself arrives; it is the parsing in jsonBody() that fails, which makes this a
    // different case from Refused.
    case Cause::BadJson: server.on("GET", "/x", FixtureServer::Reply::json("{not json")); break;
    // A reader names the Greek key of a reply it could not read.
    case Cause::GreekKey: server.on("GET", "/x", FixtureServer::Reply::json(R"({"Μονάδες": 7})")); break;
    case Cause::Fault: return Error(FailureKind::Unexpected, QStringLiteral("std::bad_alloc"));
    }
    // guarded() turns what is thrown inside the task into an error Result, so a failed status, a
    // broken body and a wrong type come out the same way.
    const Result<Json> r = await(service::guarded<Json>([name, cause]() -> QCoro::Task<Json> {
        const HttpResponse reply = co_await service::get(name, service::address(QStringLiteral("/x")));
        Json body = service::jsonBody(reply);
        // The body is valid JSON but holds the number 7 where a text is read. The read is made for
        // its failure alone, so its result is not used.
        if (cause == Cause::GreekKey)
            json::text(body, "Μονάδες");
        co_return body;
    }));
    // A request that succeeds against expectation gives a default Error instead of reading an
    // error that is not there.
    return r.isError() ? r.error() : Error();
}

// Sends a press at fromX, one move and a release at toX, at half the widget's height. A toX
// smaller than fromX is a swipe to the left. The events go straight to the widget, so no window
// system takes part.
void drag(QWidget *w, qreal fromX, qreal toX)
{
    const QPointF a(fromX, w->height() / 2.0), b(toX, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, a, w->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // A move has no button that caused it, hence NoButton; the held left button goes in the next
    // argument. For the release it is the other way round.
    QMouseEvent move(QEvent::MouseMove, b, w->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, b, w->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}
} // namespace

// Lets Cause be a column type for addColumn and QFETCH. The macro has to stand at global scope,
// outside the namespace above.
Q_DECLARE_METATYPE(Cause)

class TstOvStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The upgrade notice follows the status alone: record ids, addresses and
    // server messages hold "412" by chance, and a text without a status, or a
    // bare text, never shows the notice.
    void upgradeDecision_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status"); // -1 = none
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("412 status") << "Patients API response: 412" << 412 << true;
        QTest::newRow("412 status, plain text") << "Precondition failed" << 412 << true;
        // The address holds 412 as part of 4125, but the status is 500, so a search of the text
        // would decide wrongly here.
        QTest::newRow("500 with 412 in an address") << "Pricing API response (/pricing/4125): 500" << 500 << false;
        QTest::newRow("404 with 412 in an id") << "Ν64 API response: 404 (id 14120)" << 404 << false;
        // The counterpart of the first row: the text names 412 but no status comes with it, so
        // there is no notice.
        QTest::newRow("no status, 412 in the text") << "API response: 412" << -1 << false;
        QTest::newRow("no status, an ER visit's id") << "ER visit 14120 has no matching row" << -1 << false;
        QTest::newRow("no status, the wizard's own text") << "Δεν βρέθηκε η επίσκεψη Τ.Ε.Π. 14120" << -1 << false;
        QTest::newRow("no status, other text") << "Connection refused" << -1 << false;
        QTest::newRow("no status, empty text") << "" << -1 << false;
    }
    void upgradeDecision()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(bool, upgrade);
        // The int column cannot hold "none", so -1 stands for it and becomes an empty optional
        // here.
        const Error e(FailureKind::Status, text, status < 0 ? std::nullopt : std::optional<int>(status));
        QCOMPARE(OVError::isUpgradeRequired(e), upgrade);
        // Built from the text alone, so it must not show the notice in any row, not even in those
        // whose Error has status 412.
        OVError bare(text);
        QVERIFY(!bare.showsUpgradeNotice());
        int retries = 0;
        OVError view(e, [&] { ++retries; });
        view.show();
        QCOMPARE(view.showsUpgradeNotice(), upgrade);
        if (upgrade) {
            // The notice takes the place of the ordinary view: a retry cannot help an outdated
            // program, so the button and the technical panel's header are both gone.
            QVERIFY(!view.retryButton()->isVisible());
            QVERIFY(!view.panelHeader()->isVisible());
        } else {
            QVERIFY(view.retryButton()->isVisible());
            QTest::mouseClick(view.retryButton(), Qt::LeftButton);
            // One click runs the given action once; the panel then still holds the text unchanged.
            QCOMPARE(retries, 1);
            QCOMPARE(view.panelBody()->text(), text);
        }
    }

    // What failed, told once for every screen: no reply is a connection
    // problem; a reply with a status is not. Nothing the user reads is
    // English, whatever failed; the technical panel keeps the original text.
    void failureSaysWhatFailed_data()
    {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("hint");     // the line under the icon
        QTest::addColumn<QString>("userText"); // a dialog's or snack bar's text
        // The two texts differ here: the view names the missing connection, while a dialog gets
        // the communication text.
        QTest::newRow("no reply") << Cause::Refused << OVError::kNoConnectionText << OVError::kCommunicationText;
        QTest::newRow("404") << Cause::Status404 << OVError::kNotFoundText << OVError::kNotFoundText;
        QTest::newRow("500 with an English body") << Cause::Status500 << OVError::kServerFailureText << OVError::kServerFailureText;
        QTest::newRow("the server's Greek message") << Cause::StatusGreek << "Η εγγραφή είναι κλειδωμένη από άλλον χρήστη."
                                                    << "Η εγγραφή είναι κλειδωμένη από άλλον χρήστη.";
        // Greek text alone is not enough to pass through: the general communication text says
        // nothing about this failure, so with a 503 the server failure text replaces it.
        QTest::newRow("503 with the communication text") << Cause::StatusCommunication << OVError::kServerFailureText
                                                         << OVError::kServerFailureText;
        QTest::newRow("dataset page, 500") << Cause::DatasetStatus << OVError::kServerFailureText << OVError::kServerFailureText;
        // The word "Exception: " is cut off and the Greek rest is kept, in the view and in dialogs
        // alike.
        QTest::newRow("dataset record missing") << Cause::DatasetText << "Δεν βρέθηκε η εγγραφή 7" << "Δεν βρέθηκε η εγγραφή 7";
        // The message names just the file, "σάρωση.png", not the directory it was looked for in.
        QTest::newRow("unreadable upload") << Cause::Unreadable << "Δεν ήταν δυνατή η ανάγνωση του αρχείου «σάρωση.png» για αποστολή."
                                           << "Δεν ήταν δυνατή η ανάγνωση του αρχείου «σάρωση.png» για αποστολή.";
        // A reply came: the network hint would send the user to the wrong place.
        QTest::newRow("broken reply") << Cause::BadJson << OVError::kUnreadableReplyText << OVError::kFailureText;
        QTest::newRow("a reader's text naming a Greek key") << Cause::GreekKey << OVError::kUnreadableReplyText
                                                            << OVError::kFailureText;
        QTest::newRow("a fault") << Cause::Fault << OVError::kFailureText << OVError::kFailureText;
        // An empty hint marks the row that expects the upgrade notice; the test below reads it
        // that way and then skips the hint and the panel.
        QTest::newRow("412") << Cause::Status412 << QString() << Utils::kUpgradeText;
    }
    void failureSaysWhatFailed()
    {
        QFETCH(Cause, cause);
        QFETCH(QString, hint);
        QFETCH(QString, userText);
        const Error error = failureOf(cause);
        QVERIFY(!error.toString().isEmpty());
        QCOMPARE(OVError::userText(error), userText);
        // Guards the expected texts too: a constant that became English would still equal itself
        // in the comparison above.
        QVERIFY2(!latinOnly(OVError::userText(error)), qPrintable(OVError::userText(error)));

        OVError view(error, [] {});
        view.show();
        QCOMPARE(view.showsUpgradeNotice(), hint.isEmpty());
        if (!hint.isEmpty()) {
            QCOMPARE(view.hintLabel()->text(), hint);
            // The panel keeps the untouched text of the error, prefix and English words included,
            // and so differs from the hint.
            QCOMPARE(view.panelBody()->text(), error.toString());
        }
        // Every text on show, the closed technical panel aside.
        for (const QLabel *l : view.findChildren<QLabel *>())
            if (l->isVisible() && l != view.panelBody())
                QVERIFY2(!latinOnly(l->text()), qPrintable(l->text()));
        // Buttons are not QLabels, so their texts need a pass of their own.
        for (const QAbstractButton *b : view.findChildren<QAbstractButton *>())
            if (b->isVisible())
                QVERIFY2(!latinOnly(b->text()), qPrintable(b->text()));
    }

    // A screen that has its own "what failed" text gets it in place of the
    // general one; whatever the user can read passes unchanged.
    void screensOwnTextForAnUnknownFailure_data()
    {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("shown");
        const QString own = QStringLiteral("Η αποθήκευση απέτυχε.");
        // The first three rows are the causes for which userText() has only kFailureText to offer;
        // there the screen's own text steps in. The others have a more exact text, and it wins
        // over the screen's.
        QTest::newRow("a fault") << Cause::Fault << own;
        QTest::newRow("broken reply") << Cause::BadJson << own;
        QTest::newRow("a reader's text naming a Greek key") << Cause::GreekKey << own;
        QTest::newRow("no reply") << Cause::Refused << OVError::kCommunicationText;
        QTest::newRow("500") << Cause::Status500 << OVError::kServerFailureText;
        QTest::newRow("the server's Greek message") << Cause::StatusGreek << "Η εγγραφή είναι κλειδωμένη από άλλον χρήστη.";
        QTest::newRow("our own text") << Cause::DatasetText << "Δεν βρέθηκε η εγγραφή 7";
    }
    void screensOwnTextForAnUnknownFailure()
    {
        QFETCH(Cause, cause);
        QFETCH(QString, shown);
        QCOMPARE(OVError::userText(failureOf(cause), QStringLiteral("Η αποθήκευση απέτυχε.")), shown);
    }

    void messageOnlyUsesTheTextTest()
    {
        OVError upgrade(QStringLiteral("Patients API response: 412"));
        QVERIFY(!upgrade.showsUpgradeNotice()); // a text alone has no status
        upgrade.setError(Error(FailureKind::Status, QStringLiteral("Patients API response: 412"), 412));
        QVERIFY(upgrade.showsUpgradeNotice());
        // The text is the same as in the line before, but setMessage() drops the status that
        // setError() brought, and the notice goes with it.
        upgrade.setMessage(QStringLiteral("Patients API response: 412"));
        QVERIFY(!upgrade.showsUpgradeNotice());
        OVError plain(QStringLiteral("Patients API response: 500"));
        plain.show();
        QVERIFY(!plain.showsUpgradeNotice());
        QVERIFY(!plain.retryButton()->isVisible()); // no action given, no button
        QVERIFY(!plain.isPanelOpen());
    }

    // A view can be built straight from a failed Result, whatever its value type; it takes the
    // text of the error inside.
    void snapshotTextWins()
    {
        const Result<int> failed(Error(FailureKind::Transport, QStringLiteral("Host unreachable")));
        OVError view(failed);
        QCOMPARE(view.errorText(), QStringLiteral("Host unreachable"));
    }

    // Only a click on the header opens or closes the panel. A new message changes its text in
    // place, so a user who is reading it does not have it shut.
    void panelStaysOpenAcrossUpdates()
    {
        OVError view(QStringLiteral("first"));
        view.show();
        QTest::mouseClick(view.panelHeader(), Qt::LeftButton);
        QVERIFY(view.isPanelOpen());
        view.setMessage(QStringLiteral("second"));
        QVERIFY(view.isPanelOpen());
        QCOMPARE(view.panelBody()->text(), QStringLiteral("second"));
        QTest::mouseClick(view.panelHeader(), Qt::LeftButton);
        QVERIFY(!view.isPanelOpen());
    }

    void busyIndicatorFollowsTheState()
    {
        ActionStateNotifier state;
        int clicks = 0;
        auto *button = new QPushButton("list action");
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        OVBusyIndicator page(button, &state);
        page.resize(400, 300);
        page.show();
        // A fresh notifier is not busy, so the page starts without an overlay.
        QVERIFY(!page.overlay());

        state.setValue(ActionState::busy);
        QVERIFY(qobject_cast<OVDefaultBusyWidget *>(page.overlay()));
        QCoreApplication::processEvents();
        // The veil takes the taps aimed at the page.
        QWidget *top = page.childAt(button->geometry().center());
        QVERIFY(top);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(&page, button->geometry().center()));
        QCOMPARE(clicks, 0);
        QVERIFY(page.childAt(button->geometry().center()) != button);

        // Both states bring up the same kind of error widget. Its button sets the state back to
        // idle, which removes the overlay, so the second round starts from the same point as the
        // first.
        for (ActionState s : {ActionState::error, ActionState::updateRequired}) {
            state.setValue(s);
            QCoreApplication::processEvents();
            auto *err = qobject_cast<OVDefaultErrorWidget *>(page.overlay());
            QVERIFY(err);
            QPushButton *ok = nullptr;
            // Found by its text, so a change of the wording "Κατάλαβα" has to be made here as
            // well.
            for (auto *b : err->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Κατάλαβα"))
                    ok = b;
            QVERIFY(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            QCOMPARE(state.value(), ActionState::idle);
            QVERIFY(!page.overlay());
        }
        QCoreApplication::processEvents();
        // With the overlay gone, the button is the topmost widget at its own centre again and can
        // take clicks.
        QCOMPARE(page.childAt(button->geometry().center()), button);
    }

    // The row is 400 wide. Moving 300 to the right does nothing, 50 to the left is too little, and
    // 250 to the left dismisses it, so the limit lies between 50 and 250. The dismissing drag
    // comes last because the earlier checks need the row still in place.
    void dismissibleSwipesTowardsTheStartOnly()
    {
        QWidget list;
        list.resize(400, 60);
        auto *row = new OVDismissible(QStringLiteral("J06.9"), new QLabel(QStringLiteral("J06.9 Λοίμωξη")), &list);
        row->setGeometry(0, 0, 400, 50);
        list.show();
        QStringList seen;
        // The listener sits on the row's parent: the row announces its dismissal upwards with its
        // id, and the listener answers through the handled pointer.
        auto *listener = new OVNotificationListener(&list);
        connect(listener, &OVNotificationListener::dismiss, this, [&](const OVDismissNotification &n, bool *handled) {
            seen << n.id;
            *handled = true;
        });

        drag(row, 50, 350); // left to right: nothing
        QCOMPARE(row->offset(), 0.0);
        QVERIFY(seen.isEmpty());
        drag(row, 350, 300); // too short: springs back
        QVERIFY(!row->isDismissed());
        QVERIFY(seen.isEmpty());
        drag(row, 350, 100);
        QVERIFY(row->isDismissed());
        // One id after three drags shows that the two failed swipes sent nothing.
        QCOMPARE(seen, QStringList{"J06.9"});
    }

    // The field lies in inner, and inner in outer. A notification starts at the field and climbs
    // until a listener sets its flag to true.
    void notificationsBubbleInnermostFirst()
    {
        QWidget outer;
        auto *inner = new QWidget(&outer);
        auto *field = new QWidget(inner);
        QStringList order;
        auto *outerL = new OVNotificationListener(&outer);
        auto *innerL = new OVNotificationListener(inner);
        connect(outerL, &OVNotificationListener::update, this, [&](const OVUpdateNotification &n, bool *h) {
            order << "outer:" + n.value.toString();
            *h = true;
        });
        // Captured by reference, so changing it between the two dispatches changes what the inner
        // listener answers.
        bool innerHandles = false;
        connect(innerL, &OVNotificationListener::update, this, [&](const OVUpdateNotification &n, bool *h) {
            order << "inner:" + n.value.toString();
            *h = innerHandles;
        });
        QVERIFY(OVNotifications::dispatch(field, OVUpdateNotification{QStringLiteral("a")}));
        innerHandles = true;
        QVERIFY(OVNotifications::dispatch(field, OVUpdateNotification{QStringLiteral("b")}));
        // For "a" the inner listener declines, so the outer one hears it too; for "b" the inner
        // one accepts, and "outer:b" never appears.
        QCOMPARE(order, (QStringList{"inner:a", "outer:a", "inner:b"}));
        QWidget lonely;
        // Without a listener on the way up nobody can handle it, and dispatch() tells the sender
        // so by returning false.
        QVERIFY(!OVNotifications::dispatch(&lonely, OVDismissNotification{QStringLiteral("x")}));
    }
};

QTEST_MAIN(TstOvStatus)
#include "tst_ov_status.moc"
