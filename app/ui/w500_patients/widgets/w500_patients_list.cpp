#include "ui/w500_patients/widgets/w500_patients_list.h"

#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/list/patients.h"
#include "ui/w500_patients/widgets/list/toolbar.h"

#include <QVBoxLayout>

QList<ListField> PatientsList::columns()
{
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
    QList<ListField> out;
    for (const auto &c : table)
        out.append(ListField(QString::fromUtf8(c[0]), QString::fromLatin1(c[1])));
    return out;
}

FilterList PatientsList::filterRows()
{
    auto text = [](const char *key, const char *label) {
        return std::make_shared<TextFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
    };
    auto select = [](const char *key, const char *label, const char *list) {
        return std::make_shared<SelectFilter>(QString::fromLatin1(key), QString::fromUtf8(label), QString::fromLatin1(list));
    };
    auto date = [](const char *key, const char *label) {
        return std::make_shared<DateFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
    };
    return FilterList{
        text("Patient", "Patient"),
        text("PatientName", "Ονοματεπώνυμο ασθενή"),
        text("NameLike", "Ονοματεπώνυμο ασθενή (ξεκινά με)"),
        text("AMKA", "ΑΜΚΑ"),
        date("DOBFrom", "Ημ.γέννησης Από"),
        date("DOBTo", "Ημ.γέννησης Έως"),
        select("GenderId", "Φύλο", "Gender"),
        select("CityId", "Περιοχή", "City"),
        select("AttendanceId", "Πραγματική σύσταση", "Attendance"),
        select("FamilyStatusId", "Οικογενειακή κατάσταση", "FamilyStatus"),
        select("FamilyDoctorId", "Οικογενειακός παιδίατρος", "Doctor"),
        select("PrimaryInsuranceId", "Κύρια ιδ. ασφάλιση", "Insurance"),
        select("InsurerId", "Ασφαλιστής", "Insurer"),
        select("IncludeDeleted", "Deleted", "IncludeDeleted"),
    };
}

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
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    _list = new PatientsList(_vm);
    _screen = new OVListScreen(kTitle, _list);
    _busy = new OVBusyIndicator(_screen, _vm->actionState, this);
    lay->addWidget(_busy);
}

#include "moc_w500_patients_list.cpp"
