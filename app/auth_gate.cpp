#include "auth_gate.h"

#include "auth/auth_settings.h"
#include "auth/sign_in_page.h"
#include "needs_upgrade.h"
#include "models/legacy/navigation.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_page_swap.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/dashboard/dashboard.h"
#include "utils/config.h"
#include "utils/http_client.h"
#include "utils/json.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kTitle = QStringLiteral("Ορβάντα");
// The record's e-mail, trimmed, goes into a header of every request; one that
// cannot go there as it is must not open the application.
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

const QString AuthGate::kSwitchEnvText = QStringLiteral("Αλλαγή περιβάλλοντος");

namespace {

// Why a check let the account no further, as a clause each of the two
// sentences below holds, and what the user can do about it.
struct CheckReason {
    QString clause;
    QString advice;
};

const QString kRetryLater = QStringLiteral("Δοκιμάστε ξανά σε λίγο.");
const QString kAskAdministrator = QStringLiteral("Αν πρέπει να έχετε πρόσβαση, επικοινωνήστε με τον διαχειριστή του συστήματος.");
const QString kSwitchLead = QStringLiteral("Το περιβάλλον εργασίας δεν άλλαξε και συνεχίζετε στο προηγούμενο.");

CheckReason incomplete(const QString &because)
{
    return {QStringLiteral("ο έλεγχος του λογαριασμού σας δεν μπόρεσε να γίνει, γιατί ") + because, kRetryLater};
}

QString told(const CheckReason &reason, AuthGate::CheckFor when)
{
    if (when == AuthGate::CheckFor::SignIn)
        return QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε: %1. %2").arg(reason.clause, reason.advice).trimmed();
    return QStringLiteral("%1 Στο νέο περιβάλλον %2. %3").arg(kSwitchLead, reason.clause, reason.advice).trimmed();
}

// A choice the settings did not take: the client stayed where it was, or
// (a return to production, which moves at once) it moved for this run only.
QString notStoredText(const QString &before, const QString &host)
{
    if (before != host && Config::host() == host)
        return QStringLiteral("Το περιβάλλον εργασίας άλλαξε μόνο μέχρι να κλείσει η εφαρμογή: η επιλογή δεν μπόρεσε να "
                              "αποθηκευτεί στις ρυθμίσεις της εφαρμογής.");
    return QStringLiteral("Το περιβάλλον εργασίας δεν άλλαξε: η επιλογή δεν μπόρεσε να αποθηκευτεί στις ρυθμίσεις της εφαρμογής.");
}

const QString kOvertakenText = QStringLiteral(
    "Το περιβάλλον εργασίας δεν άλλαξε: η σύνδεση άλλαξε πριν ολοκληρωθεί ο έλεγχος του λογαριασμού σας.");

// A backend's acceptance of the account, handed from the switch that asked
// for it to the gate, which holds the record once the switch is made.
struct AcceptedSwitch {
    QString host;
    QString uid;
    legacy::Staff staff;
};

std::optional<AcceptedSwitch> &acceptedSwitch()
{
    static std::optional<AcceptedSwitch> slot;
    return slot;
}

} // namespace

