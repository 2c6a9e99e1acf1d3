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

// What the sign-in check found out.
struct AppInfo {
    bool needsUpgrade = false;
    std::optional<legacy::Staff> staff;
    // The backend failed to answer (a 5xx): the account is signed out as for
    // any other answer without a record, and the sign-in page says why.
    bool serviceDidNotAnswer = false;
    // The status of an answer without a record (0 for a 200 without one).
    int status = 0;
};

// The first page: nobody gets past until the account is signed in and the
// clinic's backend knows it as a member of staff. Follows the authentication
// service's sign-in state and rebuilds its content at each change.
class AuthGate : public QWidget {
    Q_OBJECT
public:
    enum class Shows { SignIn, Loading, Failure, Upgrade, Dashboard };

    explicit AuthGate(QWidget *parent = nullptr);

    // GET /user for the signed-in account. Throws OVFailure when the check
    // itself fails (no connection, a reply that cannot be read, no e-mail).
    static QCoro::Task<AppInfo> verifyUser();
    // What GET /user answered: 412 asks for an upgrade, another status or a
    // reply without a staff record knows nobody (a 5xx: the service did not
    // answer); a reply that cannot be read throws OVFailure.
    static AppInfo readUserReply(const HttpResponse &reply);
    // Signs out, then forgets the staff record.
    static QCoro::Task<> _logOut();
    // Exactly one: Google, with the OAuth client of the settings.
    static QList<AuthProvider> _getProviders();

    // Makes the page a signed-in member of staff sees; onLogout signs out.
    using DashboardFactory = std::function<QWidget *(std::function<void()> onLogout)>;
    static void setDashboardFactory(DashboardFactory factory);

    Shows shows() const { return _shows; }
    QWidget *content() const { return _page; }

    // Told on the sign-in page that follows a check the service did not answer.
    static const QString kServiceDidNotAnswer;
    // Why an answer without a staff record ended the sign-in: the account is
    // not staff, or the backend refused the check (401, 403).
    static QString notAdmittedText(const AppInfo &info, const QString &email);
    // Said before the reason when the check followed a switch of environment.
    static const QString kRecheckedText;

Q_SIGNALS:
    // The gate's content changed to a page of this kind.
    void shown(AuthGate::Shows kind);

private:
    void rebuild();
    // The backend changed under a signed-in account: its staff record is the
    // old backend's, so nothing opens until the new one has read it again.
    void backendChanged();
    QCoro::Task<> check(quint64 generation, bool recheck);
    void signOutSaying(const QString &why);
    void showLoading();
    void showPage(QWidget *page, Shows kind);
    QWidget *titledPage(QWidget *body);

    QStackedLayout *_layout;
    QPointer<QWidget> _page;
    Shows _shows = Shows::SignIn;
    quint64 _generation = 0;
    // What the next sign-in page says: the sign-out that brings it clears
    // the gate's content, so the reason waits here.
    QString _signInNotice;
    // The backend whose staff record the gate holds or is reading.
    QString _checkedHost;
};
