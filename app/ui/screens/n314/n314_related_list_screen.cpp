/*
 * Shows two pages that belong to a case: a list of related rows as cards, and one
 * hospitalization's category and link. The list page awaits the loader it was given, keeps the
 * rows, builds a card for each and maps a mouse release on a card back to its row by position, so
 * _rows and _rowCards must stay in the same order. The link page makes its view model on the first
 * showing and redraws itself from that model's change signals. In both, an OVStates switches
 * between loading, error and content, and its retry callback starts the load again.
 */
#include "ui/screens/n314/n314_related_list_screen.h"
#include "ui/core/ui/ov_plain_text.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_elided_label.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_states.h"
#include "ui/screens/n314/n314_label.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "utils/utils.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One line of a row, cut with an ellipsis at its width.
OVElidedLabel *n314RowLabel(const QString &text, int pointSize, bool bold, const QColor &color)
{
    auto *l = n314Label<OVElidedLabel>(text, pointSize, bold, color);
    // The label may be cut, so the text goes to the tooltip as well. The label's PlainText format
    // does not reach the tooltip, where Qt would render text that looks like HTML.
    l->setToolTip(ovplain::toolTip(text));
    return l;
}

// The card comes back without a parent; adding it to the rows layout gives it one. It has no click
// handling of its own, so the screen's event filter does that.
QWidget *n314RelatedCard(const N314RelatedItem &item)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("N314RelatedCard"));
    card->setCursor(Qt::PointingHandCursor);
    // The object name in the selector keeps the white background and the rounding off the labels
    // inside the card.
    card->setStyleSheet(QStringLiteral("#N314RelatedCard { background: white; border-radius: 12px; }"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 8, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = item.title.isEmpty() ? QStringLiteral("-") : item.title;
    texts->addWidget(n314RowLabel(title, 12, true, OVColors::onSurface()));
    texts->addWidget(n314RowLabel(item.subtitle, 10, false, OVColors::onSurfaceVariant()));
    row->addLayout(texts, 1);
    if (!item.trailing.isEmpty()) {
        auto *trailing = n314RowLabel(item.trailing, 10, false, OVColors::secondary());
        // The text column has the stretch, so it takes the spare width, while this label may
        // shrink and stops growing at 200 pixels.
        trailing->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        trailing->setMaximumWidth(200);
        row->addWidget(trailing);
    }
    row->addWidget(OVIcons::label(QStringLiteral("chevron_right"), OVColors::outline(), 22));
    return card;
}

} // namespace

N314RelatedListScreen::N314RelatedListScreen(const QString &title, const QString &subtitle, N314RelatedLoad load, QWidget *parent)
    : QWidget(parent), _title(title), _subtitle(subtitle), _load(std::move(load))
{
    // The task that refresh() returns is dropped here and below: a QCoro task starts at once and
    // runs on without its handle.
    _stack = new OVStates(buildList(), [this] { refresh(); });
    _error = _stack->errorView();

    _refreshButton = new QToolButton;
    _refreshButton->setIcon(OVIcons::icon(QStringLiteral("refresh"), OVColors::onSurfaceVariant(), 22));
    _refreshButton->setToolTip(QStringLiteral("Ανανέωση"));
    _refreshButton->setAutoRaise(true);
    connect(_refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on this page or a widget inside it, so it does not clash with
    // the same key on another page of the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });

    OVScaffold::Parts parts;
    parts.actions = {_refreshButton};
    auto *scaffold = new OVScaffold(title, _stack, parts);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    // This comes last because refresh() uses _stack at once, and a load that ends without
    // suspending goes straight on to the labels and the layout set in buildList().
    refresh();
}

// Runs before _stack exists, and sets _count, _empty and _rowsLayout for showRows() to fill.
QWidget *N314RelatedListScreen::buildList()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(OVIcons::label(QStringLiteral("person"), OVColors::primary(), 28), 0, Qt::AlignTop);
    auto *subtitle = n314Label(_subtitle, 11, true, OVColors::onSurface());
    subtitle->setWordWrap(true);
    // Room for two wrapped lines and a small margin: with a line spacing of 18 that is 18 * 2 + 4
    // = 40 pixels, and longer text is clipped.
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 4);
    header->addWidget(subtitle, 1);
    _count = n314Label(QString(), 10, false, OVColors::secondary());
    header->addWidget(_count, 0, Qt::AlignTop);
    column->addLayout(header);

    _empty = n314Label(QStringLiteral("Δεν βρέθηκαν εγγραφές"), 11, false, OVColors::onSurfaceVariant());
    _empty->setAlignment(Qt::AlignCenter);
    column->addWidget(_empty);
    // The cards have a layout of their own, so they can be replaced without touching the header or
    // the stretch that holds them at the top.
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(8);
    column->addLayout(_rowsLayout);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Only 1 takes the singular; 0 gives "0 εγγραφές".
