// The pricing register against the development backend, as a user goes
// through it: the route, the list, paging, the editor, a changed status saved,
// and the list back with the row selected.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "support/dev_backend.h"
#include "support/test_support.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w11_pricing/view_model/w11_pricing_detail_view_model.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w11_pricing/widgets/detail/toolbar.h"
#include "ui/w11_pricing/widgets/list/toolbar.h"
#include "ui/w11_pricing/widgets/w11_pricing_detail.h"
#include "ui/w11_pricing/widgets/w11_pricing_list.h"

#include "../core/kit_test_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// The backend is a member so that the instance started in initTestCase is still there when the
// walk below runs; the walk also relies on the host and the signed-in user set there.
class TestW11PricingDevserver : public QObject {
    Q_OBJECT
    DevBackend backend;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip raised in initTestCase skips the test functions too, so a build without the
        // backend reports a skip and not a failure.
        if (DevBackend::program().isEmpty())
            QSKIP("the development backend is not part of this build");
        QVERIFY2(backend.start({"--quiet"}), backend.output().constData());
        Config::overrideHost(backend.baseUrl());
        signInAs("gpapadopoulos", "g.papadopoulos@orvanta.test");
        OVTheme::apply(*qApp);
    }

    void aUserGoesThroughTheRegister()
    {
        TestWindow win(QSize(1400, 900));
        win.window->show();
        Screens::navigateToScreen(win.window.get(), QStringLiteral("w11"));
        QTRY_VERIFY(qobject_cast<W11PricingList *>(win.nav->current()));
        auto *page = qobject_cast<W11PricingList *>(win.nav->current());
        auto vm = page->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QVERIFY2(vm->lastErrorText().isEmpty(), qPrintable(vm->lastErrorText()));
        // The default window of nine days in the clinic's own name.
        QVERIFY(!vm->rows().isEmpty());
        // With the default filter each row must carry the configured clinic, so one row of another
        // clinic fails the test.
        for (const Json &row : vm->rows())
            QCOMPARE(json::textFormOf(row, "pricingClinicName"), Config::clinicName());
        QVERIFY(page->findChild<QLabel *>("w11Metric_grandTotalAmount")->text().toDouble() > 0);
        saveForGallery(win.window.get(), QStringLiteral("w11_devserver_list"));

        // A wider filter and a smaller page: paging goes on to page 2.
        auto wide = std::make_shared<Json>(*vm->filter());
        (*wide)["Filter"] = Json::object();
        vm->setFilter(wide);
        vm->setRecordsPerPage(20);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        // At 20 rows a page, 100 records make at least five pages, so page 2 exists and is full.
        // The row count of 20 below rests on this.
        QVERIFY(vm->pageStats().totalRecords >= 100);
        page->list()->footer()->navigation()->buttons()[2]->click();
        // The page number is part of the wait because an idle command alone would also describe
        // the finished load of page 1.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running() && vm->pageStats().currentPage == 2, 10000);
        QCOMPARE(vm->rows().size(), 20);

        // "Ανανέωση" keeps the page.
        page->list()->toolbar()->refreshButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running(), 10000);
        QCOMPARE(vm->pageStats().currentPage, qint64(2));

        // A double click opens the pricing.
        QTableView *view = page->list()->grid()->view();
        const int row = 3;
        const QString id = page->list()->grid()->model()->cellText(row, QStringLiteral("pricing"));
        const QModelIndex cell = page->list()->grid()->model()->index(row, 2);
        // visualRect is in viewport coordinates, so the row must be scrolled into view before its
        // centre can be clicked.
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTRY_VERIFY(qobject_cast<W11PricingDetail *>(win.nav->current()));
        auto *editor = qobject_cast<W11PricingDetail *>(win.nav->current());
        auto detail = editor->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!detail->loadPricing->running(), 10000);
        QCOMPARE(detail->getValue("Pricing"), id);

        // A changed status saves.
        auto *status = qobject_cast<ui::OVSelect *>(editor->fieldWidget("PricingStatus"));
        QList<Enum> items = detail->getItems("PricingStatus");
        Enum other;
        // There is no break, so the last item that has a value and differs from the current status
        // wins: with values "", 1, 2, 3 and status 1, it is 3.
        for (const Enum &item : items)
            if (!item.valueText().isEmpty() && item.valueText() != detail->getValue("PricingStatus"))
                other = item;
        // Emitting the select's own signal runs the handlers a real choice would reach, without
        // opening its popup.
        Q_EMIT status->changed(other);
        editor->toolbar()->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!detail->storePricing->running() && detail->storePricing->result(), 10000);
        QVERIFY(editor->shownMessageCard(QStringLiteral("Επιτυχία")));
        QCOMPARE(detail->successMessages(), QStringList{"Επιτυχής ενημέρωση"});
        saveForGallery(win.window.get(), QStringLiteral("w11_devserver_editor"));

        // Back on the list: reloaded, the row selected, its new status shown.
        win.nav->pop();
        // An idle loadList could also be seen before the reload starts, so the wait needs
        // focusPricing to be empty too.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loadList->running() && !vm->focusPricing, 10000);
        QTRY_COMPARE(page->list()->grid()->view()->currentIndex().row(), row);
        QCOMPARE(page->list()->grid()->model()->cellText(row, QStringLiteral("pricingStatusDescription")),
                 other.description.value_or(QString()));
    }
};

// The macro makes the application before the test object, so qApp is ready in initTestCase.
QTEST_MAIN(TestW11PricingDevserver)
#include "tst_w11_pricing_devserver.moc"
