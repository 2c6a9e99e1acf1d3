#include "ui/core/widgets/ov_field_frame.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_shown_text.h"
#include "utils/typed_number.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

QString OVFieldFrame::requiredText()
{
    return QStringLiteral("Υποχρεωτικό πεδίο");
}

QString OVFieldFrame::numberError(const QString &text) const
{
    return _numeric ? typedNumberError(text) : QString();
}

OVFieldFrame::OVFieldFrame(QWidget *parent) : QWidget(parent)
{
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(2);
    _caption = new QLabel(this);
    _caption->setTextFormat(Qt::PlainText);
    _caption->setObjectName(QStringLiteral("ovCaption"));
    QFont cf = _caption->font();
    cf.setPixelSize(12);
    _caption->setFont(cf);
    _caption->hide();
    _outer->addWidget(_caption);

    _row = new QWidget(this);
    _row->setObjectName(QStringLiteral("ovRow"));
    _rowLayout = new QHBoxLayout(_row);
    _rowLayout->setContentsMargins(0, 2, 0, 4);
    _rowLayout->setSpacing(2);
    _outer->addWidget(_row);

    _message = new QLabel(this);
    _message->setTextFormat(Qt::PlainText);
    _message->setObjectName(QStringLiteral("ovMessage"));
    _message->setWordWrap(true);
    QFont mf = _message->font();
    mf.setPixelSize(12);
    _message->setFont(mf);
    _message->hide();
    _outer->addWidget(_message);
    _caption->installEventFilter(this);
    _message->installEventFilter(this);
    refreshLook();
}

void OVFieldFrame::setCaption(const QString &caption)
{
    _caption->setText(caption);
    _caption->setVisible(!caption.isEmpty());
}

QString OVFieldFrame::caption() const { return _caption->text(); }

void OVFieldFrame::setRequired(bool required)
{
    _required = required;
    refreshLook();
}

void OVFieldFrame::setDecoration(Decoration d)
{
    _decoration = d;
    if (d == Decoration::Outlined)
        _rowLayout->setContentsMargins(12, 12, 4, 8);
    else
        _rowLayout->setContentsMargins(0, 2, 0, 4);
    refreshLook();
}

void OVFieldFrame::setOuterMargin(int px) { _outer->setContentsMargins(px, px, px, px); }

void OVFieldFrame::setNote(const QString &note)
{
    _note = note;
    refreshMessage();
}

bool OVFieldFrame::validate()
{
    _error = validationError();
    refreshMessage();
    update();
    // What a check marked invalid is not saved either.
    return _error.isEmpty() && _checkMessage.isEmpty();
}

void OVFieldFrame::valueChanged()
{
    if (_error.isEmpty() || validationError() == _error)
        return;
    _error.clear();
    refreshMessage();
    update();
}

void OVFieldFrame::clearValidation()
{
    _error.clear();
    _checkMessage.clear();
    refreshMessage();
    update();
}

void OVFieldFrame::setCheckMessage(const QString &message)
{
    if (_checkMessage == message)
        return;
    _checkMessage = message;
    refreshMessage();
    update();
}

QColor OVFieldFrame::accentColor() const { return OVColors::forRequired(_required); }

void OVFieldFrame::setEditor(QWidget *editor)
{
    _editor = editor;
    // The frame draws the field's fill; the editor itself stays see-through.
    QPalette ep = editor->palette();
    ep.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(ep);
    editor->setAutoFillBackground(false);
    _rowLayout->insertWidget(_prefix ? 1 : 0, editor, 1);
    editor->installEventFilter(this);
    editor->setFocusProxy(nullptr);
    setFocusProxy(editor);
}

void OVFieldFrame::setPrefix(QWidget *prefix)
{
    _prefix = prefix;
    _rowLayout->insertWidget(0, prefix);
}

void OVFieldFrame::addSuffix(QWidget *suffix) { _rowLayout->addWidget(suffix); }

