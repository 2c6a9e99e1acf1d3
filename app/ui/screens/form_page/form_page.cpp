/*
 * Builds the common frame of a form page: a stack of loading ring, error view and scrolling form,
 * a column of floating buttons, and a veil that covers the page while it is busy. The state drives
 * what shows: setState lays or lifts the veil, then applyVisibility picks the view and the buttons
 * and has them placed again. loadReference brings the page from Loading to Loaded or Error. A save
 * is checked by readyToSave, and a failed one comes back through showRequestFailure, which can
 * lock further saves until a load succeeds.
 */
#include "ui/screens/form_page/form_page.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_dialog_card.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/view_model/ov_field_lookups.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/form_page/form_data.h"
#include "utils/shown_text.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qreal kFormPageVeilOpacity = 0.8;
constexpr int kFormPageSide = 12; // the form's margin on either side
constexpr int kFormPageFabGap = 8; // between a field's end and the floating buttons

// A small button is 40 px with a 20 px icon and 12 px corners, a large one 56 px with 24 and 16.
// The placing code relies on 56 as the widest.
QToolButton *formPageFab(const QString &icon, const QString &tooltip, bool small, QWidget *parent)
{
    const int side = small ? 40 : 56;
    auto *b = new QToolButton(parent);
    b->setIcon(OVIcons::icon(icon, OVColors::onPrimaryContainer(), small ? 20 : 24));
    b->setIconSize(small ? QSize(20, 20) : QSize(24, 24));
    b->setFixedSize(side, side);
    b->setToolTip(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("ovIcon", icon);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                         .arg(OVColors::primaryContainer().name())
                         .arg(small ? 12 : 16));
    return b;
}

} // namespace

