#pragma once

// The legacy read rule: how the dataset services and the form pages read the
// backend's older envelope {"responseEntity": data, "error": {"errorMessage": text}}.
//
// Every failure is an OVFailure that keeps the reply's HTTP status, so a screen
// decides on the upgrade notice by the status, not by searching the text.

#include "utils/http_client.h"
#include "utils/json.h"

#include <QString>
#include <QUrl>
#include <qcorotask.h>

namespace legacy {

// What a description or reference-data read reports for any failure but 412
// and the backend's own error text.
QString communicationProblem();

// What the reply is read as.
enum class LegacyShape {
    Data,   // a description or reference data: the value under "responseEntity"
    Page,   // a dataset page: "totalRecords" and the rows held as text in "json"
    Detail, // a dataset detail: the rows held as text in "json"
};

// Rows are read by key, never written back: they are parsed without keeping
// their keys' order, which costs less than half as much for a page.
using LegacyRows = nlohmann::json;

struct LegacyReply {
    Json data;                               // Data: the value under "responseEntity"
    qint64 totalRecords = 0;                 // Page: 0 when the reply does not say
    LegacyRows rows = LegacyRows::array();   // Page, Detail: row objects, in the reply's order
};

// The one reading of a legacy reply:
// - 412 fails with "API response: 412";
// - another status than 200 fails with the communication text (Data) or the
//   reply body's head (Page, Detail; shownHead);
// - a 200 without "responseEntity" fails with the head of
//   "error"."errorMessage" when the reply has one; without either, Data fails as malformed and Page or Detail
//   give an empty page;
// - Page and Detail decode "json" a second time: it must be text holding an
//   array of objects.
LegacyReply readLegacy(LegacyShape shape, const HttpResponse &reply);

// GET of a description or reference data, read by the rule. A lost
// connection or a reply that is not JSON fails with the communication text
// (keeping its kind); 412 and the backend's error text stay as they are.
QCoro::Task<Json> getLegacyData(QUrl url);

// Re-raises the failure in flight with the communication text, unless it is
// 412 or the backend's own error text. Call from a catch block only.
[[noreturn]] void rethrowAsCommunicationProblem();

} // namespace legacy
