/*
 * Data-driven and plain Qt Test cases check how the n32 records are built, emptied and copied. The
 * first two tests put a name or a birth date into a PatientRow, pass it through PatientData::from
 * and compare the resulting optionals. The others start from the empty() factories, one checking
 * their defaults and the other applying patches through copyWith. Throughout, an absent optional
 * and an empty string count as different results.
 */
#include "models/hosp/get_hosp_response.h"
#include "models/patient/patient_response.h"
#include "support/test_support.h"
#include "ui/screens/n32/models/n32_records.h"

#include <QTest>

using OptText = std::optional<QString>;

namespace {

struct SplitRow {
    const char *name;
    const char *patientName;
    OptText father;
    OptText mother;
    OptText lastName;
    OptText firstName;
};

// Always yields an engaged optional, so t("") means present but empty text and never equals
// std::nullopt.
OptText t(const char *s) { return QString::fromUtf8(s); }

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with its _data namesake, which supplies
// the rows, so the two names must stay in step.
class TestN32Records : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameSplit_data();
    void nameSplit();
    void dobRewriting_data();
    void dobRewriting();
    void emptyRecords();
    void copyWithNeverClears();
};

void TestN32Records::nameSplit_data()
{
    QTest::addColumn<QString>("patientName");
    QTest::addColumn<OptText>("father");
    QTest::addColumn<OptText>("mother");
    QTest::addColumn<OptText>("lastName");
    QTest::addColumn<OptText>("firstName");
    // Parents are dropped from the end of the name before it is split. With father Π and mother Μ,
    // "Λ Φ Π Μ" loses both and leaves Λ and Φ; in "Λ Φ Μ Π" only the closing Π goes, leaving Λ and
    // "Φ Μ". When the last word matches neither parent, all four words stay and split two and two.
    // Five words give just the first as last name and no first name. A double space counts as an
    // empty word, so "Λ  Φ" gives the first name " Φ" with its leading space.
    const SplitRow rows[] = {
        {"four words with both parents", "Λ Φ Π Μ", t("Π"), t("Μ"), t("Λ"), t("Φ")},
        {"four words without the parents", "Λ Φ Π Μ", t("Χ"), t("Ψ"), t("Λ Φ"), t("Π Μ")},
        {"mother not last keeps the father", "Λ Φ Π Μ", t("Π"), t("Ζ"), t("Λ Φ"), t("Π Μ")},
        {"mother not last, father last", "Λ Φ Μ Π", t("Π"), t("Μ"), t("Λ"), t("Φ Μ")},
        {"three words", "Λ Φ1 Φ2", std::nullopt, std::nullopt, t("Λ"), t("Φ1 Φ2")},
        {"one word", "Λ", std::nullopt, std::nullopt, t("Λ"), std::nullopt},
        {"five words", "Α Β Γ Δ Ε", std::nullopt, std::nullopt, t("Α"), std::nullopt},
        {"empty name", "", std::nullopt, std::nullopt, t(""), std::nullopt},
        {"double space", "Λ  Φ", std::nullopt, std::nullopt, t("Λ"), t(" Φ")},
    };
    // Values are streamed in the order the columns were added, and their types must match, since
    // QFETCH looks a column up by name and checks its type.
    for (const SplitRow &r : rows)
        QTest::newRow(r.name) << QString::fromUtf8(r.patientName) << r.father << r.mother << r.lastName << r.firstName;
}

void TestN32Records::nameSplit()
{
    QFETCH(QString, patientName);
    QFETCH(OptText, father);
    QFETCH(OptText, mother);
    QFETCH(OptText, lastName);
    QFETCH(OptText, firstName);
    PatientRow row;
    row.name = patientName;
    row.fatherName = father;
    row.motherName = mother;
    const PatientData d = PatientData::from(row);
    QCOMPARE(d.lastName, lastName);
    QCOMPARE(d.firstName, firstName);
}

// Only a valid year-month-day date is rewritten. Month 13 in "2012-13-40" makes it no date, so the
// text is expected back unchanged, and an absent date stays absent instead of turning into "".
void TestN32Records::dobRewriting_data()
{
    QTest::addColumn<OptText>("dob");
    QTest::addColumn<OptText>("shown");
    QTest::newRow("backend form") << t("2012-03-01") << t("01/03/2012");
    QTest::newRow("already the form's") << t("01/03/2012") << t("01/03/2012");
    QTest::newRow("empty") << t("") << t("");
    QTest::newRow("absent") << OptText() << OptText();
    QTest::newRow("not a date") << t("2012-13-40") << t("2012-13-40");
}

