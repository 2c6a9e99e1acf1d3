/*
 * Builds the patient register's page from the inside out. PatientsList creates the filter strip,
 * toolbar and grid over one shared view model and hands them to its base page to assemble.
 * W500PatientsList then puts that list in a titled screen and the screen in a busy overlay driven
 * by the view model's action state. The column and filter tables tie the labels on screen to the
 * field names of the data.
 */
#include "ui/w500_patients/widgets/w500_patients_list.h"

#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/list/patients.h"
#include "ui/w500_patients/widgets/list/toolbar.h"

#include <QVBoxLayout>

QList<ListField> PatientsList::columns()
{
    // Each pair is the label first and the record's field second, the reverse of the filter rows
    // below, where the key leads.
    static const char *const table[][2] = {
        {"Patient", "Patient"},
        {"Ονοματεπώνυμο ασθενή", "PatientName"},
        {"Ημ.γέννησης", "DOB"},
        {"Ηλικία", "Age"},
        {"Φύλο", "Gender"},
        {"ΑΜΚΑ", "AMKA"},
        {"Αλλοδαπός", "IsForeigner"},
        {"Νοσηλείες", "HospCount"},
        {"Οικογενειακός παιδίατρος", "FamilyDoctor"},
        {"Ονοματεπώνυμο πατέρα", "FatherName"},
        {"Ονοματεπώνυμο μητέρας", "MotherName"},
        {"Ασφαλιστής", "Insurer"},
        {"Πραγματική σύσταση", "Attendance"},
        {"Πραγματικός πρώτος συστήσας", "RecommenderDoctor"},
        {"Πρώτος συστήσας στο ΝΠΣ", "SystemRecommenderDoctor"},
        {"Παρατηρήσεις", "Notes"},
        {"Κύρια ιδ. ασφάλιση", "PrimaryInsurance"},
        {"Δευτερεύουσα ασφάλιση", "SecondaryInsurance"},
        {"Κινητό μητέρας", "MotherMobile"},
        {"Email μητέρας", "MotherEmail"},
        {"Κινητό πατέρα", "FatherMobile"},
        {"Email πατέρα", "FatherEmail"},
        {"Οικογενειακή κατάσταση", "FamilyStatus"},
        {"Περιοχή", "City"},
        {"Διεύθυνση", "Address"},
        {"Σταθερό τηλέφωνο οικίας", "Phone"},
        {"Deleted", "Deleted"},
    };
    return ovListFields(table);
}

FilterList PatientsList::filterRows()
{
    // A select row's third argument names the reference list behind its choices, which need not
    // match the filter key: "FamilyDoctorId" draws on "Doctor".
    return FilterList{
        ovTextRow("Patient", "Patient"),
        ovTextRow("PatientName", "Ονοματεπώνυμο ασθενή"),
        ovTextRow("NameLike", "Ονοματεπώνυμο ασθενή (ξεκινά με)"),
        ovTextRow("AMKA", "ΑΜΚΑ"),
        ovDateRow("DOBFrom", "Ημ.γέννησης Από"),
        ovDateRow("DOBTo", "Ημ.γέννησης Έως"),
        ovSelectRow("GenderId", "Φύλο", "Gender"),
        ovSelectRow("CityId", "Περιοχή", "City"),
        ovSelectRow("AttendanceId", "Πραγματική σύσταση", "Attendance"),
        ovSelectRow("FamilyStatusId", "Οικογενειακή κατάσταση", "FamilyStatus"),
        ovSelectRow("FamilyDoctorId", "Οικογενειακός παιδίατρος", "Doctor"),
        ovSelectRow("PrimaryInsuranceId", "Κύρια ιδ. ασφάλιση", "Insurance"),
        ovSelectRow("InsurerId", "Ασφαλιστής", "Insurer"),
        ovSelectRow("IncludeDeleted", "Deleted", "IncludeDeleted"),
    };
}

// The base is initialised before _vm, so viewModel.get() is read before the pointer is moved away.
// The body must use _vm, since the parameter is empty by then.
PatientsList::PatientsList(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel))
{
    _filters = new OVListScreenFilters(_vm.get(), filterRows(), this);
    _toolbar = new w500::list::Toolbar(_vm, this);
    _grid = new w500::list::Patients(_vm, columns(), this);
    // The strip never closes, and the register shows no message strips.
    OVRegisterListParts parts;
    parts.panel = _filters;
    parts.toolbar = _toolbar;
    parts.grid = _grid;
    assemble(std::move(parts));
}

W500PatientsList::W500PatientsList(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    // With no margins the overlay covers the page to its edges.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    _list = new PatientsList(_vm);
    _screen = new OVListScreen(kTitle, _list);
    // The indicator is given the screen as its content, so it alone goes into the layout below.
    _busy = new OVBusyIndicator(_screen, _vm->actionState, this);
    lay->addWidget(_busy);
}

#include "moc_w500_patients_list.cpp"