QString AuthGate::notAdmittedText(const AppInfo &info, const QString &email, CheckFor when, const QString &checkedOn)
{
    const QString account = email.isEmpty() ? QStringLiteral("σας") : email;
    if (info.otherAccount)
        // An alias or an empty e-mail in the clinic's record never passes:
        // trying again changes nothing until the record is mended.
        return told({QStringLiteral("η καταχώρισή σας στο προσωπικό της κλινικής αναφέρει άλλον λογαριασμό από τον %1").arg(account),
                     QStringLiteral("Επικοινωνήστε με τον διαχειριστή του συστήματος για να τη διορθώσει.")},
                    when);
    if (info.needsUpgrade)
        return told({QStringLiteral("η υπηρεσία του συστήματος ζητά νεότερη έκδοση της εφαρμογής"), QString()}, when);
    if (info.status == 401 || info.status == 403)
        return told({QStringLiteral("το σύστημα δεν δέχτηκε τον έλεγχο του λογαριασμού σας (%1)").arg(info.status),
                     QStringLiteral("Δοκιμάστε ξανά· αν το πρόβλημα επιμένει, επικοινωνήστε με τον διαχειριστή του συστήματος.")},
                    when);
    if (when == CheckFor::Switch)
        return told({QStringLiteral("ο λογαριασμός %1 δεν είναι καταχωρισμένος στο προσωπικό της κλινικής").arg(account),
                     kAskAdministrator},
                    when);
    // Said on the sign-in page: which environment said no, and what the page
    // offers where it signs in now, which the user may have chosen since:
    // off production, the choice of another.
    const QString checked = checkedOn.isEmpty() ? Config::host() : checkedOn;
    const QString clause = QStringLiteral("ο λογαριασμός %1 δεν είναι καταχωρισμένος στο προσωπικό της κλινικής στο περιβάλλον «%2»")
                               .arg(account, Config::environmentLabelOf(checked));
    const bool production = Config::onProduction();
    if (checked != Config::host())
        return told({clause, QStringLiteral("Το περιβάλλον εργασίας είναι τώρα «%1»: συνδεθείτε ξανά για να συνεχίσετε σε αυτό%2.")
                                 .arg(Config::currentEnvironmentLabel(),
                                      production ? QString() : QStringLiteral(" ή επιλέξτε άλλο με το «%1»").arg(kSwitchEnvText))},
                    when);
    return told({clause, production ? kAskAdministrator
                                    : QStringLiteral("Αν πρέπει να έχετε πρόσβαση, επικοινωνήστε με τον διαχειριστή του "
                                                     "συστήματος ή επιλέξτε άλλο περιβάλλον με το «%1».")
                                          .arg(kSwitchEnvText)},
                when);
}

QString AuthGate::checkFailedText(const Error &failure, CheckFor when)
{
    switch (failure.kind()) {
    case FailureKind::Status:
        return told(incomplete(QStringLiteral("η υπηρεσία του συστήματος απάντησε με κωδικό %1").arg(failure.status().value_or(0))),
                    when);
    case FailureKind::Transport:
        return told(incomplete(failure.isNoConnection()
                                   ? QStringLiteral("δεν ήταν δυνατή η επικοινωνία με την υπηρεσία του συστήματος")
                                   : QStringLiteral("δεν ήρθε απάντηση από την υπηρεσία του συστήματος")),
                    when);
    case FailureKind::Format:
        return told(incomplete(QStringLiteral("η απάντηση της υπηρεσίας του συστήματος δεν ήταν δυνατό να διαβαστεί")), when);
    case FailureKind::NotSignedIn:
    case FailureKind::Plain:
    case FailureKind::Unexpected:
        break;
    }
    // Our own Greek text says what stopped the check (an account without an
    // e-mail, one that cannot be sent); anything else is a fault of ours.
    const QString own = OVError::isUserText(failure.message()) ? failure.message() : QString();
    if (own.isEmpty())
        return told(incomplete(QStringLiteral("παρουσιάστηκε απρόβλεπτο σφάλμα")), when);
    return when == CheckFor::SignIn ? own : kSwitchLead + QLatin1Char(' ') + own;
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
    return verifyUserOn(Config::host());
}

