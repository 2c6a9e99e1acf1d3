#pragma once

#include "ui/screens/form_page/form_data.h"

#include <QWidget>

class TextController;
namespace widgets {
class OVSelect;
}

// The NPS-code and patient-name selects of a form, kept consistent:
// - a code fills in its patient's name;
// - a name fills in the code only when exactly one code carries it; a code
//   that already carries the name stays; when several do, the code is
//   emptied and its note asks for the code, so the required check stops a
//   save that would file under the wrong patient;
// - emptying either empties the other.
// patientChanged tells once per settled choice, after both fields agree, so a
// page looks a patient up once however many fields moved.
class PatientPicker : public QWidget {
    Q_OBJECT
public:
    PatientPicker(const forms::PatientList &patients, bool required, QWidget *parent = nullptr);

    TextController *codeController() const { return _code; }
    TextController *nameController() const { return _name; }
    widgets::OVSelect *codeSelect() const { return _codeSelect; }
    widgets::OVSelect *nameSelect() const { return _nameSelect; }
    void clear();
    // The name that the code and name fields point to together: the pair is
    // one of the patients. "" when they do not agree or either is empty.
    QString matchedName() const;

    static const QString kSharedNameNote;
    // What a save says when the fields name no patient in the list.
    static const QString kNoMatchedPatient;

Q_SIGNALS:
    // The code field's text after a change has settled; "" when it was emptied.
    void patientChanged(const QString &code);

private:
    void codeChanged(const QString &code);
    void nameChanged(const QString &name);
    void syncFromCode(const QString &code);
    void syncFromName(const QString &name);
    void settle();
    QStringList codesOf(const QString &name) const;

    forms::PatientList _patients;
    TextController *_code;
    TextController *_name;
    widgets::OVSelect *_codeSelect;
    widgets::OVSelect *_nameSelect;
    bool _syncing = false;
    QString _settledCode;
};
