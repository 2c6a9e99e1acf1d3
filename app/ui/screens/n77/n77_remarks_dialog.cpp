#include "ui/screens/n77/n77_remarks_dialog.h"

#include "auth/auth_service.h"
#include "services/core/service_core.h"
#include "services/legacy/list_detail_service.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/screens/form_page/append_turn.h"
#include "ui/screens/form_page/whole_text_append.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/n77/n77_screen.h"
#include "utils/clock.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace legacy {

size_t qHash(const N77RecordKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.session, key.id);
}

// A remark on its way: its new line (the whole text is built on what is
// stored when it is sent), what it says and what was typed (given back when
// it is not saved), the session it belongs to, and the dialog and the card
// list it was sent from.
struct N77Pending {
    quint64 serial = 0;
    QString line;
    QString text;
    QString typed;
    SessionScope scope;
    QPointer<N77RemarksDialog> dialog;
    QPointer<DataSetCardList> cards;
};

namespace {

// A remark whose update may have been stored. Those queued up to lastQueued
// were typed over it and wait for the read that decides. heldBefore: the
// same line stored before it went (the same words in the same minute).
struct N77Unsure {
    QString line;
    QString text;
    quint64 lastQueued = 0;
    QPointer<N77RemarksDialog> dialog;
    int heldBefore = 0;

    bool foundIn(const QString &stored) const { return forms::linesHeld(stored, line) > heldBefore; }
};

// One record's remarks while a dialog is open on it, a remark is on its way
// or one's outcome is unknown: the newest text known to be stored, the
// remarks on their way (the first in flight) and the dialogs open on it. The
// turn moves with every send and every outcome, so a read that overlapped
// one is not taken for what is stored.
struct N77RecordSaves {
    std::optional<QString> stored;
    quint64 turn = 0;
    bool delivering = false;
    // The first remark's update has been handed over: its reply tells, not a session's end.
    bool putting = false;
    QList<N77Pending> pending;
    std::optional<N77Unsure> unsure;
    QList<QPointer<N77RemarksDialog>> dialogs;
};

// App-wide: a record's remarks outlive the dialog, and the page, they were
// sent from, and belong to the session their rows were read in.
QHash<N77RecordKey, N77RecordSaves> &n77Saves()
{
    static QHash<N77RecordKey, N77RecordSaves> saves;
    return saves;
}

// Forgets the closed dialogs of a record, and the record once nothing is left.
void n77Prune(const N77RecordKey &key)
{
    auto it = n77Saves().find(key);
    if (it == n77Saves().end())
        return;
    it->dialogs.removeAll(QPointer<N77RemarksDialog>());
    if (it->pending.isEmpty() && it->dialogs.isEmpty() && !it->delivering && !it->unsure)
        n77Saves().erase(it);
}

quint64 n77NextSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

// Remarks only grow: a text read that holds the known one at its start was
// read later; any other is older than the known one.
QString n77Newest(const QString &known, const QString &read)
{
    return read.startsWith(known) ? read : known;
}

// The record's rows in a card list take the stored remarks, unless they hold more.
void n77ShowStored(DataSetCardList *cards, qint64 id, const QString &stored)
{
    if (!cards)
        return;
    for (int i = 0; i < cards->rowCount(); ++i)
        if (cards->row(i).key() == id)
            cards->setRowText(i, QStringLiteral("details"), n77Newest(stored, cards->row(i).text(QStringLiteral("details"))));
}

// The record's remarks as the backend holds them now; a record it no longer
// lists is a failure.
QCoro::Task<Result<QString>> n77StoredRemarks(qint64 id)
{
    const DataSetScreenEntry &entry = n77Screen();
    const ListDetailService service{entry.listDataSet, entry.detailDataSet};
    const QList<DataSetFilter> filters{DataSetFilter::compare(*entry.keyColumn, Comparison::Equal, QString::number(id))};
    const Result<ListEntity<DataSetRow>> rows = co_await service.fetchRows(filters, 1, *entry.fields);
    if (rows.isError())
        co_return Result<QString>(rows.error());
    for (const DataSetRow &row : rows.value().entities)
        if (row.key() == id)
            co_return Result<QString>(Ok<QString>{row.text(QStringLiteral("details"))});
    co_return Result<QString>(Error(FailureKind::Format, QStringLiteral("Δεν βρέθηκε η εγγραφή %1").arg(id)));
}

// The stored remarks read under the remark's session, never another's.
QCoro::Task<Result<QString>> n77StoredRemarksIn(SessionScope scope, qint64 id)
{
    if (!scope.isCurrent())
        co_return Result<QString>(Error(FailureKind::Plain, SessionScope::kChangedText));
    co_return co_await n77StoredRemarks(id);
}

// A remark's line onto the stored remarks, read back after each write.
forms::WholeTextAppend n77Append(qint64 id, const QString &line, int heldBefore, const SessionScope &scope)
{
    forms::WholeTextAppend steps;
    steps.line = line;
    steps.heldBefore = heldBefore;
    steps.onto = [line](const QString &stored) { return n77JoinedRemarks(stored, line); };
    steps.write = [id, scope](QString whole) { return upsertArbitrationDetailComments(std::move(whole), id, scope); };
    steps.read = [id, scope] { return n77StoredRemarksIn(scope, id); };
    return steps;
}

// A session's end stopped the request before it left.
bool n77Stopped(const std::optional<Error> &error)
{
    return error && error->kind() == FailureKind::Plain && error->message() == SessionScope::kChangedText;
}

} // namespace

