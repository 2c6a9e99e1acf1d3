/*
 * Defines the filter rows and columns of the W12 register and puts its page together. ERList
 * creates the filter panel, toolbar and grid over one shared view model and hands them to the base
 * class through assemble(). W12ERList wraps that body in a titled OVListScreen that fills the
 * widget without margins.
 */
#include "ui/w12_er/widgets/w12_er_list.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/list/w12_er_grid.h"
#include "ui/w12_er/widgets/list/w12_list_toolbar.h"

#include <QVBoxLayout>

// Here the key comes first and the caption second, the reverse of columns(). The period takes two
// rows, DateFrom and DateTo.
FilterList ERList::makeFilterRows()
{
    return FilterList{
        ovTextRow("ER", "ER"),
        ovDateRow("DateFrom", "Ημ/νία από"),
        ovDateRow("DateTo", "Ημ/νία έως"),
        ovTextRow("ERPatientName", "Ασθενής"),
        ovTextRow("ERAMKA", "AMKA"),
        ovSelectRow("ERClinic", "Κλινική"),
        ovSelectRow("ERDoctor", "Ιατρός"),
        ovSelectRow("ERFamilyDoctor", "Οικ. παιδίατρος"),
        ovSelectRow("ERInsurance", "Ασφάλιση"),
        ovSelectRow("ERHosp", "Hosp"),
        ovSelectRow("ERMatchStatus", "Match status"),
        ovSelectRow("EROutcome", "Έκβαση"),
    };
}

QList<ListField> ERList::columns()
{
    // Caption first, then the key. The keys are spelled differently from the filter's: "erAmka"
    // here, "ERAMKA" there.
    static const char *const table[][2] = {
        {"ER", "er"},
        {"Ημ/νία", "erDate"},
        {"Ασθενής", "erPatientName"},
        {"AMKA", "erAmka"},
        {"Κλινική", "clinicName"},
        {"Ιατρός", "doctorName"},
        {"Οικ. παιδίατρος", "familyDoctorName"},
        {"Ασφάλιση", "insuranceName"},
        {"Hosp", "hospNpsCode"},
        {"Match", "erMatchStatusDescription"},
        {"Έκβαση", "erOutcomeDescription"},
        {"Τελευταία αλλαγή", "erModified"},
    };
    return ovListFields(table);
}

// The base reads viewModel before the move into _vm empties it, so the body below must use _vm.
ERList::ERList(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel)), _rows(makeFilterRows())
{
    auto onExpanded = [this](bool open) { setFiltersOpen(open); };
    _panel = new OVColumnFilterPanel(_vm.get(), _rows, {QStringLiteral("w12"), &W12ERViewModel::supportsLikeField, {}, false, onExpanded}, this);
    _toolbar = new w12::list::Toolbar(_vm, this);
    _grid = new w12::list::ERGrid(_vm, columns(), this);
    // The two callbacks capture a plain pointer and so add no owner; _vm holds the view model for
    // as long as this list lives.
    W12ERViewModel *vm = _vm.get();
    assemble({_panel, [this](bool open) { _panel->setInitiallyExpanded(open); }, _toolbar, _grid,
              QStringLiteral("Warnings"), QStringLiteral("Info"), [vm] { return vm->warnings(); },
              [vm] { return vm->info(); }, nullptr, QMargins()});
}

W12ERList::W12ERList(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // Built from _vm, because the viewModel parameter has been moved from by now.
    _list = new ERList(_vm);
    _screen = new OVListScreen(kTitle, _list, this);
    lay->addWidget(_screen);
}

#include "moc_w12_er_list.cpp"
