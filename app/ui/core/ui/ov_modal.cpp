/*
 * Covers a window with a scrim and keeps the content placed on it as the window or the content
 * changes size. Escape and presses on the scrim both lead to close, if the modal is dismissible.
 * The _closed flag makes closed go out once, whether the modal is closed or destroyed first.
 */
#include "ui/core/ui/ov_modal.h"

#include <QKeyEvent>

OVModal::OVModal(QWidget *window, QWidget *content, Placement placement, bool dismissible, qreal scrimOpacity)
    : OVVeil(window, scrimOpacity, true), _content(content), _placement(placement), _dismissible(dismissible)
{
    setObjectName(QStringLiteral("ovModal"));
    content->setParent(this);
    // Mouse events the content does not handle stop there instead of travelling up to the modal.
    content->setAttribute(Qt::WA_NoMousePropagation);
    content->show();
    place();
    raise();
    // Focus moves into the content if it has a widget to follow it in the focus chain, else to the
    // modal itself, so keys no longer go to the page below.
    if (QWidget *first = content->nextInFocusChain(); first && content->isAncestorOf(first))
        first->setFocus();
    else
        setFocus();
}

OVModal::~OVModal()
{
    // Whoever waits for the modal learns that it has gone.
    if (!_closed) {
        _closed = true;
        Q_EMIT closed();
    }
}

QList<OVModal *> OVModal::shownIn(QWidget *window)
{
    QList<OVModal *> out;
    if (!window)
        return out;
    for (auto *m : window->findChildren<OVModal *>(QString(), Qt::FindDirectChildrenOnly))
        if (!m->_closed)
            out.append(m);
    return out;
}

void OVModal::setHeightFactor(qreal f)
{
    _factor = std::clamp(f, _min, _max);
    place();
}

void OVModal::close()
{
    if (_closed)
        return;
    // Set before the signal, so a slot that calls close again returns at once and the destructor
    // stays silent.
    _closed = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

void OVModal::scrimPressed()
{
    if (_dismissible)
        close();
}

void OVModal::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (_dismissible)
            close();
        // Escape is used up here even when the modal may not be dismissed.
        return;
    }
    OVVeil::keyPressEvent(e);
}

void OVModal::resizeEvent(QResizeEvent *) { place(); }

void OVModal::place()
{
    const QRect r = rect();
    switch (_placement) {
    case Placement::Fill:
        _content->setGeometry(r);
        break;
    case Placement::Bottom: {
        const int h = int(r.height() * _factor);
        const int w = std::min(r.width(), 640);
        _content->setGeometry((r.width() - w) / 2, r.height() - h, w, h);
        break;
    }
    case Placement::Center: {
        QSize s = _content->sizeHint().expandedTo(_content->minimumSizeHint());
        // A hint of 200 becomes 360 in a wide window, but 320 in one 400 wide. The height follows,
        // since wrapped text depends on the final width.
        s.setWidth(std::min(std::max(s.width(), 360), std::max(280, r.width() - 80)));
        if (_content->hasHeightForWidth())
            s.setHeight(std::max(s.height(), _content->heightForWidth(s.width())));
        s.setHeight(std::min(s.height(), std::max(100, r.height() - 80)));
        _content->setGeometry((r.width() - s.width()) / 2, (r.height() - s.height()) / 2, s.width(), s.height());
        break;
    }
    }
}

#include "moc_ov_modal.cpp"
