/*
 * Shows who is on duty on one chosen day, under a header with the date and buttons to change or
 * reset it. The day is kept as text in _date, which feeds both the request and the label. Changes
 * of day go through selectDate(), which starts a load with a new generation number, and load()
 * drops a result whose number is no longer current. The header is built anew with each record and
 * is absent while a failure is shown, so its pointers may be null.
 */
#include "ui/screens/dashboard/duty_roaster_panel.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"
#include "utils/snackbar_service.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used both to write _date and to parse it back in showDate(), so the two must share it; it is
// also the form the request carries.
const QString kSqlPattern = QStringLiteral("yyyy-MM-dd");
const QString kShownPattern = QStringLiteral("dd / MM / yyyy");

QToolButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(OVIcons::icon(icon, color, 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    // Keeps the icon's name readable on the button.
    b->setProperty("ovIcon", icon);
    return b;
}

// The duty's telephone: copies the mobile number and shows it, or says that
// there is none.
QToolButton *mobileButton(const QString &mobile, QWidget *parent)
{
    const bool has = !mobile.isEmpty();
    auto *b = iconButton(has ? QStringLiteral("smartphone") : QStringLiteral("phonelink_off"),
                         has ? OVColors::green700() : OVColors::grey(), QString(), parent);
    b->setObjectName(QStringLiteral("mobile"));
    // The number is captured by value, because the click comes long after the record passed to
    // dutyRow may be gone.
    QObject::connect(b, &QToolButton::clicked, b, [mobile] {
        if (mobile.isEmpty()) {
            SnackbarService::show(QStringLiteral("Δεν έχει καταχωρηθεί κινητό τηλέφωνο"));
            return;
        }
        QGuiApplication::clipboard()->setText(mobile);
        SnackbarService::show(mobile);
    });
    return b;
}

QWidget *dutyRow(const DutyRoaster &d, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("dutyRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 8, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = PanelView::label(d.staffName, 16, QFont::Normal, row);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    // An empty specialty still leaves the line break, so the subtitle keeps its second line.
    auto *subtitle = PanelView::label(d.serviceName + QLatin1Char('\n') + d.specialty, 14, QFont::Normal, row);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    QPalette pal = subtitle->palette();
    pal.setColor(QPalette::WindowText, OVColors::onSurfaceVariant());
    subtitle->setPalette(pal);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // The stretch gives the texts all the spare width and pushes the two buttons to the right
    // edge.
    line->addLayout(texts, 1);
    line->addWidget(mobileButton(d.mobile, row));
    auto *email = new OVActionEmail(d.email, row);
    email->setObjectName(QStringLiteral("email"));
    line->addWidget(email);
    return row;
}

} // namespace

DutyRoasterPanel::DutyRoasterPanel(QWidget *parent) : PanelView(parent)
{
    setObjectName(QStringLiteral("DutyRoasterPanel"));
    // Must be set before startLoad(), which sends _date as it stands.
    _date = Clock::now().date().toString(kSqlPattern);
    startLoad();
}

QDate DutyRoasterPanel::lastSelectableDay()
{
    // 31536000 seconds are 365 days of 86400. When a leap day lies between, the limit falls one
    // day short of the same date next year.
    return Clock::now().addSecs(31536000).date();
}

QList<QWidget *> DutyRoasterPanel::dutyRows() const
{
    QList<QWidget *> out;
    for (const auto &r : _rows)
        if (r)
            out.append(r);
    return out;
}

void DutyRoasterPanel::startLoad()
{
    // Raising the number first makes every load still waiting out of date. If load 4 answers after
    // load 5 has started, 4 no longer equals _generation and its result is dropped, whichever
    // reply comes last.
    load(++_generation, _date);
}

QCoro::Task<> DutyRoasterPanel::load(quint64 generation, QString date)
{
    // The panel can be deleted while the request is out. After the await, self must be tested
    // before any member is touched, which is why it stands first in the condition below.
    QPointer<DutyRoasterPanel> self(this);
    std::optional<DashboardModel> record;
    std::optional<Error> failure;
    try {
        DashboardModel m = co_await dashboard::loadDutyRoaster(date);
        record = std::move(m);
    } catch (...) {
        // The failure is only noted here, so that the check below can discard a late failure just
        // like a late record.
        failure = Error::fromCurrentException();
    }
    // A later load has replaced this one, or the tab was left.
    if (!self || generation != _generation)
        co_return;
    if (failure) {
        // The error view stands alone: no header, so no date buttons.
        _record.reset();
        // These point into the view that the failure replaces. With _dateLabel null, a later
        // selectDate() still starts a load, and showDate() simply does nothing.
        _rows.clear();
        _dateLabel = nullptr;
        _pick = nullptr;
        _reset = nullptr;
        showFailure(*failure);
    } else {
        draw(*record);
    }
    // Sent after a success and after a failure, but not for a load that was replaced.
    emit settled();
}

void DutyRoasterPanel::selectDate(const QDate &day)
{
    // An invalid day changes nothing: the selected day and a load already running stay as they
    // are.
    if (!day.isValid())
        return;
    _date = day.toString(kSqlPattern);
    // The label shows the new day at once, while the rows of the previous day stay until the reply
    // is drawn or fails.
    showDate();
    startLoad();
}

void DutyRoasterPanel::resetDate()
{
    // Loads again even when today is already selected.
    selectDate(Clock::now().date());
}

QCoro::Task<> DutyRoasterPanel::pickDate()
{
    QPointer<DutyRoasterPanel> self(this);
    // The calendar opens on today, whatever day is selected.
    const std::optional<QDate> picked =
        co_await OVPickers::pickDate(this, Clock::now().date(), firstSelectableDay(), lastSelectableDay());
    // Without a picked day the selection stays and no request is sent.
    if (!self || !picked)
        co_return;
    selectDate(*picked);
}

void DutyRoasterPanel::showDate()
{
    if (_dateLabel)
        _dateLabel->setText(QDate::fromString(_date, kSqlPattern).toString(kShownPattern));
}

QWidget *DutyRoasterPanel::headerBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("dutyHeader"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 4, 8, 4);
    _dateLabel = label(QString(), 14, QFont::Normal, bar);
    _dateLabel->setObjectName(QStringLiteral("date"));
    row->addWidget(_dateLabel);
    row->addStretch(1);
    _pick = iconButton(QStringLiteral("edit_calendar"), OVColors::primary(), QStringLiteral("Αλλαγή ημ/νίας"), bar);
    _pick->setObjectName(QStringLiteral("pickDate"));
    // The returned task is let go: a QCoro task starts at once and runs on without its handle, so
    // pickDate() has to guard against the panel's deletion itself.
    connect(_pick, &QToolButton::clicked, this, [this] { pickDate(); });
    _reset = iconButton(QStringLiteral("event_busy"), OVColors::primary(), QStringLiteral("Επαναφορά ημ/νίας"), bar);
    _reset->setObjectName(QStringLiteral("resetDate"));
    connect(_reset, &QToolButton::clicked, this, [this] { resetDate(); });
    row->addWidget(_pick);
    row->addWidget(_reset);
    // Comes after _dateLabel is set, so the new label starts with the selected day.
    showDate();
    return bar;
}

