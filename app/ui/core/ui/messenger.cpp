#include "ui/core/ui/messenger.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_shown_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

Messenger::Messenger(QWidget *window) : QObject(window), _window(window)
{
    window->installEventFilter(this);
}

void Messenger::showSnackBar(const QString &text, int durationMs)
{
    clearSnackBars();
    auto *bar = new QWidget(_window);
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
    place();
    bar->show();
    bar->raise();

    auto *timer = new QTimer(bar);
    timer->setSingleShot(true);
    QPointer<QWidget> guard(bar);
    connect(timer, &QTimer::timeout, this, [this, guard] {
        if (guard && guard == _bar)
            clearSnackBars();
    });
    timer->start(durationMs);
}

void Messenger::clearSnackBars()
{
    if (_bar) {
        _bar->hide();
        _bar->deleteLater();
    }
    _bar = nullptr;
    _label = nullptr;
}

QString Messenger::currentText() const { return _label ? _label->text() : QString(); }

bool Messenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void Messenger::place()
{
    if (!_bar)
        return;
    const int margin = 16;
    const int width = qMin(_window->width() - 2 * margin, 640);
    const int height = _bar->heightForWidth(width) > 0 ? _bar->heightForWidth(width) : _bar->sizeHint().height();
    _bar->setGeometry((_window->width() - width) / 2, _window->height() - height - margin, width, height);
}

#include "moc_messenger.cpp"
