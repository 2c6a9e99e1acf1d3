#pragma once

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;

// The frame every kit field shares: a caption (red when required, the kit's
// blue otherwise), the editor row with an optional prefix and suffix buttons,
// an underline or outline in the caption's colour, and one line under the
// field for a note or the validation text.
//
// Validation runs only when the enclosing form validates (OVForm::validate);
// typing never validates by itself. The one exception: a validation text goes
// as soon as the value no longer earns it (a "required" text once the field
// holds a value again).
class OVFieldFrame : public QWidget {
    Q_OBJECT
public:
    enum class Decoration {
        RoundedUnderline, // underline in the caption's colour, top corners rounded by 4
        PlainUnderline,   // the ordinary underline of a field
        Outlined,         // black 1-pixel border, corners rounded by 4
        None,             // just the editor
    };

    explicit OVFieldFrame(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const;
    void setRequired(bool required);
    bool isRequired() const { return _required; }
    // A number field: a text that is not a number fails validation with
    // "Μη έγκυρος αριθμός", an ambiguous one ("1.500") with the forms to type
    // (typedNumberError); an empty one passes unless required. A validation
    // text the field no longer earns goes at once.
    void setNumeric(bool numeric)
    {
        _numeric = numeric;
        valueChanged();
    }
    void setDecoration(Decoration d);
    Decoration decoration() const { return _decoration; }
    // Space on every side of the whole field.
    void setOuterMargin(int px);
    // The note line under the field; an empty note takes no room.
    void setNote(const QString &note);
    QString note() const { return _note; }

    // The error shown under the field: the text of the last validation, or
    // else the message of an outside check; empty when there is neither.
    QString errorText() const { return _error.isEmpty() ? _checkMessage : _error; }
    // Runs this field's check, shows its text and returns whether it passed;
    // a field that shows an outside check's message does not pass.
    bool validate();
    // Removes the validation text and the outside check's message.
    void clearValidation();
    // What a check outside the form (a backend's answer) says against the
    // value, empty for nothing. It is shown as the field's error (its head,
    // shownHead) and fails validation; it stays until replaced or cleared.
    void setCheckMessage(const QString &message);
    QString checkMessage() const { return _checkMessage; }
    // The check itself: the text to show, or empty when the value is fine.
    virtual QString validationError() const { return {}; }

    QColor accentColor() const;
    QLabel *captionLabel() const { return _caption; }

protected:
    // "Υποχρεωτικό πεδίο", the text of an empty required field.
    static QString requiredText();
    // What a number field says against text (see setNumeric); empty for any
    // other field.
    QString numberError(const QString &text) const;
    // A field calls it whenever its value, or a value its check reads,
    // changes: a validation text the value no longer earns goes. A new one
    // still waits for the next validation.
    void valueChanged();
    void setEditor(QWidget *editor);
    void setPrefix(QWidget *prefix);
    void addSuffix(QWidget *suffix);
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void refreshLook();

private:
    void refreshMessage();
    // The caption's and the message's colours, put back wherever they differ.
    void applyColours();

    bool _required = false;
    bool _numeric = false;
    Decoration _decoration = Decoration::RoundedUnderline;
    QString _note;
    QString _error;
    QString _checkMessage;
    bool _focused = false;
    QLabel *_caption;
    QWidget *_row;
    QHBoxLayout *_rowLayout;
    QLabel *_message;
    QBoxLayout *_outer;
    QPointer<QWidget> _prefix;
    QPointer<QWidget> _editor;
};

// The form-level check every page uses before it saves: each kit field under
// root that is not hidden runs its validation and shows its text.
class OVForm {
public:
    // True when every field passed. All fields are checked, not just the first.
    // With includeHidden, fields that are not shown (on another tab) are
    // checked too, for a page whose save covers all its tabs.
    static bool validate(QWidget *root, bool includeHidden = false);
    static void clearValidation(QWidget *root);
};

// The kit's small round icon button (clear, arrow, actions).
class QToolButton;
QToolButton *ovIconButton(const QString &iconName, const QColor &color, int iconSize, QWidget *parent = nullptr);