FormPage::FormPage(const QString &code, const QString &title, QWidget *parent)
    : QWidget(parent), _lookups(new OVFieldLookups(this))
{
    _body = new QStackedWidget;
    _loading = new OVLoadingIndicator(_body);
    _body->addWidget(_loading);
    _error = new OVError(QString(), {}, _body);
    _body->addWidget(_error);

    _scroll = new QScrollArea(_body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _formContent = new QWidget;
    _formContent->setObjectName(QStringLiteral("formContent"));
    _formLayout = new QVBoxLayout(_formContent);
    // No room under the last field: the fields end left of the floating
    // buttons (leaveRoomForFloatingButtons), so a card can fill the rest.
    _formLayout->setContentsMargins(kFormPageSide, 8, kFormPageSide, 8);
    _formLayout->setSpacing(8);
    _formLayout->setAlignment(Qt::AlignTop);
    _scroll->setWidget(_formContent);
    // The viewport can change width without the page being resized, as when a vertical scroll bar
    // appears, so its resizes are watched too.
    _scroll->viewport()->installEventFilter(this);
    _body->addWidget(_scroll);

    _fabColumn = new QWidget;
    _fabLayout = new QVBoxLayout(_fabColumn);
    _fabLayout->setContentsMargins(0, 0, 0, 0);
    _fabLayout->setSpacing(8);
    _fabLayout->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);

    OVScaffold::Parts parts;
    parts.code = code;
    parts.floatingActionButton = _fabColumn;
    _scaffold = new OVScaffold(title, _body, parts, this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(_scaffold);
    // Comes last: it reaches the stack, the button column, the form's layout and the scaffold,
    // which must all exist by then.
    applyVisibility();
}

FormPage::~FormPage() = default;

// Each state but Working lifts the veil, also one that setBusy laid on its own, so a wait that
// spans a state change has to lay it again.
void FormPage::setState(State state)
{
    _state = state;
    setBusy(state == State::Working);
    applyVisibility();
}

void FormPage::showError(const Error &error, std::function<void()> onRetry)
{
    _error->setError(error);
    _error->setOnRetry(std::move(onRetry));
    setState(State::Error);
}

const QString FormPage::kFailureTitle = QStringLiteral("Σφάλμα");
const QString FormPage::kSendLockedText = QStringLiteral(
    "Δεν στάλθηκε τίποτα: η προηγούμενη αποθήκευση της φόρμας δεν επιβεβαιώθηκε από τον server και μπορεί να έχει γίνει. "
    "Ελέγξτε αν η καταχώριση υπάρχει πριν την κάνετε ξανά· για να καταχωρίσετε ξανά, κλείστε τη φόρμα και ανοίξτε την πάλι.");

bool FormPage::readyToSave()
{
    // The lock is explained only when the page could otherwise save. While it loads, shows an
    // error or is busy, the last line refuses without a dialog. Validation stands last there, so
    // the fields are checked only when nothing else forbids the save.
    if (_sendLock.isLocked() && _state == State::Loaded && !isBusy()) {
        showFailureDialog(this, _sendLock.refusal(), OVError::kOutcomeUnknownTitle);
        return false;
    }
    return _state == State::Loaded && !isBusy() && OVForm::validate(_formContent);
}

// True at once, without a veil, when no lookup runs. False means the page went while waiting: the
// caller must stop and not touch it.
QCoro::Task<bool> FormPage::settleLookups()
{
    if (!_lookups->running())
        co_return true;
    QPointer<FormPage> self(this);
    setBusy(true);
    co_await _lookups->settled();
    if (!self || !Navigator::isMounted(this))
        co_return false;
    setBusy(false);
    co_return true;
}

QCoro::Task<> FormPage::loadReference(QString encodedPathAndQuery, std::function<void(const Json &)> show)
{
    // Numbers the loads so that only the newest may change the page. If load 1 is still on its way
    // when load 2 starts, the counter stands at 2, and the reply or failure of load 1 is dropped.
    const int load = ++_referenceLoad;
    QPointer<FormPage> self(this);
    setState(State::Loading);
    try {
        const Json entity = co_await forms::getReference(std::move(encodedPathAndQuery));
        if (!self || !Navigator::isMounted(this) || load != _referenceLoad)
            co_return;
        show(entity);
        // Reached only once show has returned. If the request or show throws, the error view comes
        // up and an earlier send lock stays.
        _sendLock.release();
        setState(State::Loaded);
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (self && Navigator::isMounted(this) && load == _referenceLoad)
            showError(error);
    }
}

void FormPage::applyVisibility()
{
    switch (_state) {
    case State::Loading: _body->setCurrentWidget(_loading); break;
    case State::Error: _body->setCurrentWidget(_error); break;
    case State::Loaded:
    case State::Working: _body->setCurrentWidget(_scroll); break;
    }
    // A button shows only if the column does and the button itself is wanted, so one hidden by
    // setFloatingButtonVisible stays hidden through every state change.
    const bool withForm = _fabsWithoutForm || _state == State::Loaded || _state == State::Working;
    _fabColumn->setVisible(withForm);
    for (const auto &[button, wanted] : _fabs)
        button->setVisible(withForm && wanted);
    placeFloatingButtons();
}

void FormPage::setBusy(bool busy)
{
    if (busy == isBusy())
        return;
    if (!busy) {
        // The ring and the text are children of the veil and go with it, so the next veil starts
        // with an empty, hidden text.
        delete _veil.data();
        return;
    }
    _veil = OVBusyOpacity::cover(this, kFormPageVeilOpacity);
    auto *col = new QVBoxLayout(_veil);
    // The ring, and what the page waits for under it, in the middle.
    col->addStretch(1);
    col->addWidget(new OVLoadingIndicator(_veil));
    _veilText = new QLabel(_veil);
    _veilText->setObjectName(QStringLiteral("formBusyText"));
    _veilText->setTextFormat(Qt::PlainText);
    _veilText->setWordWrap(true);
    _veilText->setAlignment(Qt::AlignCenter);
    _veilText->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    _veilText->setContentsMargins(24, 8, 24, 0);
    _veilText->hide();
    col->addWidget(_veilText);
    col->addStretch(1);
    _veil->setGeometry(rect());
    _veil->show();
    _veil->raise();
    // Whatever had the keyboard gives it up, so no key reaches the form.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
}

QWidget *FormPage::busyVeil() const { return _veil.data(); }

// Has an effect only while the veil is up, so setBusy(true) or the Working state must come first.
// An empty text hides the label.
void FormPage::setBusyText(const QString &text)
{
    if (!_veilText)
        return;
    _veilText->setText(text);
    _veilText->setVisible(!text.isEmpty());
}

QToolButton *FormPage::addFloatingButton(const QString &icon, const QString &tooltip, bool small)
{
    QToolButton *b = formPageFab(icon, tooltip, small, _fabColumn);
    // Small buttons above the large one.
    _fabLayout->insertWidget(small ? 0 : _fabLayout->count(), b, 0, Qt::AlignHCenter);
    _fabs.append({b, true});
    applyVisibility();
    return b;
}

QToolButton *FormPage::addSaveButton(std::function<void()> save)
{
    QToolButton *b = addFloatingButton(QStringLiteral("save"), QStringLiteral("Αποθήκευση"), false);
    OVWriteGuard *guard = ovGuardWrite(b, this, std::move(save));
    // The guard is given a question to ask, not a value, so it learns whether the page is busy at
    // the moment it asks.
    guard->setBusy([this] { return isBusy(); });
    return b;
}

void FormPage::setFloatingButtonVisible(QToolButton *button, bool visible)
{
    // The wish is stored even while the column is hidden, and takes effect once the state lets the
    // buttons show.
    for (auto &[b, wanted] : _fabs)
        if (b == button)
            wanted = visible;
    applyVisibility();
}

void FormPage::keepFloatingButtonsWithoutForm(bool keep)
{
    _fabsWithoutForm = keep;
    applyVisibility();
}

void FormPage::placeFloatingButtons()
{
    int height = 0;
    int shown = 0;
    for (const auto &[button, wanted] : _fabs)
        if (!button->isHidden()) {
            height += button->height();
            ++shown;
        }
    // One large and one small button take 56 + 40 + 8 = 104 px. With none shown the height stays
    // at 1.
    _fabColumn->setFixedSize(56, qMax(1, height + 8 * qMax(0, shown - 1)));
    // The scaffold places its floating part when it is resized.
    QResizeEvent resize(_scaffold->size(), _scaffold->size());
    // Sent, not posted: the column must have its new place before the next line measures from it.
    QApplication::sendEvent(_scaffold, &resize);
    leaveRoomForFloatingButtons();
}

void FormPage::leaveRoomForFloatingButtons()
{
    // The fields end left of the floating buttons, so that at no scroll
    // position does a button cover a field's end (a drop-down's arrow).
    int right = kFormPageSide;
    if (!_fabColumn->isHidden()) {
        QWidget *view = _scroll->viewport();
        // The column's geometry is read in the scaffold's coordinates, then brought into the
        // viewport's, where the margin counts.
        const int fabLeft = view->mapFrom(_scaffold, _fabColumn->geometry().topLeft()).x();
        // In a viewport 400 px wide with the column's left edge at 328, the margin becomes 400 -
        // 328 + 8 = 80. It never falls below the plain side margin.
        right = qMax(right, view->width() - fabLeft + kFormPageFabGap);
    }
    const QMargins m = _formLayout->contentsMargins();
    // Set only on a change: a new margin can rewrap the form, bring or remove the scroll bar and
    // so resize the viewport, which leads back here.
    if (m.right() != right)
        _formLayout->setContentsMargins(m.left(), m.top(), right, m.bottom());
}

void FormPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    leaveRoomForFloatingButtons();
}