const QString N77RemarksDialog::kNotSavedText = QStringLiteral("Η παρατήρηση δεν αποθηκεύτηκε. Δοκιμάστε ξανά.");
const QString N77RemarksDialog::kSessionRefusedText = QStringLiteral(
    "Ο server δεν δέχτηκε τη σύνδεσή σας και η παρατήρηση δεν αποθηκεύτηκε. Δοκιμάστε ξανά την αποστολή. Αν αποτύχει "
    "πάλι, χρειάζεται αποσύνδεση («Αποσύνδεση» στην αρχική σελίδα) και νέα σύνδεση με τον λογαριασμό Google σας: το "
    "παράθυρο τότε κλείνει και η παρατήρηση που γράψατε δεν στέλνεται, γι' αυτό κρατήστε την πριν.");
const QString N77RemarksDialog::kRefusedText =
    QStringLiteral("Ο server απάντησε με σφάλμα, αλλά η παρατήρηση μπορεί να έχει αποθηκευτεί. ") +
    forms::lookedForFirstText(QStringLiteral("Στείλτε την"), QStringLiteral("αποθηκευμένη"));
const QString N77RemarksDialog::kUnsureNotCheckedText = QStringLiteral(
    "Η προηγούμενη παρατήρηση μπορεί να έχει αποθηκευτεί, αλλά οι αποθηκευμένες παρατηρήσεις δεν διαβάστηκαν για να "
    "ελεγχθεί· δεν στάλθηκε τίποτα. Δοκιμάστε ξανά.");
const QString N77RemarksDialog::kNotKeptText =
    forms::notKeptText(QStringLiteral("Η παρατήρηση"), QStringLiteral("οι παρατηρήσεις της περίπτωσης γράφονταν"),
                       QStringLiteral("η δική σας"));
const QString N77RemarksDialog::kNotCheckedText =
    QStringLiteral("Η παρατήρηση στάλθηκε, αλλά οι παρατηρήσεις δεν διαβάστηκαν ξανά για να ελεγχθεί ότι κρατήθηκε. ") +
    forms::lookedForFirstText(QStringLiteral("Στείλτε την"), QStringLiteral("αποθηκευμένη"));
const QString N77RemarksDialog::kNotConfirmedText =
    forms::notConfirmedText(QStringLiteral("Η παρατήρηση"), QStringLiteral("στις παρατηρήσεις")) +
    forms::lookedForFirstText(QStringLiteral("Στείλτε την"), QStringLiteral("αποθηκευμένη"));
const QString N77RemarksDialog::kOntoRemarks = QStringLiteral("στις παρατηρήσεις");
const QString N77RemarksDialog::kWaitingTurnText =
    forms::AppendTurn::waitText(QStringLiteral("προσθέτει παρατήρηση στην ίδια περίπτωση"), kOntoRemarks);
const QString N77RemarksDialog::kAlreadySavedText =
    QStringLiteral("Η παρατήρηση είχε ήδη αποθηκευτεί· δεν στάλθηκε ξανά.");
const QString N77RemarksDialog::kNoDisplayNameText =
    QStringLiteral("Ο λογαριασμός σας δεν έχει όνομα εμφάνισης, με το οποίο αναζητούνται τα περιστατικά διαιτησίας.");

