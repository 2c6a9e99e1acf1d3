/*
 * Runs the actions of a case card and lays out the tiles that offer them. N314ActionGrid only
 * reports which tile was tapped; n314OpenAction checks the action's precondition and then opens a
 * page or shows the reason in a snack bar. Five actions lead to a list of related rows:
 * n314OpenRelated builds a load function and hands it to the list screen with a title and
 * subtitle. Four of these lists fetch through a ListDetailService and the fifth through
 * HospRepository, but both ways end in rows that carry their own open function. Specs, buttons and
 * labels are matched by index, in enum order.
 */
#include "ui/screens/n314/n314_actions.h"

#include "models/grid/grid_envelope.h"
#include "models/legacy/navigation.h"
#include "registry.h"
#include "repositories/hosp_repository.h"
#include "services/legacy/list_detail_service.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/n26/n26_fields.h"
#include "ui/screens/n26/n26_screen.h"
#include "ui/screens/n314/n314_related_list_screen.h"
#include "ui/screens/n34/n34_fields.h"
#include "ui/screens/n34/n34_screen.h"
#include "ui/screens/n80/n80_fields.h"
#include "ui/screens/n80/n80_screen.h"
#include "ui/screens/n82/n82_fields.h"
#include "ui/screens/n82/n82_screen.h"
#include "ui/w12_er/widgets/w12_er_detail.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"
#include "utils/snackbar_service.h"

#include <QPushButton>
#include <QResizeEvent>

using legacy::DataSetFilter;
using legacy::DataSetRow;

