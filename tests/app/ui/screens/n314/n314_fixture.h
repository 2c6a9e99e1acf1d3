/*
 * Answers the case search's requests from a loopback server and hands out view models built on
 * real repositories and services. Tests set rows, failing statuses and a delay on the backend, and
 * then run a load or open a page. The detail handler looks these values up at each request, while
 * the list replies are built when their setter runs and stay as they are until it runs again. The
 * requests the server received can be read back in order.
 */
#pragma once

#include "repositories/hosp_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "support/loopback_backend.h"
#include "support/test_support.h"
#include "ui/screens/n314/n314_view_model.h"

#include <QMap>

#include <memory>

// The case search's backend on the loopback fixture: the open cases, one
// hospitalization lookup per NPS code (rows, or a status), the hospitalization
// search, the AMKA lookup and the attending doctors.
struct N314Backend : LoopbackBackend {
    // NPS code → the detail rows (a JSON array text) or a failing status.
    QMap<std::string, nlohmann::ordered_json> detailRows;
    // A status set for a code wins over rows set for the same code.
    QMap<std::string, int> detailStatus;
    // Read at each request, so a change holds from the next lookup on.
    int detailDelayMs = 0;

    N314Backend() : LoopbackBackend(QStringLiteral("gpapadopoulos"), QStringLiteral("g.papadopoulos@orvanta.test"))
    {
        server.on("POST", "/hosp/detail", [this](const FixtureServer::Request &r) {
            const std::string code = bodyJson(r).value("HospNpsCode", std::string());
            // A code with no rows set gets a successful reply with an empty Data array, not a
            // failure.
            FixtureServer::Reply reply = FixtureServer::Reply::json(hospReply(detailRows.value(code, nlohmann::ordered_json::array())));
            if (detailStatus.contains(code))
                reply = FixtureServer::Reply::withStatus(detailStatus.value(code));
            // Set last: a failing status replaces the whole reply, and a delay set before that
            // would be lost with it.
            reply.delayMs = detailDelayMs;
            return reply;
        });
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(QByteArray("[]")));
        setW300Rows(nlohmann::ordered_json::array());
    }

    static QByteArray hospReply(const nlohmann::ordered_json &rows)
    {
        nlohmann::ordered_json r = {{"Data", rows}, {"Errors", nlohmann::ordered_json::array()},
                                    {"Warnings", nlohmann::ordered_json::array()}, {"Info", nlohmann::ordered_json::array()}};
        return QByteArray::fromStdString(r.dump());
    }

    // A detail row with the three identifying values and any further keys.
    static nlohmann::ordered_json detail(const std::string &hosp, const std::string &code, const std::string &name,
                                         nlohmann::ordered_json more = nlohmann::ordered_json::object())
    {
        nlohmann::ordered_json row = {{"Hosp", hosp}, {"HospNpsCode", code}, {"PatientName", name}};
        // Later keys overwrite the three above: detail("1", ...) with {"Hosp", " 3051 "} in more
        // gives a row whose Hosp is " 3051 ".
        for (auto it = more.begin(); it != more.end(); ++it)
            row[it.key()] = it.value();
        return row;
    }

    void setOpenCases(const nlohmann::ordered_json &cases, int delayMs = 0)
    {
        auto reply = FixtureServer::Reply::json(QByteArray::fromStdString(cases.dump()));
        reply.delayMs = delayMs;
        server.on("GET", "/patients/no_discharge", reply);
    }

    void setW300Rows(const nlohmann::ordered_json &rows, const nlohmann::ordered_json &errors = nlohmann::ordered_json::array(),
                     const nlohmann::ordered_json &warnings = nlohmann::ordered_json::array())
    {
        // rowsTotal is counted from rows, so the two agree whatever a test passes.
        nlohmann::ordered_json r = {{"Data", rows}, {"Metrics", {{"rowsTotal", rows.size()}}}, {"Errors", errors},
                                    {"Warnings", warnings}, {"Info", nlohmann::ordered_json::array()}};
        server.on("POST", "/hosp/w300/list", FixtureServer::Reply::json(QByteArray::fromStdString(r.dump())));
    }

    std::shared_ptr<N314ViewModel> makeViewModel() const
    {
        return std::make_shared<N314ViewModel>(std::make_shared<HospRepository>(std::make_shared<HospService>()),
                                               std::make_shared<PatientsRepository>(std::make_shared<PatientsService>()),
                                               std::make_shared<StaffRepository>(std::make_shared<StaffService>()));
    }

    // The NPS codes looked up, in order.
    QStringList lookedUp() const
    {
        QStringList out;
        // A body without a code adds an empty string, so the list is as long as the number of
        // requests.
        for (const auto &r : requestsTo("/hosp/detail"))
            out << QString::fromStdString(bodyJson(r).value("HospNpsCode", std::string()));
        return out;
    }
};

// "npsCode/hosp" of each case, in order.
inline QStringList n314Keys(const QList<N314Case> &cases)
{
    QStringList out;
    for (const N314Case &c : cases)
        out << c.npsCode() + QLatin1Char('/') + c.hosp();
    return out;
}
