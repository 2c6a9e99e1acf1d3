#include "ui/w201_doctors/widgets/w201_doctors_list.h"

#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/list/doctors.h"
#include "ui/w201_doctors/widgets/list/toolbar.h"

#include <QVBoxLayout>

QList<ListField> DoctorsList::columns()
{
    static const char *const table[][2] = {
        {"Doctor", "Doctor"},
        {"Ονοματεπώνυμο ιατρού", "DoctorName"},
        {"Ονοματεπώνυμο ιατρού στο ΝΠΣ", "DoctorHospitalName"},
        {"Κινητό τηλέφωνο", "DoctorMobile"},
        {"Κατάσταση ιατρού", "DoctorState"},
        {"eMail", "DoctorEmail"},
        {"Ειδικότητα ιατρού", "DoctorSpecialty"},
        {"Ενεργός ιατρός", "DoctorActive"},
        {"Τρόπος συνεργασίας", "DoctorCooperation"},
        {"Περιοχή", "DoctorCity"},
        {"Διεύθυνση", "DoctorAddress"},
        {"Σταθερό τηλέφωνο ιατρείου", "DoctorPhone"},
        {"Εργασία σε ίδρυμα", "DoctorInstitution"},
        {"Υπεύθυνος επικοινωνίας", "DoctorCurrentCommunication"},
        {"Συνεργάτης του ιατρού", "DoctorCurrrentCooperation"},
        {"Ημερομηνία ανάθεσης συνεργάτη", "DoctorCooperationAssignedAt"},
        {"Ανάθεση συνεργάτη έως", "DoctorCooperationAssignedUntil"},
        {"Αιτιολογία αλλαγής συνεργάτη", "DoctorCooperationChangeReason"},
        {"Καταχώρηση από*", "DoctorOperator"},
        {"Διεγραμμένο", "Deleted"},
    };
    QList<ListField> out;
    for (const auto &c : table)
        out.append(ListField(QString::fromUtf8(c[0]), QString::fromLatin1(c[1])));
    return out;
}

FilterList DoctorsList::filterRows()
{
    auto text = [](const char *key, const char *label) {
        return std::make_shared<TextFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
    };
    auto select = [](const char *key, const char *label) {
        return std::make_shared<SelectFilter>(QString::fromLatin1(key), QString::fromUtf8(label), QString::fromLatin1(key));
    };
    return FilterList{
        text("Doctor", "Doctor"),
        text("NameLike", "Ονοματεπώνυμο ιατρού"),
        text("DoctorHospitalName", "Ονοματεπώνυμο ιατρού στο ΝΠΣ"),
        text("DoctorMobile", "Κινητό τηλέφωνο"),
        text("DoctorEmail", "eMail"),
        select("DoctorSpecialty", "Ειδικότητα ιατρού"),
        select("DoctorState", "Κατάσταση ιατρού"),
        select("DoctorActive", "Ενεργός ιατρός"),
        select("DoctorCooperation", "Τρόπος συνεργασίας"),
        select("DoctorLogistirioStatus", "Κατάσταση λογιστηρίου"),
        select("DoctorCurrrentCooperation", "Συνεργάτης του ιατρού"),
        select("DoctorCurrentCommunication", "Υπεύθυνος επικοινωνίας"),
        select("DoctorCity", "Περιοχή"),
        select("DoctorInstitution", "Εργασία σε ίδρυμα"),
        select("IncludeDeleted", "Διεγραμμένο"),
    };
}

DoctorsList::DoctorsList(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel))
{
    _filters = new OVListScreenFilters(_vm.get(), filterRows(), this);
    _toolbar = new w201::list::Toolbar(_vm, this);
    _grid = new w201::list::Doctors(_vm, columns(), this);
    // The strip never closes, and the register shows no message strips.
    OVRegisterListParts parts;
    parts.panel = _filters;
    parts.toolbar = _toolbar;
    parts.grid = _grid;
    assemble(std::move(parts));
}

W201DoctorsList::W201DoctorsList(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    _list = new DoctorsList(_vm);
    _screen = new OVListScreen(kTitle, _list);
    _busy = new OVBusyIndicator(_screen, _vm->actionState, this);
    lay->addWidget(_busy);
}

#include "moc_w201_doctors_list.cpp"
