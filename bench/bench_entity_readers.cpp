// Reading the two largest entity replies through the service core (charset
// decoding, parsing, strict record reading) against a bare parse of the same
// bytes: a 500-row ER-visit query reply and the whole ICD-10 list. Prints the
// ratios at the end.
#include "support/bench_harness.h"
#include "models/er/get_er_response.h"
#include "models/mdiagnosis/mdiagnosis.h"
#include "services/core/service_core.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Builds two JSON replies in memory and times each in two ways: parsed only, and read into typed
// records through the service functions. Values come from the row index and fixed word tables, so
// the bytes are the same on every run and both halves of a pair read identical text. The service
// benchmarks build their reply before the timed loop and check the record count inside it, so
// those counts must follow the builders' loop limits. main registers the four benchmarks, then
// pairs them by name for the ratios.
const char *const kFirst[] = {"ΓΕΩΡΓΙΟΣ", "ΜΑΡΙΑ", "ΔΗΜΗΤΡΙΟΣ", "ΕΛΕΝΗ", "ΚΩΝΣΤΑΝΤΙΝΟΣ", "ΑΙΚΑΤΕΡΙΝΗ", "ΙΩΑΝΝΗΣ", "ΒΑΣΙΛΙΚΗ"};
const char *const kLast[] = {"ΠΑΠΑΔΟΠΟΥΛΟΣ", "ΠΑΠΑΔΟΠΟΥΛΟΥ", "ΓΕΩΡΓΙΟΥ", "ΝΙΚΟΛΑΟΥ", "ΚΑΡΑΓΙΑΝΝΗ", "ΟΙΚΟΝΟΜΟΥ", "ΑΛΕΞΙΟΥ", "ΜΙΧΑΗΛΙΔΗΣ"};
const char *const kClinics[] = {"Παιδιατρική Α", "Παιδιατρική Β", "Παιδοχειρουργική", "ΜΕΝΝ"};
const char *const kOutcomes[] = {"Εισαγωγή", "Αποχώρηση", "Παραπομπή σε άλλο νοσοκομείο"};