namespace {

// A remark as a message names it: its head, in quotes.
QString n77Named(const QString &remark)
{
    return QStringLiteral("«") + (remark.size() > 80 ? remark.left(79) + QChar(0x2026) : remark) + QStringLiteral("»");
}

} // namespace

QString N77RemarksDialog::unsentText(const QStringList &remarks)
{
    QStringList named;
    for (const QString &remark : remarks)
        named.append(n77Named(remark));
    return QStringLiteral("Η σύνδεση ή το περιβάλλον εργασίας άλλαξε· δεν στάλθηκαν οι παρατηρήσεις: ") + named.join(QStringLiteral(", "));
}

QString N77RemarksDialog::uncheckedAtSessionEndText(const QString &remark)
{
    return QStringLiteral("Η παρατήρηση ") + n77Named(remark) +
           QStringLiteral(" στάλθηκε, αλλά η σύνδεση ή το περιβάλλον εργασίας άλλαξε πριν ελεγχθεί ότι κρατήθηκε στις παρατηρήσεις.");
}

QString N77RemarksDialog::onItsWayAtSessionEndText(const QString &remark)
{
    return QStringLiteral("Η σύνδεση ή το περιβάλλον εργασίας άλλαξε ενώ στελνόταν η παρατήρηση ") + n77Named(remark) +
           QStringLiteral(": μπορεί να έχει κρατηθεί στις παρατηρήσεις· ελέγξτε τις πριν τη στείλετε ξανά.");
}

QString n77RemarkLine(const QString &name, const QDateTime &at, const QString &text)
{
    return name + QLatin1Char(' ') + at.toString(QStringLiteral("dd-MM-yy HH:mm")) + QStringLiteral(" -- ") + text;
}

QString n77JoinedRemarks(const QString &remarks, const QString &line)
{
    return remarks.isEmpty() ? line : remarks + QStringLiteral("\r\n") + line;
}

QCoro::Task<forms::FormReply> upsertArbitrationDetailComments(QString comments, qint64 id, SessionScope scope)
{
    // The address names the remark's account as the sign-in service knew it
    // when the remark's session began, never whoever is signed in by now.
    const QUrl url =
        service::address(QStringLiteral("/screen/n77/update?currentUser=") + service::queryValue(scope.signInEmail()));
    Json body = Json::object();
    body["id"] = QString::number(id).toStdString();
    body["arbitrationDetailComments"] = comments.toStdString();
    const forms::FormReply reply =
        co_await forms::sendJson(std::move(scope), QByteArrayLiteral("PUT"), url, std::move(body), forms::SuccessStatus::Ok, true);
    co_return reply;
}

N77RemarksDialog::N77RemarksDialog(DataSetCardList *cards, int index, const QString &userName)
    : _cards(cards), _scope(cards->rowsScope()), _id(cards->row(index).key()), _user(userName),
      _remarks(cards->row(index).text("details"))
{
    setObjectName(QStringLiteral("N77RemarksDialog"));
    setStyleSheet(QStringLiteral("#N77RemarksDialog { background: white; border-radius: 28px; }"));
    setMinimumWidth(320);
    setMaximumWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Παρατηρήσεις"));
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(24);
    title->setFont(tf);
    column->addWidget(title);

    // The remarks scroll in their own area, which gives up height first: the
    // field, a message under it and the actions stay in view however many
    // remarks there are, and a long text is laid out a screen at a time.
    _box = new OVTextArea;
    _box->setObjectName(QStringLiteral("N77RemarksBox"));
    _box->setFrameShape(QFrame::NoFrame);
    _box->setStyleSheet(QStringLiteral("#N77RemarksBox { background: #616161; color: white; border-radius: 8px; padding: 4px; }"));
    QFont bf = _box->font();
    bf.setPixelSize(13);
    _box->setFont(bf);
    _box->setMinimumHeight(72);
    column->addWidget(_box, 1);
    _field = new QPlainTextEdit;
    _field->setObjectName(QStringLiteral("N77RemarkField"));
    _field->setPlaceholderText(QStringLiteral("Προσθήκη σχολίου..."));
    _field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #8a8a8a; border-radius: 4px; padding: 4px; }"));
    _field->setFixedHeight(90);
    column->addWidget(_field);
    _message = new QLabel;
    _message->setTextFormat(Qt::PlainText);
    _message->setObjectName(QStringLiteral("N77RemarkMessage"));
    _message->setWordWrap(true);
    _message->hide();
    column->addWidget(_message);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _close = new QPushButton(QStringLiteral("Κλείσιμο"));
    _close->setFlat(true);
    _send = new QPushButton(OVIcons::icon(QStringLiteral("send"), QColor(0x1B, 0x5B, 0xBB), 18), QStringLiteral("Αποστολή"));
    _send->setDefault(true);
    actions->addWidget(_close);
    actions->addWidget(_send);
    column->addLayout(actions);
    ovGuardWrite(_send, this, [this] { send(); })->followSessions()->setBusy([this] { return _sending; });
    // Connected with the first dialog: before it nothing can wait.
    static const QMetaObject::Connection ended = connect(&Session::instance(), &Session::ended, &N77RemarksDialog::giveBackUnsent);
    Q_UNUSED(ended);
    n77Prune(key());
    N77RecordSaves &saves = n77Saves()[key()];
    saves.dialogs.append(this);
    // Another dialog on the record may know of a remark stored after these rows were read.
    if (saves.stored) {
        _remarks = n77Newest(*saves.stored, _remarks);
        n77ShowStored(_cards, _id, _remarks);
    }
    showRemarks();
    readStored(this);
}