namespace {

using N314ItemOf = N314RelatedItem (*)(const DataSetRow &row);

// The hospitalization register's key: its records' pages are its.
const QString kN314HospRoute = QStringLiteral("w300");
// The card a related row opens, for the row's key.
using N314CardOf = QWidget *(*)(qint64 key);

// Opens the card of a related row, unless the staff member may not see the
// detail route it belongs to.
void n314OpenCard(QWidget *context, const QString &detailRoute, N314CardOf cardOf, qint64 key)
{
    // The factory holds copies of the function pointer and the key, so it depends on nothing in
    // the caller's scope.
    Screens::openScreen(context, detailRoute, [cardOf, key] { return cardOf(key); });
}

// One page (20 rows) of a related dataset, each row opening its detail card.
QCoro::Task<Result<QList<N314RelatedRow>>> n314FetchDataSet(legacy::ListDetailService service, QList<DataSetFilter> filters,
                                                           const legacy::RowFieldTable *table, N314ItemOf itemOf,
                                                           QString detailRoute, N314CardOf cardOf)
{
    // Only page 1 is requested, so further rows of a longer result are not shown. The other
    // parameters are held by value across this suspension, but the table is a pointer and must
    // stay alive until the reply arrives.
    const Result<legacy::ListEntity<DataSetRow>> page = co_await service.fetchRows(filters, 1, *table);
    if (page.isError())
        co_return Result<QList<N314RelatedRow>>(page.error());
    QList<N314RelatedRow> rows;
    for (const DataSetRow &row : page.value().entities) {
        // The key is copied out because the tap comes after the page, and the row inside it, are
        // gone.
        const qint64 key = row.key();
        rows << N314RelatedRow{itemOf(row), [detailRoute, cardOf, key](QWidget *context) {
                                   n314OpenCard(context, detailRoute, cardOf, key);
                               }};
    }
    co_return makeOk(std::move(rows));
}

// Turns the patient's other stays into shown rows. The repository pointer and the case are taken
// by value so that they survive the suspension.
QCoro::Task<Result<QList<N314RelatedRow>>> n314FetchHospitalizations(std::shared_ptr<HospRepository> repository, N314Case c)
{
    const Result<QList<N314Hospitalization>> list = co_await n314LoadHospitalizations(std::move(repository), std::move(c));
    if (list.isError())
        co_return Result<QList<N314RelatedRow>>(list.error());
    QList<N314RelatedRow> rows;
    for (const N314Hospitalization &h : list.value()) {
        // A stay without a discharge date is shown as still in progress instead of with an empty
        // date.
        const QString out = h.dischargeDate.isEmpty() ? QStringLiteral("Σε εξέλιξη") : QStringLiteral("Έξοδος: ") + h.dischargeDate;
        // A copy for the tap handler, since h refers into a list that ends with this coroutine.
        const QString hosp = h.hosp;
        rows << N314RelatedRow{{QStringLiteral("ΝΠΣ: ") + h.npsCode, QStringLiteral("Εισαγωγή: ") + h.admissionDate, out},
                               [hosp](QWidget *context) { n314OpenHospDetailById(context, hosp); }};
    }
    co_return makeOk(std::move(rows));
}

// A related list shows the rows of another screen's records: it is that
// screen's, for whom it may be opened.
void n314PushRelated(QWidget *context, const QString &listRoute, const N314Case &c, const QString &title, N314RelatedLoad load)
{
    // Two lines of text: the patient's name, then the case's ΝΠΣ.
    const QString subtitle = c.patientName() + QLatin1Char('\n') + QStringLiteral("ΝΠΣ: ") + c.npsCode();
    // The factory borrows the title, subtitle and load by reference and moves the load out, so it
    // has to run before this function returns, and only once.
    Screens::openScreen(context, listRoute, [&] { return new N314RelatedListScreen(title, subtitle, std::move(load)); });
}

// Binds one dataset to a related list: the service and filters say what to fetch, itemOf how a row
// reads, and cardOf what a tap opens. The field table is kept by address, so pass one that
// outlives the list, not a temporary.
void n314PushDataSet(QWidget *context, const N314Case &c, const QString &title, const legacy::ListDetailService &service,
                     QList<DataSetFilter> filters, const legacy::RowFieldTable &table, N314ItemOf itemOf, const char *route,
                     N314CardOf cardOf)
{
    const legacy::ListDetailService svc = service;
    const QString listRoute = QString::fromLatin1(route);
    // The list and its cards are opened under separate routes: "n34" for the list gives
    // "n34_detail" for a card.
    const QString detailRoute = listRoute + QStringLiteral("_detail");
    // The lambda is not a coroutine itself. It passes its captures by value into n314FetchDataSet,
    // so a fetch under way doesn't need the lambda to stay alive, and the load can be called
    // again.
    N314RelatedLoad load = [svc, filters, table = &table, itemOf, detailRoute, cardOf]() {
        return n314FetchDataSet(svc, filters, table, itemOf, detailRoute, cardOf);
    };
    n314PushRelated(context, listRoute, c, title, std::move(load));
}

// Reads the name from "patientName", where the n82 and n26 rows have it under "patient"; each item
// function fits only the dataset it is passed with.
N314RelatedItem n314DebitNoteItem(const DataSetRow &r)
{
    return {r.text("patientName"), QStringLiteral("ΝΠΣ: ") + r.text("npsCode"), r.text("roomName")};
}

// For n82 rows; the creation date takes the trailing place.
N314RelatedItem n314SheetItem(const DataSetRow &r)
{
    return {r.text("patient"), QStringLiteral("ΝΠΣ: ") + r.text("npsCode"), r.text("creationDate")};
}

// For n26 rows. The subtitle is the specialty doctor, not a ΝΠΣ, as this list is filtered by
// patient name.
N314RelatedItem n314ReferralItem(const DataSetRow &r)
{
    return {r.text("patient"), r.text("specialtyDoctor"), r.text("invitationDate")};
}

// For n80 rows. The outcome is the title and the patient comes second, unlike in the other lists.
N314RelatedItem n314ProcedureItem(const DataSetRow &r)
{
    return {r.text("procOutcome"), r.text("patientName"), r.text("executionDate")};
}

// The action's precondition: the snack bar's text when it fails, else "".
QString n314Refusal(N314Action action, const N314Case &c)
{
    // The texts tested here are already trimmed by N314Case, so a value of blanks counts as
    // missing.
    switch (action) {
    case N314Action::hospitalizations:
        return c.patientId().isEmpty() ? QStringLiteral("Δεν υπάρχει κωδικός ασθενή για την αναζήτηση νοσηλειών.") : QString();
    case N314Action::xray:
        return c.hosp().isEmpty() ? QStringLiteral("Δεν υπάρχει Hosp για αυτό το περιστατικό.") : QString();
    case N314Action::tep:
        // A number is required, not just some text, because n314OpenAction dereferences the parsed
        // value. "0" passes, since the test is whether the optional holds a value.
        return n314IntValue(c.er()) ? QString() : QStringLiteral("Δεν υπάρχει συνδεδεμένο ΤΕΠ για αυτό το περιστατικό.");
    case N314Action::discharge:
        return c.npsCode().isEmpty() ? QStringLiteral("Δεν υπάρχει ΝΠΣ για το εξιτήριο.") : QString();
    case N314Action::demographics:
        return n314IntValue(c.patientId()) ? QString() : QStringLiteral("Δεν υπάρχει κωδικός ασθενή για δημογραφικά.");
    case N314Action::hospDetails:
        return c.hosp().isEmpty() ? QStringLiteral("Δεν υπάρχει Hosp για αυτή τη νοσηλεία.") : QString();
    // The four dataset lists are not refused: with an empty ΝΠΣ or name their filter matches no
    // rows, so the list opens empty.
    default:
        return QString();
    }
}

void n314OpenRelated(QWidget *context, N314Action action, const N314Case &c)
{
    switch (action) {
    // Each card is titled by what it is, not by the menu entry of its route.
    case N314Action::xreostiko:
        // The column text is part of the filter and differs by dataset: n34 and n82 are asked with
        // the asterisk, n80 without it.
        n314PushDataSet(context, c, QStringLiteral("Χρεωστικό"), legacy::N34Service, n314NpsFilters("Κωδικός ΝΠΣ*", c.npsCode()),
                        legacy::n34Fields(), n314DebitNoteItem, "n34",
                        [](qint64 key) -> QWidget * { return new legacy::DetailScreen(legacy::n34Screen(), key, QStringLiteral("Χρεωστικό")); });
        break;
    case N314Action::mednote:
        n314PushDataSet(context, c, QStringLiteral("Ενημερωτικό"), legacy::N82Service, n314NpsFilters("Κωδικός ΝΠΣ*", c.npsCode()),
                        legacy::n82Fields(), n314SheetItem, "n82",
                        [](qint64 key) -> QWidget * { return new legacy::DetailScreen(legacy::n82Screen(), key, QStringLiteral("Ενημερωτικό")); });
        break;
    case N314Action::referrals:
        // Filtered by the patient's name, so referrals of another patient with an equal name would
        // be listed too.
        n314PushDataSet(context, c, QStringLiteral("Παραπομπές"), legacy::N26Service, n314PatientNameFilters(c),
                        legacy::n26Fields(), n314ReferralItem, "n26",
                        [](qint64 key) -> QWidget * { return new legacy::DetailScreen(legacy::n26Screen(), key, QStringLiteral("Παραπομπή")); });
        break;
    case N314Action::procedures:
        n314PushDataSet(context, c, QStringLiteral("Πράξεις"), legacy::N80Service, n314NpsFilters("Κωδικός ΝΠΣ", c.npsCode()),
                        legacy::n80Fields(), n314ProcedureItem, "n80",
                        [](qint64 key) -> QWidget * { return new legacy::DetailScreen(legacy::n80Screen(), key, QStringLiteral("Πράξη")); });
        break;
    case N314Action::hospitalizations: {
        auto repository = registry().get<HospRepository>();
        // The case is captured by copy because the load can run after the caller's reference has
        // ended.
        N314RelatedLoad load = [repository, c]() { return n314FetchHospitalizations(repository, c); };
        n314PushRelated(context, kN314HospRoute, c, QStringLiteral("Νοσηλείες"), std::move(load));
        break;
    }
    // The remaining actions are handled in n314OpenAction and do not reach this switch.
    default:
        break;
    }
}

} // namespace