void TestN32Records::dobRewriting()
{
    QFETCH(OptText, dob);
    QFETCH(OptText, shown);
    PatientRow row;
    row.dob = dob;
    QCOMPARE(PatientData::from(row).dob, shown);
}

void TestN32Records::emptyRecords()
{
    legacy::Staff signedIn;
    signedIn.staffName = QStringLiteral("gpapadopoulos");
    signedIn.staffRealName = QStringLiteral("Γεώργιος Παπαδόπουλος");
    // Has to come before HospData::empty(), which takes the admission doctor from the signed-in
    // staff: the expected value is staffRealName, not staffName.
    StaffManager::instance().setStaff(signedIn);
    const n32::HospData hosp = n32::HospData::empty();
    QVERIFY(!hosp.hosp);
    // The staff lists name the doctor in full, as the staff record does.
    QCOMPARE(hosp.admissionDoctor, t("Γεώργιος Παπαδόπουλος"));
    QCOMPARE(hosp.clinic, t("Ορβάντα"));
    QCOMPARE(hosp.nps, t(""));
    QCOMPARE(hosp.comments, t(""));

    // The patient field itself is absent in an empty record, while its text fields are present and
    // empty.
    const PatientData patient = PatientData::empty();
    QVERIFY(!patient.patient);
    QCOMPARE(patient.motherName, t(""));
    QCOMPARE(patient.familyDoctor, t(""));

    // One code is a JSON string and the other a number; the descriptions expected below require
    // both forms to match an image's type. Types missing from this list, such as 50 and 59, get an
    // empty description.
    const QList<Enum> types{Enum(QStringLiteral("Φύλλο Ασθενούς Τ.Ε.Π."), Json("51")),
                            Enum(QStringLiteral("Ιατρικές οδηγίες"), Json(60))};
    const ERData er = ERData::empty(types);
    QVERIFY(!er.er);
    QCOMPARE(er.date, t(""));
    QCOMPARE(er.erImage1.type, t("50"));
    QCOMPARE(er.erImage1.typeDescription, t(""));
    QCOMPARE(er.erImage2.typeDescription, t("Φύλλο Ασθενούς Τ.Ε.Π."));
    const AdmissionData admission = AdmissionData::empty(types);
    QCOMPARE(admission.admissionImage6.type, t("57"));
    QCOMPARE(admission.admissionImage8.type, t("59"));
    QCOMPARE(admission.admissionImage8.typeDescription, t(""));
    QCOMPARE(admission.admissionImage9.typeDescription, t("Ιατρικές οδηγίες"));
    QCOMPARE(admission.admissionImage9.state, OVStatusValue::unknown);
    QVERIFY(!admission.admissionImage9.medImage && !admission.admissionImage9.image);
}

// A field left unset in a patch keeps its old value, so copyWith({}) returns an equal record and a
// patch of one field leaves the others alone.
void TestN32Records::copyWithNeverClears()
{
    PatientData p = PatientData::empty();
    p.patient = QStringLiteral("10005");
    p.motherName = QStringLiteral("Μαρία");
    const PatientData p2 = p.copyWith({});
    QCOMPARE(p2.patient, t("10005"));
    QCOMPARE(p2.motherName, t("Μαρία"));
    QCOMPARE(p.copyWith(n32Patch(&PatientData::Patch::amka, QStringLiteral("1"))).patient, t("10005"));

    n32::HospData h = n32::HospData::empty();
    h.hosp = QStringLiteral("3051");
    n32::HospData::Patch hp;
    hp.comments = QStringLiteral("σχόλιο");
    const n32::HospData h2 = h.copyWith(hp);
    QCOMPARE(h2.hosp, t("3051"));
    QCOMPARE(h2.comments, t("σχόλιο"));
    QCOMPARE(h2.clinic, h.clinic);

    ERData e = ERData::empty({});
    e.er = QStringLiteral("1201");
    QCOMPARE(e.copyWith(n32Patch(&ERData::Patch::date, QStringLiteral("x"))).er, t("1201"));

    MedImage m = MedImage::empty(QStringLiteral("52"), {});
    m.medImage = QStringLiteral("8901");
    m.googleLink = QStringLiteral("https://docs.example/1");
    const MedImage m2 = m.copyWith(n32Patch(&MedImage::Patch::state, OVStatusValue::warning));
    QCOMPARE(m2.medImage, t("8901"));
    QCOMPARE(m2.googleLink, m.googleLink);
    QCOMPARE(m2.state, OVStatusValue::warning);
    QCOMPARE(m2.type, t("52"));
}

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in a
// source file, not a header.
QTEST_MAIN(TestN32Records)
#include "tst_n32_records.moc"
