/*
 * Finds out from the backend whether an ER visit belongs to a given patient. Its three lookups
 * send one request apiece and keep three outcomes apart: the record, nothing when the reply has
 * neither rows nor errors, and a failure whose text can be shown to the user. judge works on a
 * visit already read, and sends a request of its own only when the row does not name the patient
 * and the caller gave no AMKA. The object keeps nothing but its repositories, so no lookup depends
 * on an earlier one.
 */
#include "ui/core/view_model/ov_visit_of_stay.h"

#include "registry.h"
#include "models/er/get_er_response.h"
#include "models/grid/grid_envelope.h"
#include "models/patient/patient_request.h"
#include "models/patient/patient_response.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/patients_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/core/widgets/ov_error.h"

#include <algorithm>

namespace {

Error ovVisitOfStayFailure(const QString &why) { return Error(FailureKind::Plain, why); }

// A query's reply read as R, or why it could not be, in the user's words.
template <typename R>
Result<R> ovVisitOfStayRead(const Result<Json> &reply)
{
    // The error is rebuilt around its user text, so callers can hand it on as it is.
    if (reply.isError())
        return Result<R>(ovVisitOfStayFailure(OVError::userText(reply.error())));
    // A throw from fromJson becomes an ordinary failure here, so the lookups need no guard of
    // their own for a malformed reply.
    try {
        return Result<R>(Ok<R>{R::fromJson(reply.value())});
    } catch (...) {
        return Result<R>(ovVisitOfStayFailure(OVError::userText(Error::fromCurrentException())));
    }
}

QString ovVisitOfStayAmka(const QString &amka) { return amka.isEmpty() ? QStringLiteral("κενό") : amka; }

} // namespace

OVVisitOfStay::OVVisitOfStay(std::shared_ptr<PatientsRepository> patients, std::shared_ptr<ERRepository> visits,
                             std::shared_ptr<HospRepository> stays)
    : _patients(std::move(patients)), _visits(std::move(visits)), _stays(std::move(stays))
{
}

OVVisitOfStay OVVisitOfStay::fromRegistry(Registry &r)
{
    return OVVisitOfStay(r.get<PatientsRepository>(), r.get<ERRepository>(), r.get<HospRepository>());
}

std::optional<qint64> OVVisitOfStay::codeNumber(const QString &code)
{
    // all_of holds for an empty text, hence the separate test. Comparing with '0' to '9' also
    // turns away signs, inner spaces and the digits of other scripts.
    if (code.isEmpty() || !std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // Digits alone can still be too many for a qint64: toLongLong then clears whole, and the code
    // names nothing. "000" converts to 0 and is refused by the range test.
    bool whole = false;
    const qint64 number = code.toLongLong(&whole);
    if (!whole || number <= 0)
        return std::nullopt;
    return number;
}

QCoro::Task<Result<std::optional<OVVisitOfStay::Visit>>> OVVisitOfStay::visit(qint64 number)
{
    using Found = Result<std::optional<Visit>>;
    const Result<Json> answered = co_await _visits->searchWithER(QString::number(number));
    const Result<GetERResponse> reply = ovVisitOfStayRead<GetERResponse>(answered);
    if (reply.isError())
        co_return Found(reply.error());
    const GetERResponse &read = reply.value();
    // Codes are compared as numbers, so a row with "07102" answers for 7102. A row whose code
    // cannot be read gives an empty optional, which equals no number. A matching row is taken even
    // when the reply also carries errors.
    for (const GetERResponseData &row : std::as_const(read.data))
        if (codeNumber(row.er.value_or(QString()).trimmed()) == number)
            co_return Found(Ok<std::optional<Visit>>{
                Visit{codeNumber(row.patient.value_or(QString()).trimmed()), row.erAmka.value_or(QString()).trimmed()}});
    // Only an answer with no visit and no error is a "no".
    if (!read.errors.isEmpty()) {
        QStringList codes;
        for (const GetERResponseError &e : std::as_const(read.errors))
            codes << e.code;
        co_return Found(ovVisitOfStayFailure(codes.join(QLatin1Char('\n'))));
    }
    // Rows came, but none is the visit asked for. Answering "no such visit" would be a claim the
    // reply does not make, so this is a failure.
    if (!read.data.isEmpty())
        co_return Found(ovVisitOfStayFailure(OVError::kUnreadableReplyText));
    co_return Found(Ok<std::optional<Visit>>{std::nullopt});
}

QCoro::Task<Result<std::optional<OVVisitOfStay::Stay>>> OVVisitOfStay::stay(qint64 number)
{
    using Found = Result<std::optional<Stay>>;
    const Json request{{"Hosp", json::str(QString::number(number))}};
    const Result<W300ReadEnvelope> reply = co_await _stays->getW300Detail(request);
    if (reply.isError())
        co_return Found(ovVisitOfStayFailure(OVError::userText(reply.error())));
    // Unlike in visit, the messages are looked at before the rows: a failure among them wins even
    // over a matching row.
    if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(reply.value().errors)))
        co_return Found(ovVisitOfStayFailure(failure->message()));
    // A row that leaves its id out is the one asked for; one of another stay is no answer.
    for (const Json &row : std::as_const(reply.value().rows))
        if (const std::optional<qint64> id = codeNumber(json::textFormOf(row, "hosp").trimmed()); !id || *id == number)
            co_return Found(Ok<std::optional<Stay>>{Stay{codeNumber(json::textFormOf(row, "hospPatient").trimmed())}});
    // Rows that all carry another stay's id say nothing of this one, so the outcome is a failure
    // and not an empty answer.
    if (!reply.value().rows.isEmpty())
        co_return Found(ovVisitOfStayFailure(OVError::kUnreadableReplyText));
    co_return Found(Ok<std::optional<Stay>>{std::nullopt});
}

