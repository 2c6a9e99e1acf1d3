#pragma once

#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/text_controller.h"

class QLineEdit;

// A whole-number field over the caller's holder: anything but digits is
// dropped as it is typed or pasted. It has no validation.
class OVInteger : public OVFieldFrame {
    Q_OBJECT
public:
    OVInteger(const QString &label, TextController *controller, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return _edit; }

private:
    QPointer<TextController> _controller;
    QLineEdit *_edit;
};
