#include "auth_gate.h"

#include "auth/auth_settings.h"
#include "auth/sign_in_page.h"
#include "needs_upgrade.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/dashboard/dashboard.h"
#include "utils/config.h"
#include "utils/http_client.h"
#include "utils/json.h"

#include <QHBoxLayout>
#include <QStackedLayout>

#include <utility>

namespace {

const QString kTitle = QStringLiteral("Ορβάντα");
// The record's e-mail goes into a header of every request; one that cannot go
// there as it is must not open the application.
const QString kUnsendableEmail = QStringLiteral(
    "Η διεύθυνση e-mail του λογαριασμού σας στο σύστημα περιέχει χαρακτήρες που δεν επιτρέπονται. "
    "Επικοινωνήστε με τον διαχειριστή του συστήματος.");

AuthGate::DashboardFactory &dashboardFactory()
{
    static AuthGate::DashboardFactory factory = [](std::function<void()> onLogout) -> QWidget * {
        return new Dashboard(std::move(onLogout));
    };
    return factory;
}

// Started and left to run; whatever it throws ends with it.
void detach(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

void logOutDetached()
{
    detach(AuthGate::_logOut());
}

} // namespace

const QString AuthGate::kServiceDidNotAnswer = QStringLiteral(
    "Η υπηρεσία του συστήματος δεν απάντησε στον έλεγχο του λογαριασμού σας. Δοκιμάστε να συνδεθείτε ξανά σε λίγο.");

const QString AuthGate::kRecheckedText =
    QStringLiteral("Το περιβάλλον εργασίας άλλαξε και ο λογαριασμός σας ελέγχθηκε ξανά στο νέο περιβάλλον. ");

QString AuthGate::notAdmittedText(const AppInfo &info, const QString &email)
{
    if (info.serviceDidNotAnswer)
        return kServiceDidNotAnswer;
    if (info.status == 401 || info.status == 403)
        return QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε: το σύστημα δεν δέχτηκε τον έλεγχο του λογαριασμού σας (%1). "
                              "Συνδεθείτε ξανά· αν το πρόβλημα επιμένει, επικοινωνήστε με τον διαχειριστή του συστήματος.")
            .arg(info.status);
    return QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε: ο λογαριασμός %1 δεν είναι καταχωρισμένος στο προσωπικό της κλινικής. "
                          "Αν πρέπει να έχετε πρόσβαση, επικοινωνήστε με τον διαχειριστή του συστήματος.")
        .arg(email.isEmpty() ? QStringLiteral("σας") : email);
}

AuthGate::AuthGate(QWidget *parent) : QWidget(parent), _layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("AuthGate"));
    connect(&AuthService::instance(), &AuthService::authStateChanged, this, &AuthGate::rebuild);
    connect(&Session::instance(), &Session::ended, this, &AuthGate::backendChanged);
    rebuild();
}

void AuthGate::setDashboardFactory(DashboardFactory factory)
{
    dashboardFactory() = std::move(factory);
}

QList<AuthProvider> AuthGate::_getProviders()
{
    return {AuthProvider{QStringLiteral("google.com"), AuthSettings::oauthClientId(),
                         {QStringLiteral("email"), QStringLiteral("profile")}}};
}

QCoro::Task<> AuthGate::_logOut()
{
    co_await AuthService::instance().signOut();
    StaffManager::instance().clear();
}

QCoro::Task<AppInfo> AuthGate::verifyUser()
{
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    if (!user)
        throw OVFailure(FailureKind::NotSignedIn, QStringLiteral("Δεν υπάρχει συνδεδεμένος λογαριασμός."));
    if (user->email.isEmpty())
        throw OVFailure(FailureKind::Plain, QStringLiteral("Ο λογαριασμός σύνδεσης δεν έχει διεύθυνση e-mail."));

    // The whole address is encoded: a "+" left as is would reach the backend as a space.
    const QByteArray address = Config::host().toUtf8() + "/user?userEmail=" + QUrl::toPercentEncoding(user->email);
    const HttpResponse reply = co_await httpClient().get(QUrl::fromEncoded(address, QUrl::StrictMode));
    AppInfo info = readUserReply(reply);
    if (info.staff)
        info.staff->photoURL = user->photoUrl.isEmpty() ? std::nullopt : std::optional<QString>(user->photoUrl);
    co_return info;
}

