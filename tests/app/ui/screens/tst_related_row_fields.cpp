// The row tables of the referral, debit-note, medical-act and
// information-sheet datasets, read as the backend sends their rows.
#include "ui/screens/n26/n26_fields.h"
#include "ui/screens/n34/n34_fields.h"
#include "ui/screens/n80/n80_fields.h"
#include "ui/screens/n82/n82_fields.h"
#include "utils/result.h"

#include <QTest>

#include <functional>
#include <vector>

using namespace legacy;

namespace {

using RowJson = nlohmann::ordered_json;

// A full row of each dataset as the backend sends it.
RowJson referralRow()
{
    // Each inner pair of a string and a value makes the whole list a JSON object, not an array.
    // The headers are matched exactly, trailing star included: here the patient column has no
    // star, and a case below that adds one expects an empty patient.
    return {{"Consultation", 7},
            {"Ημερομηνία πρόσκλησης*", "12/03/2026"},
            {"Ειδικός ιατρός*", "Καρδιολόγος Αλεξίου"},
            {"Ονοματεπώνυμο παιδιού", "Μαρία Κωνσταντίνου"}};
}

RowJson debitNoteRow()
{
    // The code header carries a star in this dataset but not in the medical act rows, so a header
    // cannot be copied from one row function to another.
    return {{"NotePDF", 31},
            {"Ονοματεπώνυμο παιδιού", "Νίκος Παππάς"},
            {"Κωδικός ΝΠΣ*", "2026/0142"},
            {"Θάλαμος", "Θάλαμος 3"},
            {"Υπεύθυνος επιμελητής", "Ελένη Ράπτη"},
            {"PDF link", "https://drive.example/note31"}};
}

RowJson medicalActRow()
{
    // The date header is spelled without the accent on its first word. Correcting the spelling
    // would break the match: a case below moves the value under the accented form and expects an
    // empty executionDate.
    return {{"MedProcedure", 905},
            {"Κωδικός ΝΠΣ", "2026/0077"},
            {"Ονοματεπώνυμο παιδιού*", "Άννα Δήμου"},
            {"Ημερομηνια εκτέλεσης*", "02/02/2026 10:15"},
            {"Εκτελέσας ιατρός*", "Γ. Παπαδόπουλος"},
            {"Ιατρική πράξη*", "Οσφυονωτιαία παρακέντηση"}};
}

RowJson sheetRow()
{
    return {{"MednoteDoc", 58},
            {"link*", "https://docs.example/sheet58"},
            {"Ονομα Ασθενή", "Πέτρος Λάμπρου"},
            {"Οικογενειακός παιδίατρος", "Σ. Μαυρίδης"},
            {"Δημιουργία αρχείου", "05/01/2026"},
            {"Κωδικός ΝΠΣ*", "2026/0009"}};
}

// One check: build a row, alter it, read it through a table and compare one field's text. A case
// either names the exact text expected or demands that the whole row be refused.
struct FieldCase {
    const char *name;
    const RowFieldTable &(*table)();
    // A function rather than a stored row, so every case starts from a fresh full row and its
    // change cannot leak into the next one.
    RowJson (*row)();
    // Edits the row in place before it is read. It is a std::function because setTo and dropKey
    // return lambdas with captures, which a plain function pointer cannot hold.
    std::function<void(RowJson &)> change;
    // The field's name in the table, not the backend's column header.
    const char *field;
    // "fails" when the row must be refused.
    const char *expected;
};

void keepRow(RowJson &) {}

// Overwrites the column if it is present and adds it otherwise. Passing nullptr leaves the column
// in place with a JSON null, which is a different input from dropKey. Only the key's pointer is
// captured, so pass a string literal or something else that outlives the case list.
std::function<void(RowJson &)> setTo(const char *key, RowJson value)
{
    return [key, value](RowJson &row) { row[key] = value; };
}

std::function<void(RowJson &)> dropKey(const char *key)
{
    return [key](RowJson &row) { row.erase(key); };
}

const std::vector<FieldCase> &fieldCases()
{
    // The cases pin these rules. The key must be an integer: "7" as text, 31.5, null and a missing
    // key are all refused, even when the case asks for another field such as patient. Other
    // columns are lenient: absent or null reads as empty text, the number 4711 as "4711" and true
    // as "true". A header differing by a star or an accent counts as a different column, so its
    // field reads as empty.
    static const std::vector<FieldCase> cases{
        {"referral key", n26Fields, referralRow, keepRow, "consultationPk", "7"},
        {"referral invitation date", n26Fields, referralRow, keepRow, "invitationDate", "12/03/2026"},
        {"referral specialist", n26Fields, referralRow, keepRow, "specialtyDoctor", "Καρδιολόγος Αλεξίου"},
        {"referral patient", n26Fields, referralRow, keepRow, "patient", "Μαρία Κωνσταντίνου"},
        {"referral patient absent", n26Fields, referralRow, dropKey("Ονοματεπώνυμο παιδιού"), "patient", ""},
        {"referral patient null", n26Fields, referralRow, setTo("Ονοματεπώνυμο παιδιού", nullptr), "patient", ""},
        {"referral patient under a starred header is another column", n26Fields, referralRow,
         [](RowJson &row) { row.erase("Ονοματεπώνυμο παιδιού"); row["Ονοματεπώνυμο παιδιού*"] = "Άλλος"; }, "patient", ""},
        {"referral key as text", n26Fields, referralRow, setTo("Consultation", "7"), "consultationPk", "fails"},
        {"referral key missing", n26Fields, referralRow, dropKey("Consultation"), "patient", "fails"},
        {"referral key null", n26Fields, referralRow, setTo("Consultation", nullptr), "patient", "fails"},
        {"debit note key", n34Fields, debitNoteRow, keepRow, "notePDFpk", "31"},
        {"debit note patient", n34Fields, debitNoteRow, keepRow, "patientName", "Νίκος Παππάς"},
        {"debit note code", n34Fields, debitNoteRow, keepRow, "npsCode", "2026/0142"},
        {"debit note numeric code", n34Fields, debitNoteRow, setTo("Κωδικός ΝΠΣ*", 4711), "npsCode", "4711"},
        {"debit note code under an unstarred header is another column", n34Fields, debitNoteRow,
         [](RowJson &row) { row.erase("Κωδικός ΝΠΣ*"); row["Κωδικός ΝΠΣ"] = "X"; }, "npsCode", ""},
        {"debit note room", n34Fields, debitNoteRow, keepRow, "roomName", "Θάλαμος 3"},
        {"debit note curator", n34Fields, debitNoteRow, keepRow, "curatorName", "Ελένη Ράπτη"},
        {"debit note link", n34Fields, debitNoteRow, keepRow, "pdfLink", "https://drive.example/note31"},
        {"debit note room absent", n34Fields, debitNoteRow, dropKey("Θάλαμος"), "roomName", ""},
        {"debit note key fractional", n34Fields, debitNoteRow, setTo("NotePDF", 31.5), "notePDFpk", "fails"},
        {"medical act key", n80Fields, medicalActRow, keepRow, "medProcedurePk", "905"},
        {"medical act code", n80Fields, medicalActRow, keepRow, "npsCode", "2026/0077"},
        {"medical act code under a starred header is another column", n80Fields, medicalActRow,
         [](RowJson &row) { row.erase("Κωδικός ΝΠΣ"); row["Κωδικός ΝΠΣ*"] = "X"; }, "npsCode", ""},
        {"medical act patient", n80Fields, medicalActRow, keepRow, "patientName", "Άννα Δήμου"},
        {"medical act execution date", n80Fields, medicalActRow, keepRow, "executionDate", "02/02/2026 10:15"},
        {"medical act accented date header is another column", n80Fields, medicalActRow,
         [](RowJson &row) { row.erase("Ημερομηνια εκτέλεσης*"); row["Ημερομηνία εκτέλεσης*"] = "X"; }, "executionDate", ""},
        {"medical act doctor", n80Fields, medicalActRow, keepRow, "doctor", "Γ. Παπαδόπουλος"},
        {"medical act outcome", n80Fields, medicalActRow, keepRow, "procOutcome", "Οσφυονωτιαία παρακέντηση"},
        {"medical act outcome null", n80Fields, medicalActRow, setTo("Ιατρική πράξη*", nullptr), "procOutcome", ""},
        {"medical act key missing", n80Fields, medicalActRow, dropKey("MedProcedure"), "npsCode", "fails"},
        {"sheet key", n82Fields, sheetRow, keepRow, "medNotePk", "58"},
        {"sheet link", n82Fields, sheetRow, keepRow, "noteLink", "https://docs.example/sheet58"},
        {"sheet patient", n82Fields, sheetRow, keepRow, "patient", "Πέτρος Λάμπρου"},
        {"sheet family doctor", n82Fields, sheetRow, keepRow, "familyDoctor", "Σ. Μαυρίδης"},
        {"sheet creation date", n82Fields, sheetRow, keepRow, "creationDate", "05/01/2026"},
        {"sheet code", n82Fields, sheetRow, keepRow, "npsCode", "2026/0009"},
        {"sheet numeric code in decimal digits", n82Fields, sheetRow, setTo("Κωδικός ΝΠΣ*", 3021), "npsCode", "3021"},
        {"sheet code of another kind in its text form", n82Fields, sheetRow, setTo("Κωδικός ΝΠΣ*", true), "npsCode", "true"},
        {"sheet code absent", n82Fields, sheetRow, dropKey("Κωδικός ΝΠΣ*"), "npsCode", ""},
        {"sheet code null", n82Fields, sheetRow, setTo("Κωδικός ΝΠΣ*", nullptr), "npsCode", ""},
        {"sheet key as text", n82Fields, sheetRow, setTo("MednoteDoc", "58"), "medNotePk", "fails"},
    };
    return cases;
}

} // namespace

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row added
// there, so the two names must change together.
class TestRelatedRowFields : public QObject {
    Q_OBJECT

private slots:
    void readsEachField_data()
    {
        // Only the position travels through the data table; the test looks the case up again in
        // the same static list, which spares FieldCase from being registered as a Qt type.
        QTest::addColumn<int>("index");
        const auto &cases = fieldCases();
        for (int i = 0; i < int(cases.size()); ++i)
            QTest::newRow(cases[std::size_t(i)].name) << i;
    }

