#include "n908_fixture.h"

#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

Discharge n908Note(const std::string &status, const std::string &amka = "12031801234", const char *foreigner = "0")
{
    Json j = N908Backend::note("A-1", "3051", status, amka);
    j["PatientIsForeigner"] = foreigner;
    return Discharge::fromJson(j);
}

QStringList n908OptionTexts(const SaveDialog &d)
{
    QStringList out;
    for (auto *o : d.options())
        out << o->text();
    return out;
}

} // namespace

class TestN908SaveDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offersByPresentStatus_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("1 draft") << "1" << "Προσχέδιο" << QStringList{"Προσχέδιο", "Ενεργό"};
        QTest::newRow("2 void") << "2" << "Ακυρο" << QStringList{"Προσχέδιο"};
        QTest::newRow("3 active") << "3" << "Ενεργό" << QStringList{"Επανεισαγωγή", "Ακυρο"};
        QTest::newRow("4 readmission") << "4" << "Επανεισαγωγή" << QStringList{"Ενεργό", "Ακυρο"};
        QTest::newRow("unknown code") << "9" << "Προσχέδιο" << QStringList{"Προσχέδιο", "Ενεργό"};
        QTest::newRow("empty code") << "" << "Προσχέδιο" << QStringList{"Προσχέδιο", "Ενεργό"};
    }
    void offersByPresentStatus()
    {
        QFETCH(QString, code);
        QFETCH(QString, from);
        QFETCH(QStringList, offered);
        N908Backend b;
        SaveDialog d(registry().get<N908SaveDialogViewModel>(), n908Note(code.toStdString()));
        QCOMPARE(d.fromStatus(), from);
        QCOMPARE(n908OptionTexts(d), offered);
        QCOMPARE(d.toStatus(), offered.first());
        QVERIFY(d.options().first()->isChecked());
        QVERIFY(!d.options().last()->isChecked() || offered.size() == 1);
        QCOMPARE(d.exitField() != nullptr, offered.first() == n908::kActive);
    }

    void amkaRule_data()
    {
        QTest::addColumn<QString>("amka");
        QTest::addColumn<QString>("foreigner");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sent");
        QTest::newRow("active with AMKA") << "12031801234" << "0" << "Ενεργό" << true;
        QTest::newRow("active, no AMKA, foreigner") << "" << "1" << "Ενεργό" << true;
        QTest::newRow("active, no AMKA") << "" << "0" << "Ενεργό" << false;
        QTest::newRow("draft, no AMKA") << "" << "0" << "Προσχέδιο" << true;
    }
    void amkaRule()
    {
        QFETCH(QString, amka);
        QFETCH(QString, foreigner);
        QFETCH(QString, target);
        QFETCH(bool, sent);
        N908Backend b;
        SaveDialog d(registry().get<N908SaveDialogViewModel>(), n908Note("1", amka.toStdString(), foreigner.toUtf8().constData()));
        QSignalSpy finished(&d, &SaveDialog::finished);
        d.chooseTarget(target);
        await(d.save());
        QCOMPARE(b.last("POST", "/discharge").has_value(), sent);
        QCOMPARE(finished.size(), sent ? 1 : 0);
        QCOMPARE(d.validationLine()->text(), sent ? QString() : n908::kAmkaRequiredText);
        if (sent) {
            const auto body = bodyJson(*b.last("POST", "/discharge"));
            QCOMPARE(body["Κατάσταση"], Json(target.toStdString()));
            QVERIFY(body["ExitirioDateTime"].is_null());
        }
    }

    void greekMonthNamesRoundTrip_data()
    {
        QTest::addColumn<int>("month");
        for (int m = 1; m <= 12; ++m)
            QTest::newRow(QByteArray::number(m).constData()) << m;
    }
    void greekMonthNamesRoundTrip()
    {
        QFETCH(int, month);
        const QDateTime moment(QDate(2024, month, 5), QTime(14, 30));
        const QString written = QLocale(QLocale::Greek, QLocale::Greece).toString(moment, n908::kExitFormat);
        QVERIFY(!written.contains(QLocale::c().monthName(month, QLocale::ShortFormat)));
        QCOMPARE(n908::storedExitTime(written), moment.toString("yyyy-MM-dd HH:mm:ss"));
    }

    // Picking 5 March 2024 at 14:30 in the field stores 2024-03-05 14:30:00.
    void pickedExitTimeIsStored()
    {
        N908Backend b;
        auto *host = new QWidget;
        b.window.nav->push(host);
        b.window.window->show();
        auto vm = registry().get<N908SaveDialogViewModel>();
        auto task = SaveDialog::open(host, vm, n908Note("1"));
        auto *d = b.window.window->findChild<SaveDialog *>();
        QVERIFY(d);
        d->options().at(1)->click();
        QCOMPARE(d->toStatus(), n908::kActive);
        QVERIFY(d->exitField());
        auto pick = d->exitField()->pick();
        auto *day = n908ShownDialog<OVDateDialog>(b.window.window.get());
        QVERIFY(day);
        day->calendar()->setSelectedDate(QDate(2024, 3, 5));
        day->accept();
        auto *clock = n908ShownDialog<OVTimeDialog>(b.window.window.get());
        QVERIFY(clock);
        clock->timeEdit()->setTime(QTime(14, 30));
        clock->accept();
        QCoro::waitFor(std::move(pick));
        QVERIFY(d->exitText()->text().startsWith("05 Μαρ"));
        saveForGallery(b.window.window.get(), "n908_save_dialog");
        // Switching away and back empties the field.
        d->chooseTarget(n908::kDraft);
        QVERIFY(!d->exitField());
        d->chooseTarget(n908::kActive);
        QVERIFY(d->exitText()->text().isEmpty());
        d->exitText()->setText(QLocale(QLocale::Greek, QLocale::Greece).toString(QDateTime(QDate(2024, 3, 5), QTime(14, 30)), n908::kExitFormat));
        d->saveButton()->click();
        QVERIFY(await(std::move(task)));
        const auto body = bodyJson(*b.last("POST", "/discharge"));
        QCOMPARE(body["ExitirioDateTime"], Json("2024-03-05 14:30:00"));
        QCOMPARE(body["Κατάσταση"], Json("Ενεργό"));
    }

    // A failed save keeps the dialog, the choice and the exit time, and the
    // line stays until a save succeeds. It cannot be closed while saving.
    void failedSaveStaysOpen()
    {
        N908Backend b;
        auto *host = new QWidget;
        b.window.nav->push(host);
        b.window.window->show();
        auto failing = FixtureServer::Reply::withStatus(500);
        failing.delayMs = 200;
        b.server.on("POST", "/discharge", failing);
        auto vm = registry().get<N908SaveDialogViewModel>();
        bool ended = false;
        bool result = false;
        auto task = [](QWidget *h, std::shared_ptr<N908SaveDialogViewModel> v, bool *done, bool *out) -> QCoro::Task<> {
            const bool saved = co_await SaveDialog::open(h, v, n908Note("1"));
            *out = saved;
            *done = true;
        }(host, vm, &ended, &result);
        auto *d = b.window.window->findChild<SaveDialog *>();
        auto *modal = b.window.window->findChild<OVModal *>();
        d->chooseTarget(n908::kActive);
        d->exitText()->setText("05 Μαρ 2024 14:30:00");
        d->saveButton()->click();
        QVERIFY(vm->storeDischarge->running());
        QVERIFY(d->veil()->isVisible());
        QTest::keyClick(modal, Qt::Key_Escape);
        QVERIFY(!ended);
        QTRY_VERIFY(!vm->storeDischarge->running());
        QVERIFY(!ended);
        QVERIFY(d->failureLine()->isVisible());
        QCOMPARE(d->toStatus(), n908::kActive);
        QCOMPARE(d->exitText()->text(), QStringLiteral("05 Μαρ 2024 14:30:00"));
        b.server.on("POST", "/discharge", FixtureServer::Reply::json(R"({"ok": true})", 200));
        d->saveButton()->click();
        QVERIFY(d->failureLine()->isVisible());
        QTRY_VERIFY(ended);
        QVERIFY(result);
        await(std::move(task));
    }

    void escapeClosesWithoutResult()
    {
        N908Backend b;
        auto *host = new QWidget;
        b.window.nav->push(host);
        b.window.window->show();
        auto task = SaveDialog::open(host, registry().get<N908SaveDialogViewModel>(), n908Note("1"));
        auto *modal = b.window.window->findChild<OVModal *>();
        QTest::keyClick(modal, Qt::Key_Escape);
        QVERIFY(!await(std::move(task)));
        QVERIFY(!b.last("POST", "/discharge"));
    }
};

QTEST_MAIN(TestN908SaveDialog)
#include "tst_n908_save_dialog.moc"
