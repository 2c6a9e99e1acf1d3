/*
 * Shows a stored time text as it is and replaces it only by a time picked on the clock. The button
 * and a mouse release on the text both start pick(), which waits for the clock, writes the text
 * and then emits picked().
 */
#include "ui/core/widgets/ov_editor_time_field.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

OVEditorTimeField::OVEditorTimeField(const QString &label, QWidget *parent)
    : OVFieldFrame(parent), _edit(new QLineEdit(this)), _button(new QToolButton(this))
{
    setOuterMargin(8);
    setCaption(label);
    setDecoration(Decoration::RoundedUnderline);
    _edit->setFrame(false);
    _edit->setReadOnly(true);
    _edit->installEventFilter(this);
    setEditor(_edit);
    _button->setIcon(OVIcons::icon(QStringLiteral("access_time"), OVColors::primary()));
    _button->setToolTip(QStringLiteral("Επιλογή ώρας"));
    _button->setAutoRaise(true);
    _button->setCursor(Qt::PointingHandCursor);
    addSuffix(_button);
    connect(_button, &QToolButton::clicked, this, [this] { pick(); });
}

void OVEditorTimeField::setValue(const QString &text)
{
    if (_edit->text() != text)
        _edit->setText(text);
}

QString OVEditorTimeField::text() const { return _edit->text(); }

std::optional<QTime> OVEditorTimeField::parseTime(const QString &text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QCoro::Task<> OVEditorTimeField::pick()
{
    // The field may be deleted during the wait; the guard is tested before any member is used
    // again.
    const QPointer<OVEditorTimeField> self(this);
    const std::optional<QTime> stored = parseTime(_edit->text());
    const QTime initial = stored ? *stored : Clock::now().time();
    const std::optional<QTime> chosen = co_await OVPickers::pickTime(this, initial);
    if (!self || !chosen)
        co_return;
    // The seconds are set to zero: a stored "14:35:20" confirmed unchanged comes back as
    // "14:35:00".
    const QString text = QTime(chosen->hour(), chosen->minute(), 0).toString(QStringLiteral("HH:mm:ss"));
    _edit->setText(text);
    Q_EMIT picked(text);
}

// The read-only edit takes the mouse events over its area, so the field watches it for the
// release. The event is passed on to the base class afterwards, not swallowed.
bool OVEditorTimeField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && event->type() == QEvent::MouseButtonRelease)
        pick();
    return OVFieldFrame::eventFilter(watched, event);
}

#include "moc_ov_editor_time_field.cpp"
