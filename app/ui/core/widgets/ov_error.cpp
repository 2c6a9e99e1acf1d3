/*
 * Turns a failure into Greek text for the user and shows it with an optional retry button and a
 * folding panel of technical details. The static functions choose the text, testing the most
 * telling facts first: an outdated client, a write of unknown outcome, the status, then the
 * message itself. The setters pass the raw text and a hint to present(), which fills the widgets
 * made by build() and picks the page.
 */
#include "ui/core/widgets/ov_error.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_shown_text.h"
#include "utils/shown_text.h"
#include "utils/utils.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

const QString OVError::kUpgradeLine1 = QStringLiteral("Υπάρχει νέα έκδοση της εφαρμογής.");
const QString OVError::kUpgradeLine2 = QStringLiteral("Απαιτείται αναβάθμιση.");
const QString OVError::kNoConnectionText = QStringLiteral("Ελέγξτε την σύνδεση σας με το δίκτυο και δοκιμάστε εκ νέου.");
const QString OVError::kCommunicationText = QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");
namespace {
// A write whose outcome is unknown says how it ended, that it may have been
// done, and to check the record before doing it again.
QString unsureText(const QString &how, const char *write, const char *again)
{
    // The three-argument arg() fills the places in one pass, so a percent sign inside how is not
    // taken for a place.
    return QStringLiteral("%1: %2 μπορεί να έχει γίνει. Ελέγξτε την εγγραφή πριν %3 ξανά.")
        .arg(how, QString::fromUtf8(write), QString::fromUtf8(again));
}
QString unconfirmed(const char *what)
{
    return QStringLiteral("Ο server απάντησε χωρίς να επιβεβαιώσει %1").arg(QString::fromUtf8(what));
}
// Must stay above the texts built from it: constants of one source file are initialised in the
// order they are defined.
const QString kNoReply = QStringLiteral("Δεν ήρθε απάντηση από τον server");
} // namespace

const QString OVError::kOutcomeUnknownText = unsureText(kNoReply, "η αποθήκευση", "αποθηκεύσετε");
const QString OVError::kDeleteUnknownText = unsureText(kNoReply, "η διαγραφή", "τη διαγράψετε");
const QString OVError::kRestoreUnknownText = unsureText(kNoReply, "η επαναφορά", "την επαναφέρετε");
const QString OVError::kOutcomeUnconfirmedText = unsureText(unconfirmed("την αποθήκευση"), "η αποθήκευση", "αποθηκεύσετε");
const QString OVError::kDeleteUnconfirmedText = unsureText(unconfirmed("τη διαγραφή"), "η διαγραφή", "τη διαγράψετε");
const QString OVError::kRestoreUnconfirmedText = unsureText(unconfirmed("την επαναφορά"), "η επαναφορά", "την επαναφέρετε");
const QString OVError::kOutcomeUnknownTitle = QStringLiteral("Χωρίς επιβεβαίωση");
const QString OVError::kSignInEndedText = QStringLiteral(
    "Ο server δεν δέχεται πλέον τη σύνδεσή σας: η σύνδεση έχει λήξει. Αποσυνδεθείτε («Αποσύνδεση» στην αρχική σελίδα) "
    "και συνδεθείτε ξανά.");
const QString OVError::kNotFoundText = QStringLiteral("Η εγγραφή δεν βρέθηκε.");
const QString OVError::kServerFailureText = QStringLiteral("Ο server δεν μπόρεσε να εκτελέσει το αίτημα. Δοκιμάστε αργότερα.");
const QString OVError::kUnreadableReplyText = QStringLiteral("Η απάντηση του server δεν ήταν δυνατό να διαβαστεί.");
const QString OVError::kFailureText = QStringLiteral("Παρουσιάστηκε σφάλμα στην εκτέλεση της ενέργειας.");

// The retry function is stored before build(), which reads it to show or hide the button, and
// build() must come before setError(), which writes to the widgets.
OVError::OVError(const Error &error, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), _onRetry(std::move(onRetry))
{
    build();
    setError(error);
}

OVError::OVError(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), _onRetry(std::move(onRetry))
{
    build();
    setMessage(message);
}

// A failure without a status compares unequal to 412, so it does not count as an upgrade.
bool OVError::isUpgradeRequired(const Error &error) { return error.status() == 412; }

// One Greek letter outside double quotes is enough, from the basic or the extended Unicode block.
// An English message that quotes a Greek key gives false; after an unpaired quote the remaining
// text counts as quoted.
bool OVError::isUserText(const QString &text)
{
    // A quoted value is data (a reader names the Greek key it could not
    // read), not the language the text is written in.
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && ((c >= QChar(0x0370) && c <= QChar(0x03FF)) || (c >= QChar(0x1F00) && c <= QChar(0x1FFF))))
            return true;
    }
    return false;
}

