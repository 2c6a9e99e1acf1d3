/*
 * Builds the JSON bodies that the dashboard tests serve from their fixture server. Each entity
 * builder returns a fresh, mutable object, so a test can erase or null a section before envelope()
 * wraps it and turns it into bytes. The tests compare these figures literally, so a number changed
 * here needs its expectation changed there.
 */
#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

// Sample replies of the dashboard's three endpoints.
namespace dashboard_test {

inline nlohmann::ordered_json panelEntity()
{
    return nlohmann::ordered_json::parse(R"({
        "remainingPatients": 12, "remainingPatientsYesterday": 11, "remainingPatientsLastYear": 9,
        "admissions": 4, "admissionsYesterday": 3, "admissionsLastYear": 2,
        "discharges": 5, "dischargesYesterday": 6, "dischargesLastYear": 1234,
        "erStats": {"incidentsToday": 42, "incidentsYesterday": 57, "incidentsLastYear": 38},
        "clinicSelvaraStats": {"incidentsToday": 9, "incidentsYesterday": 11, "incidentsLastYear": 8, "listYesterday": 4}
    })");
}

// Adds the roster's keys to a full panel record, because the roster panel rejects a reply without
// those figures. With rows at 0 the list is empty, 1 gives the complete contact only, and 2 or
// more adds a second contact whose mobile is empty and whose email is null.
inline nlohmann::ordered_json rosterEntity(const char *clinic, int rows = 2)
{
    auto e = panelEntity();
    e["clinicDuty"] = {{"name", clinic}, {"director", "Ν. Αλεξίου"}, {"type", "Γενική εφημερία"}, {"date", "x"}};
    auto list = nlohmann::ordered_json::array();
    if (rows > 0)
        list.push_back({{"serviceName", "Εφημερεύων παιδίατρος"}, {"staffName", "Γεώργιος Παπαδόπουλος"},
                        {"specialty", "Παιδίατρος"}, {"mobile", "6912345678"}, {"email", "g.p@orvanta.test"}});
    if (rows > 1)
        list.push_back({{"serviceName", "Υπεύθυνη νοσηλεύτρια"}, {"staffName", "Μαρία Νικολάου"},
                        {"specialty", nullptr}, {"mobile", ""}, {"email", nullptr}});
    e["dutyRoasters"] = list;
    return e;
}

inline nlohmann::ordered_json userEntity()
{
    // The number of decimals varies on purpose of the format checks: 1234567.891 must come out as
    // 1.234.567,89 and the integer 0 of "pending" as 0,00.
    return nlohmann::ordered_json::parse(R"({
        "pricingDetailToday": 0.0, "pricingDetailYesterday": 1250.5, "pricingDetailLastMonth": 1234567.891,
        "pricingDetailLastMonthToDate": 9310.4,
        "moneyTransferLast31Days": {"total": 15600.0, "tax": 3120.0, "toBePaidOff": 2480.5, "paidOff": 9999.5, "pending": 0},
        "moneyTransferCurrentYear": null,
        "unbilledPricingDetail": 7420.3, "unbilledPricingDetailLast12Months": 6890.0,
        "incidentReferrals": {"rankThisYear": 3, "rankPreviousYear": 5, "trend": 2.0, "hospitalizationsThisYear": 48,
                              "hospitalizationsPreviousYear": 41, "patientsThisYear": 112, "patientsPreviousYear": 97},
        "pricingDetailSmallAmountThreshold": {"sumAllInvoices": 8650.2, "totalIncidents": 27,
                                              "sumSmallAmountThresholdInvoices": 640.0, "pendingInvoicesForSmallAmountThreshold": 9},
        "attendanceBookList": [{"type": "Εφημερίες", "total": 6}, {"type": "Άδεια", "total": 2}]
    })");
}

inline QByteArray envelope(const nlohmann::ordered_json &entity)
{
    // An explicit null error accompanies the entity; the failing replies are written out by the
    // tests that need them.
    const nlohmann::ordered_json e = {{"responseEntity", {{"entity", entity}}}, {"error", nullptr}};
    return QByteArray::fromStdString(e.dump());
}

} // namespace dashboard_test
