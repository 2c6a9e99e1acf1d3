/*
 * Puts the register page together and opens the editor for a line. PricingDetailList joins filter
 * panel, toolbar and grid over one shared view model, and W111PricingDetailList wraps that page in
 * a titled screen with a busy overlay. A grid click passes the line's number to openDetail(), the
 * toolbar passes an empty one, and both end in openW111PricingDetail(), which makes a separate
 * view model for the editor.
 */
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_list.h"

#include "registry.h"
#include "repositories/pricing_detail_repository.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w111_pricing_detail/w111_pricing_detail_filter_panel.h"
#include "ui/w111_pricing_detail/widgets/list/toolbar.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_screen.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace w111::list {

// The records grid: one click opens a line; the header sorts on the server.
class PricingDetailGrid : public OVRecordsGrid {
public:
    // The base class is initialised before _vm, so it can still read viewModel; only then is the
    // pointer moved into the member.
    PricingDetailGrid(std::shared_ptr<W111PricingDetailListViewModel> viewModel, QList<ListField> columns,
                      std::function<void(QString)> openDetail, QWidget *parent = nullptr)
        : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent), _vm(std::move(viewModel))
    {
        setOpenOn(OpenOn::SingleClick);
        ovBindServerSort(this, _vm);
        // The signal carries a row index, which is turned into the line's number at once, so
        // nothing later depends on the row's position.
        connect(this, &OVRecordsGrid::openRequested, this, [this, openDetail = std::move(openDetail)](int row) {
            openDetail(model()->cellText(row, QStringLiteral("pricingDetail")));
        });
        nameStates(QStringLiteral("w111"));
    }

private:
    // Shares ownership, as the base class was given a plain pointer to the view model.
    std::shared_ptr<W111PricingDetailListViewModel> _vm;
};

} // namespace w111::list

QList<ListField> PricingDetailList::columns()
{
    // Each pair is the header text and the key of the value in a row.
    static const char *const table[][2] = {
        {"PricingDetail", "pricingDetail"},
        {"Ημ/νία", "pricingDetailDate"},
        {"Παραλήπτης", "pricingDetailRecipientName"},
        {"Υπηρεσία", "pricingDetailServiceDescription"},
        {"Κατάσταση", "pricingDetailStatusDescription"},
        {"Τρόπος πληρωμής", "pricingDetailTypeOfPayDescription"},
        {"Κατηγορία", "pricingDetailPriceCategoryDescription"},
        {"Ποσότητα", "pricingDetailQuantity"},
        {"Σύνολο", "pricingDetailTotal"},
        {"Ασθενής", "hospPatientName"},
        {"Ασφάλιση", "hospInsuranceName"},
        {"Θεράπων", "hospAttendingDoctorName"},
        {"Κλινική", "pricingClinicName"},
        {"Deleted", "deleted"},
    };
    return ovListFields(table);
}

// The base takes the raw pointer before the shared one is moved into _vm; the body must therefore
// use _vm, since viewModel is empty by then.
PricingDetailList::PricingDetailList(std::shared_ptr<W111PricingDetailListViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel)), _columns(columns())
{
    _panel = new W111PricingDetailFilterPanel(_vm.get(), false, [this](bool open) { setFiltersOpen(open); }, this);
    // The toolbar and grid callbacks hold a guarded pointer, which turns null when the page is
    // destroyed, and then do nothing.
    QPointer<PricingDetailList> self(this);
    _toolbar = new w111::list::Toolbar(_vm.get(), "add_box", [self] {
        if (self)
            self->openDetail(QString());
    }, this);
    _grid = new w111::list::PricingDetailGrid(_vm, _columns, [self](QString id) {
        if (self)
            self->openDetail(id);
    }, this);
    OVRegisterListParts parts;
    parts.panel = _panel;
    // The map panel follows its own toggle; open, its lines fill the page.
    parts.expandPanel = [this](bool open) { _panel->frame()->setFill(open); };
    parts.toolbar = _toolbar;
    parts.grid = _grid;
    parts.gridMargins = QMargins(16, 16, 16, 16);
    // Comes last because the parts must all exist and be filled in before they are handed over.
    assemble(std::move(parts));
}

// The returned task is not awaited: a QCoro task starts at once and carries on after its handle is
// dropped.
void PricingDetailList::openDetail(const QString &pricingDetailId) { openW111PricingDetail(this, _vm, pricingDetailId); }

W111PricingDetailList::W111PricingDetailList(std::shared_ptr<W111PricingDetailListViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    _list = new PricingDetailList(_vm);
    _busy = new OVBusyIndicator(new OVListScreen(kTitle, _list), _vm->actionState, this);
    lay->addWidget(_busy);
}

// The list and the number are taken by value, so they live in the coroutine while it waits for the
// editor.
QCoro::Task<> openW111PricingDetail(QWidget *context, std::shared_ptr<W111PricingDetailListViewModel> list,
                                    QString pricingDetailId)
{
    // Each call creates a new editor view model. The number is set before the load starts, because
    // the load works on that view model; " 15 " is trimmed to "15", and an empty number stays
    // empty.
    const std::function<QWidget *()> make = [pricingDetailId]() -> QWidget * {
        auto vm = std::make_shared<W111PricingDetailDetailViewModel>(registry().get<PricingDetailRepository>());
        vm->pricingDetailId = pricingDetailId.trimmed();
        vm->loadPricingDetail->execute();
        return new W111PricingDetailScreen(vm);
    };
    const std::function<void()> reload = ovRefreshListOnClose(std::move(list));
    co_await ovOpenEditor(context, QStringLiteral("w111"), make, reload);
}

#include "moc_w111_pricing_detail_list.cpp"
