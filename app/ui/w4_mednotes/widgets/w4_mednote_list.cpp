/*
 * Builds the register's page and opens note editors from it. The list body joins filter panel,
 * toolbar and grid around one shared view model, and the outer page wraps that body in a titled
 * screen and a busy overlay. The toolbar's new-note action and the opening of a grid row both end
 * in openMednote, which differs only in whether it gets an id. Closing the editor leads back to a
 * reload of the same list view model.
 */
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"

#include "registry.h"
#include "repositories/clinic_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"
#include "ui/w4_mednotes/widgets/w4_mednote_filter_panel.h"
#include "ui/w4_mednotes/widgets/w4_mednote_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The arguments are taken by value because the coroutine outlives the caller's statement: it waits
// in ovOpenEditor while its frame holds them.
QCoro::Task<> openMednote(QWidget *context, std::shared_ptr<W4MednoteListViewModel> list, std::optional<QString> mednoteId)
{
    // Each call makes a fresh detail view model, so editors share no state. The id is set before
    // the load is executed, since the load needs to know which note it is for.
    const std::function<QWidget *()> make = [mednoteId]() -> QWidget * {
        Registry &r = registry();
        auto vm = std::make_shared<W4MednoteDetailViewModel>(r.get<ClinicRepository>(), r.get<EnumsRepository>(),
                                                             r.get<MednoteRepository>(), r.get<StaffRepository>());
        vm->setMednoteId(mednoteId);
        vm->loadMednote->execute();
        return new W4MednoteScreen(vm);
    };
    // list is moved into the reload callback and is empty from here on.
    const std::function<void()> reload = ovRefreshListOnClose(std::move(list));
    co_await ovOpenEditor(context, QStringLiteral("w4"), make, reload);
}

// Each pair is a heading and the row key shown under it. Coded values use their description or
// name key, such as "clinicName", because the grid shows text and not codes.
QList<ListField> MednoteList::columns()
{
    static const char *const table[][2] = {
        {"Mednote", "mednote"},
        {"Hosp", "mednoteHosp"},
        {"Ασθενής", "patientName"},
        {"NPS Code", "hospNpsCode"},
        {"Κατάσταση", "mednoteStatusDescription"},
        {"Προτεραιότητα", "medNotePriorityDescription"},
        {"Φυσικό αρχείο", "mednotePhysicalFileLocationDescription"},
        {"Κλινική", "clinicName"},
        {"Υπόχρεος συγγραφής ενημερωτικού", "mednoteWriterName"},
        {"Ελεγκτής ενημερωτικού", "mednoteEditorName"},
        {"Επιθεωρητής ενημερωτικού", "mednoteEditSupervisorName"},
        {"Γραμματεία ενημερωτικού", "mednoteDraftOperatorName"},
        {"Αποστολή", "mednoteSendDate"},
        {"Δημιουργία", "created"},
        {"Σχόλια", "mednoteComments"},
        {"Deleted", "deleted"},
    };
    return ovListFields(table);
}

// The base class takes the raw pointer before the shared one is moved into _vm. The body must use
// _vm, as viewModel is empty by then.
MednoteList::MednoteList(std::shared_ptr<W4MednoteListViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel))
{
    // The panel starts closed and in fill mode; its toggle reports to setFiltersOpen.
    _panel = new W4MednoteFilterPanel(_vm.get(), false, [this](bool open) { setFiltersOpen(open); }, true, this);
    // The callbacks below hold the view model weakly and the page through a guarded pointer, so
    // they do not prolong the life of either. Both are checked on each call, and nothing opens if
    // one is gone.
    std::weak_ptr<W4MednoteListViewModel> weak = _vm;
    const QPointer<MednoteList> self(this);
    // The task openMednote returns is dropped on purpose of the call's form: QCoro starts a
    // coroutine at once and lets it run on without its task.
    _toolbar = new w4::list::Toolbar(_vm.get(), "add", [self, weak] {
        if (const auto vm = weak.lock(); vm && self)
            openMednote(self, vm, std::nullopt);
    }, this);
    _grid = new OVRecordsGrid(_vm.get(), columns(), ovRowsOf(_vm), this);
    _grid->setOpenOn(OVRecordsGrid::OpenOn::SingleClick);
    ovBindServerSort(_grid, _vm);
    W4MednoteListViewModel *vm = _vm.get();
    // The map panel follows its own toggle; the strips follow every load.
    assemble({_panel, {}, _toolbar, _grid, QStringLiteral("Warnings"), QStringLiteral("Info"),
              [vm] { return vm->warnings(); }, [vm] { return vm->info(); }, nullptr, QMargins()});
    // A row without "mednote" opens a new note; the list selects nothing again.
    _grid->nameStates(QStringLiteral("w4"));
    _grid->setReopen({QStringLiteral("mednote"), [self, weak](const QString &id) {
                          if (const auto vm = weak.lock(); vm && self)
                              openMednote(self, vm, id.isEmpty() ? std::nullopt : std::optional<QString>(id));
                          // The answer is true even when the page or view model is gone and no
                          // editor was opened.
                          return true;
                      }, {}});
}

void MednoteList::openRow(int row) { _grid->openRow(row); }

W4MednoteList::W4MednoteList(std::shared_ptr<W4MednoteListViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The body gets its own share of the view model, from _vm because the parameter has been moved
    // from.
    _list = new MednoteList(_vm);
    // The layout gives the overlay this widget as its parent, so it is destroyed with the page.
    lay->addWidget(new OVBusyIndicator(new OVListScreen(kTitle, _list), _vm->actionState));
}

#include "moc_w4_mednote_list.cpp"
