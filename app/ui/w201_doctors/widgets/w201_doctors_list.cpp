/*
 * Puts the register's screen together from the outside in: W201DoctorsList holds the busy
 * indicator, which wraps the titled screen, which holds DoctorsList with its filters, toolbar and
 * grid. All of them work on one shared view model, so a filter set in the strip, a reload from the
 * toolbar and the rows in the grid meet there.
 */
#include "ui/w201_doctors/widgets/w201_doctors_list.h"

#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/list/doctors.h"
#include "ui/w201_doctors/widgets/list/toolbar.h"

#include <QVBoxLayout>

// Pairs each heading with the row key it shows, in display order. The keys must match those
// _normalizeListRow() writes, including the spelling "DoctorCurrrentCooperation".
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
    return ovListFields(table);
}

// The keys become entries of the "Filter" map through applyFilter(), which treats "NameLike"
// specially. Each select row here has a list of the same key filled by _loadRefData(); a new one
// needs its list there too.
FilterList DoctorsList::filterRows()
{
    return FilterList{
        ovTextRow("Doctor", "Doctor"),
        ovTextRow("NameLike", "Ονοματεπώνυμο ιατρού"),
        ovTextRow("DoctorHospitalName", "Ονοματεπώνυμο ιατρού στο ΝΠΣ"),
        ovTextRow("DoctorMobile", "Κινητό τηλέφωνο"),
        ovTextRow("DoctorEmail", "eMail"),
        ovSelectRow("DoctorSpecialty", "Ειδικότητα ιατρού"),
        ovSelectRow("DoctorState", "Κατάσταση ιατρού"),
        ovSelectRow("DoctorActive", "Ενεργός ιατρός"),
        ovSelectRow("DoctorCooperation", "Τρόπος συνεργασίας"),
        ovSelectRow("DoctorLogistirioStatus", "Κατάσταση λογιστηρίου"),
        ovSelectRow("DoctorCurrrentCooperation", "Συνεργάτης του ιατρού"),
        ovSelectRow("DoctorCurrentCommunication", "Υπεύθυνος επικοινωνίας"),
        ovSelectRow("DoctorCity", "Περιοχή"),
        ovSelectRow("DoctorInstitution", "Εργασία σε ίδρυμα"),
        ovSelectRow("IncludeDeleted", "Διεγραμμένο"),
    };
}

// The base takes the raw pointer before viewModel is moved into _vm, since bases are initialised
// first; from then on only _vm may be used.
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
    // The parts are moved away here, so they must all be set before this call.
    assemble(std::move(parts));
}

W201DoctorsList::W201DoctorsList(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    _list = new DoctorsList(_vm);
    _screen = new OVListScreen(kTitle, _list);
    // The indicator gets the whole screen as its content and the view model's actionState to
    // follow, so only the indicator goes into the layout.
    _busy = new OVBusyIndicator(_screen, _vm->actionState, this);
    lay->addWidget(_busy);
}

#include "moc_w201_doctors_list.cpp"
