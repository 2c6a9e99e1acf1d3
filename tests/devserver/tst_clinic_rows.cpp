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
#include <limits>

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

// The least time a row took over five reads.
double nanosecondsPerRow(const RowsRead &read)
{
    Clinic &clinic = sampleClinic();
    const std::lock_guard lock(clinic.mutex);
    double least = std::numeric_limits<double>::max();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer took;
        took.start();
        const std::size_t rows = read(clinic);
        least = std::min(least, double(took.nsecsElapsed()) / double(std::max<std::size_t>(1, rows)));
    }
    return least;
}

// The clinic grown to count children added here.
void growTo(int count)
{
    Clinic &clinic = sampleClinic();
    const std::lock_guard lock(clinic.mutex);
    static int children = 0;
    for (; children < count; ++children)
        addChild(clinic, children);
}

} // namespace

Q_DECLARE_METATYPE(RowsRead)

class TestClinicRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { growTo(1000); }

    // A row of the newest records after 1,000 children and after 8,000 more
    // (four records each) costs about the same: before, each was found by
    // walking the patients, the stays and the visits, and cost several times
    // as much. A whole screen's rows cost the same each, so the screen's time
    // grows with its rows, not with their square. Each row's time with 1,000
    // children is taken with the table, before the clinic grows; the least of
    // five reads, so that a busy machine does not decide it.
    void rowsCostTheSameAsTheClinicGrows_data()
    {
        QTest::addColumn<RowsRead>("read");
        QTest::addColumn<double>("before"); // nanoseconds a row, with 1,000 children
        const auto row = [](const char *name, const RowsRead &read) { QTest::newRow(name) << read << nanosecondsPerRow(read); };
        row("W300: stays with their patients", newestOf(&Clinic::hosps, &Clinic::hospRow));
        row("W4: notes with their stays and patients", newestOf(&Clinic::mednotes, &Clinic::mednoteRow));
        row("W12: visits with their stays or, by AMKA, patients", newestOf(&Clinic::visits, &Clinic::visitRow));
        row("N300: every stay", screen("stays"));
        row("N82: every medical note", screen("mednotes"));
        row("N12: every visit", screen("visits"));
    }
    void rowsCostTheSameAsTheClinicGrows()
    {
        QFETCH(RowsRead, read);
        QFETCH(double, before);
        growTo(9000);
        const double after = nanosecondsPerRow(read);
        const double ratio = after / before;
        QVERIFY2(ratio < 2, qPrintable(QStringLiteral("a row cost %1 times as much with 9,000 children as with 1,000 (%2 µs against %3 µs)")
                                           .arg(ratio, 0, 'f', 1)
                                           .arg(after / 1000, 0, 'f', 1)
                                           .arg(before / 1000, 0, 'f', 1)));
    }
};

QTEST_MAIN(TestClinicRows)
#include "tst_clinic_rows.moc"