bool FormPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        leaveRoomForFloatingButtons();
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Without a colour the card gets its usual one back and ovTint is emptied. HexArgb keeps the
// alpha, which a plain colour name would drop.
void FormPage::setCardTint(std::optional<QColor> color)
{
    _scaffold->card()->setStyleSheet(QStringLiteral("#ovBodyCard { background: %1; border-radius: 12px; }")
                                         .arg(color.value_or(OVColors::card()).name(QColor::HexArgb)));
    _scaffold->card()->setProperty("ovTint", color ? color->name(QColor::HexArgb) : QString());
}

// Null when there is no page to take a window from; a caller that uses the modal has to check.
OVModal *FormPage::showFailureDialog(QWidget *page, const QString &text, const QString &title)
{
    QWidget *window = page ? page->window() : nullptr;
    if (!window)
        return nullptr;
    // A reply's body may be megabytes: only its head is laid out.
    const QString shown = shownHead(text);
    QFrame *card = ovDialogFrame(title);
    // The cast is unchecked: it holds only as long as ovDialogFrame lays its card out with a
    // QVBoxLayout.
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    // Plain text: an HTML body is shown as the backend sent it, not rendered.
    // It wraps anywhere and scrolls, and can be selected and copied.
    const int width = qBound(280, window->width() - 80, 640);
    // The modal sizes the card by its hint: the text box carries the width.
    auto *message = new QPlainTextEdit(card);
    message->setObjectName(QStringLiteral("ovDialogText"));
    message->setReadOnly(true);
    message->setPlainText(shown);
    message->setFixedWidth(width - 48);
    message->setFrameShape(QFrame::NoFrame);
    message->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    message->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const QFontMetrics fm(message->font());
    // Measured 12 px narrower than the box is, so the estimate leans towards more lines rather
    // than cutting the last one off.
    const QRect needed = fm.boundingRect(QRect(0, 0, width - 60, 100000), Qt::TextWrapAnywhere, shown);
    // At least two lines high and at most the window's height less 240, though that limit never
    // goes under 120: in a window 800 px high the box stops at 560 and scrolls.
    message->setFixedHeight(qBound(fm.height() * 2, needed.height() + 12, qMax(120, window->height() - 240)));
    col->addWidget(message, 1);
    auto *ok = new QPushButton(QStringLiteral("Οκ"), card);
    ok->setFlat(true);
    col->addWidget(ok, 0, Qt::AlignRight);
    auto *modal = new OVModal(window, card, OVModal::Placement::Center, false);
    QObject::connect(ok, &QPushButton::clicked, modal, &OVModal::close);
    ok->setFocus();
    return modal;
}

void FormPage::showRequestFailure(const Error &error, Write write)
{
    if (_state == State::Working)
        setState(State::Loaded);
    // Leaving Working has already lifted its veil; this lifts one laid by setBusy while the page
    // was in another state.
    setBusy(false);
    // An insert whose outcome is unknown may have been stored, and sending it again could enter it
    // twice, so readyToSave refuses from then on. Other writes do not lock the form.
    if (write == Write::Insert)
        _sendLock.lockIfUnknown(error);
    showFailureDialog(this, OVError::userText(error), error.outcomeUnknown() ? OVError::kOutcomeUnknownTitle : kFailureTitle);
}

#include "moc_form_page.cpp"
