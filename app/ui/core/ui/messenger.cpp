/*
 * Shows a snack bar as a plain child widget of the top-level window, placed by hand rather than by
 * a layout. showSnackBar() drops the old bar, finds the host, builds the new bar and starts its
 * timer. The event filter on the host then keeps the bar in position on resize and above later
 * children. The pointers are QPointers, so a window or bar deleted elsewhere reads as null.
 */
#include "ui/core/ui/messenger.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_shown_text.h"

#include <QChildEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

Messenger::Messenger(QWidget *window) : QObject(window), _window(window) {}

QWidget *Messenger::host()
{
    // The root page may sit inside another window (the engine's view): the
    // modal layers go on that one, so the bar does too.
    QWidget *top = _window ? _window->window() : nullptr;
    // The filter moves with the host, so a former top-level window no longer triggers placing or
    // raising.
    if (top != _host) {
        if (_host)
            _host->removeEventFilter(this);
        _host = top;
        if (top)
            top->installEventFilter(this);
    }
    return top;
}

void Messenger::showSnackBar(const QString &text, int durationMs)
{
    clearSnackBars();
    QWidget *on = host();
    if (!on)
        return;
    // Adding the bar to the host sends ChildAdded while _bar is still null, so the filter ignores
    // it.
    auto *bar = new QWidget(on);
    bar->setObjectName(QStringLiteral("ovSnackBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ovSnackBar { background: %1; border-radius: 4px; }")
                           .arg(OVColors::inverseSurface().name()));
    auto *lay = new QHBoxLayout(bar);
    lay->setContentsMargins(16, 14, 16, 14);
    auto *label = new QLabel(bar);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ovShowText(label, text);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, OVColors::onInverseSurface());
    label->setPalette(pal);
    lay->addWidget(label);
    _bar = bar;
    _label = label;
    // Needs _bar set, and runs before show() so the bar first appears in its final place.
    place();
    bar->show();
    bar->raise();

    auto *timer = new QTimer(bar);
    timer->setSingleShot(true);
    QPointer<QWidget> guard(bar);
    connect(timer, &QTimer::timeout, this, [this, guard] {
        // A replaced bar lives until its deferred deletion, and its timer may still fire; the
        // comparison stops it from clearing its successor.
        if (guard && guard == _bar)
            clearSnackBars();
    });
    timer->start(durationMs);
}

void Messenger::clearSnackBars()
{
    if (_bar) {
        _bar->hide();
        // Deletion is deferred because the call may come from the timer that the bar owns.
        _bar->deleteLater();
    }
    _bar = nullptr;
    _label = nullptr;
}

QString Messenger::currentText() const { return _label ? _label->text() : QString(); }

bool Messenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::ChildAdded && _bar &&
                   static_cast<QChildEvent *>(event)->child() != _bar) {
            // A layer made now raises itself once it is built: the bar goes
            // back on top after that, before anything is drawn.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (_bar)
                        _bar->raise();
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void Messenger::place()
{
    if (!_bar || !_host)
        return;
    const int margin = 16;
    // A host 1000 wide gives min(968, 640) = 640 at x = 180; one 400 wide gives 368 at x = 16.
    const int width = qMin(_host->width() - 2 * margin, 640);
    // The wrapped text decides the height at this width; the size hint serves when the layout
    // reports no such height.
    const int height = _bar->heightForWidth(width) > 0 ? _bar->heightForWidth(width) : _bar->sizeHint().height();
    _bar->setGeometry((_host->width() - width) / 2, _host->height() - height - margin, width, height);
}

#include "moc_messenger.cpp"
