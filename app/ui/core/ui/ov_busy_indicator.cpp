/*
 * Lays a page in a grid and puts an overlay over it that follows an ActionStateNotifier. Each
 * change runs rebuild(), which discards the old overlay and makes a busy or error one, or none
 * when idle. The error button only sets the state to idle; the overlay goes through the resulting
 * change. The overlay is outside the grid, so placeOverlay() sets its geometry by hand after a
 * rebuild and on each resize.
 */
#include "ui/core/ui/ov_busy_indicator.h"

#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/widgets/ov_scaffold.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

OVDefaultBusyWidget::OVDefaultBusyWidget(QWidget *parent) : QWidget(parent)
{
    auto *veil = new OVVeil(this, 0.45);
    auto *lay = new QVBoxLayout(veil);
    lay->addWidget(new OVLoadingIndicator(veil), 0, Qt::AlignCenter);
    auto *own = new QGridLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(veil, 0, 0);
}

OVDefaultErrorWidget::OVDefaultErrorWidget(std::function<void()> onConfirm, QWidget *parent) : QWidget(parent)
{
    auto *veil = new OVVeil(this, 0.45);
    auto *lay = new QVBoxLayout(veil);
    auto *card = new QFrame(veil);
    card->setObjectName(QStringLiteral("ovCard"));
    card->setStyleSheet(QStringLiteral("#ovCard { background: white; border-radius: 12px; }"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(8, 8, 8, 8);
    // Holds the card at its size hint, so it fits its text and button instead of stretching over
    // the veil.
    col->setSizeConstraint(QLayout::SetFixedSize);
    auto *text = new QLabel(QStringLiteral("Παρουσιάστηκε σφάλμα στην εκτέλεση της ενέργειας.\nΔοκιμάστε πάλι σε λίγο."), card);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    col->addSpacing(16);
    auto *ok = new QPushButton(QStringLiteral("Κατάλαβα"), card);
    connect(ok, &QPushButton::clicked, this, [onConfirm = std::move(onConfirm)] {
        // An empty callback is allowed; the button then does nothing.
        if (onConfirm)
            onConfirm();
    });
    col->addWidget(ok, 0, Qt::AlignHCenter);
    lay->addWidget(card, 0, Qt::AlignCenter);
    auto *own = new QGridLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(veil, 0, 0);
}

OVBusyIndicator::OVBusyIndicator(QWidget *child, ActionStateNotifier *actionState, QWidget *parent)
    : QWidget(parent), _child(child), _state(actionState)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(child, 0, 0);
    if (actionState)
        connect(actionState, &ActionStateNotifier::changed, this, &OVBusyIndicator::rebuild);
    // The notifier may already be busy or in error, so the first overlay is not left to the next
    // change.
    rebuild();
}

void OVBusyIndicator::rebuild()
{
    if (_overlay) {
        _overlay->hide();
        // The change may come from a click on this overlay's own button, so the overlay must
        // outlive the call; hiding it takes it off the screen at once.
        _overlay->deleteLater();
        _overlay = nullptr;
    }
    const ActionState s = _state ? _state->value() : ActionState::idle;
    QWidget *o = nullptr;
    switch (s) {
    case ActionState::idle:
        // _overlay is already null here, which makes later resizes skip placing.
        return;
    case ActionState::busy:
        o = new OVDefaultBusyWidget(this);
        break;
    case ActionState::error:
    case ActionState::updateRequired: {
        // The button's callback holds a guarded pointer, so a click after the notifier is gone
        // does nothing.
        QPointer<ActionStateNotifier> state = _state;
        o = new OVDefaultErrorWidget([state] {
            if (state)
                state->setValue(ActionState::idle);
        }, this);
        break;
    }
    }
    // Must be set before placeOverlay(), which returns early without it.
    _overlay = o;
    placeOverlay();
    o->raise();
    o->show();
}

void OVBusyIndicator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

// Over the whole page below its top bar, when the page has one.
void OVBusyIndicator::placeOverlay()
{
    if (!_overlay)
        return;
    int top = 0;
    // The page may be the scaffold itself or contain one deeper down; with neither, top stays 0
    // and the overlay covers everything.
    auto *scaffold = qobject_cast<OVScaffold *>(_child);
    if (!scaffold && _child)
        scaffold = _child->findChild<OVScaffold *>();
    // The larger of height and minimum height covers a bar that has not been laid out yet. A bar
    // at y = 0, 56 high, in a widget 800 high leaves the overlay 744 from y = 56; in a widget only
    // 40 high, top is clamped to 40 and the overlay's height is 0, never negative.
    if (QWidget *bar = scaffold ? scaffold->findChild<QWidget *>(QStringLiteral("ovTopBar"), Qt::FindDirectChildrenOnly) : nullptr)
        top = std::clamp(bar->mapTo(this, QPoint(0, 0)).y() + std::max(bar->height(), bar->minimumHeight()), 0, height());
    _overlay->setGeometry(0, top, width(), height() - top);
}

#include "moc_ov_busy_indicator.cpp"
