#include "ui/screens/n77/n77_screen.h"

#include "auth/auth_service.h"
#include "services/core/service_core.h"
#include "services/legacy/list_detail_service.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "utils/clock.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace legacy {

namespace {

// Day counts that are missing show 0; one that is not a whole number fails
// the row.
const RowFieldTable kN77Fields{
    {"arbitrationPk", "ArbitrationDetail", nullptr, RowKind::Key},
    {"patientName", "Ονοματεπώνυμο ασθενή"},
    {"npsCode", "Κωδικός ΝΠΣ*"},
    {"executionDate", "Ημερομηνία εκτέλεσης διαιτησίας"},
    {"arbitrationResult", "Αποτέλεσμα διαιτησίας περιστατικού"},
    {"attendingDoctor", "Θεράπων"},
    {"arbitrationDoctor", "Διαιτητής"},
    {"supervisingDoctor", "Υπεύθυνος επιμελητής"},
    {"hospitalizationDays", "Ημέρες Νοσηλείας", nullptr, RowKind::Count, "0"},
    {"lostDays", "Χαμένες ημέρες νοσηλείας", nullptr, RowKind::Count, "0"},
    {"details", "Παρατηρήσεις"},
};

// Not deleted, and the display name (as it stands) in one of the three roles.
QList<DataSetFilter> n77Defaults(const QString &displayName)
{
    return notDeletedGroup() + QList{filterAnd()}
           + anyColumnIsGroup({"Θεράπων", "Υπεύθυνος επιμελητής", "Διαιτητής"}, displayName);
}

QLabel *n77Text(const QString &text, bool bold, const char *name = nullptr)
{
    QLabel *label = cardText(text, bold, 13);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The date in bold, then the hospitalization days and the lost days.
QWidget *n77DaysLine(const DataSetRow &row)
{
    auto *line = new QWidget;
    auto *days = new QHBoxLayout(line);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(4);
    days->addWidget(OVIcons::label(QStringLiteral("calendar_today"), QColor::fromRgba(0xFF388E3C), 18));
    days->addWidget(n77Text(row.text("executionDate"), true, "N77ExecutionDate"));
    days->addSpacing(10);
    days->addWidget(OVIcons::label(QStringLiteral("local_hospital"), QColor::fromRgba(0xFFD32F2F), 18));
    days->addWidget(n77Text(QStringLiteral("Ημέρες:"), true));
    days->addWidget(n77Text(QString::number(row.integer("hospitalizationDays")), false, "N77Days"));
    days->addSpacing(10);
    days->addWidget(OVIcons::label(QStringLiteral("event_busy"), QColor::fromRgba(0xFF616161), 18));
    days->addWidget(n77Text(QStringLiteral("Χαμένες:"), true));
    days->addWidget(n77Text(QString::number(row.integer("lostDays")), false, "N77LostDays"));
    days->addStretch(1);
    return line;
}

// The remarks of the card the button sits on, for the page's own copy of the name.
void n77OpenRemarks(QWidget *button)
{
    int index = -1;
    DataSetCardList *cards = nullptr;
    for (QWidget *p = button; p; p = p->parentWidget()) {
        if (index < 0 && p->property("row").isValid())
            index = p->property("row").toInt();
        if (!cards)
            cards = qobject_cast<DataSetCardList *>(p);
        if (auto *page = qobject_cast<ListScreen *>(p)) {
            if (cards && index >= 0)
                N77RemarksDialog::open(page, cards, index, page->identity());
            return;
        }
    }
}

QWidget *n77Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(cardRow("medical_information", "Περισταικό:",
                          cardCaseText(row.text("patientName"), row.text("npsCode")), 0xFF00796B));
    lines->addWidget(cardRow("gavel", "Αποτέλεσμα:", row.text("arbitrationResult"), 0xFF673AB7));
    lines->addWidget(cardRow("medical_services", "Θεράπων:", row.text("attendingDoctor"), 0xFF455A64));
    lines->addWidget(cardRow("badge", "Διαιτητής:", row.text("arbitrationDoctor"), 0xFF5D4037));
    lines->addWidget(cardRow("supervisor_account", "Υπεύθυνος:", row.text("supervisingDoctor"), 0xFFF57C00));
    lines->addWidget(n77DaysLine(row));
    lines->addWidget(cardDivider());
    auto *remarks = new QPushButton(QStringLiteral("Παρατηρήσεις"));
    remarks->setObjectName(QStringLiteral("N77RemarksButton"));
    remarks->setCursor(Qt::PointingHandCursor);
    QObject::connect(remarks, &QPushButton::clicked, remarks, [remarks] { n77OpenRemarks(remarks); });
    lines->addWidget(remarks, 0, Qt::AlignHCenter);
    return card;
}

// A remark on its way: its new line (the whole text is built on what is
// stored when it is sent), what was typed (given back when it is not saved),
// and the dialog and the card list it was sent from.
struct N77Pending {
    QString line;
    QString typed;
    QPointer<N77RemarksDialog> dialog;
    QPointer<DataSetCardList> cards;
};

// One record's remarks while a dialog is open on it or a remark is on its
// way: the newest text known to be stored, the remarks on their way (the
// first in flight) and the dialogs open on it. The turn moves with every send
// and every outcome, so a read that overlapped one is not taken for what is
// stored.
struct N77RecordSaves {
    std::optional<QString> stored;
    quint64 turn = 0;
    QList<N77Pending> pending;
    QList<QPointer<N77RemarksDialog>> dialogs;
};

// App-wide: a record's remarks outlive the dialog, and the page, they were sent from.
QHash<qint64, N77RecordSaves> &n77Saves()
{
    static QHash<qint64, N77RecordSaves> saves;
    return saves;
}

// Forgets the closed dialogs of a record, and the record once nothing is left.
void n77Prune(qint64 id)
{
    auto it = n77Saves().find(id);
    if (it == n77Saves().end())
        return;
    it->dialogs.removeAll(QPointer<N77RemarksDialog>());
    if (it->pending.isEmpty() && it->dialogs.isEmpty())
        n77Saves().erase(it);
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
    const Result<ListEntity<DataSetRow>> rows = co_await service.fetchRows(filters, 1, kN77Fields);
    if (rows.isError())
        co_return Result<QString>(rows.error());
    for (const DataSetRow &row : rows.value().entities)
        if (row.key() == id)
            co_return Result<QString>(Ok<QString>{row.text(QStringLiteral("details"))});
    co_return Result<QString>(Error(FailureKind::Format, QStringLiteral("Δεν βρέθηκε η εγγραφή %1").arg(id)));
}

} // namespace

