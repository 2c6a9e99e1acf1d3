/*
 * Builds a centred card with one button per provider and runs one sign-in at a time. A click
 * starts the signIn coroutine, which clears the old message, locks the page, awaits the
 * authentication service, then unlocks it and shows an error if there is one; success shows
 * nothing here. The message is either a fixed text or a function that makes the text again, and
 * the choice decides whether a change of environment rewrites it.
 */
#include "auth/sign_in_page.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/config.h"
#include "utils/session.h"
#include "orv_user_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Colours through the palette rather than style sheets: a style sheet puts the
// style-sheet engine on the widget, which the first page would pay for.
void setTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

// The card: a rounded surface behind the page's texts and buttons.
class SignInCard : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OVColors::surface());
        // The corners outside the 16 pixel radius stay unpainted and show the page behind the
        // card.
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

QString buttonText(const AuthProvider &p)
{
    if (p.providerId == QLatin1String("google.com"))
        return QStringLiteral("Σύνδεση με Google");
    return QStringLiteral("Σύνδεση με %1").arg(p.providerId);
}

} // namespace

SignInPage::SignInPage(QList<AuthProvider> providers, QWidget *parent) : QWidget(parent), _providers(std::move(providers))
{
    setObjectName(QStringLiteral("SignInPage"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);

    auto *card = new SignInCard(this);
    card->setObjectName(QStringLiteral("signInCard"));
    // With margins of 32 on both sides, 336 of the 400 pixels are left for the texts, and that is
    // where they wrap.
    card->setFixedWidth(400);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(16);

    auto *title = new QLabel(QStringLiteral("Ορβάντα"), card);
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(32);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    setTextColor(title, OVColors::primary());
    col->addWidget(title);

    auto *subtitle = new QLabel(QStringLiteral("Συνδεθείτε με τον λογαριασμό σας για να συνεχίσετε."), card);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    setTextColor(subtitle, OVColors::onSurfaceVariant());
    col->addWidget(subtitle);

    for (const AuthProvider &p : _providers) {
        auto *button = new QPushButton(buttonText(p), card);
        // The name selects the filled look in the application's style sheet, so several buttons
        // share it on purpose; use providerButton() to tell them apart.
        button->setObjectName(QStringLiteral("ovFilledButton"));
        button->setIcon(OVIcons::icon(QStringLiteral("login"), OVColors::onPrimary(), 20));
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        // The provider is captured by value, so the click has its own copy. The returned task is
        // dropped: a QCoro task starts at once and runs on without its handle. With the page as
        // context, the connection ends when the page does.
        connect(button, &QPushButton::clicked, this, [this, p] { signIn(p); });
        col->addWidget(button);
        _buttons << button;
    }

    _waitingText = new QLabel(QStringLiteral("Ολοκληρώστε τη σύνδεση στο πρόγραμμα περιήγησης που άνοιξε."), card);
    _waitingText->setTextFormat(Qt::PlainText);
    _waitingText->setAlignment(Qt::AlignCenter);
    _waitingText->setWordWrap(true);
    _waitingText->hide();
    col->addWidget(_waitingText);

    _cancel = new QPushButton(QStringLiteral("Ακύρωση"), card);
    _cancel->setFlat(true);
    _cancel->hide();
    // Asks for the service at the click, not when the page is built, so it reaches the one
    // installed at that moment.
    connect(_cancel, &QPushButton::clicked, this, [] { AuthService::instance().cancelSignIn(); });
    col->addWidget(_cancel);

    _message = new QLabel(card);
    // Messages can carry text from outside the application; as plain text, a "<" in them is shown
    // and not read as markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setObjectName(QStringLiteral("signInMessage"));
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    setTextColor(_message, OVColors::error());
    _message->hide();
    col->addWidget(_message);

    _environment = new QLabel(card);
    _environment->setObjectName(QStringLiteral("signInEnvironment"));
    _environment->setTextFormat(Qt::PlainText);
    _environment->setWordWrap(true);
    _environment->setAlignment(Qt::AlignCenter);
    setTextColor(_environment, OVColors::onSurfaceVariant());
    col->addWidget(_environment);
    _switchEnvironment = new QPushButton(QStringLiteral("Αλλαγή περιβάλλοντος"), card);
    _switchEnvironment->setObjectName(QStringLiteral("signInSwitchEnv"));
    _switchEnvironment->setFlat(true);
    _switchEnvironment->setCursor(Qt::PointingHandCursor);
    connect(_switchEnvironment, &QPushButton::clicked, this, &SignInPage::environmentChoiceAsked);
    col->addWidget(_switchEnvironment, 0, Qt::AlignHCenter);
    // A choice made meanwhile is named at once.
    connect(&Session::instance(), &Session::ended, this, &SignInPage::showEnvironment);
    // Has to come after _message, _environment and _switchEnvironment are created, since it writes
    // to them. It also sets their first visibility.
    showEnvironment();

    // Centred between stretches rather than by alignment: an aligned item is
    // given the height its text needs at the page's full width, which cuts a
    // wrapped message on the narrower card.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
}

void SignInPage::showMessage(const QString &text)
{
    // Dropping the function makes the text fixed: otherwise the next showEnvironment() would
    // replace it with the older environment message.
    _messageOf = nullptr;
    setMessage(text);
}

void SignInPage::showEnvironmentMessage(std::function<QString()> text)
{
    _messageOf = std::move(text);
    // The function is called at once for the present wording and kept for later calls. An empty
    // one gives an empty text, which hides the label.
    setMessage(_messageOf ? _messageOf() : QString());
}

void SignInPage::setMessage(const QString &text)
{
    _message->setText(text);
    // Hiding the empty label also takes it out of the layout, so no gap is left in the card.
    _message->setVisible(!text.isEmpty());
}

void SignInPage::showEnvironment()
{
    const bool production = Config::onProduction();
    _environment->setText(QStringLiteral("Περιβάλλον εργασίας: %1").arg(Config::currentEnvironmentLabel()));
    _environment->setVisible(!production);
    _switchEnvironment->setVisible(!production);
    // What the message offers is what the page offers now.
    if (_messageOf)
        setMessage(_messageOf());
}

// Flips the whole page between its two states: while waiting, the provider and environment buttons
// are disabled and the browser hint and cancel button are shown. Each call with true needs one
// with false, or the page stays locked.
void SignInPage::setWaiting(bool waiting)
{
    _waiting = waiting;
    for (QPushButton *b : _buttons)
        b->setEnabled(!waiting);
    // The environment stays as it is while a sign-in runs in it.
    _switchEnvironment->setEnabled(!waiting);
    _waitingText->setVisible(waiting);
    _cancel->setVisible(waiting);
}

QCoro::Task<> SignInPage::signIn(AuthProvider provider)
{
    // Disabled buttons already prevent a second click; this check also covers a call made in
    // another way. It works because _waiting is set below before the first suspension.
    if (_waiting)
        co_return;
    QPointer<SignInPage> self(this);
    // Also forgets a kept environment message, so it does not return during or after this attempt.
    showMessage(QString());
    setWaiting(true);
    // Only a starting value: either the awaited result or the caught exception replaces it before
    // it is read.
    Result<Unit> outcome = Error(FailureKind::Unexpected, QString());
    try {
        outcome = co_await AuthService::instance().signIn(provider);
    } catch (...) {
        // An exception becomes an ordinary error, so the code below still unlocks the page and
        // tells the user.
        outcome = Error::fromCurrentException();
    }
    // The page can be deleted while the browser sign-in runs. After that no member may be touched,
    // so this check must stay directly behind the wait.
    if (!self)
        co_return;
    setWaiting(false);
    if (outcome.isError()) {
        // The sign-in plug-in and the identity provider may answer in English,
        // whole or in part.
        const QString failed = QStringLiteral("Η σύνδεση απέτυχε. Δοκιμάστε ξανά.");
        const QString told = OVError::userText(outcome.error().message(), failed);
        // A text that is Greek only in part is dropped as a whole in favour of the general
        // sentence, so the user never sees a mix of languages.
        showMessage(orv::greekThroughout(told) ? told : failed);
    }
}

#include "moc_sign_in_page.cpp"
