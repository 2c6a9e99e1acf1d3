// The medical-note register against the development backend, as a user goes
// through it: the route's list of the last nine days, filters of each kind,
// a sort, and a note created on an open case, changed, deleted and restored.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "repositories/clinic_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/staff_repository.h"
#include "support/dev_backend.h"
#include "support/test_support.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"
#include "utils/utils.h"

#include "../core/kit_test_util.h"

#include <QTest>

namespace {

// How a shown text is held against the expected one: Contains looks for it anywhere, Equals wants
// the whole text, Day wants it at the start, since a creation value such as "05/03/2024 08:30:00"
// goes on with a time.
enum class W4DevMatch { Contains, Equals, Day };

// The day a shown "dd/MM/yyyy …" value starts with.
QDate w4DevDayOf(const QString &shown) { return QDate::fromString(shown.left(10), QStringLiteral("dd/MM/yyyy")); }

// Starts nothing itself: the caller sets a load going, and this judges how it ended. True needs
// both that the load stopped within ten seconds and that it left no error text.
bool w4DevIdle(W4MednoteListViewModel &vm)
{
    QElapsedTimer t;
    t.start();
    // The loop hands events to this thread while it waits; a plain sleep would hold up the
    // handling of the reply it waits for.
    while (vm.loadList->running() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !vm.loadList->running() && vm.lastErrorText().isEmpty();
}

} // namespace

// The macro has to stand at global scope, after the enum; it lets the match mode pass through the
// test table as a QVariant.
Q_DECLARE_METATYPE(W4DevMatch)

class TestW4MednoteDevserver : public QObject {
    Q_OBJECT
    DevBackend backend;
    // Filled by the first test and used by the filter and sort tests, which Qt Test runs in
    // declaration order. Shared ownership keeps it alive after that first test's window is gone.
    std::shared_ptr<W4MednoteListViewModel> vm;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, not just this slot.
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        QVERIFY2(backend.start({"--quiet"}), backend.output().constData());
        Config::overrideHost(backend.baseUrl());
        signInAs("gpapadopoulos", "g.papadopoulos@orvanta.test");
        OVTheme::apply(*qApp);
    }

    void theRouteListsTheLastNineDays()
    {
        TestWindow win(QSize(1400, 900));
        win.window->show();
        Screens::navigateToScreen(win.window.get(), QStringLiteral("w4"));
        QTRY_VERIFY(qobject_cast<W4MednoteList *>(win.nav->current()));
        vm = qobject_cast<W4MednoteList *>(win.nav->current())->viewModel();
        QVERIFY(w4DevIdle(*vm));
        QVERIFY(!vm->rows().isEmpty());
        // 777600 seconds are nine days of 24 hours. Comparing dates drops the time of day: at
        // 10:00 on the 20th the bound is the 11th, and a note from 08:00 that morning still
        // counts.
        const QDate first = QDateTime::currentDateTime().addSecs(-777600).date();
        for (const Json &row : vm->rows()) {
            const QDate created = w4DevDayOf(json::textFormOf(row, "created"));
            // A text that does not start with a day gives an invalid QDate, which sorts before
            // valid ones and so fails the lower bound.
            QVERIFY2(created >= first && created <= QDate::currentDate(), qPrintable(json::textFormOf(row, "created")));
            QVERIFY(json::textFormOf(row, "deleted") != u"ΝΑΙ");
        }
        QVERIFY(!vm->getRefDataItems("MednoteStatus").isEmpty());
        QVERIFY(!vm->getRefDataItems("Staff").isEmpty());
        saveForGallery(win.window.get(), QStringLiteral("w4_devserver_list"));
    }

