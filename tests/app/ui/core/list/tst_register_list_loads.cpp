// The list load of the eight registers, as the kit runs it for each: what the
// user asks while a page loads (another page, a filter, an order) is what ends
// up shown, a page asked during a load is a page of that load's result, and a
// lookup that keeps failing costs one load, not the run.

#include "app/ui/w111_pricing_detail/w111_fixture.h"
#include "app/ui/w11_pricing/w11_fixture.h"
#include "app/ui/w12_er/w12_fixture.h"
#include "app/ui/w201_doctors/w201_fixture.h"
#include "app/ui/w300_hosp/w300_fixture.h"
#include "app/ui/w4_mednotes/w4_fixture.h"
#include "app/ui/w500_patients/w500_fixture.h"
#include "app/ui/w57_mailer_log/w57_fixture.h"
#include "support/test_support.h"

#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// One register on its loopback backend.
struct Register {
    std::shared_ptr<void> backend;
    FixtureServer *server = nullptr;
    std::shared_ptr<OVRegisterListViewModel> vm;
    CommandBase *load = nullptr;
    QByteArray listPath;
    // The key of a row's id, in the reply and in the view model's rows.
    const char *idKey = "";
    // A row of the register with that id.
    std::function<Json(qint64 id)> row;
};

template <typename Backend, typename ViewModel>
Register registerOf(std::shared_ptr<Backend> b, std::shared_ptr<ViewModel> vm, const char *path, const char *idKey,
                    std::function<Json(qint64)> row)
{
    Register r;
    r.server = &b->server;
    r.backend = b;
    r.load = vm->loadList;
    r.vm = vm;
    r.listPath = path;
    r.idKey = idKey;
    r.row = std::move(row);
    return r;
}

Register w12Register()
{
    auto b = std::make_shared<W12Backend>();
    return registerOf(b, std::make_shared<W12ERViewModel>(b->repository), "/er/w12/list", "er", [](qint64 id) {
        return Json{{"er", id}, {"erDate", "2024-03-05T10:00:00"}, {"erPatientName", "ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ"}, {"clinic", 7}};
    });
}

Register w4Register()
{
    auto b = std::make_shared<W4Backend>();
    return registerOf(b, b->listViewModel(), "/mednote/w4/list", "mednote",
                      [](qint64 id) { return W4Backend::note(std::to_string(id)); });
}

Register w57Register()
{
    auto b = std::make_shared<W57Backend>();
    return registerOf(b, std::make_shared<W57MailerLogViewModel>(b->repository), "/mailer/w57/list", "mailer",
                      [](qint64 id) { return W57Backend::entry(std::to_string(id)); });
}

Register w11Register()
{
    auto b = std::make_shared<W11Backend>();
    return registerOf(b, b->listViewModel(), "/pricing/list", "pricing",
                      [](qint64 id) { return W11Backend::rows(1, int(id))[0]; });
}

Register w111Register()
{
    auto b = std::make_shared<W111Backend>();
    return registerOf(b, std::make_shared<W111PricingDetailListViewModel>(b->repository), "/pricingDetail/list",
                      "pricingDetail", [](qint64 id) { return W111Backend::line(std::to_string(id)); });
}

Register w201Register()
{
    auto b = std::make_shared<W201Backend>();
    return registerOf(b, b->listViewModel(), "/doctors/list", "Doctor", [](qint64 id) { return W201Backend::row(int(id)); });
}

Register w300Register()
{
    auto b = std::make_shared<W300Backend>();
    return registerOf(b, b->makeViewModel(), "/hosp/w300/list", "hosp", [](qint64 id) {
        return Json{{"hosp", id}, {"hospNpsCode", " Ν64-1 "}, {"patientName", "ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ"}};
    });
}

Register w500Register()
{
    auto b = std::make_shared<W500Backend>();
    return registerOf(b, std::make_shared<W500PatientsViewModel>(b->city, b->doctor, b->enums, b->insurance, b->insurer, b->patients),
                      "/patients/list", "Patient", [](qint64 id) { return W500Backend::rows(1, int(id))[0]; });
}

using RegisterOf = Register (*)();

const QList<QPair<const char *, RegisterOf>> &registers()
{
    static const QList<QPair<const char *, RegisterOf>> all{
        {"W4", w4Register},     {"W11", w11Register},   {"W12", w12Register},   {"W57", w57Register},
        {"W111", w111Register}, {"W201", w201Register}, {"W300", w300Register}, {"W500", w500Register},
    };
    return all;
}