const QString N77RemarksDialog::kNotSavedText = QStringLiteral("Η παρατήρηση δεν αποθηκεύτηκε. Δοκιμάστε ξανά.");
const QString N77RemarksDialog::kNoDisplayNameText =
    QStringLiteral("Ο λογαριασμός σας δεν έχει όνομα εμφάνισης, με το οποίο αναζητούνται τα περιστατικά διαιτησίας.");

QString n77RemarkLine(const QString &name, const QDateTime &at, const QString &text)
{
    return name + QLatin1Char(' ') + at.toString(QStringLiteral("dd-MM-yy HH:mm")) + QStringLiteral(" -- ") + text;
}

QString n77JoinedRemarks(const QString &remarks, const QString &line)
{
    return remarks.isEmpty() ? line : remarks + QStringLiteral("\r\n") + line;
}

QCoro::Task<forms::FormReply> upsertArbitrationDetailComments(QString comments, qint64 id)
{
    const auto user = AuthService::instance().currentUser();
    const QString email = user ? user->email : QString();
    const QUrl url = service::address(QStringLiteral("/screen/n77/update?currentUser=") + service::queryValue(email));
    Json body = Json::object();
    body["id"] = QString::number(id).toStdString();
    body["arbitrationDetailComments"] = comments.toStdString();
    const forms::FormReply reply = co_await forms::sendJson(QByteArrayLiteral("PUT"), url, std::move(body), true);
    co_return reply;
}

