/*
 * Gives one hospital case as plain text and answers questions about it: whether it matches a
 * search, which role a staff member has in it, and which key identifies it. The values come from a
 * detail record, with the open-case summary filling in for three of them. The search criteria
 * become a request object here, while the last-days limit is a separate test on a discharge date.
 */
#include "ui/screens/n314/n314_case.h"

#include <QDateTime>

#include <array>
#include <utility>

namespace {

QString n314Trimmed(const std::optional<QString> &v)
{
    return v ? v->trimmed() : QString();
}

// The detail wins unless it is blank after trimming: " " in the detail and "A1" in the summary
// give "A1".
QString n314First(const std::optional<QString> &detailValue, const std::optional<QString> &summaryValue)
{
    const QString d = n314Trimmed(detailValue);
    return d.isEmpty() ? n314Trimmed(summaryValue) : d;
}

// Used on both sides of a comparison, so case and outer blanks don't matter.
QString n314Normalized(const QString &text)
{
    return text.trimmed().toLower();
}

// The names a staff member may be recorded under. Blank ones are left out.
QStringList n314UserNames(const legacy::Staff &staff)
{
    QStringList names;
    for (const QString &n : {staff.staffName, staff.staffRealName, staff.staffeMail}) {
        const QString v = n314Normalized(n);
        if (!v.isEmpty())
            names << v;
    }
    return names;
}

} // namespace

QString n314ModeTitle(N314Mode mode)
{
    // No default branch, so a compiler can warn when a new mode lacks its text.
    switch (mode) {
    case N314Mode::mine:
        return QStringLiteral("Με αφορούν");
    case N314Mode::all:
        return QStringLiteral("Περιστατικά");
    case N314Mode::filtered:
        return QStringLiteral("Αποτελέσματα αναζήτησης");
    case N314Mode::search:
        return QStringLiteral("Αναζήτηση περιστατικού");
    }
    return QString();
}

QString n314ModeEmptyText(N314Mode mode)
{
    switch (mode) {
    case N314Mode::mine:
        return QStringLiteral("Δεν βρέθηκαν περιστατικά που σας αφορούν");
    case N314Mode::all:
        return QStringLiteral("Δεν υπάρχουν περιστατικά");
    case N314Mode::filtered:
        return QStringLiteral("Δεν βρέθηκαν περιστατικά");
    case N314Mode::search:
        return QStringLiteral("Πληκτρολογήστε ΝΠΣ ή ασθενή για αναζήτηση");
    }
    return QString();
}

N314Case::N314Case(GetHospResponseData detail, HospCase hospCase) : _detail(std::move(detail)), _hospCase(std::move(hospCase)) {}

// Everything beyond the three copied values stays empty, so roleFor finds no role and the actions
// that need a patient id or an ER number are refused.
N314Case N314Case::fallback(const HospCase &summary)
{
    GetHospResponseData partial;
    partial.hosp = summary.hosp;
    partial.npsCode = summary.npsCode;
    partial.patientName = summary.patientName;
    return N314Case(std::move(partial), summary);
}

QString N314Case::hosp() const { return n314First(_detail.hosp, _hospCase.hosp); }
QString N314Case::npsCode() const { return n314First(_detail.npsCode, _hospCase.npsCode); }
QString N314Case::patientName() const { return n314First(_detail.patientName, _hospCase.patientName); }
QString N314Case::patientId() const { return n314Trimmed(_detail.patient); }
QString N314Case::clinic() const { return n314Trimmed(_detail.clinic); }
QString N314Case::insurance() const { return n314Trimmed(_detail.insurance); }
QString N314Case::familyDoctor() const { return n314Trimmed(_detail.familyDoctor); }
QString N314Case::referralDoctor() const { return n314Trimmed(_detail.referralDoctor); }
QString N314Case::admissionDoctor() const { return n314Trimmed(_detail.admissionDoctor); }
QString N314Case::attendingDoctor() const { return n314Trimmed(_detail.attendingDoctor); }
QString N314Case::realAttendingDoctor() const { return n314Trimmed(_detail.realAttendingDoctor); }
QString N314Case::curatorDoctor() const { return n314Trimmed(_detail.curatorDoctor); }
QString N314Case::supervisorDoctor() const { return n314Trimmed(_detail.supervisorDoctor); }
QString N314Case::mednoteWriter() const { return n314Trimmed(_detail.mednoteWriter); }
QString N314Case::communicationDoctor() const { return n314Trimmed(_detail.communicationDoctor); }
QString N314Case::communicationStaff() const { return n314Trimmed(_detail.communicationStaff); }
QString N314Case::cooperationStaff() const { return n314Trimmed(_detail.cooperationStaff); }
QString N314Case::er() const { return n314Trimmed(_detail.er); }