// A message as the user reads it: its head (a server's message may be a
// whole reply), without the programmer's word some texts start with
// ("Exception: ").
static QString ovErrorForUser(const QString &text)
{
    // Turns "FormatException: Λάθος" into "Λάθος". The pattern is anchored, so the same word later
    // in the message stays.
    static const QRegularExpression programmersWord(QStringLiteral("^\\s*[A-Za-z]*Exception:\\s*"));
    return shownHead(text).remove(programmersWord).trimmed();
}

// The order of the tests decides the text. A 502 with an unknown outcome gets the check-the-record
// text and not the server failure text, and a transport failure gets the communication text only
// when it carries no status. What is left is judged by its message, with otherwise standing in for
// text that is not Greek.
QString OVError::userText(const Error &error, const QString &otherwise)
{
    if (isUpgradeRequired(error))
        return Utils::kUpgradeText;
    // Before the status: a gateway's 502 says nothing of what the backend did.
    if (error.outcomeUnknown())
        return outcomeUnknownText(error, OVWriteAct::Save);
    if (error.status()) {
        if (*error.status() == 404)
            return kNotFoundText;
        // Whatever the backend says with it, what helps is signing in again.
        if (*error.status() == 401)
            return kSignInEndedText;
        // A status failure's own text names the service and the code; a Greek
        // text is the server's message for the user. A reply came, so the
        // communication text would mislead.
        const QString message = ovErrorForUser(error.message());
        // A Greek message that holds the communication text is refused as well, and the server
        // failure text takes its place.
        return isUserText(message) && !message.contains(kCommunicationText) ? message : kServerFailureText;
    }
    if (error.kind() == FailureKind::Transport)
        return kCommunicationText;
    return userText(error.message(), otherwise);
}

QString OVError::userText(const QString &text, const QString &otherwise)
{
    const QString message = ovErrorForUser(text);
    return isUserText(message) ? message : otherwise;
}

// The caller's own text would claim a plain failure, so it gives way when the write may have been
// done.
QString OVError::writeFailureText(const Error &error, const QString &ownText)
{
    return error.outcomeUnknown() ? userText(error) : ownText;
}

// Every other operation, an empty one included, counts as a save.
OVWriteAct ovWriteActOf(QStringView operation)
{
    if (operation == u"SOFT_DELETE")
        return OVWriteAct::Delete;
    if (operation == u"UNDO_SOFT_DELETE")
        return OVWriteAct::Restore;
    return OVWriteAct::Save;
}

// answered tells a reply without confirmation from no reply at all. Save leaves the switch for the
// last return, which also serves as the fallback.
const QString &OVError::outcomeUnknownText(OVWriteAct act, bool answered)
{
    switch (act) {
    case OVWriteAct::Delete:
        return answered ? kDeleteUnconfirmedText : kDeleteUnknownText;
    case OVWriteAct::Restore:
        return answered ? kRestoreUnconfirmedText : kRestoreUnknownText;
    case OVWriteAct::Save:
        break;
    }
    return answered ? kOutcomeUnconfirmedText : kOutcomeUnknownText;
}

const QString &OVError::outcomeUnknownText(const Error &error, OVWriteAct act)
{
    // A gateway's 502 or 504 is no answer of the backend's.
    const std::optional<int> status = error.status();
    // A delete with status 200 gives the unconfirmed text; one with no status, or with 504, gives
    // the no-reply text.
    return outcomeUnknownText(act, status && *status >= 200 && *status <= 299);
}

const QStringList &OVError::outcomeUnknownTexts()
{
    // Three acts times two kinds of ending make the six texts. The list is filled by hand on the
    // first call, so a text added above has to be added here too.
    static const QStringList texts{kOutcomeUnknownText,     kDeleteUnknownText,     kRestoreUnknownText,
                                   kOutcomeUnconfirmedText, kDeleteUnconfirmedText, kRestoreUnconfirmedText};
    return texts;
}

// Lets the caller name the write, where the overload without an act words each unknown outcome as
// a save.
QString OVError::userText(const Error &error, OVWriteAct act, const QString &otherwise)
{
    // An outdated client is told so first, whatever the write was.
    if (error.outcomeUnknown() && !isUpgradeRequired(error))
        return outcomeUnknownText(error, act);
    return userText(error, otherwise);
}

// The hint under the icon: the network hint when no reply came (or nothing
// more is known), otherwise what failed; a reply that could not be read says
// so, since the network carried it.
static QString ovErrorHint(const Error &error)
{
    // An unknown outcome comes first, because a hint about the network alone would invite the user
    // to repeat a write that may have been done.
    if (error.outcomeUnknown())
        return OVError::userText(error);
    if (error.kind() == FailureKind::Format)
        return OVError::userText(error, OVError::kUnreadableReplyText);
    // A blank message without a status tells nothing, so the network hint stands in for it.
    if (error.kind() == FailureKind::Transport || (!error.status() && QStringView(error.message()).trimmed().isEmpty()))
        return OVError::kNoConnectionText;
    return OVError::userText(error);
}

// The two texts part here: the details get the error in full technical form, the hint gets the
// words meant for the user.
void OVError::setError(const Error &error) { present(error.toString(), ovErrorHint(error), isUpgradeRequired(error)); }