void DutyRoasterPanel::draw(const DashboardModel &m)
{
    _record = m;
    _rows.clear();
    // headerBar() runs before beginRecord() is entered, so _dateLabel, _pick and _reset already
    // point to the new header by then.
    QVBoxLayout *col = beginRecord(headerBar());
    QWidget *column = recordView();

    col->addWidget(heading(QStringLiteral("Εφημερία κλινικής"), 18, column));
    // A missing clinic duty is drawn with empty fields, which leaves the director's caption with
    // no name after it.
    const ClinicDuty duty = m.clinicDuty.value_or(ClinicDuty{});
    auto *dutyText = label(duty.name + QLatin1Char('\n') + duty.type + QLatin1Char('\n') +
                               QStringLiteral("Διευθυντής: ") + duty.director,
                           14, QFont::Normal, column);
    dutyText->setObjectName(QStringLiteral("clinicDuty"));
    dutyText->setAlignment(Qt::AlignCenter);
    dutyText->setWordWrap(true);
    col->addWidget(dutyText);

    col->addWidget(heading(QStringLiteral("Υπηρεσίες"), 18, column));
    // Rows keep the order of the reply; an empty list leaves the heading with nothing under it.
    for (const DutyRoaster &d : m.dutyRoasters) {
        QWidget *row = dutyRow(d, column);
        _rows.append(row);
        col->addWidget(row);
    }
    // Takes the spare height below the last row, so a short list stays at the top.
    col->addStretch(1);
}

#include "moc_duty_roaster_panel.cpp"
