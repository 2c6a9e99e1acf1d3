// The rows the development backend's lists make of the clinic's records, as
// the clinic grows: a row is joined with the patient, the stay and the visit
// it names by key, so the newest records cost no more than the first ones and
// a list costs what it reads. The clinic is the backend's own code, in this
// process, so that thousands of records are added in a moment and a row's
// time is measured without a connection's.

#include "clinic.h"
#include "clinic_views.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

using namespace devserver;

namespace {

// The clinic of the sample data, without a ledger: the records added here
// carry ids of their own, above the samples'.
Clinic &sampleClinic()
{
    static const Context ctx = [] {
        Context c;
        c.dataDir = DEVSERVER_DATA_DIR;
        return c;
    }();
    return Clinic::of(ctx);
}

// One more child as the writes make one: a patient, a visit and a stay of the
// patient, a medical note on the stay. Every other visit led to no stay and
// is joined with its patient by AMKA, as W12 joins such a visit.
void addChild(Clinic &clinic, int n)
{
    const std::string patient = std::to_string(500000 + n), stay = std::to_string(500000 + n), visit = std::to_string(500000 + n);
    const std::string amka = std::to_string(70000000000LL + n);
    clinic.patients.push_back({{"Patient", patient}, {"PatientName", "Παιδί " + patient}, {"DOB", "01/02/2020"}, {"AMKA", amka},
                               {"CityId", "1"}, {"Deleted", "0"}});
    const bool admitted = n % 2 == 0;
    clinic.visits.push_back({{"er", visit}, {"erDate", "2026-01-01T10:00:00"}, {"erAmka", amka}, {"hosp", admitted ? stay : ""},
                             {"clinic", "1"}, {"deleted", ""}});
    clinic.hosps.push_back({{"Hosp", stay}, {"HospNpsCode", std::to_string(900000 + n)}, {"HospPatient", patient},
                            {"HospER", visit}, {"HospClinic", "1"}, {"HospAdmitionDate", "2026-01-01"}, {"Deleted", "0"}});
    clinic.mednotes.push_back({{"mednote", 500000 + n}, {"mednoteHosp", std::stoll(stay)}, {"deleted", nullptr}});
}

// Reads the rows of the newest records of a list (a W300, W4 or W12 row of
// each), or of a whole dataset screen; how many rows it made.
using RowsRead = std::function<std::size_t(const Clinic &)>;

template <typename Row>
RowsRead newestOf(Json Clinic::*records, Row row)
{
    return [records, row](const Clinic &clinic) {
        const Json &all = clinic.*records;
        std::size_t made = 0;
        for (std::size_t i = all.size() - std::min<std::size_t>(all.size(), 300); i < all.size(); ++i)
            made += !(clinic.*row)(all[i]).empty();
        return made;
    };
}

RowsRead screen(const char *view)
{
    return [view](const Clinic &clinic) { return clinic.datasetRows(view).value_or(Json::array()).size(); };
}

// The least time a row took over three reads, after one that finds the
// places of the records added since the last.
double nanosecondsPerRow(const RowsRead &read)
{
    Clinic &clinic = sampleClinic();
    const std::lock_guard lock(clinic.mutex);
    read(clinic);
    double least = std::numeric_limits<double>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer took;
        took.start();
        const std::size_t rows = read(clinic);
        least = std::min(least, double(took.nsecsElapsed()) / double(std::max<std::size_t>(1, rows)));
    }
    return least;
}

// The clinic with count children added here: the newest are taken away and
// kept aside, and brought back (then more made) when more are asked for.
void holdChildren(int count)
{
    Clinic &clinic = sampleClinic();
    const std::lock_guard lock(clinic.mutex);
    Json *const lists[] = {&clinic.patients, &clinic.visits, &clinic.hosps, &clinic.mednotes};
    static std::vector<Json> aside[4]; // each list's records of the children [held, made), in their order
    static int held = 0, made = 0;     // the children in the clinic, and all made
    for (std::size_t k = 0; k < 4; ++k) {
        Json &records = *lists[k];
        if (count < held) {
            const auto from = records.end() - (held - count);
            aside[k].insert(aside[k].begin(), std::make_move_iterator(from), std::make_move_iterator(records.end()));
            records.erase(from, records.end());
        } else {
            const auto back = aside[k].begin() + std::min(count, made) - held;
            for (auto it = aside[k].begin(); it != back; ++it)
                records.push_back(std::move(*it));
            aside[k].erase(aside[k].begin(), back);
        }
    }
    held = std::min(count, made);
    for (; held < count; ++held, ++made)
        addChild(clinic, made);
}

} // namespace

Q_DECLARE_METATYPE(RowsRead)

class TestClinicRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row of the newest records with 9,000 children costs about what it
    // costs with 1,000 (four records each): before, each was found by walking
    // the patients, the stays and the visits, and cost 2.5 to 7 times as
    // much. A whole screen's rows cost the same each, so the screen's time
    // grows with its rows, not with their square. The two sizes take turns,
    // four times, and the least time of each counts, so that a busy machine
    // weighs on both alike.
    void rowsCostTheSameAsTheClinicGrows_data()
    {
        QTest::addColumn<RowsRead>("read");
        QTest::newRow("W300: stays with their patients") << newestOf(&Clinic::hosps, &Clinic::hospRow);
        QTest::newRow("W4: notes with their stays and patients") << newestOf(&Clinic::mednotes, &Clinic::mednoteRow);
        QTest::newRow("W12: visits with their stays or, by AMKA, patients") << newestOf(&Clinic::visits, &Clinic::visitRow);
        QTest::newRow("N300: every stay") << screen("stays");
        QTest::newRow("N82: every medical note") << screen("mednotes");
        QTest::newRow("N12: every visit") << screen("visits");
    }
    void rowsCostTheSameAsTheClinicGrows()
    {
        QFETCH(RowsRead, read);
        double least[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}; // 1,000 and 9,000 children
        for (int round = 0; round < 4; ++round)
            for (const int larger : {0, 1}) {
                holdChildren(larger ? 9000 : 1000);
                least[larger] = std::min(least[larger], nanosecondsPerRow(read));
            }
        const double ratio = least[1] / least[0];
        QVERIFY2(ratio < 2, qPrintable(QStringLiteral("a row cost %1 times as much with 9,000 children as with 1,000 (%2 µs against %3 µs)")
                                           .arg(ratio, 0, 'f', 1)
                                           .arg(least[1] / 1000, 0, 'f', 1)
                                           .arg(least[0] / 1000, 0, 'f', 1)));
    }
};

QTEST_MAIN(TestClinicRows)
#include "tst_clinic_rows.moc"
