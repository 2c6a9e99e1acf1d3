// The billing-line register against the development backend: what its list
// endpoint answers for the filters the register sends, and a user going
// through the register (list, sort, a line edited, a new line, delete and
// restore).

#include "models/legacy/navigation.h"
#include "registry.h"
#include "repositories/pricing_detail_repository.h"
#include "support/dev_backend.h"
#include "support/test_support.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w111_pricing_detail/widgets/detail/toolbar.h"
#include "ui/w111_pricing_detail/widgets/list/toolbar.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_list.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_screen.h"
#include "utils/clock.h"

#include "../core/kit_test_util.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

QString w111DevText(const Json &row, std::string_view key) { return json::textFormOf(row, key); }

// "yyyy-MM-dd…" of a row value, for window checks.
QDate w111DevDate(const Json &row, const char *key) { return QDate::fromString(w111DevText(row, key).left(10), "yyyy-MM-dd"); }

using W111RowCheck = std::function<bool(const Json &row)>;

} // namespace

// Test data columns travel through QMetaType, which has to know the std::function type before
// addColumn and QFETCH can use it. The macro specialises a Qt template, so it stands outside the
// anonymous namespace.
Q_DECLARE_METATYPE(W111RowCheck)

class TestW111PricingDetailDevserver : public QObject {
    Q_OBJECT
    DevBackend backend;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip inside initTestCase() skips every test of the class, so a build without the
        // backend reports skips and not failures.
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        // The backend has to be running before its address replaces the configured host. If it
        // does not start, its own output becomes the failure message.
        QVERIFY2(backend.start({"--quiet"}), backend.output().constData());
        Config::overrideHost(backend.baseUrl());
        signInAs("gpapadopoulos", "g.papadopoulos@orvanta.test");
        OVTheme::apply(*qApp);
    }

    // Each row gives a JSON filter, a condition that every returned row must meet, and the least
    // number of rows. The minimum matters because an empty list would meet any condition.
    void listFilters_data()
    {
        // The windows move with the current day, so the backend must hold lines dated around
        // today. The lambdas below capture this value by copy, since they run in listFilters()
        // after this function has returned.
        const QDate today = QDate::currentDate();
        // Six days back with both ends included makes seven days: on the 15th, the 9th to the
        // 15th. This window is sent as dd/MM/yyyy and the next one as yyyy-MM-dd, so the endpoint
        // has to read both forms.
        const QString uiFrom = today.addDays(-6).toString("dd/MM/yyyy");
        const QString sqlFrom = today.addDays(-10).toString("yyyy-MM-dd");
        const QString sqlTo = today.addDays(-3).toString("yyyy-MM-dd");
        QTest::addColumn<QByteArray>("filter");
        QTest::addColumn<W111RowCheck>("check");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("default window")
            << QByteArray::fromStdString(Json{{"pricingDetailDateFrom", uiFrom.toStdString()},
                                              {"pricingDetailDateTo", today.toString("dd/MM/yyyy").toStdString()}}
                                             .dump())
            << W111RowCheck([today](const Json &r) {
                   const QDate d = w111DevDate(r, "pricingDetailDate");
                   // A date that cannot be read gives an invalid QDate, which sorts before every
                   // valid one and so fails the lower bound.
                   return d >= today.addDays(-6) && d <= today;
               })
            << 20;
        QTest::newRow("panel window")
            << QByteArray::fromStdString(
                   Json{{"pricingDetailDateFrom", sqlFrom.toStdString()}, {"pricingDetailDateTo", sqlTo.toStdString()}}.dump())
            << W111RowCheck([today](const Json &r) {
                   const QDate d = w111DevDate(r, "pricingDetailDate");
                   return d >= today.addDays(-10) && d <= today.addDays(-3);
               })
            << 20;
        // The pattern is in lower case and the expected name starts with a capital, so the match
        // has to ignore case. The pattern alone would also admit the letters in the middle of a
        // name; the stricter startsWith() relies on the names the backend holds.
        QTest::newRow("like both sides") << QByteArray(R"({"hospPatientName": "%παπαδ%"})")
                                         << W111RowCheck([](const Json &r) {
                                                return w111DevText(r, "hospPatientName").startsWith("Παπαδ");
                                            })
                                         << 1;
        QTest::newRow("like prefix") << QByteArray(R"({"pricingDetailServiceDescription": "Νοσ%"})")
                                     << W111RowCheck([](const Json &r) {
                                            return w111DevText(r, "pricingDetailServiceDescription").startsWith("Νοσ");
                                        })
                                     << 1;
        QTest::newRow("staff code") << QByteArray(R"({"pricingDetailRecipient": "102"})")
                                    << W111RowCheck([](const Json &r) {
                                           // The name is checked as well as the code, so the
                                           // backend must also resolve 102 to the right person.
                                           return w111DevText(r, "pricingDetailRecipient") == "102" &&
                                                  w111DevText(r, "pricingDetailRecipientName") == "Μαρία Νικολάου";
                                       })
                                    << 10;
        QTest::newRow("deleted") << QByteArray(R"({"deleted": "ΝΑΙ"})")
                                 << W111RowCheck([](const Json &r) { return w111DevText(r, "deleted") == "ΝΑΙ"; }) << 5;
        // The filter takes the code while the row is checked by its description, so this covers
        // the translation between the two as well.
        QTest::newRow("arbitration") << QByteArray(R"({"arbitrationOutcome": "CUT"})")
                                     << W111RowCheck([](const Json &r) {
                                            return w111DevText(r, "arbitrationOutcomeDescription") == "Περικοπή";
                                        })
                                     << 1;
    }

    void listFilters()
    {
        QFETCH(QByteArray, filter);
        QFETCH(W111RowCheck, check);
        QFETCH(int, atLeast);
        PricingDetailRepository repo(std::make_shared<PricingDetailService>());
        Json body = Json::parse(filter.toStdString());
        body["page"] = 1;
        // One large page, so the condition is tried on up to 500 matches in a single request.
        body["pageSize"] = 500;
        const auto page = await(repo.getPricingDetailList(body));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QVERIFY2(page.value().rows.size() >= atLeast, qPrintable(QString::number(page.value().rows.size())));
        for (const Json &row : page.value().rows)
            QVERIFY2(check(row), row.dump().c_str());
        // Every grid column is filled.
        for (const Json &row : page.value().rows)
            for (const ListField &column : PricingDetailList::columns())
                QVERIFY2(!w111DevText(row, json::str(column.field)).isEmpty(), qPrintable(column.field));
    }

    void orderAndPaging_data()
    {
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QString>("orderDir");
        QTest::newRow("date descending") << "pricingDetailDate" << "DESC";
        QTest::newRow("patient ascending") << "hospPatientName" << "ASC";
        QTest::newRow("total ascending") << "pricingDetailTotal" << "ASC";
    }

    void orderAndPaging()
    {
        QFETCH(QString, orderBy);
        QFETCH(QString, orderDir);
        PricingDetailRepository repo(std::make_shared<PricingDetailService>());
        // With 30 rows a page, page 2 holds rows 31 to 60 of the sorted list. An endpoint that
        // ignored the page number would be noticed, which page 1 could not show.
        const Json body{{"orderBy", orderBy.toStdString()}, {"orderDir", orderDir.toStdString()}, {"page", 2}, {"pageSize", 30}};
        const auto page = await(repo.getPricingDetailList(body));
        QVERIFY2(page.isOk(), qPrintable(page.errorText()));
        QCOMPARE(page.value().rows.size(), 30);
        QCOMPARE(page.value().metrics.value("page"), QString("2"));
        // rowsTotal counts the whole list, not the 30 rows of this page.
        QVERIFY(page.value().metrics.value("rowsTotal").toInt() >= 190);
        for (int i = 1; i < page.value().rows.size(); ++i) {
            const Json &a = page.value().rows[i - 1];
            const Json &b = page.value().rows[i];
            const Json &x = a[orderBy.toStdString()];
            const Json &y = b[orderBy.toStdString()];
            // Numbers are compared as numbers, because as text "9" would sort after "10". Other
            // values are compared in their text form. Equal neighbours pass in both directions, so
            // ties may come in any order.
            const bool inOrder = x.is_number() ? (orderDir == "ASC" ? x <= y : y <= x)
                                               : (orderDir == "ASC" ? w111DevText(a, json::str(orderBy)) <= w111DevText(b, json::str(orderBy))
                                                                    : w111DevText(b, json::str(orderBy)) <= w111DevText(a, json::str(orderBy)));
            QVERIFY2(inOrder, qPrintable(QString::number(i)));
        }
    }

    // One long journey in which each step builds on the one before: the sort decides which line is
    // in row 0, and that line is then opened, edited, deleted and restored. It changes the
    // backend's data; Qt Test runs the slots in the order of their declaration, so the reading
    // tests above come first.
    void aUserGoesThroughTheRegister()
    {
        TestWindow win(QSize(1400, 900));
        win.window->show();
        Screens::navigateToScreen(win.window.get(), QStringLiteral("w111"));
        // The QTRY macros keep the event loop turning while they wait, which navigation and
        // loading need in order to finish.
        QTRY_VERIFY(qobject_cast<W111PricingDetailList *>(win.nav->current()));
        auto *page = qobject_cast<W111PricingDetailList *>(win.nav->current());
        auto vm = page->viewModel();
        // A load that failed also stops running, so the error text is checked next, before the
        // rows are.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QVERIFY2(vm->lastErrorText().isEmpty(), qPrintable(vm->lastErrorText()));
        QVERIFY(!vm->rows().isEmpty());
        saveForGallery(win.window.get(), QStringLiteral("w111_devserver_list"));

        // Sorted on the server by a header click.
        OVRecordsGrid *grid = page->list()->grid();
        QHeaderView *header = grid->view()->horizontalHeader();
        // Has to match the position of pricingDetailTotal in the grid, whose cells are compared
        // after the click. Moving a column means changing this number.
        const int totalColumn = 8;
        // The header receives mouse events on its viewport, and the section position is given in
        // viewport coordinates. Ten pixels in and half the height down lands inside the section.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(totalColumn) + 10, header->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QTRY_COMPARE(grid->sortMark(totalColumn), OVRecordsGrid::SortMark::Ascending);
        QVERIFY(grid->model()->cellText(0, "pricingDetailTotal").toDouble() <=
                grid->model()->cellText(1, "pricingDetailTotal").toDouble());

        // A line opened, its quantity and price edited and saved.
        const QString id = grid->model()->cellText(0, "pricingDetail");
        page->list()->openDetail(id);
        QTRY_VERIFY(qobject_cast<W111PricingDetailScreen *>(win.nav->current()));
        auto *editor = qobject_cast<W111PricingDetailScreen *>(win.nav->current());
        auto line = editor->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!line->isBusy(), 10000);
        QVERIFY2(line->loadErrors().isEmpty(), qPrintable(line->loadErrors().join('\n')));
        QCOMPARE(line->getValue("pricingDetail"), id);
        // The fields are filled from the view model on a later turn, so typing waits until the
        // loaded quantity is on show.
        QTRY_VERIFY(!qobject_cast<OVTextFormField *>(editor->fieldWidget("pricingDetailQuantity"))->text().isEmpty());
        saveForGallery(win.window.get(), QStringLiteral("w111_devserver_editor"));
        // Typed as key presses, so the values pass through the widgets to the view model, unlike
        // the new line below, which sets them directly.
        for (const auto &[key, text] : {std::pair{"pricingDetailQuantity", "3"}, std::pair{"pricingDetailPrice", "19,90"}}) {
            QLineEdit *edit = qobject_cast<OVTextFormField *>(editor->fieldWidget(key))->lineEdit();
            // Makes the first key replace the loaded text; otherwise "3" would be added to the old
            // quantity.
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        // The price is typed last, so once it has reached the view model the save can be pressed.
        QTRY_COMPARE(line->getValue("pricingDetailPrice"), QString("19,90"));
        editor->toolbar()->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!line->isBusy(), 10000);
        QVERIFY2(line->saveErrors().isEmpty(), qPrintable(line->saveErrors().join('\n')));
        // After the save the view model holds the stored value and no longer the typed text:
        // "19,90" comes back as 19.9, shown as "19.9".
        QCOMPARE(line->getValue("pricingDetailPrice"), QString("19.9"));
        QCOMPARE(line->getValue("pricingDetailQuantity"), QString("3"));

        // Deleted, then restored.
        editor->toolbar()->deleteButton()->click();
        QPushButton *yes = nullptr;
        // The macro evaluates its expression again on each try, so the assignment inside it sets
        // yes as soon as the confirmation appears. The isEmpty() test keeps last() from being
        // called on an empty list.
        QTRY_VERIFY((yes = OVModal::shownIn(win.window.get()).isEmpty()
                               ? nullptr
                               : OVModal::shownIn(win.window.get()).last()->findChild<QPushButton *>("ovConfirmYes")));
        yes->click();
        QTRY_VERIFY_WITH_TIMEOUT(line->isDeleted(), 10000);
        QTRY_VERIFY(editor->toolbar()->restoreButton()->isVisibleTo(editor));
        editor->toolbar()->restoreButton()->click();
        // Both conditions are needed, since the editor is also idle before the restore begins.
        QTRY_VERIFY_WITH_TIMEOUT(!line->isBusy() && !line->isDeleted(), 10000);
        // The list stays under the editor on the navigation stack, so page and vm are used again
        // after the pop.
        win.nav->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);

        // A new line is inserted, then saved again as an update of itself.
        page->list()->toolbar()->newButton()->click();
        QTRY_VERIFY(qobject_cast<W111PricingDetailScreen *>(win.nav->current()));
        // The earlier editor was popped, so both variables have to be taken anew from the current
        // page.
        editor = qobject_cast<W111PricingDetailScreen *>(win.nav->current());
        line = editor->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!line->isBusy(), 10000);
        // These six values are the ones a new line needs. They go straight to the view model, and
        // the total keeps its decimal comma, as a user would type it.
        line->updateField("hospNpsCode", QStringLiteral("462231"));
        line->updateField("pricingDetailRecipient", QStringLiteral("101"));
        line->updateField("pricingDetailTypeOfPay", QStringLiteral("1"));
        line->updateField("pricingDetailPriceCategory", QStringLiteral("A"));
        line->updateField("pricingDetailQuantity", QStringLiteral("2"));
        line->updateField("pricingDetailTotal", QStringLiteral("12,50"));
        // The fields take the values on the next turn; the form checks what they show.
        QTRY_COMPARE(qobject_cast<OVTextFormField *>(editor->fieldWidget("pricingDetailTotal"))->text(), QString("12,50"));
        editor->save();
        QTRY_VERIFY_WITH_TIMEOUT(!line->isBusy(), 10000);
        QVERIFY2(line->saveErrors().isEmpty(), qPrintable(line->saveErrors().join('\n')));
        // The insert must leave the editor holding the new id, because that is what turns the next
        // save into an update.
        QVERIFY(line->isExistingRecord());
        const QString newId = line->getValue("pricingDetail");
        // Only the code 101 was entered, so the name must have been filled in from it.
        QCOMPARE(line->getValue("pricingDetailRecipientName"), QString("Γεώργιος Παπαδόπουλος"));
        line->updateField("pricingDetailComments", QStringLiteral("Νέα γραμμή"));
        editor->save();
        QTRY_VERIFY_WITH_TIMEOUT(!line->isBusy(), 10000);
        QVERIFY2(line->saveErrors().isEmpty(), qPrintable(line->saveErrors().join('\n')));
        // An unchanged id shows that the second save wrote to the same line and did not open
        // another.
        QCOMPARE(line->getValue("pricingDetail"), newId);
        PricingDetailRepository repo(std::make_shared<PricingDetailService>());
        // Reads the list afresh through the repository, apart from the editor's own state. A count
        // of 0 would mean that the line is not listed under its id, and 2 that it is listed twice.
        const auto all = await(repo.getPricingDetailList(Json{{"hospNpsCode", "462231"}, {"page", 1}, {"pageSize", 500}}));
        QVERIFY(all.isOk());
        int copies = 0;
        for (const Json &row : all.value().rows)
            copies += w111DevText(row, "pricingDetail") == newId ? 1 : 0;
        QCOMPARE(copies, 1);
        win.nav->pop();
    }
};

QTEST_MAIN(TestW111PricingDetailDevserver)
#include "tst_w111_pricing_detail_devserver.moc"