bool OVFieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    // A style sheet above the field puts back, when it polishes the labels
    // again (a dialog moved into its modal), the palette they had when first
    // polished: before the field was marked required or showed an error.
    if ((watched == _caption || watched == _message) && event->type() == QEvent::PaletteChange)
        applyColours();
    if (watched == _editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        _focused = event->type() == QEvent::FocusIn;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void OVFieldFrame::refreshLook()
{
    refreshMessage();
    update();
}

void OVFieldFrame::refreshMessage()
{
    const QString error = errorText();
    const QString text = !error.isEmpty() ? error : _note;
    // An outside check's message is the backend's text: its head is shown.
    ovShowText(_message, text);
    applyColours();
    _message->setVisible(!text.isEmpty());
}

void OVFieldFrame::applyColours()
{
    // Set only when it differs: setting it sends the change this answers.
    const auto colour = [](QLabel *label, const QColor &c) {
        if (label->palette().color(QPalette::WindowText) == c)
            return;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, c);
        label->setPalette(p);
    };
    colour(_caption, accentColor());
    colour(_message, !errorText().isEmpty() ? OVColors::error() : OVColors::onSurfaceVariant());
}

void OVFieldFrame::paintEvent(QPaintEvent *)
{
    if (_decoration == Decoration::None)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = _row->geometry();
    const QColor c = !errorText().isEmpty() ? OVColors::error() : accentColor();
    switch (_decoration) {
    case Decoration::RoundedUnderline: {
        // A light fill with top corners rounded by 4 and the underline in the accent.
        QPainterPath path;
        const QRectF box(r.left(), r.top() - 1, r.width(), r.height() + 1);
        path.moveTo(box.bottomLeft());
        path.lineTo(box.left(), box.top() + 4);
        path.quadTo(box.topLeft(), QPointF(box.left() + 4, box.top()));
        path.lineTo(box.right() - 4, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + 4));
        path.lineTo(box.bottomRight());
        path.closeSubpath();
        QColor fill = c;
        fill.setAlpha(14);
        p.fillPath(path, fill);
        const qreal w = _focused ? 2.0 : 1.0;
        p.fillRect(QRectF(box.left(), box.bottom() - w, box.width(), w), c);
        break;
    }
    case Decoration::PlainUnderline: {
        const qreal w = _focused ? 2.0 : 1.0;
        p.fillRect(QRectF(r.left(), r.bottom() + 1 - w, r.width(), w), _focused ? OVColors::primary() : OVColors::onSurfaceVariant());
        break;
    }
    case Decoration::Outlined:
        p.setPen(QPen(!errorText().isEmpty() ? OVColors::error() : QColor(Qt::black), 1));
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        break;
    case Decoration::None:
        break;
    }
}

namespace {

// The failed field the user reads first, brought where the user looks: a form
// longer than its window may hold it far below the save button, where its
// text would tell nobody why nothing was saved. Scrolled to and given the
// keyboard; a field on a page not shown (another tab) is left where it is.
void ovShowFirstFailed(QWidget *root, const QList<OVFieldFrame *> &failed)
{
    OVFieldFrame *first = nullptr;
    QPoint firstAt;
    for (OVFieldFrame *f : failed) {
        if (!f->isVisibleTo(root->window()))
            continue;
        const QPoint at = f->mapTo(root->window(), QPoint(0, 0));
        if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
            first = f;
            firstAt = at;
        }
    }
    if (!first)
        return;
    for (QWidget *p = first->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(first);
    if (first->focusProxy() && first->focusProxy()->focusPolicy() != Qt::NoFocus)
        first->setFocus(Qt::OtherFocusReason);
}

} // namespace

bool OVForm::validate(QWidget *root, bool includeHidden)
{
    QList<OVFieldFrame *> failed;
    const auto fields = root->findChildren<OVFieldFrame *>();
    for (OVFieldFrame *f : fields) {
        // Fields on a page that is not shown (another tab) are not checked,
        // unless the caller asks for them.
        if (!includeHidden && !f->isVisibleTo(root))
            continue;
        if (!f->validate())
            failed << f;
    }
    if (auto *self = qobject_cast<OVFieldFrame *>(root); self && !self->validate())
        failed << self;
    ovShowFirstFailed(root, failed);
    return failed.isEmpty();
}

void OVForm::clearValidation(QWidget *root)
{
    for (OVFieldFrame *f : root->findChildren<OVFieldFrame *>())
        f->clearValidation();
    if (auto *self = qobject_cast<OVFieldFrame *>(root))
        self->clearValidation();
}

QToolButton *ovIconButton(const QString &iconName, const QColor &color, int iconSize, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(OVIcons::icon(iconName, color, iconSize));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("ovIcon", iconName);
    return b;
}

#include "moc_ov_field_frame.cpp"