const QList<N314ActionSpec> &n314ActionSpecs()
{
    // Keep this order equal to the enum's: button() uses the enum value as an index, and place()
    // pairs the button at i with the label at i. A new action needs its entry at the same position
    // in both.
    static const QList<N314ActionSpec> specs{
        {N314Action::hospitalizations, QStringLiteral("Νοσηλείες"), QStringLiteral("history")},
        {N314Action::xreostiko, QStringLiteral("Χρεωστικό"), QStringLiteral("receipt_long")},
        {N314Action::mednote, QStringLiteral("Ενημερωτικό"), QStringLiteral("description")},
        {N314Action::referrals, QStringLiteral("Παραπομπές"), QStringLiteral("swap_horiz")},
        {N314Action::xray, QStringLiteral("Xray pdf"), QStringLiteral("picture_as_pdf")},
        {N314Action::tep, QStringLiteral("Έντυπα ΤΕΠ"), QStringLiteral("assignment")},
        {N314Action::discharge, QStringLiteral("Εξιτήριο"), QStringLiteral("exit_to_app")},
        {N314Action::procedures, QStringLiteral("Πράξεις"), QStringLiteral("medical_services")},
        {N314Action::demographics, QStringLiteral("Δημογραφικά"), QStringLiteral("badge")},
        {N314Action::hospDetails, QStringLiteral("Στοιχεία νοσηλείας"), QStringLiteral("info")},
    };
    return specs;
}