    void filtersOfEachKind_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<W4DevMatch>("match");
        const QString day = QDate::currentDate().addDays(-3).toString("yyyy-MM-dd");
        // Both bounds name the same day, so a match needs the upper bound to take that day in.
        const QByteArray bounds = QByteArray::fromStdString(Json{{"createdFrom", day.toStdString()}, {"createdTo", day.toStdString()}}.dump());
        // Typed in capitals without accents, it finds the names as the register writes them.
        QTest::newRow("name part as LIKE") << QByteArray(R"({"patientName": "%ΠΑΠΑΔΟΠΟΥΛΟΣ%"})") << "patientName" << "Παπαδόπουλος"
                                           << W4DevMatch::Contains;
        // The filter sends the code, while the check reads the description the row shows for it.
        QTest::newRow("status code") << QByteArray(R"({"mednoteStatus": "3"})") << "mednoteStatusDescription" << "Ολοκληρώθηκε"
                                     << W4DevMatch::Equals;
        QTest::newRow("clinic pk") << QByteArray(R"({"mednoteClinic": "2"})") << "clinicName" << "Β΄ Παιδιατρική Κλινική"
                                   << W4DevMatch::Equals;
        QTest::newRow("writer by name") << QByteArray(R"({"mednoteWriterName": "%νικολ%"})") << "mednoteWriterName" << "Μαρία Νικολάου"
                                        << W4DevMatch::Equals;
        QTest::newRow("deleted notes") << QByteArray(R"({"deletedMode": "DELETED"})") << "deleted" << "ΝΑΙ" << W4DevMatch::Equals;
        QTest::newRow("one creation day") << bounds << "created" << Utils::toUIDate(day) << W4DevMatch::Day;
    }
    void filtersOfEachKind()
    {
        QFETCH(QByteArray, values);
        QFETCH(QString, rowKey);
        QFETCH(QString, expected);
        QFETCH(W4DevMatch, match);
        QVERIFY(vm);
        vm->applyFilterValues(Json::parse(values.toStdString()));
        QVERIFY(w4DevIdle(*vm));
        // An empty list would pass the loop below without a single comparison.
        QVERIFY(!vm->rows().isEmpty());
        for (const Json &row : vm->rows()) {
            const QString have = json::textFormOf(row, rowKey.toStdString());
            const bool ok = match == W4DevMatch::Contains ? have.contains(expected)
                            : match == W4DevMatch::Equals ? have == expected
                                                          : have.startsWith(expected);
            QVERIFY2(ok, qPrintable(have));
        }
    }

    void sortsOnAnyColumn()
    {
        QVERIFY(vm);
        // The shared view model still carries the filter of the last data row.
        vm->resetFilter();
        vm->applySorting("patientName", OVRecordsGrid::SortMark::Ascending);
        QVERIFY(w4DevIdle(*vm));
        QStringList names;
        for (const Json &row : vm->rows())
            names << json::textFormOf(row, "patientName");
        QVERIFY(names.size() > 1);
        QStringList sorted = names;
        // Byte order of the UTF-8 text, which is code point order and not the Greek alphabet: Ά
        // (U+0386) comes before Α (U+0391). The server's order is held to the same rule.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toStdString() < b.toStdString(); });
        QCOMPARE(names, sorted);
        vm->applySorting("patientName", OVRecordsGrid::SortMark::None);
        QVERIFY(w4DevIdle(*vm));
    }

    // Uses its own detail view model and not the shared list. The steps build on one another: the
    // first save creates the note that the later commands change, delete and restore.
    void aNoteIsCreatedChangedDeletedAndRestored()
    {
        Registry &r = registry();
        auto note = std::make_shared<W4MednoteDetailViewModel>(r.get<ClinicRepository>(), r.get<EnumsRepository>(),
                                                               r.get<MednoteRepository>(), r.get<StaffRepository>());
        await(note->loadMednote->execute());
        QVERIFY2(note->loadErrors().isEmpty(), qPrintable(note->loadErrors().join('\n')));
        const QList<Enum> cases = note->getItems("ActiveHospCases");
        QVERIFY(cases.size() > 1);
        note->updateField("mednoteHosp", cases[1].valueText());
        note->updateField("mednoteStatus", "1");
        note->updateField("mednoteComments", "Νέο ενημερωτικό");
        await(note->saveMednote->execute());
        QVERIFY2(note->writeErrors().isEmpty(), qPrintable(note->writeErrors().join('\n')));
        QVERIFY(note->isExistingRecord());
        // Only the code was set, so this text has to be derived from it.
        QCOMPARE(note->getValue("mednoteStatusDescription"), QStringLiteral("Σε σύνταξη"));
        note->updateField("mednoteStatus", "3");
        await(note->saveMednote->execute());
        QCOMPARE(note->getValue("mednoteStatusDescription"), QStringLiteral("Ολοκληρώθηκε"));
        await(note->softDeleteMednote->execute());
        QVERIFY(note->isDeleted());
        await(note->restoreMednote->execute());
        QVERIFY(!note->isDeleted());
        QVERIFY(note->writeErrors().isEmpty());
    }
};

QTEST_MAIN(TestW4MednoteDevserver)
#include "tst_w4_mednote_devserver.moc"
