/*
 * Assembles the register's page: the filter panel, the toolbar and the grid all work on one shared
 * view model. A double click in the grid opens the editor, and closing it asks the view model to
 * reload the list. The outer widget only puts this body into a titled list screen without margins.
 */
#include "ui/w300_hosp/widgets/w300_hosp_list.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/w300_hosp/widgets/list/w300_hosp_grid.h"
#include "ui/w300_hosp/widgets/list/w300_list_toolbar.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"

#include <QVBoxLayout>

// Each row gives a filter key, its label and, for a choice, the reference list to pick from. Those
// list names must match the ones the view model's _loadBootstrap stores; several rows may share
// one, as both insurance rows do. DateFrom and DateTo are also the keys of the default filter, so
// its nine-day window belongs to these two rows.
FilterList HospList::makeFilterRows()
{
    return FilterList{
        ovTextRow("Hosp", "Hosp"),
        ovTextRow("HospNpsCode", "ΝΠΣ"),
        ovDateRow("DateFrom", "Εισαγωγή από"),
        ovDateRow("DateTo", "Εισαγωγή έως"),
        ovDateRow("DischargeDateFrom", "Εξιτήριο από"),
        ovDateRow("DischargeDateTo", "Εξιτήριο έως"),
        ovSelectRow("HospClinic", "Κλινική", "Clinic"),
        ovTextRow("HospER", "ER"),
        ovTextRow("HospPatient", "Patient ID"),
        ovTextRow("HospPatientCity", "Πόλη ασθενή"),
        ovTextRow("PatientName", "Ασθενής"),
        ovTextRow("HospRealRefferal", "Παραπομπή"),
        ovTextRow("HospComments", "Σχόλια"),
        ovSelectRow("HospInsurance", "Ασφάλιση", "Insurance"),
        ovSelectRow("HospSecondaryInsurance", "2η Ασφάλιση", "Insurance"),
        ovSelectRow("HospInsurer", "Ασφαλιστής", "Insurer"),
        ovSelectRow("HospReferralDoctor", "Ιατρός παραπομπής", "Doctor"),
        ovSelectRow("HospFamilyDoctor", "Οικ. παιδίατρος", "Doctor"),
        ovSelectRow("HospAdmitionDoctor", "Ιατρός εισαγωγής", "Staff"),
        ovSelectRow("HospRealAttendingDoctor", "Πραγμ. θεράπων", "Staff"),
    };
}

// Pairs each heading with the row key it shows. All these keys are among those normalizeListRow
// fills in, so a value missing from the reply shows as a blank cell. A new column needs its key
// added there too.
QList<ListField> HospList::columns()
{
    static const char *const table[][2] = {
        {"Hosp", "hosp"},
        {"ΝΠΣ", "hospNpsCode"},
        {"Ασθενής", "patientName"},
        {"Ημ/νία εισαγωγής", "hospAdmissionDate"},
        {"Ώρα εισαγωγής", "hospAdmissionTime"},
        {"Ημ/νία εξόδου", "hospDischargeDate"},
        {"Προγρ. εξιτήριο", "hospScheduledDischargeDate"},
        {"Κλινική", "clinicName"},
        {"Ασφάλιση", "insuranceName"},
        {"Ιατρός παραπομπής", "referralDoctorName"},
        {"Οικ. παιδίατρος", "familyDoctorName"},
        {"Ιατρός εισαγωγής", "admissionDoctorName"},
        {"Θεράπων", "attendingDoctorName"},
        {"Πραγμ. θεράπων", "realAttendingDoctorName"},
        {"Pricing", "pricing"},
        {"Τελευταία αλλαγή", "hospModified"},
        {"Σχόλια", "hospComments"},
    };
    return ovListFields(table);
}

HospList::HospList(std::shared_ptr<W300HospViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel)), _rows(makeFilterRows())
{
    auto onExpanded = [this](bool open) { setFiltersOpen(open); };
    // The panel gets the same supportsLikeField function that applyFilter uses, so both treat the
    // same fields alike.
    _panel = new OVColumnFilterPanel(_vm.get(), _rows, {QStringLiteral("w300"), &W300HospViewModel::supportsLikeField, {}, false, onExpanded}, this);
    // The grid names the row to reselect; closing the editor reloads.
    std::shared_ptr<W300HospViewModel> shared = _vm;
    // The close callback holds the view model and not the page, so the reload doesn't depend on
    // this page still existing when the editor closes.
    _grid = new w300::list::HospGrid(_vm, columns(), [shared](QWidget *context, const QString &hospId) {
        openW300HospDetail(context, hospId, [shared] { shared->refreshList(); });
    }, this);
    // Built after the grid, because the toolbar keeps the grid's pointer to read the current row.
    _toolbar = new w300::list::Toolbar(_vm, _grid, this);
    W300HospViewModel *vm = _vm.get();
    // The register has no "Info" strip.
    assemble({_panel, [this](bool open) { _panel->setInitiallyExpanded(open); }, _toolbar, _grid,
              QStringLiteral("Warnings"), QStringLiteral("Info"), [vm] { return vm->warnings(); }, {}, nullptr, QMargins()});
}

W300HospList::W300HospList(std::shared_ptr<W300HospViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The body is created first, since the screen takes it as its content.
    _list = new HospList(_vm);
    _screen = new OVListScreen(kTitle, _list, this);
    lay->addWidget(_screen);
}

#include "moc_w300_hosp_list.cpp"