QString N314RelatedListScreen::countOf(int rows)
{
    return rows == 1 ? QStringLiteral("1 εγγραφή") : QString::number(rows) + QStringLiteral(" εγγραφές");
}

// Empty until a load has succeeded; during a later load, or after it fails, it still holds the
// previous count.
QString N314RelatedListScreen::countText() const
{
    return _count ? _count->text() : QString();
}

QCoro::Task<> N314RelatedListScreen::refresh()
{
    // Numbers this load. If load 1 is still running when load 2 starts, _serial is 2, so load 1
    // finds its own 1 outdated and leaves the page alone, whichever ends first.
    const quint64 serial = ++_serial;
    _state = State::Loading;
    _stack->showLoading();
    // The page can be deleted while the load is awaited, so after the co_await the members are
    // reached through self, once it has been checked.
    QPointer<N314RelatedListScreen> self(this);
    // The copy lives in the coroutine's frame, so the function and what it captured outlast a page
    // that is deleted during the await.
    N314RelatedLoad load = _load;
    const Result<QList<N314RelatedRow>> result = co_await load();
    // A page closed, or a newer load started, takes nothing from this one.
    if (!self || !Navigator::isMounted(self) || serial != self->_serial)
        co_return;
    if (result.isError()) {
        // The rows and cards of the last successful load are kept, so rows() may be non-empty in
        // the Failed state.
        self->_state = State::Failed;
        self->_stack->showError(result.error());
        co_return;
    }
    self->_rows = result.value();
    self->_state = State::Loaded;
    self->showRows();
}

// Replaces the cards with new ones for _rows. Deleting a card also takes it out of the layout, and
// the list is cleared before any event can look up a dangling pointer.
void N314RelatedListScreen::showRows()
{
    for (QWidget *card : std::as_const(_rowCards))
        delete card;
    _rowCards.clear();
    for (const N314RelatedRow &row : std::as_const(_rows)) {
        QWidget *card = n314RelatedCard(row.item);
        card->installEventFilter(this);
        _rowsLayout->addWidget(card);
        _rowCards << card;
    }
    _count->setText(countOf(int(_rows.size())));
    _empty->setVisible(_rows.isEmpty());
    _stack->showContent();
}

void N314RelatedListScreen::tapRow(int index)
{
    if (index < 0 || index >= _rows.size())
        return;
    // The handler is copied out of the row, so it stays alive if a refresh replaces _rows while it
    // runs.
    const auto open = _rows[index].open;
    if (open)
        open(this);
}

