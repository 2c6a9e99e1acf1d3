/*
 * Builds the pricing register's page around one shared view model. The filter panel, toolbar,
 * totals strip and grid are created from it and handed to the base page, which assembles them; an
 * outer widget then wraps that body in a titled screen and a busy indicator fed by the view
 * model's action state. Opening a grid row leads to the pricing editor, which leaves the record's
 * number in the view model for the grid to pick up afterwards.
 */
#include "ui/w11_pricing/widgets/w11_pricing_list.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_busy_indicator.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w11_pricing/widgets/list/toolbar.h"
#include "ui/w11_pricing/widgets/w11_pricing_detail.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace w11::list {

// Four cards of the page totals, as the backend sent them: "0.00" only for a
// total the reply lacks, an empty value for one it sent as null.
class MetricsStrip : public QWidget {
public:
    // Builds a card per total, a caption above a value, and keeps the value labels with their keys
    // so that refresh can fill them without searching the widgets.
    explicit MetricsStrip(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent = nullptr)
        : QWidget(parent), _vm(std::move(viewModel))
    {
        // A caption and the key of its page total. The key also names the value label, so
        // "grandTotalAmount" yields the object name "w11Metric_grandTotalAmount".
        static const char *const cards[][2] = {
            {"Σύνολο", "grandTotalAmount"},
            {"Έκπτωση", "grandDiscountAmount"},
            {"Πληρωμές", "grandTotalPayments"},
            {"Πιστωτικά", "grandCreditNoteTotals"},
        };
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        for (const auto &card : cards) {
            auto *frame = new QFrame(this);
            frame->setObjectName(QStringLiteral("w11MetricCard"));
            frame->setFrameShape(QFrame::StyledPanel);
            auto *col = new QVBoxLayout(frame);
            col->setContentsMargins(12, 6, 12, 6);
            col->setSpacing(2);
            auto *label = new QLabel(QString::fromUtf8(card[0]), frame);
            label->setTextFormat(Qt::PlainText);
            QFont small = label->font();
            small.setPixelSize(12);
            label->setFont(small);
            auto *value = new QLabel(frame);
            // The text comes from the reply. Left on its default, QLabel would guess the format
            // and render anything that looks like markup.
            value->setTextFormat(Qt::PlainText);
            value->setObjectName(QStringLiteral("w11Metric_") + QLatin1String(card[1]));
            QFont large = value->font();
            large.setPixelSize(18);
            large.setWeight(QFont::DemiBold);
            value->setFont(large);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            col->addWidget(label);
            col->addWidget(value);
            // Equal stretch factors share the width evenly among the cards.
            row->addWidget(frame, 1);
            _values.append({QString::fromLatin1(card[1]), value});
        }
        // Connecting comes first and the direct call then shows what the view model already holds,
        // so totals that arrived before the strip was built are not missed.
        connect(_vm.get(), &ListViewModel::changed, this, &MetricsStrip::refresh);
        refresh();
    }

private:
    void refresh()
    {
        const TextMap &metrics = _vm->metrics();
        // std::as_const keeps the range loop from detaching the implicitly shared list.
        for (const auto &[key, label] : std::as_const(_values))
            label->setText(metrics.contains(key) ? metrics.value(key) : QStringLiteral("0.00"));
    }

    std::shared_ptr<W11PricingViewModel> _vm;
    QList<QPair<QString, QLabel *>> _values;
};

// The records grid: a double click opens the pricing, and the pricing opened
// last (the editor names it) becomes the current row again when the list
// comes back.
class PricingGrid : public OVRecordsGrid {
public:
    PricingGrid(std::shared_ptr<W11PricingViewModel> viewModel, QList<ListField> columns, QWidget *parent = nullptr)
        : OVRecordsGrid(viewModel.get(), std::move(columns), ovRowsOf(viewModel), parent)
    {
        nameStates(QStringLiteral("w11"));
        // The handler below holds a weak pointer, so it does not by itself prolong the view
        // model's life.
        std::weak_ptr<W11PricingViewModel> weak = viewModel;
        // The parts are the row key that holds the pricing's code, the opener, and the source of
        // the number to make current again, which openW11PricingAndReload writes to focusPricing.
        setReopen({QStringLiteral("pricing"),
                   [this, weak](const QString &id) {
                       // The lock keeps the view model alive for the call, and the coroutine then
                       // holds its own copy. Nothing awaits the coroutine, so true means that
                       // opening has begun, not that the editor has closed; false means the view
                       // model is gone and nothing was opened.
                       const std::shared_ptr<W11PricingViewModel> vm = weak.lock();
                       if (vm)
                           openW11PricingAndReload(this, vm, id);
                       return bool(vm);
                   },
                   ovTakeNumber(viewModel, &W11PricingViewModel::focusPricing)});
    }
};

} // namespace w11::list

