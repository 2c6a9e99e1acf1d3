#pragma once

#include "utils/result.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QPropertyAnimation;

// The "Τεχνικό σφάλμα" panel: a failure's own text (its head), closed until
// its header is pressed, beside a text that tells the user what failed in
// their words.
class OVErrorDetails : public QFrame {
    Q_OBJECT
public:
    explicit OVErrorDetails(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setOpen(bool open, bool animate);
    bool isOpen() const { return _open; }
    // A dialog grows at once, where the error view unfolds the panel.
    void setAnimated(bool animated) { _animated = animated; }
    QToolButton *header() const { return _header; }
    QLabel *body() const { return _body; }

Q_SIGNALS:
    void toggled(bool open);

private:
    bool _open = false;
    bool _animated = true;
    QToolButton *_header = nullptr;
    QWidget *_bodyBox = nullptr;
    QLabel *_body = nullptr;
    QPropertyAnimation *_anim = nullptr;
};

// What a write did to a record, for the words of a failure whose outcome is
// unknown: a delete is not told as a save.
enum class OVWriteAct { Save, Delete, Restore };
// The act of a grid editor's write operation ("SOFT_DELETE" deletes,
// "UNDO_SOFT_DELETE" restores, any other saves).
OVWriteAct ovWriteActOf(QStringView operation);

// The view a screen shows when a load failed. An outdated client (HTTP 412)
// sees only the two-line upgrade notice; anything else shows what failed in
// the user's words (see userText), an optional retry button and a closed
// "Τεχνικό σφάλμα" panel with the failure's own text. The panel's open state
// survives later setError/setMessage calls.
class OVError : public QWidget {
    Q_OBJECT
public:
    explicit OVError(const Error &error, std::function<void()> onRetry = {}, QWidget *parent = nullptr);
    explicit OVError(const QString &message, std::function<void()> onRetry = {}, QWidget *parent = nullptr);
    template <typename T>
    explicit OVError(const Result<T> &snapshot, std::function<void()> onRetry = {}, QWidget *parent = nullptr)
        : OVError(snapshot.isError() ? snapshot.error() : Error(), std::move(onRetry), parent) {}

    void setError(const Error &error);
    // The same, with what failed told in the caller's own words (hint).
    void setError(const Error &error, const QString &hint);
    void setMessage(const QString &message);
    void setOnRetry(std::function<void()> onRetry);

    // The decision, by the status alone: only a reply of 412 asks for the
    // upgrade. Ids, addresses and server messages hold "412" by chance, so an
    // error without a status, or a bare text, never does.
    static bool isUpgradeRequired(const Error &error);

    // What failed, in Greek, for any place that tells the user: an outdated
    // client gets the upgrade text; a write whose outcome is unknown says so;
    // no other reply gives the communication text; a reply with a status says "not found" for 404
    // and otherwise gives the server's own message (a Greek text) or the
    // server-failure text. Our own Greek texts pass unchanged; a programmer's
    // or Qt's English text never reaches the user: it reads as `otherwise`
    // (a screen's own "what failed" text, or the general one). A server's
    // message is given as its head (shownHead).
    static QString userText(const Error &error, const QString &otherwise = kFailureText);
    // The same for a bare text, whose kind is unknown.
    static QString userText(const QString &text, const QString &otherwise = kFailureText);
    // A write's failure in a screen's own words (ownText, often "try again"),
    // except a write whose outcome is unknown: that is told by userText, as
    // trying again could store it twice.
    static QString writeFailureText(const Error &error, const QString &ownText);
    // userText for a failure of a write that did act: one whose outcome is
    // unknown says that this act may have been done.
    static QString userText(const Error &error, OVWriteAct act, const QString &otherwise = kFailureText);
    // What an act of unknown outcome says: that no reply came, or (answered)
    // that a reply came which does not confirm the act.
    static const QString &outcomeUnknownText(OVWriteAct act, bool answered = false);
    // ... for a write that failed with error: answered when a success status
    // came with it (another 2xx, a body cut or unreadable).
    static const QString &outcomeUnknownText(const Error &error, OVWriteAct act);
    // Every text above: what only the page's own notice says.
    static const QStringList &outcomeUnknownTexts();
    // Whether a text is meant for the user: it has Greek letters outside
    // double quotes.
    static bool isUserText(const QString &text);

    static const QString kNoConnectionText;
    static const QString kCommunicationText;
    // A write sent without a complete reply: it may have been stored.
    static const QString kOutcomeUnknownText;
    // The same for a delete and for a restore of a deleted record.
    static const QString kDeleteUnknownText;
    static const QString kRestoreUnknownText;
    // A write answered with a success that does not confirm it: it may have
    // been done all the same.
    static const QString kOutcomeUnconfirmedText;
    static const QString kDeleteUnconfirmedText;
    static const QString kRestoreUnconfirmedText;
    // The heading of a text that says an act may have been done: neither a
    // failure nor a success.
    static const QString kOutcomeUnknownTitle;
    // A reply of 401: the backend no longer takes the sign-in.
    static const QString kSignInEndedText;
    static const QString kNotFoundText;
    static const QString kServerFailureText;
    // A reply came but could not be read: no network hint for it.
    static const QString kUnreadableReplyText;
    static const QString kFailureText;

    bool showsUpgradeNotice() const { return _upgrade; }
    bool isPanelOpen() const { return _details->isOpen(); }
    // The failure's own text as the panel shows it: its head (shownHead).
    QString errorText() const { return _text; }
    // The line under the icon: what failed, for the user.
    QLabel *hintLabel() const { return _hint; }
    QPushButton *retryButton() const { return _retry; }
    QToolButton *panelHeader() const { return _details->header(); }
    QLabel *panelBody() const { return _details->body(); }

    static const QString kUpgradeLine1;
    static const QString kUpgradeLine2;

private:
    void build();
    void present(const QString &text, const QString &hint, bool upgrade);

    QString _text;
    bool _upgrade = false;
    std::function<void()> _onRetry;
    QStackedLayout *_stack = nullptr;
    QLabel *_notice = nullptr;
    QLabel *_hint = nullptr;
    QPushButton *_retry = nullptr;
    OVErrorDetails *_details = nullptr;
};
