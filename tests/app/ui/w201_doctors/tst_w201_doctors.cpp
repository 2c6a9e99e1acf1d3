/*
 * Runs the doctors list view model, and in the last test the whole list page, against a loopback
 * backend and checks what was asked of it and what came of the reply. Each test makes its own
 * W201Backend, takes a view model from it and runs loadList. It then reads the last body sent to
 * "/doctors/list", or the view model's rows, reference items and states. A reply that a test
 * replaces must be registered before the load that is to receive it.
 */
#include "w201_fixture.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"
#include "ui/w201_doctors/widgets/list/doctors.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"
#include "ui/w201_doctors/widgets/w201_doctors_list.h"

#include "../core/kit_test_util.h"

#include <QTableView>
#include <QTest>

namespace {

// For loads that a filter, a refresh or the page starts itself, which leave the test no task to
// await. On a timeout the macro records the failure and returns from this helper, so the caller
// still runs on.
void waitLoaded(W201DoctorsViewModel &vm)
{
    QTRY_VERIFY_WITH_TIMEOUT(!vm.loadList->running(), 10000);
}

// Gives nullptr for a key that no row has, so the caller checks the row before writing its value.
std::shared_ptr<Filter> w201FilterRow(const QString &key)
{
    for (const auto &f : DoctorsList::filterRows())
        if (f->key == key)
            return f;
    return nullptr;
}

} // namespace