// Goes through n314RowText, so a missing field becomes "" and the id can be compared with
// N314Case::hosp(), which is trimmed as well.
N314Hospitalization N314Hospitalization::fromJson(const Json &row)
{
    return {n314RowText(row, "hosp"), n314RowText(row, "hospNpsCode"), n314RowText(row, "hospAdmissionDate"),
            n314RowText(row, "hospDischargeDate")};
}

QList<DataSetFilter> n314NpsFilters(const legacy::FilterColumn &column, const QString &value)
{
    // An empty filter list would mean no restriction, so an empty value is turned into a condition
    // that is false for every row.
    if (value.isEmpty())
        return {DataSetFilter::connective(legacy::Connective::AlwaysFalse)};
    return {DataSetFilter::compare(column, legacy::Comparison::Equal, value)};
}

QList<DataSetFilter> n314PatientNameFilters(const N314Case &c)
{
    // Reuses the ΝΠΣ helper for its empty-value rule; only the column differs.
    return n314NpsFilters("Ονοματεπώνυμο παιδιού", c.patientName());
}

std::optional<qint64> n314IntValue(const QString &text)
{
    // toLongLong reports failure through ok, which keeps a real 0 apart from unreadable text: " 42
    // " gives 42, while "", "4a" and numbers beyond 64 bits give nothing.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QCoro::Task<Result<QList<N314Hospitalization>>> n314LoadHospitalizations(std::shared_ptr<HospRepository> repository, N314Case c)
{
    // A reply can fail in two ways, both checked before the rows are read: the call itself, or
    // error messages inside a reply that did arrive.
    const Result<W300ReadEnvelope> reply = co_await repository->stayListOfPatient(c.patientId());
    if (reply.isError())
        co_return Result<QList<N314Hospitalization>>(reply.error());
    if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(reply.value().errors)))
        co_return Result<QList<N314Hospitalization>>(*failure);
    QList<N314Hospitalization> rows;
    for (const Json &row : reply.value().rows) {
        N314Hospitalization h = N314Hospitalization::fromJson(row);
        // Drops the stay that the card already shows. The rest keep the order of the reply, as
        // nothing is sorted here.
        if (h.hosp != c.hosp())
            rows << std::move(h);
    }
    co_return makeOk(std::move(rows));
}

void n314OpenHospDetailById(QWidget *context, const QString &hosp)
{
    // Repeats the check of n314Refusal because taps on related rows come here directly, with an id
    // that may be empty.
    if (hosp.trimmed().isEmpty()) {
        SnackbarService::show(QStringLiteral("Δεν υπάρχει Hosp για αυτή τη νοσηλεία."));
        return;
    }
    openW300HospForCase(context, hosp.trimmed());
}

void n314OpenAction(QWidget *context, N314Action action, const N314Case &c)
{
    // This must stay ahead of the switch: the tep and demographics branches dereference
    // n314IntValue without testing it again.
    if (const QString refusal = n314Refusal(action, c); !refusal.isEmpty()) {
        SnackbarService::show(refusal);
        return;
    }
    switch (action) {
    case N314Action::xray:
        // The link is a field of the hospitalization's record.
        Screens::openScreen(context, kN314HospRoute, [&c] {
            return new N314W300LinkScreen(QStringLiteral("Xray pdf"), c.hosp(), QStringLiteral("ExitirioXrayCategory"),
                                          QStringLiteral("ExitirioXrayLink"));
        });
        break;
    case N314Action::tep:
        openW12ERForCase(context, *n314IntValue(c.er()));
        break;
    case N314Action::discharge:
        N908DischargeScreen::open(context, c.npsCode());
        break;
    case N314Action::demographics:
        openPatientCard(context, *n314IntValue(c.patientId()));
        break;
    case N314Action::hospDetails:
        n314OpenHospDetailById(context, c.hosp());
        break;
    // Whatever has no page of its own here is one of the five related lists.
    default:
        n314OpenRelated(context, action, c);
        break;
    }
}