QByteArray erReply()
{
    // ordered_json keeps the keys in the order they are assigned below; plain json would write
    // them sorted.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int i = 0; i < 500; ++i) {
        // The surname changes with each row and the first name every eighth, giving 64 different
        // pairs before they repeat: row 9 takes entry 1 of both tables, row 64 is row 0's name
        // again.
        const std::string patient = std::string(kLast[i % 8]) + " " + kFirst[(i / 8) % 8];
        const std::string doctor = std::string("Δρ. ") + kFirst[(i + 3) % 8] + " " + kLast[(i + 5) % 8];
        // Runs from 10 to 27, so it needs no zero padding and is a valid day of March.
        const std::string day = std::to_string(10 + i % 18);
        nlohmann::ordered_json r;
        r["er"] = std::to_string(50000 + i);
        r["clinic"] = std::to_string(1 + i % 4);
        r["clinicName"] = kClinics[i % 4];
        // The fixed digits keep every part two digits wide: hours 10 to 19, minutes 20 to 25. Row
        // 17 gives 2024-03-27T17:25:00.
        r["erDate"] = "2024-03-" + day + "T1" + std::to_string(i % 10) + ":2" + std::to_string(i % 6) + ":00";
        r["erPatientName"] = patient;
        r["patient"] = std::to_string(9000 + i);
        r["patientName"] = patient;
        r["familyDoctor"] = std::to_string(300 + i % 40);
        r["familyDoctorName"] = doctor;
        r["doctor"] = std::to_string(20 + i % 12);
        r["doctorName"] = doctor;
        r["erExaminationTime"] = "1" + std::to_string(i % 10) + ":45";
        r["erOutcome"] = std::to_string(i % 3);
        r["erOutcomeDescription"] = kOutcomes[i % 3];
        r["erContactedByStaffName"] = "ΚΩΝΣΤΑΝΤΙΝΟΥ ΕΛΕΝΗ";
        r["erGrade"] = std::to_string(i % 5);
        r["erGradeDescription"] = "Βαθμός επείγοντος " + std::to_string(i % 5);
        r["insurance"] = std::to_string(i % 7);
        r["insuranceName"] = i % 2 ? "ΕΟΠΥΥ" : "INTERAMERICAN";
        r["erReport"] = "Πυρετός 39,2°C από 2 ημέρες, βήχας, ρινική καταρροή. Καλή γενική κατάσταση, ακρόαση: τραχειοβρογχικοί ήχοι.";
        r["currentCommunicationStaffName"] = "ΜΙΧΑΗΛΙΔΗΣ ΙΩΑΝΝΗΣ";
        r["contactedBy"] = std::to_string(i % 9);
        r["contactedByName"] = "ΟΙΚΟΝΟΜΟΥ ΜΑΡΙΑ";
        // Only every third row, from row 0, carries a value, so the reader meets both null and
        // text here. Both branches are wrapped in ordered_json because a conditional needs one
        // common type.
        r["hosp"] = i % 3 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(std::to_string(3000 + i));
        r["hospNpsCode"] = i % 3 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json("Ν64-" + std::to_string(2000 + i));
        r["erLink"] = "https://drive.google.com/file/d/1AbCdEfGhIjKlMnOp" + std::to_string(i) + "/view";
        r["erPatientCodeNps"] = std::to_string(7700000 + i);
        r["erInstanceCodeNps"] = std::to_string(8800000 + i);
        r["erOcrText"] = "ΠΑΡΑΠΕΜΠΤΙΚΟ ΕΠΕΙΓΟΝΤΩΝ ΠΕΡΙΣΤΑΤΙΚΩΝ — " + patient + " — ΑΜΚΑ 0" + std::to_string(1019912345 + i);
        // Same number as erAmka below: a zero plus ten digits, which stays eleven characters for
        // all 500 rows.
        r["operator"] = std::to_string(i % 6);
        r["operatorName"] = "ΓΕΩΡΓΙΟΥ ΔΗΜΗΤΡΙΟΣ";
        r["erModified"] = "2024-03-" + day + " 18:00:00";
        r["erMobilePhone"] = "69" + std::to_string(40000000 + i);
        r["erAmka"] = "0" + std::to_string(1019912345 + i);
        r["erPatientDob"] = "0" + std::to_string(1 + i % 9) + "/05/2019";
        r["erIdentityNumber"] = "ΑΚ" + std::to_string(100000 + i);
        r["erPassportNumber"] = nullptr;
        r["erScannedOcr"] = "2024-03-" + day + " 12:00:00";
        r["erRemakePhoto"] = "0";
        r["erRemakePhotoDescription"] = "ΟΧΙ";
        r["erMatchStatus"] = std::to_string(i % 4);
        r["erMatchStatusDescription"] = "Ταυτοποιημένο";
        r["erPerformingNps"] = "ΠΑΙΔΙΑΤΡΙΚΗ ΚΛΙΝΙΚΗ ΟΡΒΑΝΤΑ";
        r["erRefferalNps"] = doctor;
        r["erDAttendingNps"] = doctor;
        r["erCuractorNps"] = "ΚΑΡΑΓΙΑΝΝΗ ΒΑΣΙΛΙΚΗ";
        r["erPrintNps"] = "1";
        r["erOrderNps"] = std::to_string(i);
        r["erRequestNps"] = "Αιματολογικός έλεγχος, CRP, ακτινογραφία θώρακος";
        r["erPatientNameNps"] = patient;
        r["erTypeOfService"] = "Επείγον";
        r["erComments"] = i % 4 ? "" : "Επανεξέταση σε 24 ώρες";
        r["deleted"] = "ΟΧΙ";
        // The row is declared inside the loop, so moving it out leaves nothing behind for the next
        // one.
        rows.push_back(std::move(r));
    }
    nlohmann::ordered_json reply;
    reply["Data"] = std::move(rows);
    reply["Errors"] = nlohmann::ordered_json::array();
    reply["Warnings"] = nlohmann::ordered_json::array();
    reply["Info"] = nlohmann::ordered_json::array();
    // A braced list of pairs that each start with a text becomes an object, not an array.
    // rowsReturned is a fixed text and has to be changed together with the loop limit.
    reply["Metrics"] = {{"rowsReturned", "500"}, {"page", "1"}, {"executionMs", "84"}, {"smartMode", "0"}};
    return QByteArray::fromStdString(reply.dump());
}

