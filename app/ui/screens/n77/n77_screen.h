#pragma once

// N77 "Αρχείο Περιστατικών Διαιτησίας": the arbitration cases in which the
// signed-in account's display name is the attending doctor, the responsible
// curator or the arbitrator. Each card opens the case's running remarks, to
// which the user can add one of their own.

#include "ui/screens/data_set_screen.h"
#include "ui/screens/form_page/form_submit.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace legacy {

class DataSetCardList;

const DataSetScreenEntry &n77Screen();

// "<name> dd-MM-yy HH:mm -- <text>".
QString n77RemarkLine(const QString &name, const QDateTime &at, const QString &text);
// The remarks after adding a line: the old ones, "\r\n" and the line, or the
// line alone when there were none.
QString n77JoinedRemarks(const QString &remarks, const QString &line);

// PUT <host>/screen/n77/update?currentUser=<the account's e-mail> with
// {"id", "arbitrationDetailComments"}, carrying the silent access token when
// one can be had. The reply comes back whole; a transport failure is thrown.
QCoro::Task<forms::FormReply> upsertArbitrationDetailComments(QString comments, qint64 id);

// The remarks of one row, over the list's window; a tap outside closes it.
// A dialog holds while its own remark is on its way, and only a reply of 200
// counts as saved. The whole text a remark sends is built just before it is
// sent, on the remarks the backend holds then (read again), so a list read
// before an earlier remark was stored, or another user's remark, is never
// written over. A record's remarks go one at a time, and those on their way
// are shown by every dialog open on it; when one fails, those waiting behind
// it are not sent. A dialog reads what is stored when it opens.
class N77RemarksDialog : public QFrame {
    Q_OBJECT
public:
    // Opens the remarks of the row at index of cards; the new line names userName.
    static N77RemarksDialog *open(QWidget *page, DataSetCardList *cards, int index, const QString &userName);

    QLabel *box() const { return _box; }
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
    static const QString kNoDisplayNameText;

Q_SIGNALS:
    // A reply (or a failure) was handled while the dialog was open.
    void replied(bool saved);

private:
    N77RemarksDialog(DataSetCardList *cards, int index, const QString &userName);
    void showRemarks();
    void setSending(bool sending);
    void finish(bool saved, const QString &typed, const QString &failure);

    // Sends the record's remarks on their way, one after another.
    static QCoro::Task<> deliver(qint64 id);
    // Reads the record's stored remarks for a dialog just opened.
    static QCoro::Task<> readStored(QPointer<N77RemarksDialog> self, qint64 id);
    // What is stored now reaches the rows of from and every dialog open on the record.
    static void learnStored(qint64 id, const QString &stored, DataSetCardList *from);

    QPointer<DataSetCardList> _cards;
    qint64 _id = 0;
    QString _user;
    QString _remarks;
    bool _sending = false;
    QLabel *_box = nullptr;
    QLabel *_message = nullptr;
    QPlainTextEdit *_field = nullptr;
    QPushButton *_send = nullptr;
    QPushButton *_close = nullptr;
};

} // namespace legacy