AppInfo AuthGate::readUserReply(const HttpResponse &reply)
{
    AppInfo info;
    if (reply.statusCode == 412) {
        info.needsUpgrade = true;
        return info;
    }
    if (reply.statusCode != 200) {
        info.serviceDidNotAnswer = reply.statusCode >= 500 && reply.statusCode <= 599;
        info.status = reply.statusCode;
        return info;
    }

    const Json body = json::parse(reply.body);
    json::expectObject(body);
    const Json *entity = json::find(body, "responseEntity");
    if (!entity || entity->is_null())
        return info;
    json::expectObject(*entity, QStringLiteral("\"responseEntity\""));
    const Json *staff = json::find(*entity, "staff");
    if (!staff || staff->is_null())
        return info;
    json::expectObject(*staff, QStringLiteral("\"staff\""));
    info.staff = legacy::Staff::fromJson(*staff);
    if (!OVHttpClient::isSendableHeaderValue(info.staff->staffeMail.toUtf8()))
        throw OVFailure(FailureKind::Plain, kUnsendableEmail);
    return info;
}

void AuthGate::showPage(QWidget *page, Shows kind)
{
    QWidget *old = _page;
    _layout->addWidget(page);
    _layout->setCurrentWidget(page);
    _page = page;
    _shows = kind;
    if (old) {
        _layout->removeWidget(old);
        old->deleteLater();
    }
    emit shown(kind);
}

QWidget *AuthGate::titledPage(QWidget *body)
{
    return new OVScaffold(kTitle, body);
}

void AuthGate::backendChanged()
{
    // Signing out and in again is the sign-in state's to follow; only a new
    // backend under the same sign-in is the gate's to notice here.
    if (Config::host() == _checkedHost || !AuthService::instance().currentUser())
        return;
    _checkedHost = Config::host();
    // The old backend's record must not name the account to the new one (the
    // identity header, "ActiveUser"), nor decide which screens open there.
    StaffManager::instance().clear();
    if (Navigator *nav = Navigator::of(this))
        nav->closeAbove(this);
    ++_generation;
    showLoading();
    detach(check(_generation, true));
}

void AuthGate::showLoading()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(new OVLoadingIndicator(box), 0, Qt::AlignCenter);
    showPage(titledPage(box), Shows::Loading);
}

void AuthGate::signOutSaying(const QString &why)
{
    // The sign-out's state change brings the sign-in page back, which says why.
    _signInNotice = why;
    logOutDetached();
}

void AuthGate::rebuild()
{
    ++_generation; // any check still running belongs to an earlier state
    _checkedHost = Config::host();
    if (!AuthService::instance().currentUser()) {
        // Whatever ended the sign-in, the record of who is signed in ends with it.
        StaffManager::instance().clear();
        // Nothing opened under that account stays over the sign-in page, to
        // be used under the next one.
        if (Navigator *nav = Navigator::of(this))
            nav->closeAbove(this);
        auto *signIn = new SignInPage(_getProviders());
        if (!_signInNotice.isEmpty())
            signIn->showMessage(std::exchange(_signInNotice, QString()));
        showPage(signIn, Shows::SignIn);
        return;
    }
    showLoading();
    detach(check(_generation, false));
}

QCoro::Task<> AuthGate::check(quint64 generation, bool recheck)
{
    QPointer<AuthGate> self(this);
    std::optional<AppInfo> info;
    std::optional<Error> failure;
    try {
        info = co_await verifyUser();
    } catch (...) {
        failure = Error::fromCurrentException();
    }
    if (!self || generation != _generation)
        co_return;
    if (failure) {
        // A first sign-in shows what failed; an account checked again for a
        // new backend has no record there that could be used: it signs out.
        if (recheck) {
            signOutSaying(kRecheckedText + QStringLiteral("Ο έλεγχος απέτυχε: ") + OVError::userText(*failure));
            co_return;
        }
        showPage(titledPage(new OVError(*failure)), Shows::Failure);
        co_return;
    }
    if (info->needsUpgrade) {
        showPage(new NeedsUpgrade(logOutDetached), Shows::Upgrade);
        co_return;
    }
    if (info->staff) {
        StaffManager::instance().setStaff(info->staff);
        showPage(dashboardFactory()(logOutDetached), Shows::Dashboard);
        co_return;
    }
    // Not staff, the backend said no, or it failed to answer: out, and the
    // sign-in page says which.
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    const QString why = notAdmittedText(*info, user ? user->email : QString());
    signOutSaying(recheck ? kRecheckedText + why : why);
}

#include "moc_auth_gate.cpp"
