/*
 * Fakes the mail log's HTTP backend for tests. Building a W57Backend points the app's host at a
 * loopback server, signs a user in and registers a default answer for each route, so a test can
 * use `repository` at once. A test then registers its own list or detail answers, acts, and reads
 * back what the server received. Request bodies stay in ordered JSON so that key order can be
 * compared as well as values.
 */
#pragma once

#include "repositories/mailer_repository.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "support/test_support.h"

#include <memory>

// The mail log's backend on the loopback fixture: the bootstrap, a page of
// entries, one entry, create and update.
struct W57Backend {
    // "Today" is one fixed day for the whole test.
    PinnedClock clock;
    FixtureServer server;
    std::shared_ptr<MailerRepository> repository = std::make_shared<MailerRepository>(std::make_shared<MailerService>());

    // Members are built before this body runs, so the server already has its address when the host
    // is pointed at it.
    W57Backend()
    {
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("dpapadopoulos"));
        // The rows hold awkward cases on purpose: two staff share one name under pk 7 and 9, so a
        // name alone does not pick a person, and one MailerType row has spaces around both
        // description and value.
        server.on("GET", "/screen/w57/data", FixtureServer::Reply::json(R"({"responseEntity": {
            "enums": {
                "YesNo": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}],
                "MailerType": [{"description": "Ενημέρωση", "value": "3"}, {"description": " Υπενθύμιση ", "value": " 4 "}],
                "MailerSendSuccess": [{"description": "Επιτυχία", "value": "1"}, {"description": "Αποτυχία", "value": "0"}]
            },
            "staff": [{"pk": "7", "name": "Παπαδοπούλου Μαρία"}, {"pk": "9", "name": "Παπαδοπούλου Μαρία"},
                      {"pk": "11", "name": "Οικονόμου Ελένη"}]
        }})"));
        setPage(R"({"Data": [], "Metrics": {"rowsTotal": "0", "page": "1", "pageSize": "25"}})");
        setDetail(entry("1001"));
        server.on("POST", "/mailer/w57", FixtureServer::Reply::json(R"({"Data": [{"mailer": "2001"}]})"));
        server.on("POST", "/mailer/w57/update", FixtureServer::Reply::json(R"({"Data": []})"));
    }

    // Mixes value kinds: retryCounter is a number, created is null, comments has outer spaces, and
    // sendDate is day first (10/12/2026 is the 2026-12-10 of sendDateTime).
    static Json entry(const std::string &id, const char *deleted = "")
    {
        return Json{{"mailer", id},
                    {"subject", "Ενημέρωση εξιτηρίου"},
                    {"fromAddress", "noreply@orvanta.test"},
                    {"toAddress", "goneis@example.gr"},
                    {"comments", " αρχικό σχόλιο "},
                    {"errorText", "SMTP 421"},
                    {"sendDate", "10/12/2026"},
                    {"sendDateTime", "2026-12-10T08:15:00"},
                    {"sendSuccess", "0"},
                    {"retryCounter", 2},
                    {"deleted", deleted},
                    {"created", nullptr}};
    }

    // A new entry that passes every rule of the view model.
    static void fillValidCreate(W57MailerLogDetailViewModel &vm)
    {
        vm.updateField("fromAddress", Json("noreply@orvanta.test"));
        vm.updateField("cc", Json("a@b.gr"));
        vm.updateField("mailerTypeDescription", Json("Ενημέρωση"));
        vm.updateField("daemon", Json("1"));
        vm.updateField("sendSuccessDescription", Json("Εκκρεμεί"));
    }

    void setPage(const QByteArray &body) { server.on("POST", "/mailer/w57/list", FixtureServer::Reply::json(body)); }
    void setDetail(const Json &row)
    {
        server.on("POST", "/mailer/w57/detail",
                  FixtureServer::Reply::json(QByteArray::fromStdString(Json{{"Data", Json::array({row})}}.dump())));
    }

    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }
    // Null JSON when nothing was sent to the path; keysOf turns that into an empty list.
    nlohmann::ordered_json lastBodyTo(const QByteArray &path) const
    {
        const auto sent = requestsTo(path);
        return sent.empty() ? nlohmann::ordered_json() : bodyJson(sent.back());
    }
    // Keys in the order sent: {"b":1,"a":2} gives b, a. The body must be an object or null, since
    // key() throws on array elements.
    static QStringList keysOf(const nlohmann::ordered_json &body)
    {
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        return keys;
    }
};