// A number of the request under the first of keys present (a number or its text).
qint64 requestNumber(const Json &body, std::initializer_list<const char *> keys, qint64 fallback)
{
    for (const char *key : keys)
        if (const Json *v = json::find(body, key))
            if (const auto n = grid::parseInteger(json::textForm(*v).value_or(QString())))
                return *n;
    return fallback;
}

// What a list request asked for, as the fixture answers it.
struct Asked {
    qint64 page = 1;
    qint64 size = 25;
    QString filter; // "5001", "5003", "Ζαχ" or ""
    bool ascending = false;

    static Asked of(const FixtureServer::Request &r)
    {
        const Json body = Json::parse(r.body.toStdString());
        Asked a;
        a.page = requestNumber(body, {"Page", "page", "PageKey"}, 1);
        a.size = std::max<qint64>(1, requestNumber(body, {"PageSize", "pageSize", "PageMaxSize"}, 25));
        const QString text = QString::fromUtf8(r.body);
        for (const QString &tag : {QStringLiteral("5001"), QStringLiteral("5003"), QStringLiteral("Ζαχ")})
            if (text.contains(tag))
                a.filter = tag;
        a.ascending = text.contains(QStringLiteral("\"ASC\""));
        return a;
    }
    // The id of the first row of the answer: every query has rows of its own.
    qint64 firstId() const
    {
        const qint64 filterPart = filter.isEmpty() ? 0 : filter == u"5001" ? 10000 : filter == u"5003" ? 30000 : 50000;
        return filterPart + (ascending ? 70000 : 0) + page * 100 + 1;
    }
    // A filter matches 14 rows, anything else three pages (or 14 rows too
    // once the register has fewer).
    bool fewer = false;
    qint64 total() const { return filter.isEmpty() && !fewer ? 3 * size : 14; }
};

