// The dataset protocol's costs against baselines measured in the same run:
// (1) building a 37-token request (the referral archive's shape) and reading a
//     2,000-row reply of 13 Greek columns through the page reader and a field
//     table, against a bare nlohmann::json::parse of the body and of its
//     "json" text;
// (2) those rows arriving as 100 pages of 20 into the card list, laid out
//     offscreen after each page, against a QStandardItemModel in a QListView
//     given the same appends and layouts;
// (3) the same for the clinic-status card (two buttons, the phones row, the
//     framed room and date box), against a QListView of the same texts;
// (4) the same with the arbitration card (six lines and a button) over 2,000
//     arbitration rows, against the list view given the same texts.
// The ratios are printed at the end.

#include "support/bench_harness.h"
#include "models/legacy/dataset/data_set_filter.h"
#include "models/legacy/dataset/data_set_row.h"
#include "services/legacy/legacy_read.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/n320/n320_screen.h"
#include "ui/screens/n56/n56_screen.h"
#include "ui/screens/n77/n77_screen.h"

#include <QApplication>
#include <QLayout>
#include <QListView>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>

#include <map>

using namespace legacy;

namespace {

// Keep it a multiple of 20: the card loops run kDatasetRows / 20 pages, here 100, and with 2,010
// rows the last 10 would be left out.
constexpr int kDatasetRows = 2000;

// datasetBody fills these by position: 0 is the numeric key, 1 to 3 the date, name and code, 4 to
// 11 filler text, 12 the null Deleted. Moving a header means changing the indexes there as well.
const char *const kDatasetHeaders[13] = {
    "ClinicSelvara", "Ημερομηνία*", "Ονοματεπώνυμο παιδιού*", "Κωδικός ΝΠΣ*", "Οικογενειακός παιδίατρος*",
    "Διάγνωση", "Θάλαμος", "Υπεύθυνος επιμελητής", "Θεράπων mail", "Παρατηρήσεις", "Ασφαλιστικός φορέας",
    "Κατάσταση", "Deleted"};

// Ties each field name to its column header. The headers must be spelled as in kDatasetHeaders,
// asterisks included, since the rows carry their values under those texts.
const RowFieldTable kBenchFields{
    {"key", "ClinicSelvara", nullptr, RowKind::Key},
    {"admissionDate", "Ημερομηνία*"},
    {"patientName", "Ονοματεπώνυμο παιδιού*"},
    {"npsCode", "Κωδικός ΝΠΣ*"},
    {"familyDoctor", "Οικογενειακός παιδίατρος*"},
    {"diagnosis", "Διάγνωση"},
    {"room", "Θάλαμος"},
    {"responsible", "Υπεύθυνος επιμελητής"},
    {"mail", "Θεράπων mail"},
    {"notes", "Παρατηρήσεις"},
    {"insurer", "Ασφαλιστικός φορέας"},
    {"state", "Κατάσταση"},
    {"deleted", "Deleted"},
};

// The reply body: the rows travel as text inside "json".
const QByteArray &datasetBody()
{
    // Made once, on the first call. Both read benchmarks ask for it before their timed loops, so
    // neither is charged for building it.
    static const QByteArray body = [] {
        // The ordered kind keeps the columns as they are inserted; plain nlohmann::json would sort
        // them by name.
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (int i = 0; i < kDatasetRows; ++i) {
            nlohmann::ordered_json row = nlohmann::ordered_json::object();
            row[kDatasetHeaders[0]] = 5600 + i;
            // The minutes stay at two digits, from 10 to 59: row 49 gives 10:59 and row 50 starts
            // again at 10:10.
            row[kDatasetHeaders[1]] = "15/12/2026 10:" + std::to_string(10 + i % 50);
            row[kDatasetHeaders[2]] = "Παπαδοπούλου Αικατερίνη " + std::to_string(i);
            // A string, because a number would lose the leading zeros: row 0 is 001000 and row
            // 1999 is 002999.
            row[kDatasetHeaders[3]] = "00" + std::to_string(1000 + i);
            // Column and row number are both in the text, so no two filler cells of the reply are
            // equal.
            for (int c = 4; c < 12; ++c)
                row[kDatasetHeaders[c]] = "Κείμενο στήλης " + std::to_string(c) + " γραμμής " + std::to_string(i);
            row[kDatasetHeaders[12]] = nullptr;
            rows.push_back(row);
        }
        // Dumping the rows first makes them a string value, and the outer dump then escapes its
        // quotes. A reader has to parse twice: the body, then the text found in it.
        nlohmann::ordered_json body = {{"responseEntity", {{"totalRecords", kDatasetRows}, {"json", rows.dump()}}}, {"error", nullptr}};
        return QByteArray::fromStdString(body.dump());
    }();
    return body;
}

HttpResponse datasetReply()
{
    HttpResponse reply;
    reply.statusCode = 200;
    reply.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
    // QByteArray shares its data, so handing out the body copies no bytes. The response is filled
    // in by hand and no network time enters the measurements.
    reply.body = datasetBody();
    return reply;
}

// The referral archive's default shape: 37 tokens.
QList<DataSetFilter> datasetTokens()
{
    const QString me = QStringLiteral("g.papadopoulos@orvanta.test");
    // First group, with the connective and bracket that open the second: Deleted is not ΝΑΙ, or is
    // null. The null test matters for rows like those of datasetBody, whose Deleted is null. Seven
    // tokens so far.
    QList<DataSetFilter> t{DataSetFilter::connective(Connective::Open), DataSetFilter::compare("Deleted", Comparison::NotEqual, QStringLiteral("ΝΑΙ")),
                           DataSetFilter::connective(Connective::Or), DataSetFilter::isNull("Deleted"), DataSetFilter::connective(Connective::Close),
                           DataSetFilter::connective(Connective::And), DataSetFilter::connective(Connective::Open)};
    const FilterColumn mails[6] = {"Παραγγελία από mail*", "Υπεύθυνος επιμελητής mail", "Ειδικός ιατρός mail*", "Θεράπων mail", "Επιβλέπων επιμελητής mail*", "Επιθεωρητής mail"};
    // The connective goes before each comparison but the first: 6 comparisons and 5 connectives
    // make 11 tokens, 18 in all by the end of the loop.
    for (int i = 0; i < 6; ++i) {
        if (i)
            t << DataSetFilter::connective(Connective::Or);
        t << DataSetFilter::compare(mails[i], Comparison::Equal, me);
    }
    // Closes the mail group and adds the dates: the invitation within five days either side, or a
    // discharge that is null or within the same range. These 19 tokens bring the total to 37, and
    // the six opening brackets are matched by six closing ones. A token added or dropped changes
    // the request's shape that the benchmark stands for.
    t << DataSetFilter::connective(Connective::Close) << DataSetFilter::connective(Connective::And) << DataSetFilter::connective(Connective::Open)
      << DataSetFilter::connective(Connective::Open)
      << DataSetFilter::dateExpression("Ημερομηνία πρόσκλησης*", Comparison::AtLeast, DataSetDateExpression::GreekDayStartMinus5)
      << DataSetFilter::connective(Connective::And)
      << DataSetFilter::dateExpression("Ημερομηνία πρόσκλησης*", Comparison::AtMost, DataSetDateExpression::GreekDayEndPlus5)
      << DataSetFilter::connective(Connective::Close) << DataSetFilter::connective(Connective::Or) << DataSetFilter::connective(Connective::Open)
      << DataSetFilter::isNull("Εξιτήριο") << DataSetFilter::connective(Connective::Or) << DataSetFilter::connective(Connective::Open)
      << DataSetFilter::dateExpression("Εξιτήριο", Comparison::AtLeast, DataSetDateExpression::GreekDayStartMinus5)
      << DataSetFilter::connective(Connective::And)
      << DataSetFilter::dateExpression("Εξιτήριο", Comparison::AtMost, DataSetDateExpression::GreekDayEndPlus5)
      << DataSetFilter::connective(Connective::Close) << DataSetFilter::connective(Connective::Close) << DataSetFilter::connective(Connective::Close);
    return t;
}

void BM_Read_BareParse(benchmark::State &state)
{
    const QByteArray &body = datasetBody();
    for (auto _ : state) {
        const auto outer = nlohmann::json::parse(body.constData(), body.constData() + body.size());
        // Taken by reference, so the baseline pays for the two parses and not for a copy of the
        // large inner text as well.
        const std::string &text = outer["responseEntity"]["json"].get_ref<const std::string &>();
        const auto rows = nlohmann::json::parse(text);
        // Uses the result, so that the compiler cannot drop the work that led to it. The other
        // read benchmark does the same with its request text and its rows.
        benchmark::DoNotOptimize(rows.size());
    }
}

void BM_Read_Client(benchmark::State &state)
{
    const HttpResponse reply = datasetReply();
    for (auto _ : state) {
        // The request is made again in each iteration because its cost is part of what is
        // measured. It is only turned into text and not sent, so its page size of 20 has no
        // bearing on the 2,000 rows read below.
        Json request = Json::object();
        request["datasetId"] = "N26List";
        request["filters"] = filtersJson(datasetTokens());
        request["paging"] = {{"pageKey", 1}, {"pageSize", 20}};
        benchmark::DoNotOptimize(request.dump());
        const LegacyReply read = readLegacy(LegacyShape::Page, reply);
        QList<DataSetRow> rows;
        // Room for all the rows at once, so that the list does not grow and move its rows while it
        // is timed.
        rows.reserve(qsizetype(read.rows.size()));
        for (const LegacyRows &row : read.rows)
            rows.append(DataSetRow::read(kBenchFields, row));
        benchmark::DoNotOptimize(rows.size());
    }
}

// The baseline of a card list: a QListView given the same rows, a page of 20
// at a time, as one text each, and laid out after each page.
template <typename TextOf>
void runBareListView(benchmark::State &state, const QList<DataSetRow> &rows, TextOf textOf)
{
    for (auto _ : state) {
        // Model and view are new in each iteration, so each starts empty; making and destroying
        // them is timed, as it is for the card list. The model is declared first so that it
        // outlives the view that points to it.
        QStandardItemModel model;
        QListView view;
        view.setModel(&model);
        // The same size as in runCardList, so that both have the same area to lay out and paint.
        view.resize(420, 640);
        view.show();
        for (int page = 0; page < kDatasetRows / 20; ++page) {
            // Page 3, for example, adds rows 60 to 79. The model takes ownership of each item, so
            // nothing is deleted here.
            for (int i = page * 20; i < page * 20 + 20; ++i)
                model.appendRow(new QStandardItem(textOf(rows[i])));
            // Forces the layout now. Left to itself the view would put it off, and the work of
            // several appends could fall together into one.
            view.doItemsLayout();
            // Delivers the events that are waiting, the paint of the new page among them, before
            // the next page comes.
            QCoreApplication::processEvents();
        }
    }
}

// The card list given the rows a page of 20 at a time, laid out after each.
template <typename Card>
void runCardList(benchmark::State &state, const QList<DataSetRow> &rows, const Card &card)
{
    // Mirrors runBareListView step by step: a new list each time, 100 pages of 20, a layout and
    // the waiting events after each. A change to one loop belongs in the other too, or the ratio
    // no longer compares like with like.
    for (auto _ : state) {
        DataSetCardList list(card, true);
        list.resize(420, 640);
        list.show();
        for (int page = 0; page < kDatasetRows / 20; ++page) {
            list.appendRows(rows.mid(page * 20, 20));
            // Carries out the layout at once instead of waiting for its event, the counterpart of
            // doItemsLayout in the baseline.
            list.widget()->layout()->activate();
            QCoreApplication::processEvents();
        }
    }
}

// The rows as the N56 card reads them.
QList<DataSetRow> cardRows()
{
    // Reads the same reply as BM_Read_Client but through the N56 screen's own field table. The
    // callers pass the result as an argument, so the reading is done before their timed loops
    // start.
    const HttpResponse reply = datasetReply();
    QList<DataSetRow> rows;
    for (const LegacyRows &row : readLegacy(LegacyShape::Page, reply).rows)
        rows.append(DataSetRow::read(*n56Screen().fields, row));
    return rows;
}

void BM_Cards_BareListView(benchmark::State &state)
{
    // The return type is spelled out because, with Qt's string builder turned on, joining with +
    // gives an expression that refers to temporaries; naming QString makes a string of it before
    // they are gone.
    runBareListView(state, cardRows(), [](const DataSetRow &r) -> QString {
        return QStringLiteral("Κωδικός ΝΠΣ: ") + r.text("npsCode") + QLatin1Char('\n') + r.text("admissionDate") + QStringLiteral("\nΟικ. Παιδίατρος: ") + r.text("familyDoctor") + QStringLiteral("\nΑσθενής: ") + r.text("patientName");
    });
}

void BM_Cards_DataSetCardList(benchmark::State &state)
{
    runCardList(state, cardRows(), n56Screen().card);
}

// The in-patients of a clinic, as the clinic-status card reads them.
QList<DataSetRow> n320CardRows()
{
    QList<DataSetRow> rows;
    for (int i = 0; i < kDatasetRows; ++i) {
        // The values vary so that the cards differ. The day runs from 01 to 09, so one leading
        // zero is enough; the room is empty in one row of four (0, 4, 8); the first mail is in two
        // rows of three (1, 2, 4, 5); the phones end in 10 to 99 and so keep ten digits.
        const nlohmann::ordered_json row = {
            {"Hosp", 32000 + i},
            {"Κωδικός ΝΠΣ*", "00" + std::to_string(1000 + i)},
            {"Ημερομηνία εισαγωγής*", "0" + std::to_string(1 + i % 9) + "/12/2026"},
            {"Ονοματεπώνυμο ασθενή*", "Παπαδοπούλου Αικατερίνη " + std::to_string(i)},
            {"Οικογενειακός παιδίατρος*", "Γεώργιος Παπαδόπουλος"},
            {"Υπεύθυνος επιμελητής*", "Μαρία Νικολάου"},
            {"Θάλαμος", i % 4 ? "Θ10" + std::to_string(i % 10) : ""},
            {"Θεράπων Email", i % 3 ? "g.papadopoulos@orvanta.test" : "m.nikolaou@orvanta.test"},
            {"Οικογενειακός παιδίατρος Mobile", "69440000" + std::to_string(10 + i % 90)},
            {"Υπεύθυνος επιμελητής Mobile", "69450000" + std::to_string(10 + i % 90)},
        };
        // Read straight from the JSON object, with no reply text in between: only the cards are
        // measured with these rows.
        rows.append(DataSetRow::read(*n320Screen().fields, row));
    }
    return rows;
}

void BM_N320Cards_BareListView(benchmark::State &state)
{
    runBareListView(state, n320CardRows(), [](const DataSetRow &r) -> QString {
        return QStringLiteral("Περιστατικό: ") + r.text("patientName") + QStringLiteral(" (") + r.text("nps") + QStringLiteral(")\nΕπιμελητής: ") + r.text("curator") + QStringLiteral("\nΟικ. Παιδίατρος: ") + r.text("familyDoctor") + QLatin1Char('\n') + r.text("room") + QLatin1Char(' ') + r.text("admissionDate");
    });
}

void BM_N320Cards_DataSetCardList(benchmark::State &state)
{
    // This card also wants a mail address, while runCardList calls a card with the row alone. The
    // lambda supplies the address and holds its own copy of the card. The address is the one rows
    // with i % 3 other than 0 carry, so the data has both rows that match it and rows that do not.
    const auto card = n320Screen().identityCard;
    runCardList(state, n320CardRows(), [card](const DataSetRow &row) { return card(row, QStringLiteral("g.papadopoulos@orvanta.test")); });
}

// Arbitration rows as the N77 card reads them.
QList<DataSetRow> arbitrationRows()
{
    QList<DataSetRow> rows;
    for (int i = 0; i < kDatasetRows; ++i) {
        // The result alternates between two texts, the days run from 0 to 6 and the lost days are
        // 0 or 1: row 8 has 1 day and none lost. The notes are empty in all rows, so the
        // baseline's text ends with their label alone.
        const nlohmann::json row{{"ArbitrationDetail", 7000 + i},
                                 {"Ονοματεπώνυμο ασθενή", "Ασθενής " + std::to_string(i)},
                                 {"Κωδικός ΝΠΣ*", std::to_string(100000 + i)},
                                 {"Ημερομηνία εκτέλεσης διαιτησίας", "05/03/2026"},
                                 {"Αποτέλεσμα διαιτησίας περιστατικού", i % 2 ? "Αποδεκτό" : "Με παρατηρήσεις"},
                                 {"Θεράπων", "Γεώργιος Παπαδόπουλος"},
                                 {"Διαιτητής", "Μαρία Νικολάου"},
                                 {"Υπεύθυνος επιμελητής", "Ελένη Κωνσταντίνου"},
                                 {"Ημέρες Νοσηλείας", i % 7},
                                 {"Χαμένες ημέρες νοσηλείας", i % 2},
                                 {"Παρατηρήσεις", ""}};
        rows.append(DataSetRow::read(*n77Screen().fields, row));
    }
    return rows;
}

void BM_Cards_N77BareListView(benchmark::State &state)
{
    // The row's values are joined into one item text with line breaks, so the baseline draws the
    // same words without a widget for each part.
    runBareListView(state, arbitrationRows(), [](const DataSetRow &r) -> QString {
        return QStringLiteral("Περισταικό: ") + r.text("patientName") + QStringLiteral(" (") + r.text("npsCode") + QStringLiteral(")\nΑποτέλεσμα: ") + r.text("arbitrationResult") + QStringLiteral("\nΘεράπων: ") + r.text("attendingDoctor") + QStringLiteral("\nΔιαιτητής: ") + r.text("arbitrationDoctor") + QStringLiteral("\nΥπεύθυνος: ") + r.text("supervisingDoctor") + QLatin1Char('\n') + r.text("executionDate") + QStringLiteral(" Ημέρες: ") + r.text("hospitalizationDays") + QStringLiteral(" Χαμένες: ") + r.text("lostDays") + QStringLiteral("\nΠαρατηρήσεις");
    });
}

void BM_Cards_N77CardList(benchmark::State &state)
{
    runCardList(state, arbitrationRows(), n77Screen().card);
}

} // namespace

int main(int argc, char **argv)
{
    // Each baseline is registered next to the benchmark it is compared with, and both run in the
    // same process, so the speed of the machine largely cancels out of their ratio.
    ORV_BENCHMARK(BM_Read_BareParse)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_Read_Client)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_Cards_BareListView)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_Cards_DataSetCardList)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_N320Cards_BareListView)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_N320Cards_DataSetCardList)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_Cards_N77BareListView)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_Cards_N77CardList)->Unit(benchmark::kMillisecond);
    // Each row gives a label, the measured benchmark, its baseline and the limit as text. The
    // names must match the functions registered above, so a renamed benchmark has to be renamed
    // here too.
    return benchMain(argc, argv, {
        {"request and page read / bare parses", "BM_Read_Client", "BM_Read_BareParse", "at most 2"},
        {"card list / QListView", "BM_Cards_DataSetCardList", "BM_Cards_BareListView", "at most 3"},
        {"clinic-status card list / QListView", "BM_N320Cards_DataSetCardList", "BM_N320Cards_BareListView", "at most 3"},
        {"N77 card list / QListView", "BM_Cards_N77CardList", "BM_Cards_N77BareListView", "at most 3"}
    });
}