// Creates one button per spec, in spec order, as children of the grid. No layout is installed;
// place() sets their geometry on every resize.
N314ActionGrid::N314ActionGrid(QWidget *parent) : QWidget(parent)
{
    for (const N314ActionSpec &spec : n314ActionSpecs()) {
        auto *b = new QPushButton(OVIcons::icon(spec.icon, OVColors::onPrimary(), 18), spec.label, this);
        b->setObjectName(QStringLiteral("N314Action"));
        b->setToolTip(spec.label);
        b->setStyleSheet(QStringLiteral("QPushButton { background: #0061A4; color: white; border: none; border-radius: 20px;"
                                        " padding: 0 12px; text-align: left; font-weight: 500; }"
                                        " QPushButton:pressed { background: #004A7F; }"));
        // Copied so that each button's handler keeps its own action.
        const N314Action action = spec.action;
        connect(b, &QPushButton::clicked, this, [this, action] { Q_EMIT triggered(action); });
        _buttons << b;
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a surrounding layout ask heightForWidth, since fewer columns need more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QPushButton *N314ActionGrid::button(N314Action action) const
{
    // A value outside the list gives a null pointer instead of an out-of-range access.
    return _buttons.value(int(action));
}

int N314ActionGrid::columnsFor(int width)
{
    // The fewest columns whose tiles are no wider than the maximum:
    // columns * (max + gap) >= width + gap.
    const int w = std::max(width, 1);
    // Rounded-up division with 228 for a tile and its gap: 448 gives 683 / 228 = 2 columns, and
    // 449 gives 684 / 228 = 3. A width of 0 still gives 1, so callers can divide by the result.
    return std::max(1, (w + kGap + kMaxTileWidth + kGap - 1) / (kMaxTileWidth + kGap));
}

int N314ActionGrid::heightForWidth(int width) const
{
    // Uses the given width rather than _columns, as layouts ask about widths the grid doesn't have
    // yet. At 448 the ten tiles make 5 rows: 5 * 52 + 4 * 8 = 292.
    const int cols = columnsFor(width);
    const int rows = (int(_buttons.size()) + cols - 1) / cols;
    return rows * kTileHeight + (rows - 1) * kGap;
}

QSize N314ActionGrid::sizeHint() const
{
    // Prefers exactly two full-width tiles side by side, 448 by 292.
    return QSize(2 * kMaxTileWidth + kGap, heightForWidth(2 * kMaxTileWidth + kGap));
}

QSize N314ActionGrid::minimumSizeHint() const
{
    // Lets the grid shrink to one narrow column; the labels are then cut by place().
    return QSize(120, 0);
}

void N314ActionGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void N314ActionGrid::place()
{
    // Uses the same column rule as heightForWidth, so the rows fit the height that was asked for.
    _columns = columnsFor(width());
    // Whole pixels only: at width 449 three tiles get (449 - 16) / 3 = 144 each, and the odd pixel
    // stays free at the right.
    const int tileWidth = (width() - (_columns - 1) * kGap) / _columns;
    for (int i = 0; i < _buttons.size(); ++i) {
        const int row = i / _columns, col = i % _columns;
        QPushButton *b = _buttons[i];
        b->setGeometry(col * (tileWidth + kGap), row * (kTileHeight + kGap), tileWidth, kTileHeight);
        // Starts from the full label, not the button's present text, so a cut label grows back
        // when the tile widens. The 48 covers 24 of side padding, the 18 icon and 6 to spare.
        b->setText(b->fontMetrics().elidedText(n314ActionSpecs()[i].label, Qt::ElideRight, tileWidth - 48));
    }
}

#include "moc_n314_actions.cpp"
