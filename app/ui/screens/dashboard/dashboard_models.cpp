/*
 * Turns the dashboard's JSON replies into typed records, throwing when a required field is absent
 * or of the wrong kind. Each load takes the same path: it builds the address, awaits one GET, lets
 * readEntity unwrap the envelope or throw, and passes the entity to the model's fromJson. The
 * small readers at the top decide what absence means: integer, real and text refuse it, while
 * integerOrZero, textOrEmpty and optObject accept it. The last two functions write figures as text
 * for the panels.
 */
#include "ui/screens/dashboard/dashboard_models.h"

#include "models/legacy/staff.h"
#include "services/core/service_core.h"

#include <QLocale>

#include <cmath>

namespace {

// The length is passed because a string_view need not end in a null character.
QString keyName(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// Marked as never returning, so the readers below can dereference their pointer right after the
// check that calls it.
[[noreturn]] void bad(std::string_view key, const char *what)
{
    json::formatFailure(QStringLiteral("\"%1\" %2").arg(keyName(key), QString::fromUtf8(what)));
}

// A number written without fraction or exponent, in 64 bits; anything else
// fails.
qint64 integer(const Json &obj, std::string_view key)
{
    const Json *v = json::find(obj, key);
    // An absent member and one that is not an exact integer both end as nullopt, and so in the
    // same failure.
    const std::optional<qint64> n = v ? json::exactInteger(*v, key) : std::nullopt;
    if (!n)
        bad(key, "is missing or not an integer");
    return *n;
}

// An integer that may be absent or null (0).
qint64 integerOrZero(const Json &obj, std::string_view key)
{
    const Json *v = json::find(obj, key);
    // Only absence and null become 0. Any other value goes through integer(), so 1.5 or "3" fails
    // the record instead of turning into 0.
    if (!v || v->is_null())
        return 0;
    return integer(obj, key);
}

// Any JSON number: an integer literal is read as the same real.
double real(const Json &obj, std::string_view key)
{
    const Json *v = json::find(obj, key);
    // An explicit null fails here too, since is_number() is false for it.
    if (!v || !v->is_number())
        bad(key, "is missing or not a number");
    return v->get<double>();
}

// The member must be there, but it may be empty: "" passes, while null or a number fails.
QString text(const Json &obj, std::string_view key)
{
    const Json *v = json::find(obj, key);
    if (!v || !v->is_string())
        bad(key, "is missing or not a text");
    return json::qs(v->get_ref<const std::string &>());
}

// Absent or null reads as "".
QString textOrEmpty(const Json &obj, std::string_view key) { return json::text(obj, key); }

// An object read by T, or nothing when absent or null.
template <typename T>
std::optional<T> optObject(const Json &obj, std::string_view key)
{
    // Tolerates a missing object, not a broken one: when T::fromJson throws on a field inside, the
    // failure passes up and the enclosing record fails with it.
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_object())
        bad(key, "is not an object");
    return T::fromJson(*v);
}

// Reads the rows in the order of the list; one bad row fails the whole list. The key serves only
// the failure's message, as the caller has already found the list.
template <typename T>
QList<T> objectList(const Json &list, std::string_view key)
{
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const Json &row : list) {
        if (!row.is_object())
            bad(key, "holds an element that is not an object");
        out.append(T::fromJson(row));
    }
    return out;
}

} // namespace

ClinicDuty ClinicDuty::fromJson(const Json &obj)
{
    ClinicDuty d;
    d.name = text(obj, "name");
    d.director = text(obj, "director");
    d.type = text(obj, "type");
    return d;
}

// Service and staff name are required; the contact details and specialty may be missing, and the
// panel shows a row without them.
DutyRoaster DutyRoaster::fromJson(const Json &obj)
{
    DutyRoaster d;
    d.serviceName = text(obj, "serviceName");
    d.staffName = text(obj, "staffName");
    d.specialty = textOrEmpty(obj, "specialty");
    d.mobile = textOrEmpty(obj, "mobile");
    d.email = textOrEmpty(obj, "email");
    return d;
}

ERStats ERStats::fromJson(const Json &obj)
{
    ERStats s;
    s.incidentsToday = integer(obj, "incidentsToday");
    s.incidentsYesterday = integer(obj, "incidentsYesterday");
    s.incidentsLastYear = integer(obj, "incidentsLastYear");
    return s;
}