N77RemarksDialog *N77RemarksDialog::open(QWidget *page, DataSetCardList *cards, int index, const QString &userName)
{
    QWidget *window = page ? page->window() : nullptr;
    if (!window || !cards || index < 0 || index >= cards->rowCount())
        return nullptr;
    auto *dialog = new N77RemarksDialog(cards, index, userName);
    auto *modal = new OVModal(window, dialog, OVModal::Placement::Center, true);
    connect(dialog->_close, &QPushButton::clicked, modal, &OVModal::close);
    // The dialog works on the page's rows: it goes with the page.
    connect(page, &QObject::destroyed, modal, &OVModal::close);
    return dialog;
}

// What is stored now, for a dialog just opened: its rows may have been read
// before a remark was stored (a reload, or the list opened again, while it
// was saving), or before another user's. A read that fails changes nothing:
// a remark reads again before it is sent.
QCoro::Task<> N77RemarksDialog::readStored(QPointer<N77RemarksDialog> self)
{
    const N77RecordKey key = self->key();
    const SessionScope scope = self->_scope;
    if (!scope.isCurrent())
        co_return;
    const quint64 turn = n77Saves()[key].turn;
    const Result<QString> stored = co_await n77StoredRemarks(key.id);
    const auto saves = n77Saves().find(key);
    if (!self || !scope.isCurrent() || stored.isError() || saves == n77Saves().end() || saves->turn != turn || !saves->pending.isEmpty())
        co_return;
    const bool found = saves->unsure && saves->unsure->foundIn(stored.value());
    learnStored(key, stored.value(), self->_cards);
    if (found)
        tellFound(key, self);
    n77Prune(key);
}

void N77RemarksDialog::learnStored(const N77RecordKey &key, const QString &stored, DataSetCardList *from)
{
    N77RecordSaves &saves = n77Saves()[key];
    saves.stored = stored;
    n77ShowStored(from, key.id, stored);
    for (const auto &dialog : std::as_const(saves.dialogs)) {
        if (!dialog)
            continue;
        dialog->_remarks = stored;
        n77ShowStored(dialog->_cards, key.id, stored);
        dialog->showRemarks();
    }
}

bool N77RemarksDialog::tellFound(const N77RecordKey &key, N77RemarksDialog *reader)
{
    N77RecordSaves &saves = n77Saves()[key];
    const N77Unsure unsure = *std::exchange(saves.unsure, std::nullopt);
    bool told = false;
    for (N77RemarksDialog *dialog : {unsure.dialog.data(), reader}) {
        if (!dialog || dialog->_sending)
            continue;
        // The text given back is the remark that was found: it is not to be sent again.
        if (dialog->_field->toPlainText().trimmed() == unsure.text)
            dialog->_field->clear();
        dialog->showMessage(kAlreadySavedText, false);
        told = true;
    }
    return told;
}