QCoro::Task<Result<std::optional<QString>>> OVVisitOfStay::patientAmka(qint64 number)
{
    using Found = Result<std::optional<QString>>;
    GetPatientRequest request;
    request.top = QStringLiteral("1");
    request.filter = GetPatientRequestFilter{};
    request.filter->patient = QString::number(number);
    Json map = request.toJson();
    const Result<Json> answered = co_await _patients->getPatient(map);
    const Result<PatientResponse> reply = ovVisitOfStayRead<PatientResponse>(answered);
    if (reply.isError())
        co_return Found(reply.error());
    const PatientResponse &read = reply.value();
    for (const PatientRow &row : std::as_const(read.data)) {
        bool ok = false;
        // toLongLong gives 0 for text it cannot read, so ok must hold too, or such a row would
        // match a number of 0. The conversion stands left of && because it is what sets ok.
        if (row.patient.value_or(QString()).trimmed().toLongLong(&ok) == number && ok)
            co_return Found(Ok<std::optional<QString>>{row.amka.value_or(QString()).trimmed()});
    }
    // Only an answer with no patient and no error is a "no".
    if (!read.errors.isEmpty())
        co_return Found(ovVisitOfStayFailure(read.errors.join(QLatin1Char('\n'))));
    if (!read.data.isEmpty())
        co_return Found(ovVisitOfStayFailure(OVError::kUnreadableReplyText));
    co_return Found(Ok<std::optional<QString>>{std::nullopt});
}

QCoro::Task<Result<OVVisitOfStay::Verdict>> OVVisitOfStay::judge(qint64 patient, std::optional<QString> amka, Visit visit)
{
    using Judged = Result<Verdict>;
    // A visit that names no patient holds an empty optional, which never equals a number, and so
    // goes on to the AMKAs.
    if (visit.patient == patient)
        co_return Judged(Ok<Verdict>{Verdict{}});
    // An empty AMKA that was passed in counts as given: no request is sent, and the AMKAs cannot
    // match.
    if (!amka) {
        const Result<std::optional<QString>> found = co_await patientAmka(patient);
        if (found.isError())
            co_return Judged(found.error());
        // A patient the backend does not know is treated like one without an AMKA.
        amka = found.value().value_or(QString());
    }
    // Two missing AMKAs are equal as texts but tie nobody, so an empty one never matches. With
    // patient 5, a row naming patient 9 is still Ours when both AMKAs are the same non-empty text.
    if (!amka->isEmpty() && *amka == visit.amka)
        co_return Judged(Ok<Verdict>{Verdict{}});
    if (visit.patient)
        co_return Judged(Ok<Verdict>{Verdict{Kind::AnotherPatient, visit.patient, visit.amka, *amka}});
    co_return Judged(Ok<Verdict>{Verdict{Kind::AmkasDiffer, std::nullopt, visit.amka, *amka}});
}

QString OVVisitOfStay::amkasText(const Verdict &verdict)
{
    return QStringLiteral("επίσκεψη: %1, ασθενής: %2")
        .arg(ovVisitOfStayAmka(verdict.visitAmka), ovVisitOfStayAmka(verdict.patientAmka));
}