QCoro::Task<AppInfo> AuthGate::verifyUserOn(QString host)
{
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    if (!user)
        throw OVFailure(FailureKind::NotSignedIn, QStringLiteral("Δεν υπάρχει συνδεδεμένος λογαριασμός."));
    if (user->email.isEmpty())
        throw OVFailure(FailureKind::Plain, QStringLiteral("Ο λογαριασμός σύνδεσης δεν έχει διεύθυνση e-mail."));

    // The whole address is encoded: a "+" left as is would reach the backend as a space.
    const QByteArray address = host.toUtf8() + "/user?userEmail=" + QUrl::toPercentEncoding(user->email);
    // The record held is the current backend's: another backend is asked
    // under nobody's name.
    const SessionScope scope = host == Config::host() ? SessionScope() : SessionScope::anonymousOn(host);
    const HttpResponse reply =
        co_await httpClient().send(scope, QByteArrayLiteral("GET"), QNetworkRequest(QUrl::fromEncoded(address, QUrl::StrictMode)));
    AppInfo info = readUserReply(reply);
    if (info.staff && !info.staff->isAccount(user->email)) {
        // A faulty backend, or a record under an alias: it must not make the
        // user another member of staff.
        info.staff.reset();
        info.otherAccount = true;
    }
    if (info.staff)
        info.staff->photoURL = user->photoUrl.isEmpty() ? std::nullopt : std::optional<QString>(user->photoUrl);
    co_return info;
}

AppInfo AuthGate::readUserReply(const HttpResponse &reply)
{
    AppInfo info;
    switch (reply.statusCode) {
    case 412:
        info.needsUpgrade = true;
        return info;
    case 401:
    case 403:
    case 404:
        info.status = reply.statusCode;
        return info;
    case 200:
        break;
    default:
        // A redirect, a busy or failing service, a malformed request: nothing
        // was said about the account, so the check could not be completed.
        throw OVFailure(FailureKind::Status, QStringLiteral("API response: %1").arg(reply.statusCode), reply.statusCode);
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
    // Judged as it is sent, after the trimming the comparison does too: a
    // line end after the address is the record's writing, not its address.
    if (!OVHttpClient::isSendableHeaderValue(info.staff->identity().toUtf8()))
        throw OVFailure(FailureKind::Plain, kUnsendableEmail);
    return info;
}

QCoro::Task<std::optional<QString>> AuthGate::switchBackend(QString host, std::function<QCoro::Task<bool>()> commit)
{
    const QString before = Config::host();
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    if (!user || host == before) {
        if (co_await commit())
            co_return std::nullopt;
        co_return notStoredText(before, host);
    }

    const SessionScope started;
    std::optional<AppInfo> info;
    std::optional<Error> failure;
    try {
        info = co_await verifyUserOn(host);
    } catch (...) {
        failure = Error::fromCurrentException();
    }
    // A sign-out, another account or another switch meanwhile is newer than
    // this choice: it stands, and this one is dropped.
    const std::optional<AuthUser> now = AuthService::instance().currentUser();
    if (!started.isCurrent() || !now || now->uid != user->uid || now->email != user->email)
        co_return kOvertakenText;
    if (failure)
        co_return checkFailedText(*failure, CheckFor::Switch);
    if (!info->staff)
        co_return notAdmittedText(*info, user->email, CheckFor::Switch);

    acceptedSwitch() = AcceptedSwitch{host, user->uid, *info->staff};
    const bool stored = co_await commit();
    const std::optional<AcceptedSwitch> unclaimed = std::exchange(acceptedSwitch(), std::nullopt);
    // No gate took the record (a tool without one): it is held all the same,
    // so nothing goes to the new backend under the old one's.
    if (unclaimed && Config::host() == host)
        StaffManager::instance().setStaff(unclaimed->staff);
    if (!stored)
        co_return notStoredText(before, host);
    co_return std::nullopt;
}

void AuthGate::showPage(QWidget *page, Shows kind)
{
    ovSwapPage(_layout, _page, page);
    _shows = kind;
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
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    if (Config::host() == _checkedHost || !user)
        return;
    _checkedHost = Config::host();
    if (Navigator *nav = Navigator::of(this))
        nav->closeAbove(this);
    ++_generation;
    std::optional<AcceptedSwitch> &accepted = acceptedSwitch();
    if (accepted && accepted->host == _checkedHost && accepted->uid == user->uid) {
        // A switch the new backend accepted: its record rules from here.
        StaffManager::instance().setStaff(std::exchange(accepted, std::nullopt)->staff);
        showPage(dashboardFactory()(logOutDetached), Shows::Dashboard);
        return;
    }
    // Moved without a check (a developer's tool): the old backend's record
    // must not name the account to the new one (the identity header,
    // "ActiveUser"), nor decide which screens open there.
    StaffManager::instance().clear();
    startCheck();
}

void AuthGate::showLoading()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(new OVLoadingIndicator(box), 0, Qt::AlignCenter);
    showPage(titledPage(box), Shows::Loading);
}

