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

AuthGate::AuthGate(QWidget *parent) : QWidget(parent), _layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("AuthGate"));
    connect(&AuthService::instance(), &AuthService::authStateChanged, this, &AuthGate::rebuild);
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

void AuthGate::rebuild()
{
    ++_generation; // any check still running belongs to an earlier state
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
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(new OVLoadingIndicator(box), 0, Qt::AlignCenter);
    showPage(titledPage(box), Shows::Loading);
    detach(check(_generation));
}

QCoro::Task<> AuthGate::check(quint64 generation)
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
    // Not staff (or the backend said no): out without a word; the sign-out's
    // state change brings the sign-in page back. A backend that failed to
    // answer is no answer about the account: the page says so.
    _signInNotice = info->serviceDidNotAnswer ? kServiceDidNotAnswer : QString();
    logOutDetached();
}

#include "moc_auth_gate.cpp"