    void readsEachField()
    {
        QFETCH(int, index);
        const FieldCase &c = fieldCases()[std::size_t(index)];
        const RowFieldTable &table = c.table();
        // Checked first so that a misspelt field name in a case is reported as such, not as a
        // wrong value or a refusal.
        QVERIFY2(table.indexOf(QString::fromUtf8(c.field)) >= 0, "the table has no such field");
        RowJson row = c.row();
        c.change(row);
        const QString expected = QString::fromUtf8(c.expected);
        try {
            // Reading throws for the row as a whole, so a bad key stops the test here, before any
            // field is looked up.
            const DataSetRow read = DataSetRow::read(table, row);
            // Reached only when the read succeeded. Without this check, a refusal case would fail
            // merely as a text mismatch.
            QVERIFY2(expected != QLatin1String("fails"), "read a row that must be refused");
            QCOMPARE(read.text(QString::fromUtf8(c.field)), expected);
        } catch (const OVFailure &f) {
            // A refusal must be of the Format kind. The next comparison then fails for a case that
            // expected a value, and its message shows that value beside "fails".
            QCOMPARE(f.kind(), FailureKind::Format);
            QCOMPARE(QStringLiteral("fails"), expected);
        }
    }

    // The row's key is what a tap opens the detail card with.
    void keyIsTheTablesFirstField_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<qint64>("key");
        // The cast matters: the streamed type must match the column's declared qint64, and a plain
        // int would trip Qt Test's type check.
        QTest::newRow("referral") << 26 << qint64(7);
        QTest::newRow("debit note") << 34 << qint64(31);
        QTest::newRow("medical act") << 80 << qint64(905);
        QTest::newRow("sheet") << 82 << qint64(58);
    }

    void keyIsTheTablesFirstField()
    {
        QFETCH(int, screen);
        QFETCH(qint64, key);
        // Any number other than 26, 34 or 80 falls through to the last table. This chain and the
        // next must test the same numbers in the same order, or a table would be paired with
        // another dataset's row.
        const RowFieldTable &table = screen == 26 ? n26Fields() : screen == 34 ? n34Fields() : screen == 80 ? n80Fields() : n82Fields();
        const RowJson row = screen == 26 ? referralRow() : screen == 34 ? debitNoteRow() : screen == 80 ? medicalActRow() : sheetRow();
        QCOMPARE(table.keyIndex(), 0);
        // For screen 80 the medical act row goes through n80Fields and must give 905, the integer
        // itself and not its text form.
        QCOMPARE(DataSetRow::read(table, row).key(), key);
    }
};

// The generated moc source is included after the class because Q_OBJECT is used in a source file,
// not a header.
QTEST_MAIN(TestRelatedRowFields)
#include "tst_related_row_fields.moc"
