#pragma once

#include "models/hosp/get_hosp_response.h"
#include "models/legacy/staff.h"
#include "models/patient/hosp_case.h"
#include "utils/json.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// A search row's value in its text form, trimmed; "" when missing.
inline QString n314RowText(const Json &row, const char *key)
{
    return json::textFormOf(row, key).trimmed();
}

// The four lists of the case search, in tab order.
enum class N314Mode { mine, all, filtered, search };

QString n314ModeTitle(N314Mode mode);
QString n314ModeEmptyText(N314Mode mode);

// One case: the hospitalization's detail record and its open-case summary.
// Every accessor is trimmed text, "" where the value is missing.
class N314Case {
public:
    N314Case(GetHospResponseData detail, HospCase hospCase);
    // A case whose lookup found nothing: its detail holds the summary's three
    // values only.
    static N314Case fallback(const HospCase &summary);

    const GetHospResponseData &detail() const { return _detail; }
    const HospCase &hospCase() const { return _hospCase; }

    QString hosp() const;
    QString npsCode() const;
    QString patientName() const;
    QString patientId() const;
    QString clinic() const;
    QString insurance() const;
    QString familyDoctor() const;
    QString referralDoctor() const;
    QString admissionDoctor() const;
    QString attendingDoctor() const;
    QString realAttendingDoctor() const;
    QString curatorDoctor() const;
    QString supervisorDoctor() const;
    QString mednoteWriter() const;
    QString communicationDoctor() const;
    QString communicationStaff() const;
    QString cooperationStaff() const;
    QString er() const;

    // Whether one of the searched values holds the text (both lower case).
    bool matchesSearch(const QString &text) const;
    // The label of the first of the nine roles the staff member holds, or "".
    QString roleFor(const legacy::Staff &staff) const;
    bool concerns(const legacy::Staff &staff) const { return !roleFor(staff).isEmpty(); }
    // "hosp:…", else "nps:…", else "patient:…".
    QString caseKey() const;

private:
    GetHospResponseData _detail;
    HospCase _hospCase;
};

// The search form's values as typed.
struct N314SearchCriteria {
    QString npsCode;
    std::optional<int> days;
    QString patientName;
    QString amka;
    QString dateFrom; // "dd/MM/yyyy"
    QString dateTo;   // "dd/MM/yyyy"
    QString attendingDoctor;
    QString curatorDoctor;

    // The hospitalization search's filter: non-empty trimmed texts only, in a
    // fixed order; the AMKA never goes here.
    Json toW300Request() const;
    // A name without "%" is searched as contained text.
    static QString likeValue(const QString &name);
};

// The client-side last-days rule on a discharge date ("dd/MM/yyyy" or ISO).
bool n314MatchesDays(const QString &dischargeDate, std::optional<int> days, const QDate &today);
