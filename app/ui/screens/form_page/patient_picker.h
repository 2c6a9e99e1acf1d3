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
class PatientPicker : public QWidget {
    Q_OBJECT
public:
    PatientPicker(const forms::PatientList &patients, bool required, QWidget *parent = nullptr);

    TextController *codeController() const { return _code; }
    TextController *nameController() const { return _name; }
    widgets::OVSelect *codeSelect() const { return _codeSelect; }
    widgets::OVSelect *nameSelect() const { return _nameSelect; }
    void clear();

    static const QString kSharedNameNote;

private:
    void codeChanged(const QString &code);
    void nameChanged(const QString &name);
    QStringList codesOf(const QString &name) const;

    forms::PatientList _patients;
    TextController *_code;
    TextController *_name;
    widgets::OVSelect *_codeSelect;
    widgets::OVSelect *_nameSelect;
    bool _syncing = false;
};