N77RemarksDialog::Settle N77RemarksDialog::settleUnsure(const N77RecordKey &key, const QString &stored)
{
    N77RecordSaves &saves = n77Saves()[key];
    if (!saves.unsure)
        return Settle::Send;
    const N77Pending remark = saves.pending.first();
    if (saves.unsure->foundIn(stored)) {
        const bool again = remark.text == saves.unsure->text;
        learnStored(key, stored, remark.cards);
        const bool told = tellFound(key, nullptr);
        if (!again) {
            // Its warning was the last word on it: the snack bar takes it back.
            if (!told)
                SnackbarService::show(kAlreadySavedText);
            return Settle::Send;
        }
        // Sent again after it was stored: saved once.
        saves.pending.removeFirst();
        if (remark.dialog)
            remark.dialog->finish(true, QString(), kAlreadySavedText);
        return Settle::Saved;
    }
    if (remark.serial > saves.unsure->lastQueued) {
        // Sent after the user was told: the unknown one is not stored, and this is what goes.
        saves.unsure.reset();
        return Settle::Send;
    }
    // Typed over one that may yet be stored: they come back as after a failure,
    // and the next read decides again.
    QList<N77Pending> held;
    while (!saves.pending.isEmpty() && saves.pending.first().serial <= saves.unsure->lastQueued)
        held.append(saves.pending.takeFirst());
    if (giveBack(held, kNotSavedText))
        SnackbarService::show(kNotSavedText);
    return Settle::Held;
}

void N77RemarksDialog::giveBackUnsent()
{
    QList<N77Pending> unsent;
    QList<QPointer<N77RemarksDialog>> dialogs;
    // A remark typed and not yet sent goes with its dialog, which the end of
    // the session closes: it is named with the rest, so nothing typed is lost.
    QStringList typed;
    for (auto it = n77Saves().cbegin(); it != n77Saves().cend(); ++it)
        for (const auto &dialog : it->dialogs)
            if (dialog && dialog->_scope.isEnding() && !dialog->isSending() && !dialog->field()->toPlainText().trimmed().isEmpty())
                typed.append(dialog->field()->toPlainText().trimmed());
    // An update already handed over is told by its reply while its session
    // lasts: as that ends, it is said to be on its way, and never after.
    QStringList onItsWay;
    for (auto it = n77Saves().begin(); it != n77Saves().end(); ++it) {
        const qsizetype from = it->putting ? 1 : 0;
        if (from && !it->pending.isEmpty() && it->pending.first().scope.isEnding())
            onItsWay << onItsWayAtSessionEndText(it->pending.first().text);
        if (it->pending.size() <= from)
            continue;
        unsent += it->pending.mid(from);
        it->pending.resize(from);
        ++it->turn;
        dialogs += it->dialogs;
    }
    if (unsent.isEmpty() && typed.isEmpty() && onItsWay.isEmpty())
        return;
    QStringList named = typed;
    for (const N77Pending &p : std::as_const(unsent))
        named.append(p.text);
    giveBack(unsent, SessionScope::kChangedText);
    for (const auto &dialog : std::as_const(dialogs))
        if (dialog)
            dialog->showRemarks();
    // Said even when a dialog took its text back: signing out closes it next.
    QStringList told;
    if (!named.isEmpty())
        told << unsentText(named);
    SnackbarService::showAtEnd((told + onItsWay).join(QLatin1Char('\n')));
}

bool N77RemarksDialog::giveBack(const QList<N77Pending> &remarks, const QString &message)
{
    bool untold = false;
    for (const N77Pending &p : remarks) {
        if (p.dialog)
            p.dialog->finish(false, p.typed, message);
        else
            untold = untold || !p.cards.isNull();
    }
    return untold;
}

void N77RemarksDialog::showRemarks()
{
    QString shown = _remarks;
    if (const auto saves = n77Saves().constFind(key()); saves != n77Saves().cend())
        for (const N77Pending &p : saves->pending)
            shown = n77JoinedRemarks(shown, p.line);
    const QString text = shown.isEmpty() ? QStringLiteral("Δεν έχουν γίνει παρατηρήσεις.") : shown;
    if (text == _box->text())
        return;
    _box->setText(text);
    // The newest remarks are the last: a remark just sent, or just stored by
    // another, is in view, not the oldest ones.
    _box->moveCursor(QTextCursor::End);
    _box->ensureCursorVisible();
}

