/*
 * Joins two selects over one patient list so that a choice in either is carried to the other. Each
 * select has a text controller; its change runs codeChanged or nameChanged, which syncs the
 * opposite field under the _syncing flag and then calls settle. Settle alone emits patientChanged,
 * comparing the code with the last one announced. The signals are connected once both selects
 * exist, since the sync steps use both.
 */
#include "ui/screens/form_page/patient_picker.h"

#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/text_controller.h"

#include <QScopedValueRollback>
#include <QVBoxLayout>

const QString PatientPicker::kSharedNameNote =
    QStringLiteral("Περισσότεροι ασθενείς έχουν αυτό το όνομα. Επιλέξτε Κωδικό ΝΠΣ.");
const QString PatientPicker::kNoMatchedPatient = QStringLiteral("Ο Κωδικός ΝΠΣ δεν αντιστοιχεί σε παραμένοντα ασθενή");

PatientPicker::PatientPicker(const forms::PatientList &patients, bool required, QWidget *parent)
    : QWidget(parent), _patients(patients), _code(new TextController(this)), _name(new TextController(this))
{
    QStringList codes, names;
    // A name shared by several codes is listed once, while each of its codes is listed: (1, A),
    // (2, A) give codes 1, 2 and the single name A.
    for (const auto &[code, name] : _patients) {
        codes.append(code);
        if (!names.contains(name))
            names.append(name);
    }
    widgets::OVSelectOptions codeOptions;
    codeOptions.items = codes;
    codeOptions.required = required;
    widgets::OVSelectOptions nameOptions;
    nameOptions.items = names;
    nameOptions.required = required;
    _codeSelect = new widgets::OVSelect(_code, QStringLiteral("Κωδικός ΝΠΣ"), codeOptions, this);
    _nameSelect = new widgets::OVSelect(_name, QStringLiteral("Ονοματεπώνυμο Ασθενή"), nameOptions, this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(_codeSelect);
    col->addWidget(_nameSelect);
    connect(_code, &TextController::textChanged, this, &PatientPicker::codeChanged);
    connect(_name, &TextController::textChanged, this, &PatientPicker::nameChanged);
}

QStringList PatientPicker::codesOf(const QString &name) const
{
    QStringList out;
    for (const auto &[code, n] : _patients)
        if (n == name)
            out.append(code);
    return out;
}

void PatientPicker::codeChanged(const QString &code)
{
    if (_syncing)
        return;
    {
        // Writing the other field signals its change too; the flag makes that nested call return
        // at once. The inner block ends before settle, so a listener that changes a field in
        // answer is synced as usual.
        QScopedValueRollback guard(_syncing, true);
        syncFromCode(code);
    }
    settle();
}

void PatientPicker::nameChanged(const QString &name)
{
    if (_syncing)
        return;
    {
        QScopedValueRollback guard(_syncing, true);
        syncFromName(name);
    }
    settle();
}

void PatientPicker::settle()
{
    const QString code = _code->text();
    if (code == _settledCode)
        return;
    // Stored before the signal, so a listener that gets back here with the same code does not
    // announce it twice.
    _settledCode = code;
    Q_EMIT patientChanged(code);
}

QString PatientPicker::matchedName() const
{
    const QString code = _code->text();
    const QString name = _name->text();
    if (code.isEmpty() || name.isEmpty())
        return {};
    for (const auto &[c, n] : _patients)
        if (c == code && n == name)
            return name;
    return {};
}

void PatientPicker::syncFromCode(const QString &code)
{
    _codeSelect->setNote(QString());
    if (code.isEmpty()) {
        _nameSelect->clear();
        return;
    }
    // A code outside the list leaves the name untouched; matchedName then finds no such pair.
    for (const auto &[c, name] : _patients)
        if (c == code) {
            _name->setText(name);
            return;
        }
}

void PatientPicker::syncFromName(const QString &name)
{
    _codeSelect->setNote(QString());
    if (name.isEmpty()) {
        _codeSelect->clear();
        return;
    }
    const QStringList codes = codesOf(name);
    if (codes.contains(_code->text()))
        return;
    if (codes.size() == 1) {
        _code->setText(codes.constFirst());
        return;
    }
    // Reached with no code or several for the name. With (1, A), (2, A) and code 3 chosen, picking
    // A empties the code and shows the note; with code 2 chosen, the check above keeps it.
    _codeSelect->clear();
    if (codes.size() > 1)
        _codeSelect->setNote(kSharedNameNote);
}

void PatientPicker::clear()
{
    {
        QScopedValueRollback guard(_syncing, true);
        _codeSelect->clear();
        _nameSelect->clear();
        _codeSelect->setNote(QString());
    }
    settle();
}

#include "moc_patient_picker.cpp"
