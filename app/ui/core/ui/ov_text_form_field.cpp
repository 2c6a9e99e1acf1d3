#include "ui/core/ui/ov_text_form_field.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_hint_font.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace {
const QString kChecking = QStringLiteral("Έλεγχος...");
const QString kHint = QStringLiteral("Δεν έχει καταχωρηθεί");

QCoro::Task<OVTextFormField::Check> ovTextFormFieldSanitized(OVTextFormField::Sanitizer sanitizer, QString text)
{
    // Awaited into a named value: g++ 12 mishandles co_await inside a braced initialiser.
    std::optional<QString> replacement = co_await sanitizer(std::move(text));
    co_return OVTextFormField::Check{std::move(replacement), QString()};
}
} // namespace

OVTextFormField::OVTextFormField(const QString &title, const QString &value, bool required, QWidget *parent)
    : OVFieldFrame(parent), _edit(new QLineEdit(this)), _ring(new OVLoadingIcon(this)), _title(title), _value(value)
{
    setOuterMargin(8);
    setRequired(required);
    _ring->hide();
    setPrefix(_ring);
    _edit->setFrame(false);
    _edit->setText(value);
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    setEditor(_edit);
    if (title.isEmpty()) {
        setDecoration(Decoration::None);
    } else {
        setCaption(title);
        setDecoration(Decoration::RoundedUnderline);
        setNote(QStringLiteral(" "));
        _edit->setPlaceholderText(kHint);
        QPalette pal = _edit->palette();
        pal.setColor(QPalette::PlaceholderText, OVColors::hint());
        _edit->setPalette(pal);
    }
    QFont f = _edit->font();
    f.setPixelSize(14);
    _edit->setFont(f);
    if (!title.isEmpty())
        ovItalicHint(_edit);
    _edit->installEventFilter(this);
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString &t) {
        // What a check said was about the text before this edit.
        setCheckMessage(QString());
        Q_EMIT changed(t);
    });
    connect(_edit, &QLineEdit::textChanged, this, [this] { valueChanged(); });
}

QString OVTextFormField::text() const { return _edit->text(); }

void OVTextFormField::setValue(const QString &value)
{
    if (value == _value)
        return;
    _value = value;
    if (holdsAsTyped(value))
        return; // the change came from the user's own typing
    QPointer<OVTextFormField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !Navigator::isMounted(self))
            return;
        QLineEdit *edit = self->_edit;
        if (self->holdsAsTyped(self->_value))
            return;
        const int caret = edit->cursorPosition();
        edit->setText(self->_value);
        edit->setCursorPosition(std::clamp(caret, 0, int(self->_value.size())));
    });
}

bool OVTextFormField::holdsAsTyped(const QString &value) const
{
    // A caller that stores the text trimmed hands back "ΑΒ" for "ΑΒ "; taking
    // it would eat the blank the user is about to type a word after.
    const QString shown = _edit->text();
    return shown == value || shown.trimmed() == value;
}

void OVTextFormField::setInputFilter(QValidator *validator)
{
    validator->setParent(_edit);
    _edit->setValidator(validator);
}

void OVTextFormField::setMaxLength(int maxLength) { _edit->setMaxLength(maxLength); }

void OVTextFormField::setSanitizer(Sanitizer sanitizer)
{
    if (!sanitizer) {
        _checker = {};
        return;
    }
    _checker = [sanitizer = std::move(sanitizer)](QString text) { return ovTextFormFieldSanitized(sanitizer, std::move(text)); };
}

QString OVTextFormField::validationError() const
{
    // Spaces count as content: the text is not trimmed.
    if (isRequired() && _edit->text().isEmpty())
        return requiredText();
    return numberError(_edit->text());
}

bool OVTextFormField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && event->type() == QEvent::FocusOut && _checker)
        startCheck();
    return OVFieldFrame::eventFilter(watched, event);
}

void OVTextFormField::setChecking(bool on)
{
    if (_checking == on)
        return;
    _checking = on;
    _ring->setVisible(on);
    if (!_title.isEmpty())
        setNote(on ? kChecking : QStringLiteral(" "));
    Q_EMIT checkingChanged(on);
}

void OVTextFormField::startCheck()
{
    const QString text = _edit->text();
    // That text's answer is already on its way.
    if (_checking && text == _checkedText)
        return;
    check(QPointer<OVTextFormField>(this), text, ++_checkRound);
}

QCoro::Task<> OVTextFormField::check(QPointer<OVTextFormField> self, QString text, int round)
{
    Checker checker = self->_checker;
    self->_checkedText = text;
    self->setCheckMessage(QString());
    self->setChecking(true);
    Check answer;
    try {
        answer = co_await checker(text);
    } catch (...) {
        // A failed check keeps the text as it is.
        answer = Check{};
    }
    // A newer check answers for a newer text, and a page that was left
    // takes nothing.
    if (!self || round != self->_checkRound || !Navigator::isMounted(self))
        co_return;
    self->setChecking(false);
    // The user typed on: the answer is about a text no longer there.
    if (self->_edit->text() != text)
        co_return;
    self->setCheckMessage(answer.message);
    if (answer.replacement && *answer.replacement != text) {
        self->_edit->setText(*answer.replacement);
        Q_EMIT self->changed(*answer.replacement);
    }
}

#include "moc_ov_text_form_field.cpp"