ClinicSelvaraStats ClinicSelvaraStats::fromJson(const Json &obj)
{
    ClinicSelvaraStats s;
    // Assigns only the ERStats part of s, so the incident figures stay required exactly as in
    // ERStats::fromJson, while the list figures below may be missing and then read as 0.
    static_cast<ERStats &>(s) = ERStats::fromJson(obj);
    s.listToday = integerOrZero(obj, "listToday");
    s.listYesterday = integerOrZero(obj, "listYesterday");
    s.listLastYear = integerOrZero(obj, "listLastYear");
    return s;
}

// loadDutyRoaster reads its reply through here as well, so the nine counts are required in that
// reply too, although the duty panel draws none of them.
DashboardModel DashboardModel::fromJson(const Json &obj)
{
    DashboardModel m;
    m.remainingPatients = integer(obj, "remainingPatients");
    m.remainingPatientsYesterday = integer(obj, "remainingPatientsYesterday");
    m.remainingPatientsLastYear = integer(obj, "remainingPatientsLastYear");
    m.admissions = integer(obj, "admissions");
    m.admissionsYesterday = integer(obj, "admissionsYesterday");
    m.admissionsLastYear = integer(obj, "admissionsLastYear");
    m.discharges = integer(obj, "discharges");
    m.dischargesYesterday = integer(obj, "dischargesYesterday");
    m.dischargesLastYear = integer(obj, "dischargesLastYear");
    m.clinicDuty = optObject<ClinicDuty>(obj, "clinicDuty");
    m.dutyRoasters = objectList<DutyRoaster>(json::listOrEmpty(obj, "dutyRoasters"), "dutyRoasters");
    m.erStats = optObject<ERStats>(obj, "erStats");
    m.clinicSelvaraStats = optObject<ClinicSelvaraStats>(obj, "clinicSelvaraStats");
    return m;
}

MoneyTransfer MoneyTransfer::fromJson(const Json &obj)
{
    MoneyTransfer t;
    t.total = real(obj, "total");
    t.tax = real(obj, "tax");
    t.toBePaidOff = real(obj, "toBePaidOff");
    t.paidOff = real(obj, "paidOff");
    t.pending = real(obj, "pending");
    return t;
}

IncidentReferrals IncidentReferrals::fromJson(const Json &obj)
{
    IncidentReferrals r;
    r.rankThisYear = integer(obj, "rankThisYear");
    r.rankPreviousYear = integer(obj, "rankPreviousYear");
    // The one real among integers: a trend may be 3 or 3.5, but a rank written 3.5 fails the
    // record.
    r.trend = real(obj, "trend");
    r.hospitalizationsThisYear = integer(obj, "hospitalizationsThisYear");
    r.hospitalizationsPreviousYear = integer(obj, "hospitalizationsPreviousYear");
    r.patientsThisYear = integer(obj, "patientsThisYear");
    r.patientsPreviousYear = integer(obj, "patientsPreviousYear");
    return r;
}

PricingDetailSmallAmountThreshold PricingDetailSmallAmountThreshold::fromJson(const Json &obj)
{
    PricingDetailSmallAmountThreshold p;
    p.sumAllInvoices = real(obj, "sumAllInvoices");
    p.totalIncidents = integer(obj, "totalIncidents");
    p.sumSmallAmountThresholdInvoices = real(obj, "sumSmallAmountThresholdInvoices");
    p.pendingInvoicesForSmallAmountThreshold = integer(obj, "pendingInvoicesForSmallAmountThreshold");
    return p;
}

AttendanceBook AttendanceBook::fromJson(const Json &obj)
{
    AttendanceBook a;
    a.type = text(obj, "type");
    a.total = integer(obj, "total");
    return a;
}

UserDashboardModel UserDashboardModel::fromJson(const Json &obj)
{
    UserDashboardModel m;
    m.pricingDetailToday = real(obj, "pricingDetailToday");
    m.pricingDetailYesterday = real(obj, "pricingDetailYesterday");
    m.pricingDetailLastMonth = real(obj, "pricingDetailLastMonth");
    m.pricingDetailLastMonthToDate = real(obj, "pricingDetailLastMonthToDate");
    m.moneyTransferLast31Days = optObject<MoneyTransfer>(obj, "moneyTransferLast31Days");
    m.moneyTransferCurrentYear = optObject<MoneyTransfer>(obj, "moneyTransferCurrentYear");
    m.unbilledPricingDetail = real(obj, "unbilledPricingDetail");
    m.unbilledPricingDetailLast12Months = real(obj, "unbilledPricingDetailLast12Months");
    // Unlike the optional blocks around it, an absent one becomes a record of zeros, so a reader
    // of the model cannot tell it from real zeros.
    m.incidentReferrals = optObject<IncidentReferrals>(obj, "incidentReferrals").value_or(IncidentReferrals{});
    m.pricingDetailSmallAmountThreshold =
        optObject<PricingDetailSmallAmountThreshold>(obj, "pricingDetailSmallAmountThreshold");
    const Json *list = json::find(obj, "attendanceBookList");
    // This list is required: absent or null fails the record, while [] passes and gives no rows.
    if (!list || !list->is_array())
        bad("attendanceBookList", "is missing or not a list");
    m.attendanceBookList = objectList<AttendanceBook>(*list, "attendanceBookList");
    return m;
}