class TestW201Doctors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OVTheme::apply(*qApp); }

    void firstRequest()
    {
        W201Backend b;
        auto vm = b.listViewModel();
        await(vm->loadList->execute());
        const auto body = b.lastBodyTo("/doctors/list");
        QCOMPARE(QString::fromStdString(body["OrderBy"].get<std::string>()), QString("DoctorName ASC"));
        // Numbers travel as strings here; a JSON number 50 would not compare equal to "50".
        QCOMPARE(body["Top"], nlohmann::ordered_json("50"));
        QCOMPARE(body["PageKey"], nlohmann::ordered_json("1"));
        QCOMPARE(body["PageMaxSize"], nlohmann::ordered_json("50"));
        // The test sets no filter, so this is the default the view model starts with, while
        // NameLike starts as null.
        QCOMPARE(body["Filter"]["IncludeDeleted"], nlohmann::ordered_json("ΟΧΙ"));
        QVERIFY(body["Filter"]["NameLike"].is_null());
        QCOMPARE(body["Options"]["IncludeMetrics"], nlohmann::ordered_json("ΝΑΙ"));
        QCOMPARE(body["ActiveUser"], nlohmann::ordered_json("dpapadopoulos"));
        // Keys in the backend's order.
        QStringList keys;
        // ordered_json iterates in the order of the text; plain nlohmann::json would give sorted
        // keys and hide the order being checked.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Only the first six places are fixed; ActiveUser may come anywhere after them.
        QCOMPARE(keys.mid(0, 6), QStringList({"OrderBy", "Top", "PageKey", "PageMaxSize", "Filter", "Options"}));
        // Codes shown by their names; an unknown code as it came.
        QCOMPARE(vm->rows().size(), 3);
        // The fixture's rows carry specialty "4", city "99" and state "A". Its lists name 4 and A,
        // but the one city they know is 12, so 99 stays a code.
        QCOMPARE(vm->rows()[0]["DoctorSpecialty"], Json("Παιδίατρος"));
        QCOMPARE(vm->rows()[0]["DoctorCity"], Json("99"));
        QCOMPARE(vm->rows()[0]["DoctorState"], Json("Ενεργός"));
        QCOMPARE(vm->pageStats().totalRecords, qint64(3));
        QCOMPARE(vm->getRefDataItems("IncludeDeleted"), QStringList({"", "ΝΑΙ", "ΟΧΙ"}));
    }

    void filtersSent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // "<null>" for null
        QTest::newRow("name prefix") << "NameLike" << "abc" << "abc%";
        // The blanks go before the "%" is added: "  abc " becomes "abc", then "abc%".
        QTest::newRow("name trimmed") << "NameLike" << "  abc " << "abc%";
        // Nothing is left after trimming, so null is sent and not a bare "%".
        QTest::newRow("name blank") << "NameLike" << "   " << "<null>";
        // The fixture's specialty list has this name under pk 7, and the pk is what is sent.
        QTest::newRow("specialty name") << "DoctorSpecialty" << "Καρδιολόγος" << "7";
        QTest::newRow("specialty unknown") << "DoctorSpecialty" << "Οφθαλμίατρος" << "Οφθαλμίατρος";
        // A blank choice replaces the default "ΟΧΙ" by null.
        QTest::newRow("deleted blank") << "IncludeDeleted" << "" << "<null>";
        QTest::newRow("deleted yes") << "IncludeDeleted" << "ΝΑΙ" << "ΝΑΙ";
        QTest::newRow("email") << "DoctorEmail" << "a@b.gr" << "a@b.gr";
        QTest::newRow("attending") << "DoctorCurrentCommunication" << "Δρ. Οικονόμου Ελένη" << "31";
    }

    void filtersSent()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        W201Backend b;
        auto vm = b.listViewModel();
        // This load also brings the reference lists, which the filter needs to turn a name such as
        // "Καρδιολόγος" into "7".
        await(vm->loadList->execute());
        auto row = w201FilterRow(key);
        QVERIFY(row);
        row->value = typed;
        vm->applyFilter(FilterList{row});
        waitLoaded(*vm);
        const auto filter = b.lastBodyTo("/doctors/list")["Filter"];
        // The key is checked first because filter is const, and operator[] on a const json must
        // not be given a missing key.
        QVERIFY(filter.contains(key.toStdString()));
        const auto &value = filter[key.toStdString()];
        if (sent == u"<null>")
            QVERIFY(value.is_null());
        else
            QCOMPARE(QString::fromStdString(value.get<std::string>()), sent);
        QCOMPARE(b.lastBodyTo("/doctors/list")["PageKey"], nlohmann::ordered_json("1"));
    }

    void activeFallsBackToYesNo_data()
    {
        QTest::addColumn<QByteArray>("active");
        QTest::addColumn<QByteArray>("yesNo");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("own list") << QByteArray(R"([{"description":"Ναι","value":"1"}])") << QByteArray("[]")
                                  << QStringList{"", "Ναι"};
        // A list that arrives empty counts as no list, just like one that failed.
        QTest::newRow("empty, yes/no") << QByteArray("[]") << QByteArray(R"([{"description":"ΝΑΙ","value":"1"},{"description":"ΟΧΙ","value":"0"}])")
                                       << QStringList{"", "ΝΑΙ", "ΟΧΙ"};
        // An item with an empty description is shown by its value, here "Y".
        QTest::newRow("failed, yes/no") << QByteArray("!") << QByteArray(R"([{"description":"","value":"Y"}])")
                                        << QStringList{"", "Y"};
        QTest::newRow("neither") << QByteArray("!") << QByteArray("!") << QStringList{""};
    }

    void activeFallsBackToYesNo()
    {
        QFETCH(QByteArray, active);
        QFETCH(QByteArray, yesNo);
        QFETCH(QStringList, items);
        W201Backend b;
        // "!" in the table stands for a reply with status 500; other text is sent as the body.
        auto answer = [](const QByteArray &body) {
            return body == "!" ? FixtureServer::Reply::json("{}", 500) : FixtureServer::Reply::json(body);
        };
        b.server.on("GET", "/enums/DoctorActive", answer(active));
        b.server.on("GET", "/enums/YesNo", answer(yesNo));
        auto vm = b.listViewModel();
        await(vm->loadList->execute());
        QCOMPARE(vm->getRefDataItems("DoctorActive"), items);
        // A failed lookup never stops the page.
        QCOMPARE(vm->listRecordsState(), ListRecordsState::idle);
    }

    void failedPageSetsBothStatesToError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500") << 500 << QByteArray("{}");
        // A page that says ResultCode "0" is still a failure when it has no Metrics.
        QTest::newRow("no metrics") << 200 << QByteArray(R"({"ResultCode":"0","Data":[]})");
    }

    // The first load succeeds, so the refresh has to move both states to error, although the
    // reference lists themselves were answered.
    void failedPageSetsBothStatesToError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        W201Backend b;
        auto vm = b.listViewModel();
        await(vm->loadList->execute());
        b.server.on("POST", "/doctors/list", FixtureServer::Reply::json(body, status));
        vm->refreshList();
        waitLoaded(*vm);
        QCOMPARE(vm->listRecordsState(), ListRecordsState::error);
        QCOMPARE(vm->refDataState(), RefDataState::error);
        QVERIFY(vm->lastError());
        QVERIFY(!vm->lastErrorText().isEmpty());
    }

    void reselectsAfterTheCardCloses()
    {
        W201Backend b;
        TestWindow win(QSize(1280, 800));
        auto vm = b.listViewModel();
        // The card opened from the grid takes its repositories from the registry:
        // they talk to the same fixture.
        vm->loadList->execute();
        auto *page = new W201DoctorsList(vm);
        win.nav->push(new QWidget);
        win.nav->push(page);
        win.window->show();
        waitLoaded(*vm);
        auto *grid = page->list()->grid();
        QTRY_COMPARE(grid->model()->rowCount(), 3);
        QVERIFY(grid->openRow(1));
        // The fixture numbers its doctors from 120, so row 1 is 121. The id is noted as soon as
        // the row opens, before the card is waited for.
        QCOMPARE(vm->selectedDoctor, std::optional<qint64>(121));
        QTRY_VERIFY(win.nav->current() != page);
        auto *card = qobject_cast<W201DoctorDetail *>(win.nav->current());
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(!card->viewModel()->loadDoctor->running(), 10000);
        saveForGallery(win.window.get(), "w201_card");
        // Counted while the card is open, so that the read started by closing it can be told from
        // the first load.
        const size_t listReads = b.requestsTo("/doctors/list").size();
        win.nav->pop();
        QTRY_VERIFY_WITH_TIMEOUT(b.requestsTo("/doctors/list").size() == listReads + 1, 10000);
        waitLoaded(*vm);
        // The reloaded page has the same three doctors, so 121 is found in row 1 again. The noted
        // id is cleared afterwards.
        QTRY_COMPARE(grid->view()->currentIndex().row(), 1);
        QVERIFY(!vm->selectedDoctor);
        saveForGallery(win.window.get(), "w201_list");
    }
};

QTEST_MAIN(TestW201Doctors)
#include "tst_w201_doctors.moc"