N77RemarksDialog::N77RemarksDialog(DataSetCardList *cards, int index, const QString &userName)
    : _cards(cards), _id(cards->row(index).key()), _user(userName), _remarks(cards->row(index).text("details"))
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

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    _box = new QLabel;
    _box->setObjectName(QStringLiteral("N77RemarksBox"));
    _box->setTextFormat(Qt::PlainText);
    _box->setWordWrap(true);
    _box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _box->setStyleSheet(QStringLiteral("#N77RemarksBox { background: #616161; color: white; border-radius: 8px; padding: 8px; }"));
    QFont bf = _box->font();
    bf.setPixelSize(13);
    _box->setFont(bf);
    bodyColumn->addWidget(_box);
    _field = new QPlainTextEdit;
    _field->setObjectName(QStringLiteral("N77RemarkField"));
    _field->setPlaceholderText(QStringLiteral("Προσθήκη σχολίου..."));
    _field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #8a8a8a; border-radius: 4px; padding: 4px; }"));
    _field->setFixedHeight(90);
    bodyColumn->addWidget(_field);
    _message = new QLabel;
    _message->setTextFormat(Qt::PlainText);
    _message->setObjectName(QStringLiteral("N77RemarkMessage"));
    _message->setWordWrap(true);
    _message->setStyleSheet(QStringLiteral("color: #B00020;"));
    _message->hide();
    bodyColumn->addWidget(_message);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    scroll->setMinimumHeight(220);
    column->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _close = new QPushButton(QStringLiteral("Κλείσιμο"));
    _close->setFlat(true);
    _send = new QPushButton(OVIcons::icon(QStringLiteral("send"), QColor(0x1B, 0x5B, 0xBB), 18), QStringLiteral("Αποστολή"));
    _send->setDefault(true);
    actions->addWidget(_close);
    actions->addWidget(_send);
    column->addLayout(actions);
    ovGuardWrite(_send, this, [this] { send(); })->setBusy([this] { return _sending; });
    n77Prune(_id);
    N77RecordSaves &saves = n77Saves()[_id];
    saves.dialogs.append(this);
    // Another dialog on the record may know of a remark stored after these rows were read.
    if (saves.stored) {
        _remarks = n77Newest(*saves.stored, _remarks);
        n77ShowStored(_cards, _id, _remarks);
    }
    showRemarks();
    readStored(this, _id);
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
QCoro::Task<> N77RemarksDialog::readStored(QPointer<N77RemarksDialog> self, qint64 id)
{
    const quint64 turn = n77Saves()[id].turn;
    const Result<QString> stored = co_await n77StoredRemarks(id);
    const auto saves = n77Saves().constFind(id);
    if (!self || stored.isError() || saves == n77Saves().cend() || saves->turn != turn || !saves->pending.isEmpty())
        co_return;
    learnStored(id, stored.value(), self->_cards);
}

void N77RemarksDialog::learnStored(qint64 id, const QString &stored, DataSetCardList *from)
{
    N77RecordSaves &saves = n77Saves()[id];
    saves.stored = stored;
    n77ShowStored(from, id, stored);
    for (const auto &dialog : std::as_const(saves.dialogs)) {
        if (!dialog)
            continue;
        dialog->_remarks = stored;
        n77ShowStored(dialog->_cards, id, stored);
        dialog->showRemarks();
    }
}

void N77RemarksDialog::showRemarks()
{
    QString shown = _remarks;
    if (const auto saves = n77Saves().constFind(_id); saves != n77Saves().cend())
        for (const N77Pending &p : saves->pending)
            shown = n77JoinedRemarks(shown, p.line);
    _box->setText(shown.isEmpty() ? QStringLiteral("Δεν έχουν γίνει παρατηρήσεις.") : shown);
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
    // One at a time per record: each is built on what is stored once the
    // one before it has been answered.
    N77RecordSaves &saves = n77Saves()[_id];
    saves.pending.append({n77RemarkLine(_user, Clock::now(), text), typed, this, _cards});
    ++saves.turn;
    const bool first = saves.pending.size() == 1;
    _field->clear();
    _message->hide();
    setSending(true);
    for (const auto &dialog : std::as_const(saves.dialogs))
        if (dialog)
            dialog->showRemarks();
    if (first)
        deliver(_id);
}