// Returns a bare array with no envelope around it, unlike the ER reply.
QByteArray icd10Reply()
{
    static const char *const words[] = {"Λοίμωξη", "οξεία", "χρόνια", "του αναπνευστικού", "μη καθορισμένη", "με επιπλοκές",
                                        "χωρίς επιπλοκές", "του ουροποιητικού", "από ιό", "βακτηριακή"};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 11008; ++i) {
        const char letter = char('A' + (i / 1000) % 26);
        // Parentheses matter: this is one copy of the letter, whereas braces would make a
        // two-character string.
        std::string code(1, letter);
        // Entry 1234 becomes B43.4: letter 1234 / 1000 = 1, number 10 + 123 % 90 = 43, last digit
        // 4. Codes are not unique, since entries 0 and 900 both give A10.0.
        code += std::to_string(10 + (i / 10) % 90) + "." + std::to_string(i % 10);
        std::string text = words[i % 10];
        text += std::string(" ") + words[(i / 10) % 10] + ", " + words[(i / 100) % 10];
        nlohmann::ordered_json entry;
        entry["Κωδικός"] = code;
        entry["Περιγραφή"] = text;
        // The key is present in every fifth entry and absent from the rest, so the reader has to
        // handle both shapes.
        if (i % 5 == 0)
            entry["PrimaryFlag"] = false;
        list.push_back(std::move(entry));
    }
    return QByteArray::fromStdString(list.dump());
}

// The reply is built as the argument, before the parse benchmark starts its work.
void BM_ER_BareParse(benchmark::State &state) { benchBareParse(state, erReply()); }

void BM_ER_ServiceRead(benchmark::State &state)
{
    const HttpResponse reply = benchJsonReply(erReply());
    for (auto _ : state) {
        auto read = GetERResponse::fromJson(service::jsonObjectBody(reply));
        // A wrong count marks the run as failed, so a reader that loses rows cannot pass as a fast
        // one.
        if (read.data.size() != 500)
            state.SkipWithError("wrong row count");
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(read);
    }
    // Throughput counts the raw reply bytes, in which a Greek letter takes two.
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.body.size());
}

void BM_ICD10_BareParse(benchmark::State &state) { benchBareParse(state, icd10Reply()); }

void BM_ICD10_ServiceRead(benchmark::State &state)
{
    const HttpResponse reply = benchJsonReply(icd10Reply());
    for (auto _ : state) {
        auto read = service::readList<MDiagnosis>(service::jsonBody(reply));
        // Counts entries, not distinct codes, as the codes repeat.
        if (read.size() != 11008)
            state.SkipWithError("wrong entry count");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.body.size());
}

// Shows the usual table, then each service read against its bare parse.

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_ER_BareParse)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_ER_ServiceRead)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_ICD10_BareParse)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_ICD10_ServiceRead)->Unit(benchmark::kMillisecond);
    // Each row names the service read first and its bare parse second, as texts equal to the
    // function names above; renaming a benchmark means changing both.
    return benchMain<QCoreApplication>(argc, argv,
                                       {{"ER: service read / bare parse", "BM_ER_ServiceRead", "BM_ER_BareParse", "at most 1.5"},
                                        {"ICD10: service read / bare parse", "BM_ICD10_ServiceRead", "BM_ICD10_BareParse", "at most 1.5"}});
}