// Answers every list request with rows of its own query; the request of
// index slowIndex (counting from 0) waits before it is answered. Once fewer
// holds, the register holds 14 rows whatever the filter (rows deleted by
// another user).
void answerByQuery(Register &reg, std::shared_ptr<std::atomic<int>> slowIndex,
                   std::shared_ptr<std::atomic<bool>> fewer = std::make_shared<std::atomic<bool>>(false))
{
    auto count = std::make_shared<std::atomic<int>>(0);
    auto row = reg.row;
    reg.server->on("POST", reg.listPath, [count, slowIndex, fewer, row](const FixtureServer::Request &r) {
        const int index = (*count)++;
        Asked a = Asked::of(r);
        a.fewer = fewer->load();
        Json rows = Json::array({row(a.firstId()), row(a.firstId() + 1)});
        const qint64 pages = (a.total() + a.size - 1) / a.size;
        const std::string total = std::to_string(a.total());
        const Json metrics{{"rowsTotal", total},     {"totalRows", total},
                           {"page", std::to_string(a.page)}, {"pageSize", std::to_string(a.size)},
                           {"TotalMatches", total},  {"PageCount", std::to_string(pages)}};
        const Json body{{"ResultCode", "0"}, {"Data", rows},           {"Metrics", metrics},
                        {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", Json::array()}};
        auto reply = FixtureServer::Reply::json(QByteArray::fromStdString(body.dump()));
        if (index == slowIndex->load())
            reply.delayMs = 700;
        return reply;
    });
}

bool loadEnds(Register &reg)
{
    return QTest::qWaitFor([&reg] { return !reg.load->running(); }, 10000) && networkSettled();
}

// A filter row of the register with one text.
FilterList oneFilter(const char *key, const QString &text)
{
    auto row = std::make_shared<TextFilter>(QString::fromLatin1(key), QString::fromLatin1(key));
    row->value = text;
    return FilterList{row};
}

void nextPage(OVRegisterListViewModel &vm) { vm.nextPage(); }
void firstPage(OVRegisterListViewModel &vm) { vm.firstPage(); }
void lastPage(OVRegisterListViewModel &vm) { vm.lastPage(); }
void previousPage(OVRegisterListViewModel &vm) { vm.previousPage(); }

// A filter of the register's own panel row that matches 14 rows.
template <const char *key, const char *text>
void filterBy(OVRegisterListViewModel &vm)
{
    vm.applyFilter(oneFilter(key, QString::fromUtf8(text)));
}
constexpr char kEr[] = "ER", kPatientName[] = "PatientName", kSubject[] = "subject", kNameLike[] = "NameLike";
constexpr char k5001[] = "5001", kZach[] = "Ζαχ";

template <typename ViewModel>
void ascendingBy(OVRegisterListViewModel &vm, const char *field)
{
    static_cast<ViewModel &>(vm).applySorting(QString::fromLatin1(field), OVRecordsGrid::SortMark::Ascending);
}

// Two queries asked one after the other, the second while the first loads,
// and what the second asks for.
struct LaterQuery {
    QByteArray name;
    RegisterOf reg;
    void (*first)(OVRegisterListViewModel &);
    void (*second)(OVRegisterListViewModel &);
    const char *filter;
    bool ascending;
};

const QList<LaterQuery> &laterQueries()
{
    static const QList<LaterQuery> queries = [] {
        QList<LaterQuery> out;
        for (const auto &[name, reg] : registers())
            out.append({QByteArray(name) + " next page, then the first", reg, nextPage, firstPage, "", false});
        return out;
    }() + QList<LaterQuery>{
        {"W12 filter twice", w12Register, [](OVRegisterListViewModel &vm) { vm.applyFilter(oneFilter("ER", QStringLiteral("5001"))); },
         [](OVRegisterListViewModel &vm) { vm.applyFilter(oneFilter("ER", QStringLiteral("5003"))); }, "5003", false},
        {"W500 next page, then a filter", w500Register, nextPage,
         [](OVRegisterListViewModel &vm) { vm.applyFilter(oneFilter("NameLike", QStringLiteral("Ζαχ"))); }, "Ζαχ", false},
        {"W4 next page, then an order", w4Register, nextPage,
         [](OVRegisterListViewModel &vm) { ascendingBy<W4MednoteListViewModel>(vm, "patientName"); }, "", true},
        {"W57 next page, then an order", w57Register, nextPage,
         [](OVRegisterListViewModel &vm) { ascendingBy<W57MailerLogViewModel>(vm, "subject"); }, "", true},
        {"W111 next page, then an order", w111Register, nextPage,
         [](OVRegisterListViewModel &vm) { ascendingBy<W111PricingDetailListViewModel>(vm, "hospNpsCode"); }, "", true},
        {"W57 a filter, then an order", w57Register,
         [](OVRegisterListViewModel &vm) { vm.applyFilter(oneFilter("subject", QStringLiteral("5001"))); },
         [](OVRegisterListViewModel &vm) { ascendingBy<W57MailerLogViewModel>(vm, "subject"); }, "5001", true},
        // Paging pressed before a filter's reply came: a page of the
        // filter's one page, not of the three pages before it.
        {"W500 a filter, then the last page", w500Register, filterBy<kNameLike, kZach>, lastPage, "Ζαχ", false},
        {"W500 a filter, then the previous page", w500Register, filterBy<kNameLike, kZach>, previousPage, "Ζαχ", false},
        {"W201 a filter, then the last page", w201Register, filterBy<kNameLike, kZach>, lastPage, "Ζαχ", false},
        {"W201 a filter, then the next page", w201Register, filterBy<kNameLike, kZach>, nextPage, "Ζαχ", false},
        {"W12 a filter, then the last page", w12Register, filterBy<kEr, k5001>, lastPage, "5001", false},
        {"W12 a filter, then the next page", w12Register, filterBy<kEr, k5001>, nextPage, "5001", false},
        {"W11 a filter, then the last page", w11Register, filterBy<kPatientName, k5001>, lastPage, "5001", false},
        {"W57 a filter, then the last page", w57Register, filterBy<kSubject, k5001>, lastPage, "5001", false},
        {"W300 a filter, then the last page", w300Register, filterBy<kPatientName, k5001>, lastPage, "5001", false},
    };
    return queries;
}

} // namespace

class TestRegisterListLoads : public QObject {
    Q_OBJECT

    void runNewestQuery(Register &reg, const std::function<void()> &first, const std::function<void()> &second,
                        qint64 expectedPage, const QString &expectedFilter, bool expectedAscending)
    {
        auto slow = std::make_shared<std::atomic<int>>(-1);
        answerByQuery(reg, slow);
        reg.vm->refreshList();
        QVERIFY(loadEnds(reg));
        const size_t before = reg.server->requestsTo(reg.listPath).size();
        QCOMPARE(before, size_t(1));

        // The first action's request waits at the backend while the user acts again.
        slow->store(int(before));
        first();
        QTRY_COMPARE_WITH_TIMEOUT(reg.server->requestsTo(reg.listPath).size(), before + 1, 5000);
        QVERIFY(reg.load->running());
        second();
        // The newest query is asked once the first has answered, and it is what shows.
        QTRY_COMPARE_WITH_TIMEOUT(reg.server->requestsTo(reg.listPath).size(), before + 2, 5000);
        QVERIFY(loadEnds(reg));
        const auto sent = reg.server->requestsTo(reg.listPath);
        QCOMPARE(sent.size(), before + 2);
        const Asked newest = Asked::of(sent.back());
        QCOMPARE(newest.page, expectedPage);
        QCOMPARE(newest.filter, expectedFilter);
        QCOMPARE(newest.ascending, expectedAscending);

        QCOMPARE(reg.vm->listRecordsState(), ListRecordsState::idle);
        QCOMPARE(reg.vm->rows().size(), 2);
        QCOMPARE(json::textFormOf(reg.vm->rows().first(), reg.idKey), QString::number(newest.firstId()));
        const PageStats &stats = reg.vm->pageStats();
        QCOMPARE(stats.currentPage, expectedPage);
        QCOMPARE(stats.totalRecords, newest.total());
        QCOMPARE(stats.totalPages, (newest.total() + stats.recordsPerPage - 1) / stats.recordsPerPage);
    }

private Q_SLOTS:
    void cleanup() { QVERIFY(networkSettled()); }

    // Every register: the next page, then the first one before the next
    // page's reply came; and a filter or an order chosen while a page loads.
    void newestQueryIsShown_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < laterQueries().size(); ++i)
            QTest::newRow(laterQueries()[i].name.constData()) << i;
    }
    void newestQueryIsShown()
    {
        QFETCH(int, index);
        const LaterQuery &q = laterQueries().at(index);
        Register reg = q.reg();
        runNewestQuery(reg, [&] { q.first(*reg.vm); }, [&] { q.second(*reg.vm); }, 1, QString::fromUtf8(q.filter), q.ascending);
    }

    // The list stood on its last page; another user deleted rows meanwhile, so
    // the page no longer exists when the list is read again: the reply's own
    // last page is asked and shown, never "Σελίδα 3 / 1" without rows.
    void aPageThatNoLongerExistsIsNotShown_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < registers().size(); ++i)
            QTest::newRow(registers()[i].first) << i;
    }
    void aPageThatNoLongerExistsIsNotShown()
    {
        QFETCH(int, index);
        Register reg = registers().at(index).second();
        auto fewer = std::make_shared<std::atomic<bool>>(false);
        answerByQuery(reg, std::make_shared<std::atomic<int>>(-1), fewer);
        reg.vm->refreshList();
        QVERIFY(loadEnds(reg));
        reg.vm->lastPage();
        QVERIFY(loadEnds(reg));
        QCOMPARE(reg.vm->pageStats().currentPage, qint64(3));
        const size_t before = reg.server->requestsTo(reg.listPath).size();

        fewer->store(true);
        reg.vm->refreshList();
        QVERIFY(loadEnds(reg));
        const auto sent = reg.server->requestsTo(reg.listPath);
        QCOMPARE(sent.size(), before + 2);
        QCOMPARE(Asked::of(sent[before]).page, qint64(3));
        QCOMPARE(Asked::of(sent.back()).page, qint64(1));
        const PageStats &stats = reg.vm->pageStats();
        QCOMPARE(stats.currentPage, qint64(1));
        QCOMPARE(stats.totalRecords, qint64(14));
        QCOMPARE(stats.totalPages, qint64(1));
        QCOMPARE(reg.vm->listRecordsState(), ListRecordsState::idle);
        QCOMPARE(json::textFormOf(reg.vm->rows().first(), reg.idKey), QString::number(Asked::of(sent.back()).firstId()));
    }

    // A reference lookup that fails on every load costs the first load only:
    // the loads after it show their rows, and once it answers its list is
    // offered.
    void lookupThatKeepsFailingCostsOneLoad_data()
    {
        QTest::addColumn<QString>("reg");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("item");
        const QByteArray w4Enums = "/enums/MednoteStatus,MednotePhysicalFileLocation,MedNotePriority";
        QTest::newRow("W4 enumerations") << "W4" << w4Enums
                                         << QByteArray(R"({"MednoteStatus":[{"description":"Σε σύνταξη","value":"1"}]})")
                                         << "MednoteStatus" << "Σε σύνταξη";
        QTest::newRow("W4 clinics") << "W4" << QByteArray("/clinic/for_dropdown")
                                    << QByteArray(R"([{"pk":5,"name":"Α΄ Παιδιατρική Κλινική"}])") << "Clinics"
                                    << "Α΄ Παιδιατρική Κλινική";
        QTest::newRow("W4 attending doctors") << "W4" << QByteArray("/staff/attending_doctors")
                                              << QByteArray(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"}])") << "Staff"
                                              << "Γεώργιος Παπαδόπουλος";
        QTest::newRow("W57 bootstrap") << "W57" << QByteArray("/screen/w57/data")
                                       << QByteArray(R"({"responseEntity":{"enums":{},"staff":[{"pk":"11","name":"Οικονόμου Ελένη"}]}})")
                                       << "Staff" << "Οικονόμου Ελένη";
        QTest::newRow("W500 enumerations") << "W500" << W500Backend::kListEnumsPath
                                           << QByteArray(R"({"Gender":[{"description":"Θήλυ","value":"2"}]})") << "Gender"
                                           << "Θήλυ";
        QTest::newRow("W500 cities") << "W500" << QByteArray("/city/for_dropdown")
                                     << QByteArray(R"([{"pk":"12","name":"Αθήνα"}])") << "City" << "Αθήνα";
        QTest::newRow("W500 doctors") << "W500" << QByteArray("/doctor/for_dropdown")
                                      << QByteArray(R"([{"pk":"7","name":"Δρ. Οικονόμου Ελένη"}])") << "Doctor"
                                      << "Δρ. Οικονόμου Ελένη";
        QTest::newRow("W500 insurances") << "W500" << QByteArray("/insurance/for_dropdown")
                                         << QByteArray(R"([{"pk":"3","name":"Interamerican"}])") << "Insurance"
                                         << "Interamerican";
        QTest::newRow("W500 insurers") << "W500" << QByteArray("/insurer/for_dropdown")
                                       << QByteArray(R"([{"pk":"101","name":"ΕΟΠΥΥ"}])") << "Insurer" << "ΕΟΠΥΥ";
    }
    void lookupThatKeepsFailingCostsOneLoad()
    {
        QFETCH(QString, reg);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, list);
        QFETCH(QString, item);
        Register r = reg == u"W4" ? w4Register() : reg == u"W57" ? w57Register() : w500Register();
        answerByQuery(r, std::make_shared<std::atomic<int>>(-1));
        // Three failures, then the list.
        const auto failed = FixtureServer::Reply::withStatus(503);
        r.server->onSequence("GET", path, {failed, failed, failed, FixtureServer::Reply::json(answer)});

        r.vm->refreshList();
        QVERIFY(loadEnds(r));
        QCOMPARE(r.vm->listRecordsState(), ListRecordsState::error);
        QCOMPARE(r.vm->refDataState(), RefDataState::error);
        QVERIFY2(r.vm->lastErrorText().contains(QStringLiteral("503")), qPrintable(r.vm->lastErrorText()));
        QCOMPARE(r.server->requestsTo(r.listPath).size(), size_t(0));

        // It fails again, and again: the page is asked for all the same.
        for (size_t load = 2; load <= 3; ++load) {
            r.vm->refreshList();
            QVERIFY(loadEnds(r));
            QCOMPARE(r.server->requestsTo(path).size(), load);
            QCOMPARE(r.server->requestsTo(r.listPath).size(), load - 1);
            QCOMPARE(r.vm->listRecordsState(), ListRecordsState::idle);
            QCOMPARE(r.vm->refDataState(), RefDataState::idle);
            QVERIFY(!r.vm->lastError());
            QCOMPARE(r.vm->rows().size(), 2);
        }
        QVERIFY(!r.vm->getRefDataItems(list).contains(item));

        // Once it answers, its list is offered.
        r.vm->refreshList();
        QVERIFY(loadEnds(r));
        QCOMPARE(r.server->requestsTo(path).size(), size_t(4));
        QCOMPARE(r.vm->listRecordsState(), ListRecordsState::idle);
        QVERIFY2(r.vm->getRefDataItems(list).contains(item), qPrintable(r.vm->getRefDataItems(list).join(", ")));
    }
};

QTEST_MAIN(TestRegisterListLoads)
#include "tst_register_list_loads.moc"