namespace dashboard {

Json readEntity(const HttpResponse &reply)
{
    // The status is judged before the body is parsed, so an error page that is not JSON still
    // fails by its status and not as a format error. 412 comes first because it has a text of its
    // own.
    if (reply.statusCode == 412)
        throw OVFailure(FailureKind::Status, QStringLiteral("API response: 412"), 412);
    if (reply.statusCode != 200)
        throw OVFailure(FailureKind::Status, kCommunicationProblem, reply.statusCode);

    const Json body = json::parse(reply.body);
    // A null envelope counts as absent and falls through to the error text below, but one of
    // another kind than object goes to expectObject. The same rule holds for the entity inside it.
    // An entity that is found wins: an "error" beside it is not looked at.
    if (const Json *envelope = json::find(body, "responseEntity"); envelope && !envelope->is_null()) {
        json::expectObject(*envelope, QStringLiteral("\"responseEntity\""));
        if (const Json *entity = json::find(*envelope, "entity"); entity && !entity->is_null())
            return json::expectObject(*entity, QStringLiteral("\"entity\""));
    }
    // No entity: the backend says why, or the reply is simply empty.
    if (const Json *error = json::find(body, "error"); error && error->is_object()) {
        if (const Json *message = json::find(*error, "errorMessage"); message && !message->is_null()) {
            // A message with no text form, or an empty one, falls through to kNoData. {"error":
            // {"errorMessage": "X"}} fails with X, and {} fails with kNoData.
            const QString text = json::textForm(*message).value_or(QString());
            if (!text.isEmpty())
                throw OVFailure(FailureKind::Plain, text);
        }
    }
    throw OVFailure(FailureKind::Plain, kNoData);
}

QUrl dashboardDataUrl() { return service::address(QStringLiteral("/screen/dashboard/v2/data")); }

QUrl dutyRoasterUrl(const QString &sqlDate)
{
    return service::address(QStringLiteral("/screen/dashboard/v2/dutyRoaster?date=") + service::queryValue(sqlDate));
}

QUrl userDashboardUrl(const QString &email)
{
    return service::address(QStringLiteral("/screen/userdashboard/data?user=") + service::queryValue(email));
}

// A failure of the request, the envelope or the record is kept in the task and thrown again where
// the caller awaits it.
QCoro::Task<DashboardModel> loadDashboard()
{
    const QUrl url = dashboardDataUrl();
    const HttpResponse reply = co_await httpClient().get(url);
    co_return DashboardModel::fromJson(readEntity(reply));
}

// The date is taken by value so that the coroutine's frame owns it, whatever becomes of the
// caller's string while the request is out.
QCoro::Task<DashboardModel> loadDutyRoaster(QString sqlDate)
{
    const QUrl url = dutyRoasterUrl(sqlDate);
    const HttpResponse reply = co_await httpClient().get(url);
    co_return DashboardModel::fromJson(readEntity(reply));
}

QCoro::Task<UserDashboardModel> loadUserDashboard()
{
    // Checked before the address is built from identity(), so nothing is sent when nobody is
    // signed in.
    if (!StaffManager::instance().staff())
        throw OVFailure(FailureKind::NotSignedIn, QStringLiteral("Δεν υπάρχει συνδεδεμένος χρήστης."));
    const QUrl url = userDashboardUrl(StaffManager::instance().identity());
    const HttpResponse reply = co_await httpClient().get(url);
    co_return UserDashboardModel::fromJson(readEntity(reply));
}

QString count(qint64 value) { return QString::number(value); }

QString amount(double value)
{
    // A fixed Greek locale, built on first use, keeps the form independent of the machine's
    // settings. There are two decimals whatever the value: 1234567.891 gives "1.234.567,89" and 0
    // gives "0,00".
    static const QLocale greek(QLocale::Greek, QLocale::Greece);
    return greek.toString(value, 'f', 2);
}

} // namespace dashboard