QList<ListField> PricingList::columns()
{
    // Heading and reply key, in column order. Coded fields show the name or description key, such
    // as "pricingStatusDescription", so no choice list is needed to read a row.
    static const char *const table[][2] = {
        {"Pricing", "pricing"},
        {"Ημ/νία", "pricingDate"},
        {"Ασθενής", "patientName"},
        {"Χρέωση", "billingName"},
        {"Πελάτης", "pricingEponimiaPelati"},
        {"Κλινική", "pricingClinicName"},
        {"Κατάσταση", "pricingStatusDescription"},
        {"Ολοκλήρωση", "pricingCompletedDescription"},
        {"Σύνολο", "totalAmount"},
        {"Έκπτωση", "discountAmount"},
        {"Πληρωμές", "totalPayments"},
        {"Πιστωτικά", "pricingCreditNoteTotals"},
        {"Χειριστής", "pricingOperatorName"},
        {"ΝΠΣ", "hospNpsCode"},
        {"AMKA", "patientAmka"},
        {"Ασφάλιση", "hospInsuranceName"},
        {"Θεράπων", "hospAttendingDoctorName"},
        {"Επιμελητής", "hospCuratorDoctorName"},
        {"Ιατρός εισαγωγής", "hospAdmitionDoctorName"},
    };
    return ovListFields(table);
}

// Select rows name a choice list as their third value, and rows may share one: "Θεράπων",
// "Επιμελητής" and "Ιατρός εισαγωγής" use "Staff", while "2ος Θεράπων" uses "Doctor". The keys of
// the two date rows are repeated in the constructor's panel options, so a renamed key has to
// change in both places.
FilterList PricingList::makeFilterRows()
{
    return FilterList{
        ovTextRow("Pricing", "Pricing"),
        ovDateRow("PricingDateFrom", "Ημ/νία Από"),
        ovDateRow("PricingDateTo", "Ημ/νία Έως"),
        ovTextRow("PatientName", "Ασθενής"),
        ovTextRow("PatientAmka", "AMKA"),
        ovSelectRow("PricingStatus", "Κατάσταση", "PricingStatus"),
        ovSelectRow("PricingClinic", "Κλινική", "PricingClinic"),
        ovSelectRow("PricingCompleted", "Ολοκλήρωση", "PricingCompleted"),
        ovSelectRow("PricingOperator", "Χειριστής", "PricingOperator"),
        ovTextRow("HospNpsCode", "NPS"),
        ovSelectRow("HospInsuranceName", "Ασφάλιση", "Insurance"),
        ovSelectRow("HospAttendingDoctorName", "Θεράπων", "Staff"),
        ovSelectRow("HospSecondAttendingDoctorName", "2ος Θεράπων", "Doctor"),
        ovSelectRow("HospCuratorDoctorName", "Επιμελητής", "Staff"),
        ovSelectRow("HospAdmitionDoctorName", "Ιατρός εισαγωγής", "Staff"),
        ovTextRow("ERPatientName", "Ασθενής ΤΕΠ"),
        ovTextRow("PricingER", "ER"),
        ovTextRow("PricingHosp", "Hosp"),
        ovTextRow("PricingEponimiaPelati", "Πελάτης"),
        ovTextRow("BillingName", "Χρέωση"),
    };
}

// The base takes the raw pointer before the move into _vm, as bases are initialised first. The
// columns and filter rows are ready before the body runs, because the panel and the grid are built
// from them.
PricingList::PricingList(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel)), _columns(columns()),
      _filterRows(makeFilterRows())
{
    // The pricing dates come back from the server as "yyyy-MM-dd…".
    _panel = new OVColumnFilterPanel(_vm.get(), _filterRows,
                                     {QStringLiteral("w11"), &W11PricingViewModel::supportsLikeField,
                                      {QStringLiteral("PricingDateFrom"), QStringLiteral("PricingDateTo")}, false,
                                      [this](bool open) { setFiltersOpen(open); }},
                                     this);
    _toolbar = new w11::list::Toolbar(_vm, this);
    _metrics = new w11::list::MetricsStrip(_vm, this);
    _grid = new w11::list::PricingGrid(_vm, _columns, this);
    OVRegisterListParts parts;
    parts.panel = _panel;
    // The open state travels both ways: the panel reports a change through the setFiltersOpen
    // callback above, and the page sets the panel through this function.
    parts.expandPanel = [this](bool open) { _panel->setInitiallyExpanded(open); };
    parts.toolbar = _toolbar;
    parts.strip = _metrics;
    parts.grid = _grid;
    parts.gridMargins = QMargins(16, 16, 16, 16);
    // The parts are moved out, so they must be complete by now and are not to be read afterwards.
    assemble(std::move(parts));
}

// Wraps from the inside out: the body goes into the titled screen and the screen into the busy
// indicator, which is the one widget placed in the layout. The indicator therefore covers the
// title as well as the list.
W11PricingList::W11PricingList(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    _list = new PricingList(_vm);
    _screen = new OVListScreen(kTitle, _list);
    _busy = new OVBusyIndicator(_screen, _vm->actionState, this);
    lay->addWidget(_busy);
}

#include "moc_w11_pricing_list.cpp"
