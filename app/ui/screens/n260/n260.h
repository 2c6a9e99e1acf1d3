#pragma once

#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/token_form.h"
#include "utils/json.h"

#include <QStringList>
#include <qcorotask.h>

class PatientPicker;
class OVSwitch;
class QToolButton;
class TextController;
namespace widgets {
class OVSelect;
}

// The reference data of the referral form.
struct N260Data {
    QStringList staff;
    forms::PatientList patients;

    static N260Data fromJson(const Json &entity);
};

// "Ν260" "Παραπομπή σε ειδικό ιατρό": refers a hospitalised patient to a
// specialist, filed with the access token. No presets: a success empties
// every field and turns the report switch off.
class N260 : public TokenFormPage {
    Q_OBJECT
public:
    explicit N260(QWidget *parent = nullptr);

    TextController *specialistController() const { return _specialist; }
    TextController *externalController() const { return _external; }
    TextController *commentsController() const { return _comments; }
    OVSwitch *reportSwitch() const { return _report; }

    static const QString kDuplicate;

private:
    void buildForm(const N260Data &data);
    void clearAll() override;
    Json body() const override;

    TextController *_specialist, *_external, *_comments;
    OVSwitch *_report = nullptr;
};
