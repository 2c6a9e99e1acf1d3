#pragma once

#include "auth/auth_service.h"
#include "models/legacy/staff.h"
#include "utils/http_client.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QStackedLayout;

// What the sign-in check found out: a staff record, a request to upgrade, or
// the status of an answer without a record (404, 401, 403; 0 for a 200
// without one). A record for another e-mail than the account's is no record:
// otherAccount says that one came.
struct AppInfo {
    bool needsUpgrade = false;
    std::optional<legacy::Staff> staff;
    int status = 0;
    bool otherAccount = false;
};

// The first page: nobody gets past until the account is signed in and the
// clinic's backend knows it as a member of staff. Follows the authentication
// service's sign-in state and rebuilds its content at each change. A clear
// "not staff" (404, a 200 without a record) signs the account out, and the
// sign-in page says why and in which environment; off production that page
// offers the environment choice too, so an environment that does not know
// the account never locks it out. A check that fails or is refused, and a
// record that names another account, land on one page, still signed in: it
// says why, and offers "Δοκιμάστε ξανά", sign-out and the environment choice,
// so a backend that was down a moment, or the wrong environment, needs no
// restart.
class AuthGate : public QWidget {
    Q_OBJECT
public:
    enum class Shows { SignIn, Loading, Failure, Upgrade, Dashboard };

    explicit AuthGate(QWidget *parent = nullptr);

    // GET /user for the signed-in account on the current backend. Throws
    // OVFailure when the check itself fails (no connection, a reply that
    // cannot be read, a status that answers nothing about the account, no
    // e-mail, a record's e-mail that cannot go into a header). A record for
    // another e-mail is no record (otherAccount); an accepted one names the
    // user to every request from then on by its own e-mail, trimmed
    // (legacy::Staff::identity).
    static QCoro::Task<AppInfo> verifyUser();
    // The same on another backend: the request names nobody there, since
    // the record held is the current backend's.
    static QCoro::Task<AppInfo> verifyUserOn(QString host);
    // What GET /user answered: 412 asks for an upgrade; 404, 401 and 403 are
    // answers without a record; a 200 holds a record or none. Any other status,
    // and a reply that cannot be read, throw OVFailure: they say nothing about
    // the account.
    static AppInfo readUserReply(const HttpResponse &reply);
    // Signs out, then forgets the staff record.
    static QCoro::Task<> _logOut();
    // Exactly one: Google, with the OAuth client of the settings.
    static QList<AuthProvider> _getProviders();

    // Moves the client to the backend at host only once that backend has
    // accepted the signed-in account (its /user check answered with a staff
    // record): commit then applies and stores the choice, and the gate opens
    // the new backend's dashboard with its record. Until then nothing
    // changes: the check names nobody to the new backend, and a check that
    // fails, refuses, or does not know the account leaves the client where it
    // was, signed in with its record. Returns why the switch did not happen,
    // in Greek, or nothing once it did. With nobody signed in, or host the
    // current one, there is nothing to check and commit runs at once.
    static QCoro::Task<std::optional<QString>> switchBackend(QString host, std::function<QCoro::Task<bool>()> commit);

    // Makes the page a signed-in member of staff sees; onLogout signs out.
    using DashboardFactory = std::function<QWidget *(std::function<void()> onLogout)>;
    static void setDashboardFactory(DashboardFactory factory);

    Shows shows() const { return _shows; }
    QWidget *content() const { return _page; }

    // Whose words a failed check is told in: the sign-in's, or those of a
    // switch of environment that did not happen.
    enum class CheckFor { SignIn, Switch };
    // Why an answer without a staff record let the account no further: only
    // a clear no (404, a 200 without a record) says that the account is not
    // staff, at sign-in in which environment, and off production how to
    // choose another; a record for another e-mail says so, and whom to ask;
    // 401 and 403 say that the check was refused; for a switch, 412 says that
    // the new backend asks for a newer version. checkedOn is the backend that
    // answered ("" for the current one): a "not registered" said on the
    // sign-in page after another environment was chosen there names the
    // environment that said it, and offers what the current one offers.
    static QString notAdmittedText(const AppInfo &info, const QString &email, CheckFor when = CheckFor::SignIn,
                                   const QString &checkedOn = QString());
    // Why a check that failed by itself let the account no further: it could
    // not be completed (with the status when one came), or the failure's own
    // Greek text.
    static QString checkFailedText(const Error &failure, CheckFor when = CheckFor::SignIn);
    // The environment choice the failure page offers.
    static const QString kSwitchEnvText;

Q_SIGNALS:
    // The gate's content changed to a page of this kind.
    void shown(AuthGate::Shows kind);

private:
    void rebuild();
    // The backend changed under a signed-in account: its staff record is the
    // old backend's, so nothing opens until the new one's is held.
    void backendChanged();
    void startCheck();
    QCoro::Task<> check(quint64 generation);
    // A 404 or a 200 without a record: the backend says the account is not staff.
    static bool isClearNo(const AppInfo &info);
    QCoro::Task<> signOutNotStaff(std::function<QString()> why);
    void showFailure(const QString &why, const std::optional<Error> &failure);
    void showLoading();
    void showPage(QWidget *page, Shows kind);
    QWidget *titledPage(QWidget *body);

    QStackedLayout *_layout;
    QPointer<QWidget> _page;
    Shows _shows = Shows::SignIn;
    quint64 _generation = 0;
    // The backend whose staff record the gate holds or is reading.
    QString _checkedHost;
    // Why the gate signed the account out, told on the sign-in page that
    // follows, in the words of the environment current when it is told.
    std::function<QString()> _signedOutBecause;
};
