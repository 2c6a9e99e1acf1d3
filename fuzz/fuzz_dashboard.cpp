// The dashboard's panels: the clinic's figures, the duty roster and the
// user's own figures, read from the reply's entity, and the texts the panels
// make of every figure.

#include "fuzz_support.h"

#include "ui/screens/dashboard/dashboard_models.h"
#include "utils/utils.h"

namespace fuzz_dashboard {

// The overloads of shown are chosen by the type of the figure: whole numbers are checked as
// counts, doubles as amounts and trends.
void shown(qint64 figure)
{
    fuzz::check(!dashboard::count(figure).isEmpty(), "a count has a text");
}

void shown(double value)
{
    // Every double goes through both formatters, whichever of them its panel uses.
    fuzz::check(!dashboard::amount(value).isEmpty(), "an amount has a text");
    fuzz::check(!Utils::formatReal(value).isEmpty(), "a trend has a text");
}

// An absent transfer has no figures and passes; one that is present has its five amounts checked
// as doubles.
void shown(const std::optional<MoneyTransfer> &t)
{
    if (!t)
        return;
    for (double v : {t->total, t->tax, t->toBePaidOff, t->paidOff, t->pending})
        shown(v);
}

void clinic(const HttpResponse &reply)
{
    fuzz::refusable([&] {
        const DashboardModel m = DashboardModel::fromJson(dashboard::readEntity(reply));
        // A braced list needs one type throughout, so a field whose type changes stops this from
        // compiling instead of being converted unnoticed.
        for (qint64 v : {m.remainingPatients, m.remainingPatientsYesterday, m.remainingPatientsLastYear, m.admissions,
                         m.admissionsYesterday, m.admissionsLastYear, m.discharges, m.dischargesYesterday,
                         m.dischargesLastYear})
            shown(v);
        if (m.erStats)
            for (qint64 v : {m.erStats->incidentsToday, m.erStats->incidentsYesterday, m.erStats->incidentsLastYear})
                shown(v);
        // s names the optional itself and the condition tests whether it holds a value; only then
        // may the figures behind it be read.
        if (const auto &s = m.clinicSelvaraStats)
            for (qint64 v : {s->incidentsToday, s->incidentsYesterday, s->incidentsLastYear, s->listToday,
                             s->listYesterday, s->listLastYear})
                shown(v);
    });
}

void user(const HttpResponse &reply)
{
    fuzz::refusable([&] {
        const UserDashboardModel m = UserDashboardModel::fromJson(dashboard::readEntity(reply));
        // The referrals' trend is listed here because it is checked as a double; the ranks and
        // counts of the same record follow below as whole numbers.
        for (double v : {m.pricingDetailToday, m.pricingDetailYesterday, m.pricingDetailLastMonth,
                         m.pricingDetailLastMonthToDate, m.unbilledPricingDetail, m.unbilledPricingDetailLast12Months,
                         m.incidentReferrals.trend})
            shown(v);
        shown(m.moneyTransferLast31Days);
        shown(m.moneyTransferCurrentYear);
        const IncidentReferrals &r = m.incidentReferrals;
        for (qint64 v : {r.rankThisYear, r.rankPreviousYear, r.hospitalizationsThisYear, r.hospitalizationsPreviousYear,
                         r.patientsThisYear, r.patientsPreviousYear})
            shown(v);
        if (const auto &p = m.pricingDetailSmallAmountThreshold) {
            // These four are passed one by one and not in a list, so each field's own type picks
            // the overload.
            shown(p->sumAllInvoices);
            shown(p->sumSmallAmountThresholdInvoices);
            shown(p->totalIncidents);
            shown(p->pendingInvoicesForSmallAmountThreshold);
        }
        for (const AttendanceBook &a : m.attendanceBookList)
            shown(a.total);
    });
}

} // namespace fuzz_dashboard

ORV_FUZZ_TARGET(dashboard)
{
    using namespace fuzz_dashboard;
    const fuzz::Choice in = fuzz::choose(data, size);
    // Three of the five entries are 200, so more inputs come with a successful status than with a
    // failure. Halving the selector first drops the bit that picks the panel, so both panels meet
    // every status: 7 gives 7 / 2 = 3, status 412, and as an odd number the user's figures; 6
    // gives the same status with the clinic's.
    static const int statuses[] = {200, 200, 200, 412, 500};
    const HttpResponse reply = fuzz::reply(in.rest, statuses[(in.selector / 2) % 5]);
    if (in.selector % 2 == 0)
        clinic(reply); // the control panel and the duty roster read the same record
    else
        user(reply);
    return 0;
}
