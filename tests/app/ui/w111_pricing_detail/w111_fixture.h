/*
 * Stands in for the server of the register tests: it points the app's host at a loopback server,
 * fixes the clock, signs a user in and registers default replies. Tests build it before the page
 * or view model, because those take their dates and data from it. They may then change a reply
 * through the setters, let the code under test run, and read back what was posted. The clock and
 * host overrides reach beyond the object, so one instance at a time should be in use.
 */
#pragma once

#include "repositories/pricing_detail_repository.h"
#include "support/test_support.h"
#include "utils/clock.h"

#include <memory>

// The billing-line register's backend on the loopback fixture: the
// bootstrap, a page of lines, one line, and the write endpoint.
struct W111Backend {
    FixtureServer server;
    // Made by a member initializer, so it exists before the constructor body sets the clock and
    // the host.
    std::shared_ptr<PricingDetailRepository> repository =
        std::make_shared<PricingDetailRepository>(std::make_shared<PricingDetailService>());

    // "Now" for every default date of these tests.
    static QDateTime fixedNow() { return QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0)); }

    W111Backend()
    {
        // Fixes the start of the default window too: six days before 15 December 2026 is the 9th.
        Clock::setOverride([] { return fixedNow(); });
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("dpapadopoulos"));
        // The price categories are out of alphabetical order and two share a description under
        // different values, A and A2, so a description alone does not identify one.
        server.on("GET", "/screen/w111/data", FixtureServer::Reply::json(R"({"responseEntity": {
            "enums": {
                "PricingStatus": [{"description": "Ανοιχτή", "value": "OPEN"}, {"description": "Εξοφλήθηκε", "value": "PAID"}],
                "YesNo": [{"description": "ΝΑΙ", "value": "ΝΑΙ"}, {"description": "ΟΧΙ", "value": "ΟΧΙ"}],
                "TypeOfPay": [{"description": "Μετρητά", "value": "1"}, {"description": "Κάρτα", "value": "2"}],
                "PriceCategory": [{"description": "Κατηγορία Β", "value": "B"}, {"description": "Κατηγορία Α", "value": "A"},
                                  {"description": "Κατηγορία Α", "value": "A2"}]
            },
            "staff": [{"pk": 101, "name": "Γεώργιος Παπαδόπουλος"}, {"pk": 102, "name": "Μαρία Νικολάου"}],
            "doctors": [{"pk": 201, "name": "Δρ. Σπυρίδων Λαμπρόπουλος"}],
            "insurances": [{"pk": 1, "name": "ΕΟΠΥΥ"}],
            "clinics": [{"pk": 1, "name": "Α΄ Παιδιατρική Κλινική"}],
            "mailers": [{"pk": 9001, "name": "Εξιτήριο ασθενούς"}]
        }})"));
        setPage(Json::array({line("70001")}), R"({"rowsTotal": "1", "page": "1", "pageSize": "50"})");
        setDetail(line("70001"));
        setWrite(R"({"Data": [], "Metrics": {}})");
    }
    // An empty function takes the clock override away, so the fixed date does not reach code that
    // runs after the test.
    ~W111Backend() { Clock::setOverride({}); }

    // An empty id gives a line whose pricingDetail is null; other ids are sent as numbers, so
    // "70001" becomes 70001. std::stoll throws on text that does not begin with a number.
    static Json line(const std::string &id, const char *deleted = "")
    {
        return Json{{"pricingDetail", id.empty() ? Json(nullptr) : Json(std::stoll(id))},
                    {"pricingDetailDate", "2024-03-05T14:30:00"},
                    {"hospNpsCode", "Ν64-2231"},
                    {"pricingDetailRecipient", 101},
                    {"pricingDetailRecipientName", "Γεώργιος Παπαδόπουλος"},
                    {"pricingDetailTypeOfPay", "1"},
                    {"pricingDetailPriceCategory", "A"},
                    {"pricingDetailQuantity", 3},
                    {"pricingDetailPrice", 180.0},
                    {"pricingDetailTotal", 540.5},
                    {"pricingDetailComments", "αρχικό"},
                    {"pricingDetailCollectionDate", "2024-03-07"},
                    {"hospPatientName", "Παπαδάκης Νίκος"},
                    {"deleted", deleted}};
    }

    // The metrics must be valid JSON text, since parse() throws otherwise. Their values are
    // strings in these tests, as in "rowsTotal": "200".
    void setPage(const Json &rows, const char *metrics)
    {
        const Json reply{{"Data", rows}, {"Metrics", Json::parse(metrics)}};
        server.on("POST", "/pricingDetail/list", FixtureServer::Reply::json(QByteArray::fromStdString(reply.dump())));
    }
    void setDetail(const Json &row)
    {
        // A null row stands for a line that is not found: the reply then has an empty Data array,
        // not an array holding null.
        const Json rows = row.is_null() ? Json::array() : Json::array({row});
        server.on("POST", "/pricingDetail/detail",
                  FixtureServer::Reply::json(QByteArray::fromStdString(Json{{"Data", rows}}.dump())));
    }
    // The reply is passed on as given, without the Data wrapping the other setters add, and the
    // status lets a test answer with a failure.
    void setWrite(const QByteArray &reply, int status = 200)
    {
        server.on("POST", "/pricingDetail", FixtureServer::Reply::json(reply, status));
    }

    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }
    nlohmann::ordered_json lastBodyTo(const QByteArray &path) const
    {
        const auto sent = requestsTo(path);
        // The latest request wins. When nothing was posted to the path the result is a null JSON
        // value, for which keysOf() gives an empty list.
        return sent.empty() ? nlohmann::ordered_json() : bodyJson(sent.back());
    }
    // ordered_json keeps its keys in the order they came, so the list can be used to check the
    // order as well as the presence of keys.
    static QStringList keysOf(const nlohmann::ordered_json &body)
    {
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        return keys;
    }
};
