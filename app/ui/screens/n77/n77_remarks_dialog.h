#pragma once

// The running remarks of one arbitration case, and the user's own added to
// them. The backend keeps the whole text it is sent, so a remark is built on
// the remarks it holds when the remark leaves, and one whose write failed
// once it had left is looked for in them before anything else is sent.

#include "ui/core/ui/ov_shown_text.h"
#include "ui/screens/form_page/form_submit.h"
#include "utils/session.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace legacy {

class DataSetCardList;
struct N77Pending;

// "<name> dd-MM-yy HH:mm -- <text>".
QString n77RemarkLine(const QString &name, const QDateTime &at, const QString &text);
// The remarks after adding a line: the old ones, "\r\n" and the line, or the
// line alone when there were none.
QString n77JoinedRemarks(const QString &remarks, const QString &line);

// PUT <host>/screen/n77/update?currentUser=<the account's e-mail> with
// {"id", "arbitrationDetailComments"}, carrying the silent access token when
// one can be had. The reply comes back whole, done on 200; a transport
// failure, and a success other than 200, are thrown.
// With a scope, nothing leaves once its session has ended.
QCoro::Task<forms::FormReply> upsertArbitrationDetailComments(QString comments, qint64 id,
                                                              SessionScope scope);

// A case's remarks as one backend, and one account, know them.
struct N77RecordKey {
    SessionKey session;
    qint64 id = 0;

    friend bool operator==(const N77RecordKey &, const N77RecordKey &) = default;
};

// The remarks of one row, over the list's window; a tap outside closes it.
// A dialog holds while its own remark is on its way. A reply of 200 counts
// as saved once the remarks read back hold it: another window's whole text
// may have landed over it, and then it goes again onto that text, a few
// times at most. The whole text a remark sends is built just before it is
// sent, on the remarks the backend holds then (read again), so a list read
// before an earlier remark was stored, or another user's remark, is never
// written over. A record's remarks go one at a time, and those on their way
// are shown by every dialog open on it; when one fails, those waiting behind
// it are not sent. A remark whose write failed once it had left (no reply, a
// failure status, a read-back that failed or kept lacking it) may be stored:
// it is looked for in the next read of the stored remarks, before anything
// else is sent; found, it is saved, and sent again it is not sent twice.
// The remarks of a case in the account's windows take turns, from the read
// of the stored remarks to the last read-back: one waits for another, its
// dialog saying so, and reads after it.
// Everything is kept for the backend and the account the rows were read
// under; when that session ends, what still waits comes back to the user
// unsent.
class N77RemarksDialog : public QFrame {
    Q_OBJECT
public:
    // Opens the remarks of the row at index of cards; the new line names userName.
    static N77RemarksDialog *open(QWidget *page, DataSetCardList *cards, int index, const QString &userName);

    // The remarks, read-only: they only grow, and may be long.
    OVTextArea *box() const { return _box; }
    QPlainTextEdit *field() const { return _field; }
    QPushButton *sendButton() const { return _send; }
    QPushButton *closeButton() const { return _close; }
    QLabel *messageLine() const { return _message; }
    // The remarks known to be stored, without those on their way.
    const QString &remarks() const { return _remarks; }
    bool isSending() const { return _sending; }

    // "Αποστολή": the trimmed text as a new line, unless there is none.
    void send();

    static const QString kNotSavedText;
    // A 401: the backend no longer takes the session's sign-in.
    static const QString kSessionRefusedText;
    // Any other failure status: the backend may have stored the remark all the same.
    static const QString kRefusedText;
    // The stored remarks could not be read to look for one of unknown outcome.
    static const QString kUnsureNotCheckedText;
    // Written again and again, and each time another's whole text landed over it.
    static const QString kNotKeptText;
    // Written, but the remarks could not be read back to see that it stayed.
    static const QString kNotCheckedText;
    // Written, but the reads lagged: the remark had not shown when they stopped.
    static const QString kNotConfirmedText;
    // Said while another window's remark to the same case is on its way.
    static const QString kOntoRemarks;
    static const QString kWaitingTurnText;
    static const QString kAlreadySavedText;
    static const QString kNoDisplayNameText;
    // Names the remarks that a session's end gave back unsent.
    static QString unsentText(const QStringList &remarks);
    // Names a remark written whose session ended before it was read back.
    static QString uncheckedAtSessionEndText(const QString &remark);
    // Names a remark on its way to the backend as its session ends.
    static QString onItsWayAtSessionEndText(const QString &remark);

Q_SIGNALS:
    // A reply (or a failure) was handled while the dialog was open.
    void replied(bool saved);

private:
    enum class Settle { Send, Saved, Held };

    N77RemarksDialog(DataSetCardList *cards, int index, const QString &userName);
    N77RecordKey key() const { return {_scope.key(), _id}; }
    void showRemarks();
    void showMessage(const QString &text, bool failure);
    void setSending(bool sending);
    void finish(bool saved, const QString &typed, const QString &message);

    // Sends the record's remarks on their way, one after another.
    static QCoro::Task<> deliver(N77RecordKey key);
    // Reads the record's stored remarks for a dialog just opened.
    static QCoro::Task<> readStored(QPointer<N77RemarksDialog> self);
    // What is stored now reaches the rows of from and every dialog open on the record.
    static void learnStored(const N77RecordKey &key, const QString &stored, DataSetCardList *from);
    // Whether the first remark waiting goes, given what is stored now and a
    // remark of unknown outcome before it.
    static Settle settleUnsure(const N77RecordKey &key, const QString &stored);
    // The remark of unknown outcome was found stored: its dialog, and the one
    // that read it, say so (when open and not sending). Whether one did.
    static bool tellFound(const N77RecordKey &key, N77RemarksDialog *reader);
    // The session ended: what waits goes back to the user.
    static void giveBackUnsent();
    // Remarks not sent go back to the fields of their dialogs, with message;
    // whether one's dialog had closed while its page stayed, so nobody was told.
    static bool giveBack(const QList<N77Pending> &remarks, const QString &message);

    QPointer<DataSetCardList> _cards;
    SessionScope _scope;
    qint64 _id = 0;
    QString _user;
    QString _remarks;
    bool _sending = false;
    OVTextArea *_box = nullptr;
    QLabel *_message = nullptr;
    // The message says that the remark waits for the case's turn.
    bool _waitingTurn = false;
    QPlainTextEdit *_field = nullptr;
    QPushButton *_send = nullptr;
    QPushButton *_close = nullptr;
};

} // namespace legacy
