#pragma once

#include "utils/http_client.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

// The figures of the dashboard's panels, read strictly: a value of the wrong
// kind fails the whole reply, so a panel is never drawn from half a record.
// Integers must be written without fraction or exponent; a real accepts an
// integer literal too (a backend that sends 0 for 0.0 means the same amount).

struct ClinicDuty {
    QString name;
    QString director;
    QString type;
    static ClinicDuty fromJson(const Json &obj);
};

struct DutyRoaster {
    QString serviceName;
    QString staffName;
    QString specialty;
    QString mobile;
    QString email;
    static DutyRoaster fromJson(const Json &obj);
};

struct ERStats {
    qint64 incidentsToday = 0;
    qint64 incidentsYesterday = 0;
    qint64 incidentsLastYear = 0;
    static ERStats fromJson(const Json &obj);
};

// The incident figures as the ER's, read by the same rule, and the list's.
struct ClinicSelvaraStats : ERStats {
    qint64 listToday = 0;
    qint64 listYesterday = 0;
    qint64 listLastYear = 0;
    static ClinicSelvaraStats fromJson(const Json &obj);
};

struct DashboardModel {
    qint64 remainingPatients = 0;
    qint64 remainingPatientsYesterday = 0;
    qint64 remainingPatientsLastYear = 0;
    qint64 admissions = 0;
    qint64 admissionsYesterday = 0;
    qint64 admissionsLastYear = 0;
    qint64 discharges = 0;
    qint64 dischargesYesterday = 0;
    qint64 dischargesLastYear = 0;
    std::optional<ClinicDuty> clinicDuty;
    QList<DutyRoaster> dutyRoasters;
    std::optional<ERStats> erStats;
    std::optional<ClinicSelvaraStats> clinicSelvaraStats;
    static DashboardModel fromJson(const Json &obj);
};

struct MoneyTransfer {
    double total = 0;
    double tax = 0;
    double toBePaidOff = 0;
    double paidOff = 0;
    double pending = 0;
    static MoneyTransfer fromJson(const Json &obj);
};

struct IncidentReferrals {
    qint64 rankThisYear = 0;
    qint64 rankPreviousYear = 0;
    double trend = 0;
    qint64 hospitalizationsThisYear = 0;
    qint64 hospitalizationsPreviousYear = 0;
    qint64 patientsThisYear = 0;
    qint64 patientsPreviousYear = 0;
    static IncidentReferrals fromJson(const Json &obj);
};

struct PricingDetailSmallAmountThreshold {
    double sumAllInvoices = 0;
    qint64 totalIncidents = 0;
    double sumSmallAmountThresholdInvoices = 0;
    qint64 pendingInvoicesForSmallAmountThreshold = 0;
    static PricingDetailSmallAmountThreshold fromJson(const Json &obj);
};

struct AttendanceBook {
    QString type;
    qint64 total = 0;
    static AttendanceBook fromJson(const Json &obj);
};

struct UserDashboardModel {
    double pricingDetailToday = 0;
    double pricingDetailYesterday = 0;
    double pricingDetailLastMonth = 0;
    double pricingDetailLastMonthToDate = 0;
    std::optional<MoneyTransfer> moneyTransferLast31Days;
    std::optional<MoneyTransfer> moneyTransferCurrentYear;
    double unbilledPricingDetail = 0;
    double unbilledPricingDetailLast12Months = 0;
    IncidentReferrals incidentReferrals;
    std::optional<PricingDetailSmallAmountThreshold> pricingDetailSmallAmountThreshold;
    QList<AttendanceBook> attendanceBookList;
    static UserDashboardModel fromJson(const Json &obj);
};

namespace dashboard {

inline const QString kCommunicationProblem = QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");
// A 200 that carries neither an entity nor the backend's own error message.
inline const QString kNoData = QStringLiteral("Η απάντηση του server δεν περιέχει δεδομένα.");

// The entity of a panel's reply by the envelope rule: 200 with
// {"responseEntity": {"entity": {...}}} gives the entity; 200 without one fails
// with the backend's "errorMessage"; 412 fails with "API response: 412"; any
// other status with the communication text. Throws OVFailure.
Json readEntity(const HttpResponse &reply);

// The three loads. Each sends one GET through the shared client, built on the
// current host, and throws OVFailure when the load fails.
QUrl dashboardDataUrl();
QUrl dutyRoasterUrl(const QString &sqlDate);
QUrl userDashboardUrl(const QString &email);
QCoro::Task<DashboardModel> loadDashboard();
QCoro::Task<DashboardModel> loadDutyRoaster(QString sqlDate);
// The signed-in staff member's figures; fails when nobody is signed in.
QCoro::Task<UserDashboardModel> loadUserDashboard();

// Written forms of the figures.
QString count(qint64 value);             // 1234 → "1234"
QString amount(double value);            // 1234.5 → "1.234,50"
// Other real figures (a trend) are written by Utils::formatReal.

} // namespace dashboard