// A saved remark reaches the rows it was sent from and every dialog open on
// the record, even after its own dialog (or page) has closed.
QCoro::Task<> N77RemarksDialog::deliver(qint64 id)
{
    for (;;) {
        const auto next = n77Saves().constFind(id);
        if (next == n77Saves().cend() || next->pending.isEmpty())
            break;
        const N77Pending remark = next->pending.first();
        QString whole;
        bool saved = false;
        bool upgrade = false;
        QString failure = kNotSavedText;
        try {
            // The backend keeps the whole text it is sent: built on the rows
            // the remark was typed over, it would wipe out what was stored
            // after they were read (an earlier remark, another user's).
            const Result<QString> stored = co_await n77StoredRemarks(id);
            if (stored.isOk()) {
                whole = n77JoinedRemarks(stored.value(), remark.line);
                const forms::FormReply reply = co_await upsertArbitrationDetailComments(whole, id);
                saved = reply.status == 200;
                upgrade = reply.status == 412;
            } else {
                upgrade = OVError::isUpgradeRequired(stored.error());
            }
        } catch (...) {
            const Error error = Error::fromCurrentException();
            upgrade = OVError::isUpgradeRequired(error);
            failure = OVError::writeFailureText(error, kNotSavedText);
        }
        if (upgrade)
            failure = Utils::kUpgradeText;
        N77RecordSaves &saves = n77Saves()[id];
        ++saves.turn;
        if (saved) {
            saves.pending.removeFirst();
            learnStored(id, whole, remark.cards);
            if (remark.dialog)
                remark.dialog->finish(true, QString(), QString());
            continue;
        }
        // Those waiting were typed over the failed one: sent now, they would
        // store it after all, or, were it stored, leave it out of what they show.
        const QList<N77Pending> unsent = std::exchange(saves.pending, {});
        // Copied: a dialog told of the outcome may open or close others.
        const QList<QPointer<N77RemarksDialog>> dialogs = saves.dialogs;
        bool untold = false;
        for (const N77Pending &p : unsent) {
            if (p.dialog)
                p.dialog->finish(false, p.typed, failure);
            else
                untold = untold || !p.cards.isNull();
        }
        for (const auto &dialog : dialogs)
            if (dialog)
                dialog->showRemarks();
        if (untold)
            SnackbarService::show(failure);
        break;
    }
    n77Prune(id);
}

void N77RemarksDialog::finish(bool saved, const QString &typed, const QString &failure)
{
    setSending(false);
    if (!saved) {
        _field->setPlainText(typed);
        _message->setText(failure);
        _message->show();
    }
    showRemarks();
    Q_EMIT replied(saved);
}

const DataSetScreenEntry &n77Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n77",
        .listDataSet = "N77List",
        .detailDataSet = "N77Detail",
        .fields = &kN77Fields,
        .keyColumn = FilterColumn("ArbitrationDetail"),
        .identity = ScreenIdentity::AccountName,
        .defaultFilters = n77Defaults,
        .card = n77Card,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"tune", "Με Φίλτρο"}},
    };
    return entry;
}

// Without a display name the filter would name nobody: the user is told why.
static QWidget *n77ListPage()
{
    if (n77Screen().currentIdentity().isEmpty())
        return Screens::messagePage(QStringLiteral("N77NoDisplayName"), N77RemarksDialog::kNoDisplayNameText);
    return new ListScreen(n77Screen());
}

static const DataSetRoutes n77Routes(n77Screen, {.list = n77ListPage});

} // namespace legacy

#include "moc_n77_screen.cpp"