// Searches 13 values for contained text, so "12" finds "3124". The writer, communication and
// cooperation roles known to roleFor are not searched.
bool N314Case::matchesSearch(const QString &text) const
{
    const QString needle = n314Normalized(text);
    // Without this, blank input would match every case, as any text contains "".
    if (needle.isEmpty())
        return false;
    const std::array<QString, 13> values{hosp(), npsCode(), patientName(), patientId(), clinic(), insurance(),
                                         familyDoctor(), referralDoctor(), admissionDoctor(), attendingDoctor(),
                                         realAttendingDoctor(), curatorDoctor(), supervisorDoctor()};
    for (const QString &v : values)
        if (v.toLower().contains(needle))
            return true;
    return false;
}

// Compares whole names, not parts of them. The table's order decides when several roles fit:
// someone who is both attending and curator gets "Θεράπων".
QString N314Case::roleFor(const legacy::Staff &staff) const
{
    const QStringList names = n314UserNames(staff);
    if (names.isEmpty())
        return QString();
    const std::array<std::pair<const char *, QString>, 9> roles{{
        {"Θεράπων", attendingDoctor()},
        {"Πραγμ. θεράπων", realAttendingDoctor()},
        {"Ιατρός εισαγωγής", admissionDoctor()},
        {"Υπεύθυνος επιμελητής", curatorDoctor()},
        {"Επιθεωρητής", supervisorDoctor()},
        {"Υπόχρεος ενημερωτικού", mednoteWriter()},
        {"Υπεύθυνος επικοινωνίας", communicationDoctor()},
        {"Επικοινωνία", communicationStaff()},
        {"Συνεργάτης", cooperationStaff()},
    }};
    for (const auto &[label, holder] : roles) {
        const QString h = n314Normalized(holder);
        // An unfilled role is skipped before the names are compared.
        if (!h.isEmpty() && names.contains(h))
            return QString::fromUtf8(label);
    }
    return QString();
}

// The prefix keeps a hosp "7" apart from a ΝΠΣ "7". In the last resort, cases with equal patient
// names share a key.
QString N314Case::caseKey() const
{
    if (const QString h = hosp(); !h.isEmpty())
        return QStringLiteral("hosp:") + h;
    if (const QString n = npsCode(); !n.isEmpty())
        return QStringLiteral("nps:") + n;
    return QStringLiteral("patient:") + patientName();
}

QString N314SearchCriteria::likeValue(const QString &name)
{
    const QString t = name.trimmed();
    // A "%" typed by the user is respected: "abc" becomes "%abc%" but "abc%" stays. Blank stays
    // "", so toW300Request leaves the name out instead of sending "%%".
    if (t.isEmpty() || t.contains(QLatin1Char('%')))
        return t;
    return QLatin1Char('%') + t + QLatin1Char('%');
}

Json N314SearchCriteria::toW300Request() const
{
    // Starting from an object keeps the result an object when no criterion is filled in. The days
    // value is not sent either.
    Json map = Json::object();
    const std::array<std::pair<const char *, QString>, 6> entries{{
        {"HospNpsCode", npsCode.trimmed()},
        {"PatientName", likeValue(patientName)},
        {"DateFrom", dateFrom.trimmed()},
        {"DateTo", dateTo.trimmed()},
        {"HospAttendingDoctor", attendingDoctor.trimmed()},
        {"HospCuratorDoctor", curatorDoctor.trimmed()},
    }};
    for (const auto &[key, value] : entries)
        if (!value.isEmpty())
            map[key] = value.toStdString();
    return map;
}

bool n314MatchesDays(const QString &dischargeDate, std::optional<int> days, const QDate &today)
{
    if (!days)
        return true;
    const QString text = dischargeDate.trimmed();
    // No discharge date passes whatever the limit, so this comes before the test for zero days.
    if (text.isEmpty())
        return true;
    if (*days <= 0)
        return false;
    // Tries day/month/year, then an ISO date-time of which only the day is kept, then a plain ISO
    // date. Text that fits none is rejected.
    QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate).date();
    if (!date.isValid())
        date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return false;
    // Both ends count: with 7 days and today 10/03/2024, 03/03/2024 passes, while 02/03/2024 and
    // the future 11/03/2024 do not.
    return date >= today.addDays(-*days) && date <= today;
}
