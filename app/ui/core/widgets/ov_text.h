#pragma once

#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/text_controller.h"

class QLineEdit;
class QPlainTextEdit;

namespace widgets {

// A text field that edits the caller's holder. One line when maxLines is 1,
// otherwise a notes box between minLines and maxLines high.
class OVText : public OVFieldFrame {
    Q_OBJECT
public:
    OVText(TextController *controller, const QString &label, bool readOnly = false, bool required = false,
           int minLines = 1, int maxLines = 1, QWidget *parent = nullptr);

    QString validationError() const override;
    QLineEdit *lineEdit() const { return _line; }
    QPlainTextEdit *textEdit() const { return _box; }

private:
    void fromController(const QString &text);

    QPointer<TextController> _controller;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_box = nullptr;
};

} // namespace widgets