void OVError::setError(const Error &error, const QString &hint) { present(error.toString(), hint, isUpgradeRequired(error)); }

void OVError::setMessage(const QString &message)
{
    // Wrapping the message as a plain failure sends it through the same choice of hint: a Greek
    // message is shown itself, a blank one gives the network hint.
    present(message, ovErrorHint(Error(FailureKind::Plain, message)), false);
}

void OVError::setOnRetry(std::function<void()> onRetry)
{
    _onRetry = std::move(onRetry);
    _retry->setVisible(bool(_onRetry));
}

void OVError::build()
{
    // The order of adding matters: present() selects the upgrade notice as page 0 and the error
    // page as page 1.
    _stack = new QStackedLayout(this);

    _notice = new QLabel(kUpgradeLine1 + QLatin1Char('\n') + kUpgradeLine2, this);
    _notice->setTextFormat(Qt::PlainText);
    _notice->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_notice);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 8, 16, 8);
    col->setSpacing(8);
    auto *icon = OVIcons::label(QStringLiteral("error_outline"), OVColors::error(), 48, content);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    _hint = new QLabel(kNoConnectionText, content);
    _hint->setObjectName(QStringLiteral("OVErrorHint"));
    _hint->setTextFormat(Qt::PlainText);
    _hint->setWordWrap(true);
    _hint->setAlignment(Qt::AlignCenter);
    col->addWidget(_hint);
    _retry = new QPushButton(QStringLiteral("Δοκιμάστε ξανά"), content);
    // The function is looked up at each click, so setOnRetry() can replace it without connecting
    // again.
    connect(_retry, &QPushButton::clicked, this, [this] {
        if (_onRetry)
            _onRetry();
    });
    col->addWidget(_retry, 0, Qt::AlignHCenter);
    col->addSpacing(36);

    _details = new OVErrorDetails(content);
    col->addWidget(_details);
    col->addStretch(1);
    scroll->setWidget(content);
    _stack->addWidget(scroll);

    _retry->setVisible(bool(_onRetry));
}

// Every setter ends here. Only the head of the text is kept, so a whole reply sent as an error
// message does not reach the details label.
void OVError::present(const QString &text, const QString &hint, bool upgrade)
{
    _text = shownHead(text);
    _upgrade = upgrade;
    ovShowText(_hint, hint);
    _details->setText(_text);
    _stack->setCurrentIndex(upgrade ? 0 : 1);
    _retry->setVisible(bool(_onRetry));
}

OVErrorDetails::OVErrorDetails(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _header = new QToolButton(this);
    _header->setText(QStringLiteral("Τεχνικό σφάλμα"));
    _header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _header->setAutoRaise(true);
    _header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _header->setMinimumHeight(48);
    connect(_header, &QToolButton::clicked, this, [this] { setOpen(!_open, _animated); });
    col->addWidget(_header);
    _bodyBox = new QWidget(this);
    auto *bcol = new QVBoxLayout(_bodyBox);
    bcol->setContentsMargins(16, 0, 16, 12);
    _body = new QLabel(_bodyBox);
    _body->setTextFormat(Qt::PlainText);
    _body->setWordWrap(true);
    _body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bcol->addWidget(_body);
    col->addWidget(_bodyBox);

    _anim = new QPropertyAnimation(_bodyBox, "maximumHeight", this);
    _anim->setDuration(200);
    // Once open, the height limit is lifted so the body can grow with a longer text; once closed,
    // the body is hidden. _open is read at the end of the run, so it must hold the new state
    // before the animation starts.
    connect(_anim, &QPropertyAnimation::finished, this, [this] {
        if (_open)
            _bodyBox->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            _bodyBox->hide();
    });
    // Puts icon, visibility and height limit into the closed state at once, without an animation.
    setOpen(false, false);
}

void OVErrorDetails::setText(const QString &text) { ovShowText(_body, text); }

void OVErrorDetails::setOpen(bool open, bool animate)
{
    // Compared before _open is overwritten, so a call that repeats the present state emits no
    // toggled().
    const bool changed = open != _open;
    _open = open;
    _header->setIcon(OVIcons::icon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                   OVColors::onSurfaceVariant(), 24));
    // A run still going is stopped before the limits are set, or it would go on changing the
    // height against the new state.
    _anim->stop();
    if (!animate) {
        _bodyBox->setVisible(open);
        _bodyBox->setMaximumHeight(open ? QWIDGETSIZE_MAX : 0);
    } else {
        // For a body 60 pixels high, opening runs the limit from 0 to 60. Closing starts at the
        // height reached so far, so folding a half-open panel does not jump.
        const int full = _bodyBox->sizeHint().height();
        // Needed for opening, as a closed body is hidden; when closing, it stays visible until the
        // animation has finished.
        _bodyBox->show();
        _anim->setStartValue(open ? 0 : _bodyBox->height());
        _anim->setEndValue(open ? full : 0);
        _anim->start();
    }
    // Sent as soon as the state changes, while an animation may still be running.
    if (changed)
        Q_EMIT toggled(open);
}

#include "moc_ov_error.cpp"