void N77RemarksDialog::showMessage(const QString &text, bool failure)
{
    _message->setText(text);
    _message->setStyleSheet(failure ? QStringLiteral("color: #B00020;") : QStringLiteral("color: #1B5E20;"));
    _message->show();
    // The modal was sized before the message: it grows to hold it.
    if (auto *modal = qobject_cast<OVModal *>(parentWidget()))
        modal->updatePlacement();
}

void N77RemarksDialog::setSending(bool sending)
{
    _sending = sending;
    _send->setEnabled(!sending);
    _field->setReadOnly(sending);
    _field->setEnabled(!sending);
}

void N77RemarksDialog::send()
{
    if (_sending)
        return;
    const QString typed = _field->toPlainText();
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return;
    // The rows came from another backend or account than the one signed in now.
    if (!_scope.isCurrent()) {
        showMessage(SessionScope::kChangedText, true);
        return;
    }
    N77RecordSaves &saves = n77Saves()[key()];
    saves.pending.append({n77NextSerial(), n77RemarkLine(_user, Clock::now(), text), text, typed, _scope, this, _cards});
    ++saves.turn;
    _field->clear();
    _message->hide();
    setSending(true);
    for (const auto &dialog : std::as_const(saves.dialogs))
        if (dialog)
            dialog->showRemarks();
    deliver(key());
}