bool N314RelatedListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // An object that is not one of the cards gives -1 and falls through to the base class.
        const int index = int(_rowCards.indexOf(qobject_cast<QWidget *>(watched)));
        if (index >= 0 && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            tapRow(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the widgets only. The category and the link stay blank until create() has made the view
// model and its load has ended.
N314W300LinkScreen::N314W300LinkScreen(const QString &title, const QString &hosp, const QString &categoryKey,
                                       const QString &linkKey, QWidget *parent)
    : QWidget(parent), _hosp(hosp), _categoryKey(categoryKey), _linkKey(linkKey)
{
    auto *shown = new QWidget;
    auto *column = new QVBoxLayout(shown);
    column->setContentsMargins(16, 16, 16, 16);
    _hospField = new OVDisplayField(QStringLiteral("Hosp"), hosp);
    _categoryField = new OVDisplayField(QStringLiteral("Κατηγορία"), QString());
    _linkField = new OVDisplayField(QStringLiteral("Σύνδεσμος"), QString());
    _linkField->valueLabel()->setWordWrap(true);
    for (QWidget *w : {static_cast<QWidget *>(_hospField), static_cast<QWidget *>(_categoryField), static_cast<QWidget *>(_linkField)})
        column->addWidget(w);
    _open = new QPushButton(OVIcons::icon(QStringLiteral("open_in_new"), OVColors::onPrimary(), 18), QStringLiteral("Άνοιγμα"));
    _open->setMinimumHeight(40);
    _open->setStyleSheet(QStringLiteral("QPushButton { background: #0061A4; color: white; border-radius: 20px; padding: 0 24px; }"
                                        " QPushButton:disabled { background: #B0BEC5; }"));
    // The link is read at the click, not stored when shown; without a view model it is an empty
    // string.
    connect(_open, &QPushButton::clicked, this, [this] { openLink(this, _vm ? _vm->getValue(_linkKey) : QString()); });
    column->addWidget(_open, 0, Qt::AlignLeft);
    column->addStretch(1);
    _stack = new OVStates(shown, [this] {
        if (!_vm)
            return;
        // The old result is dropped before the new run, so rebuild() does not take the last
        // failure for the new outcome.
        _vm->loadHosp->clearResult();
        _vm->loadHosp->execute();
    });
    _error = _stack->errorView();

    auto *scaffold = new OVScaffold(title, _stack);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

N314W300LinkScreen::~N314W300LinkScreen() = default;

// Later showings find _vm set and keep what was loaded.
void N314W300LinkScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_vm)
        create();
}

// Once, on the first showing: the editor's view model, its id, and its load.
void N314W300LinkScreen::create()
{
    _vm = newW300HospDetailViewModel();
    // The id must be set before the load runs, and the signals connected before it so that its
    // start is seen too. The closing rebuild() draws the state reached by then.
    _vm->hospId = _hosp;
    connect(_vm.get(), &W300HospDetailViewModel::changed, this, &N314W300LinkScreen::rebuild);
    connect(_vm->loadHosp, &CommandBase::changed, this, &N314W300LinkScreen::rebuild);
    _vm->loadHosp->execute();
    rebuild();
}

// A page not yet shown has no view model and counts as loading, which also keeps rebuild() from
// using a null _vm.
bool N314W300LinkScreen::isLoading() const
{
    return !_vm || _vm->loadHosp->running();
}

void N314W300LinkScreen::rebuild()
{
    if (isLoading()) {
        _stack->showLoading();
        return;
    }
    const auto &result = _vm->loadHosp->result();
    if ((result && result->isError()) || _vm->lastError()) {
        // With no lastError(), the condition above can only have held through result, so reading
        // its error here is valid.
        _stack->showError(_vm->lastError() ? *_vm->lastError() : result->error());
        return;
    }
    const QString link = _vm->getValue(_linkKey);
    _categoryField->setValue(_vm->getValue(_categoryKey));
    _linkField->setValue(link);
    _open->setEnabled(!link.isEmpty());
    _stack->showContent();
}

// The link is taken by value, so the coroutine owns its text while it waits, whatever happens to
// the caller's string.
QCoro::Task<> N314W300LinkScreen::openLink(QWidget *context, QString link)
{
    co_await Utils::openRecordLink(context, std::move(link));
}

#include "moc_n314_related_list_screen.cpp"
