/*
 * Shows a stored date text as it is and replaces it only by a day picked in the calendar. pick()
 * reads the shown text, waits for the calendar, then writes the new text and emits picked().
 */
#include "ui/core/widgets/ov_editor_date_field.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace {
const QString kEditorDateFormat = QStringLiteral("dd/MM/yyyy");
} // namespace

OVEditorDateField::OVEditorDateField(const QString &label, QDate last, QWidget *parent)
    : OVPickerField(parent), _last(last),
      _button(ovIconButton(QStringLiteral("calendar_today"), OVColors::primary(), 20, this))
{
    setOuterMargin(8);
    setCaption(label);
    setDecoration(Decoration::RoundedUnderline);
    _button->setToolTip(QStringLiteral("Επιλογή ημερομηνίας"));
    addSuffix(_button);
    connect(_button, &QToolButton::clicked, this, [this] { pick(); });
}

void OVEditorDateField::setValue(const QString &text)
{
    if (_display->text() != text)
        setShownText(text);
}

QString OVEditorDateField::text() const { return _display->text(); }

std::optional<QDate> OVEditorDateField::parseDate(const QString &text)
{
    const QDate d = QDate::fromString(text, kEditorDateFormat);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// "31/12/1999" opens on 01/01/2000, while unreadable text opens on today, clamped likewise.
// std::clamp needs _last to be no earlier than kFirst.
QDate OVEditorDateField::openingDate(const QString &text) const
{
    const std::optional<QDate> stored = parseDate(text);
    const QDate day = stored ? *stored : Clock::now().date();
    // The calendar cannot show a day outside its range.
    return std::clamp(day, kFirst, _last);
}

QCoro::Task<> OVEditorDateField::pick()
{
    // The field may be deleted while the calendar is open, so after the wait its members are
    // reached through this guarded pointer.
    const QPointer<OVEditorDateField> self(this);
    const QDate initial = openingDate(_display->text());
    const QDate first = kFirst;
    const QDate last = _last;
    const std::optional<QDate> chosen = co_await OVPickers::pickDate(this, initial, first, last);
    if (!self || !chosen)
        co_return;
    const QString text = chosen->toString(kEditorDateFormat);
    // The text is set before the signal, so a receiver that calls text() reads the new date.
    self->setShownText(text);
    Q_EMIT self->picked(text);
}

#include "moc_ov_editor_date_field.cpp"