// A saved remark reaches the rows it was sent from and every dialog open on
// the record, even after its own dialog (or page) has closed.
QCoro::Task<> N77RemarksDialog::deliver(N77RecordKey key)
{
    if (std::exchange(n77Saves()[key].delivering, true))
        co_return;
    for (;;) {
        const auto next = n77Saves().constFind(key);
        if (next == n77Saves().cend() || next->pending.isEmpty())
            break;
        const N77Pending remark = next->pending.first();
        // Still the one to send: a session's end gives back what waits.
        const auto current = [&key, serial = remark.serial] {
            const auto it = n77Saves().constFind(key);
            return it != n77Saves().cend() && !it->pending.isEmpty() && it->pending.first().serial == serial;
        };
        // The remarks as read back after the remark was written.
        QString whole;
        int status = 0;
        bool done = false;
        std::optional<Error> error;
        bool unread = false;
        bool refused = false;
        bool overwritten = false;
        bool unchecked = false;
        bool unconfirmed = false;
        bool noTurn = false;
        int heldBefore = 0;
        // The case's turn while it is held, and whether the remark is no
        // longer the one to send or was settled without a write.
        std::shared_ptr<forms::AppendTurn> held;
        bool passed = false;
        try {
            remark.scope.ensureCurrent();
            // From the read of the stored remarks to the last read-back the
            // remark holds the case's turn: another window's remark, built on
            // a read from before this one was stored, cannot land over it.
            const QPointer<N77RemarksDialog> from = remark.dialog;
            const forms::AppendTurn::Wait wait{
                [from](std::optional<QDateTime> until) {
                    if (from && from->_sending) {
                        from->showMessage(forms::AppendTurn::waitingText(kWaitingTurnText, kOntoRemarks, until), false);
                        from->_waitingTurn = true;
                    }
                },
                [current, scope = remark.scope] { return current() && scope.isCurrent(); },
                [id = key.id]() -> QCoro::Task<std::optional<QString>> {
                    const Result<QString> stored = co_await n77StoredRemarks(id);
                    co_return stored.isOk() ? std::optional(stored.value()) : std::nullopt;
                },
                QStringLiteral("η παρατήρηση")};
            const Result<std::shared_ptr<forms::AppendTurn>> taken =
                co_await forms::AppendTurn::take(key.session, QStringLiteral("n77/%1").arg(key.id), wait);
            if (taken.isOk())
                held = taken.value();
            if (from && std::exchange(from->_waitingTurn, false))
                from->_message->hide();
            if (!current()) {
                passed = true;
            } else if (taken.isError()) {
                error = taken.error();
                noTurn = true;
            } else {
                remark.scope.ensureCurrent();
                // The backend keeps the whole text it is sent: built on the
                // rows the remark was typed over, it would wipe out what was
                // stored after they were read (an earlier remark, another user's).
                const Result<QString> stored = co_await n77StoredRemarks(key.id);
                if (!current()) {
                    passed = true;
                } else if (stored.isError()) {
                    error = stored.error();
                    unread = true;
                } else if (settleUnsure(key, stored.value()) != Settle::Send) {
                    passed = true;
                } else {
                    n77Saves()[key].putting = true;
                    heldBefore = forms::linesHeld(stored.value(), remark.line);
                    const forms::AppendOutcome kept =
                        co_await forms::appendKept(stored.value(), forms::AppendTurn::marked(held, n77Append(key.id, remark.line, heldBefore, remark.scope)));
                    using State = forms::AppendOutcome::State;
                    whole = kept.stored;
                    status = kept.reply.status;
                    done = kept.state == State::Kept;
                    refused = kept.state == State::Refused;
                    overwritten = kept.state == State::Overwritten;
                    unchecked = kept.state == State::Unchecked;
                    unconfirmed = kept.state == State::Unconfirmed;
                }
            }
        } catch (...) {
            error = Error::fromCurrentException();
        }
        // Before anything is told: another window's remark may go on.
        co_await forms::AppendTurn::end(held);
        const QString aside = held ? held->notice() : QString();
        if (!aside.isEmpty())
            SnackbarService::showFor(remark.scope, aside);
        if (passed)
            continue;
        N77RecordSaves &saves = n77Saves()[key];
        saves.putting = false;
        if (!current())
            continue;
        ++saves.turn;
        if (!error && done) {
            saves.pending.removeFirst();
            learnStored(key, whole, remark.cards);
            if (remark.dialog)
                remark.dialog->finish(true, QString(), QString());
            continue;
        }
        // What another window wrote over the remark is what is stored now.
        if (overwritten)
            learnStored(key, whole, remark.cards);
        QString failure = kNotSavedText;
        // Past its session it can neither be read back nor sent again there.
        if (unchecked)
            failure = remark.scope.isCurrent() ? kNotCheckedText : uncheckedAtSessionEndText(remark.text);
        else if (overwritten)
            failure = kNotKeptText;
        else if (unconfirmed)
            failure = kNotConfirmedText;
        else if (noTurn)
            failure = forms::AppendTurn::notTakenText(*error);
        else if (n77Stopped(error))
            failure = SessionScope::kChangedText;
        else if (status == 412 || (error && OVError::isUpgradeRequired(*error)))
            failure = Utils::kUpgradeText;
        else if (status == 401)
            failure = kSessionRefusedText;
        else if (refused)
            failure = kRefusedText;
        // A remark of unknown outcome is looked for before anything is sent:
        // unread, it is not known to be missing, and nothing went.
        else if (unread && saves.unsure)
            failure = kUnsureNotCheckedText;
        else if (error)
            failure = OVError::writeFailureText(*error, kNotSavedText);
        if ((error && error->outcomeUnknown()) || refused || overwritten || unchecked || unconfirmed) {
            // A write of it left: it may be stored, or show later. The next
            // read of the stored remarks decides, before anything else is
            // sent, and those behind it wait for that read.
            saves.pending.removeFirst();
            saves.unsure = N77Unsure{remark.line, remark.text, saves.pending.isEmpty() ? remark.serial : saves.pending.last().serial,
                                     remark.dialog, heldBefore};
            if (giveBack({remark}, failure))
                SnackbarService::showFor(remark.scope, failure);
            continue;
        }
        // Those waiting were typed over the failed one: sent now, they would
        // store it after all, or, were it stored, leave it out of what they show.
        const QList<N77Pending> unsent = std::exchange(saves.pending, {});
        // Copied: a dialog told of the outcome may open or close others.
        const QList<QPointer<N77RemarksDialog>> dialogs = saves.dialogs;
        const bool untold = giveBack(unsent, failure);
        for (const auto &dialog : dialogs)
            if (dialog)
                dialog->showRemarks();
        // Named even when its dialog took it back: signing out closes the dialog next.
        if (n77Stopped(error))
            SnackbarService::showFor(remark.scope, unsentText({remark.text}));
        else if (untold)
            SnackbarService::showFor(remark.scope, failure);
        break;
    }
    n77Saves()[key].delivering = false;
    n77Prune(key);
}

void N77RemarksDialog::finish(bool saved, const QString &typed, const QString &message)
{
    setSending(false);
    if (!saved)
        _field->setPlainText(typed);
    if (message.isEmpty())
        _message->hide();
    else
        showMessage(message, !saved);
    showRemarks();
    Q_EMIT replied(saved);
}

} // namespace legacy

#include "moc_n77_remarks_dialog.cpp"