void AuthGate::showFailure(const QString &why, const std::optional<Error> &failure)
{
    const QPointer<AuthGate> self(this);
    const auto retry = [self] {
        if (self)
            self->startCheck();
    };
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 16);
    OVError *view = failure ? new OVError(*failure, retry, body) : new OVError(why, retry, body);
    if (failure)
        view->setError(*failure, why);
    col->addWidget(view, 1);
    auto *environment = new QPushButton(kSwitchEnvText, body);
    environment->setObjectName(QStringLiteral("gateSwitchEnv"));
    connect(environment, &QPushButton::clicked, this, [this] { Screens::navigateToScreen(this, QStringLiteral("switch_env")); });
    col->addWidget(environment, 0, Qt::AlignHCenter);
    OVScaffold::Parts parts;
    parts.actions = {ovLogoutButton(logOutDetached, body)};
    showPage(new OVScaffold(kTitle, body, parts), Shows::Failure);
}

void AuthGate::rebuild()
{
    ++_generation; // any check still running belongs to an earlier state
    if (!AuthService::instance().currentUser()) {
        _checkedHost = Config::host();
        // Whatever ended the sign-in, the record of who is signed in ends with it.
        StaffManager::instance().clear();
        // Nothing opened under that account stays over the sign-in page, to
        // be used under the next one.
        if (Navigator *nav = Navigator::of(this))
            nav->closeAbove(this);
        auto *page = new SignInPage(_getProviders());
        page->showEnvironmentMessage(std::exchange(_signedOutBecause, nullptr));
        connect(page, &SignInPage::environmentChoiceAsked, this,
                [this] { Screens::navigateToScreen(this, QStringLiteral("switch_env")); });
        showPage(page, Shows::SignIn);
        return;
    }
    startCheck();
}

void AuthGate::startCheck()
{
    ++_generation;
    _checkedHost = Config::host();
    showLoading();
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
        showFailure(checkFailedText(*failure), failure);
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
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    const QString email = user ? user->email : QString();
    if (isClearNo(*info)) {
        // Told on the sign-in page, where another environment can be chosen:
        // the words follow the choice, the refusal stays this backend's.
        detach(signOutNotStaff([refusal = *info, email, checkedOn = Config::host()] {
            return notAdmittedText(refusal, email, CheckFor::SignIn, checkedOn);
        }));
        co_return;
    }
    // The check refused: said on the failure page, still signed in, so the
    // user can try again, sign out or choose another environment.
    showFailure(notAdmittedText(*info, email), std::nullopt);
}

bool AuthGate::isClearNo(const AppInfo &info)
{
    return !info.needsUpgrade && !info.staff && !info.otherAccount && (info.status == 404 || info.status == 0);
}

QCoro::Task<> AuthGate::signOutNotStaff(std::function<QString()> why)
{
    // The account is not staff: it is not kept signed in (nor remembered for
    // the next start), and the sign-in page that follows says why.
    QPointer<AuthGate> self(this);
    const quint64 generation = _generation;
    _signedOutBecause = why;
    try {
        co_await _logOut();
    } catch (...) {
    }
    if (!self || generation != _generation || !AuthService::instance().currentUser())
        co_return;
    // Still signed in: the sign-out did not happen, and the failure page says
    // why with its ways on.
    _signedOutBecause = nullptr;
    showFailure(why(), std::nullopt);
}

#include "moc_auth_gate.cpp"
