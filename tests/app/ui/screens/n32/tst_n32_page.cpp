/*
 * Exercises an admission form for hospital patients, from single widgets over a text controller up
 * to the whole page running in a test window against a fixture server. Page tests script the
 * server's replies first, make a view model from the fixture backend, show the page on it, then
 * act on the widgets or on the view model and check the other side. The view model's controllers
 * and value holders are the state that test and page share. Loads run asynchronously, so tests
 * wait for the busy flag to fall before reading results, and let the network settle before
 * claiming that nothing was sent.
 */
#include "n32_fixture.h"

#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/screens/n32/widgets/form_widgets/n32_mask_formatter.h"
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ui_host.h"
#include "ui/screens/n32/widgets/form_widgets/ov_select_form_field.h"
#include "ui/screens/n32/widgets/n32_page.h"
#include "ui/screens/n32/widgets/screen_widgets/admission_screen.h"
#include "ui/screens/n32/widgets/screen_widgets/search_incident_screen.h"

#include "support/user_input.h"

#include "../../core/kit_test_util.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QBuffer>
#include <QTest>
#include <QToolButton>

using OptionalText = std::optional<QString>;

namespace {

using Reply = FixtureServer::Reply;

// An absent name becomes an empty string, so the blank insurer at the head of a list shows as
// empty text.
QString n32PageName(const Insurer &i) { return i.name.value_or(QString()); }

// The wizard's page pushed and shown.
struct ShownWizard {
    // The window is declared before the page because the constructor body pushes the page onto its
    // navigator. The page is a raw pointer and this struct never deletes it; closing goes through
    // the navigator.
    TestWindow win{QSize(1100, 900)};
    N32 *page;
    explicit ShownWizard(std::shared_ptr<N32ViewModel> vm) : page(new N32(std::move(vm)))
    {
        // Pushed before the window is shown. The constructor doesn't wait for exposure, so a test
        // that depends on visibility has to wait for it.
        win.nav->push(page);
        win.window->show();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot with a twin ending in _data runs
// once for each row of that twin, so the two names must stay in step.
class TestN32Page : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maskFormatter_data();
    void maskFormatter();
    void selectItemFromText_data();
    void selectItemFromText();
    void selectSearchIgnoresCase();
    void textFieldBindsBothWays();
    void commentsFieldHoldsFourLines();
    void patientTabEnabledFields_data();
    void patientTabEnabledFields();
    void actionButtonPerStep();
    void veilOffTheSearchStep();
    void cardTexts_data();
    void cardTexts();
    void cardNameInCapitalsWithoutAccents();
    void searchAndContinueFillsTheTabs();
    void doubleClickAsksOnce_data();
    void doubleClickAsksOnce();
    void closingThePageDuringALoad();
    void requiredSelectOnAHiddenTab();
    void debitNoteVisibility_data();
    void debitNoteVisibility();
    void busyDisablesTheDocumentsAndButtons();
    void previewRules_data();
    void previewRules();
    void documentTabsShowTheSlots();
    void debitNoteFollowsTheCodeField();
    void orderDatePickerOffersTodayAndThreeDaysBefore();
    void dateSearchPickerOffersThirtyDays();
    void failedAmkaLookupShowsItsText();
    void fieldChecksRefuseTheSave_data();
    void fieldChecksRefuseTheSave();
    void dateOfBirthNoticeBesideItsField();
    void fieldCheckSpeaksWhileTheFieldIsOpen();
};

// Each row gives a mask, the raw keys and the text expected in the field.
void TestN32Page::maskFormatter_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    const QString date = N32MaskFormatter::kDateMask;
    const QString dateTime = N32MaskFormatter::kDateTimeMask;
    QTest::newRow("no digit leaves nothing") << date << "ab/" << "";
    QTest::newRow("empty") << date << "" << "";
    // The separator arrives with the digit after it, not with the one before: "01" would stay
    // bare, and the 3 turns it into "01/3".
    QTest::newRow("separator as the third digit comes") << date << "013" << "01/3";
    QTest::newRow("whole date") << date << "01032012" << "01/03/2012";
    // The date mask has room for eight digits, so the ninth, the last 9, is dropped rather than
    // pushing the others along.
    QTest::newRow("extra digits dropped") << date << "010320129" << "01/03/2012";
    QTest::newRow("typed separators kept in place") << date << "01/03/2012" << "01/03/2012";
    QTest::newRow("date and time") << dateTime << "01032012083005" << "01/03/2012 08:30:05";
    // The x is dropped and the digits close up to "01". No separator follows, since there is no
    // third digit.
    QTest::newRow("letters between digits") << dateTime << "0x1" << "01";
}

// Checks the formatter twice: called directly on the whole text, then as the validator of a line
// edit, where it also sees each half-typed text.
void TestN32Page::maskFormatter()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(N32MaskFormatter::apply(typed, mask), shown);
    // Typed into a real field one key at a time.
    QLineEdit edit;
    // The validator is parented to the line edit, which deletes it.
    edit.setValidator(new N32MaskFormatter(mask, &edit));
    // Each character goes in as a key event of its own carrying just its text. A formatter that
    // refused a half-finished date would stop the typing here, though the direct call above
    // passes.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The expected text is itself run through the formatter, so this also rests on formatted text
    // going through unharmed, separators included.
    QCOMPARE(edit.text(), N32MaskFormatter::apply(shown, mask));
}

void TestN32Page::selectItemFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("passes");
    // The first item is blank on purpose: it is what a text outside the list falls back to.
    const QStringList clinics{"", "Ορβάντα", "Μονάδα Νεογνών"};
    QTest::newRow("a match") << "Μονάδα Νεογνών" << clinics << "Μονάδα Νεογνών" << true;
    QTest::newRow("a match ignoring case") << "μονάδα νεογνών" << clinics << "Μονάδα Νεογνών" << true;
    // The blank item counts as a choice, so a required field passes here although it shows
    // nothing.
    QTest::newRow("no match shows the empty item") << "Άγνωστη" << clinics << "" << true;
    QTest::newRow("empty text selects nothing") << "" << clinics << "<none>" << false;
    QTest::newRow("empty list selects nothing") << "Ορβάντα" << QStringList{} << "<none>" << false;
}

// The controller has its text before the items arrive, so setItems has to work out the selection
// from it.
void TestN32Page::selectItemFromText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(QString, shown);
    QFETCH(bool, passes);
    TextController controller(text);
    OVSelectFormField field(QStringLiteral("Κλινική νοσηλείας"), &controller, true);
    field.setItems(items, QString());
    QCOMPARE(field.selectedText().value_or(QStringLiteral("<none>")), shown);
    QCOMPARE(field.validate(), passes);
    QCOMPARE(field.errorText(), passes ? QString() : QStringLiteral("Υποχρεωτικό πεδίο"));
    // With no items there is nothing to choose, and items[2] below would be out of range.
    if (items.isEmpty())
        return;
    // A choice writes the item's text into the controller.
    Q_EMIT field.dropdown()->chosen(2);
    // The signal carries only the index 2, so the field has to look up "Μονάδα Νεογνών" itself and
    // put it into the controller, whatever text the row started with.
    QCOMPARE(controller.text(), items[2]);
    QCOMPARE(field.selectedText(), items[2]);
}

// A lower-case query, "εοπ", has to find the entry written "ΕΟΠΥΥ" and leave out "Ιδιώτης".
void TestN32Page::selectSearchIgnoresCase()
{
    TextController controller;
    const QList<Insurer> insurers{Insurer(std::nullopt, QString("")), Insurer(31, QStringLiteral("ΕΟΠΥΥ")),
                                  Insurer(32, QStringLiteral("Ιδιώτης"))};
    // The factory hands back a raw pointer and no parent is given here, so the unique_ptr owns the
    // field. It is declared after the controller and therefore goes first.
    std::unique_ptr<OVSelectFormField> field(makeSelectFormField(QStringLiteral("Ασφαλιστής"), &controller, true, false,
                                                                 insurers, Insurer(std::nullopt, QString("")), n32PageName));
    field->dropdown()->openPopup();
    field->dropdown()->applySearch(QStringLiteral("εοπ"));
    QCOMPARE(field->dropdown()->model()->rowCount(), 1);
    // A row of the filtered model is not an index into entries(). entryAt translates row 0 to the
    // entry's place in the full list.
    QCOMPARE(field->dropdown()->entries()[field->dropdown()->model()->entryAt(0)].text, QStringLiteral("ΕΟΠΥΥ"));
    field->dropdown()->closePopup();
}

// Follows text from the controller into the field and back, then checks that the required rule
// depends on the field being enabled.
void TestN32Page::textFieldBindsBothWays()
{
    TextController controller(QStringLiteral("Αθήνα"));
    n32::OVTextFormField field(QStringLiteral("Διεύθυνση"), &controller, {.required = true});
    QCOMPARE(field.text(), QStringLiteral("Αθήνα"));
    // The cursor is put in the middle because QLineEdit::setText moves it to the end. An update
    // from the controller has to restore it, or a user would lose their place.
    field.lineEdit()->setCursorPosition(2);
    controller.setText(QStringLiteral("Αθήνα 12"));
    // The controller's text reaches the line edit a little later, hence the retry. Typing goes the
    // other way at once, so the controller is compared directly further down.
    QTRY_COMPARE(field.text(), QStringLiteral("Αθήνα 12"));
    QCOMPARE(field.lineEdit()->cursorPosition(), 2);
    field.lineEdit()->selectAll();
    // With everything selected, one key replaces the whole text, so the controller must end up
    // with just "Π".
    QTest::sendKeyEvent(QTest::Click, field.lineEdit(), Qt::Key_unknown, QStringLiteral("Π"), Qt::NoModifier);
    QCOMPARE(controller.text(), QStringLiteral("Π"));
    // Empty and required: refused while enabled, passes when disabled.
    controller.setText(QString());
    QTRY_COMPARE(field.text(), QString());
    QVERIFY(!field.validate());
    // Only the enabled state changes here; the text is still empty, and validation now passes.
    field.setEnabled(false);
    QVERIFY(field.validate());
}

// The comments field is the multi-line form of the text field: it shows a plain text box and hides
// its line edit.
void TestN32Page::commentsFieldHoldsFourLines()
{
    N32Backend b;
    auto vm = b.makeViewModel();
    AdmissionScreen screen(vm);
    screen.resize(800, 900);
    // Tab 2 is the hospitalization tab. It is selected before the window is shown so that the box
    // has been laid out when its height is read.
    screen.selectTab(2);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    n32::OVTextFormField *comments = nullptr;
    // The field is found by its caption. A changed caption leaves the pointer null and stops the
    // test at the check below.
    for (auto *f : screen.hospTab()->findChildren<n32::OVTextFormField *>())
        if (f->caption() == QStringLiteral("Σχόλια"))
            comments = f;
    QVERIFY(comments);
    QPlainTextEdit *box = comments->textBox();
    QVERIFY(box);
    // isVisibleTo asks whether the line edit would show if the field did, so the answer doesn't
    // depend on the window.
    QVERIFY(!comments->lineEdit()->isVisibleTo(comments));
    QVERIFY(box->height() >= 4 * box->fontMetrics().lineSpacing());
    // The upper bound leaves less than one more line plus 16 pixels. With a line spacing of 17 the
    // height must lie from 68 up to 100.
    QVERIFY(box->height() < 5 * box->fontMetrics().lineSpacing() + 16);
    // Typed lines reach the record; the record's text reaches the box.
    box->setFocus();
    typeText(box, QStringLiteral("Πυρετός"));
    // Return has to add a line here, and it must arrive as a plain "\n" in the controller and in
    // the record.
    QTest::keyClick(box, Qt::Key_Return);
    typeText(box, QStringLiteral("βήχας"));
    QCOMPARE(vm->commentsController->text(), QStringLiteral("Πυρετός\nβήχας"));
    QCOMPARE(vm->hospData().comments, OptionalText(QStringLiteral("Πυρετός\nβήχας")));
    vm->commentsController->setText(QStringLiteral("Χωρίς σχόλια"));
    // Compared without a retry: unlike the single-line field, the box must hold the new text by
    // the time setText returns.
    QCOMPARE(box->toPlainText(), QStringLiteral("Χωρίς σχόλια"));
}

// Two separate rules. The AMKA field is open unless the page is busy or the hospitalization is
// stored; the other patient fields are open for a new patient while the page isn't busy. A stored
// hospitalization therefore locks the AMKA but leaves the rest open.
void TestN32Page::patientTabEnabledFields_data()
{
    QTest::addColumn<bool>("newPatient");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("hospStored");
    QTest::addColumn<bool>("amkaEnabled");
    QTest::addColumn<bool>("fieldsEnabled");
    QTest::newRow("new patient") << true << false << false << true << true;
    QTest::newRow("found patient") << false << false << false << true << false;
    QTest::newRow("busy") << true << true << false << false << false;
    QTest::newRow("hospitalization stored") << true << false << true << false << true;
}

void TestN32Page::patientTabEnabledFields()
{
    QFETCH(bool, newPatient);
    QFETCH(bool, busy);
    QFETCH(bool, hospStored);
    QFETCH(bool, amkaEnabled);
    QFETCH(bool, fieldsEnabled);
    N32Backend b;
    auto vm = b.makeViewModel();
    AdmissionScreen screen(vm);
    // Set after the screen is built, so the fields have to follow later changes and not just the
    // values they started with.
    vm->isNewPatient->setValue(newPatient);
    vm->isBusy->setValue(busy);
    vm->isHospStored->setValue(hospStored);
    PatientTab *tab = screen.patientTab();
    QCOMPARE(tab->amkaField()->isEnabled(), amkaEnabled);
    for (QWidget *f : tab->patientFields())
        QCOMPARE(f->isEnabled(), fieldsEnabled);
    QCOMPARE(tab->surnameSearch()->isEnabled(), fieldsEnabled);
    // Names of a found patient never fail validation; the AMKA still does.
    QCOMPARE(OVForm::validate(tab), !amkaEnabled && !fieldsEnabled);
    // The second text field in child order is taken as the surname. Its error text is filled in by
    // the validate call above, so that call has to come first; moving fields in the tab shifts the
    // index.
    const auto names = tab->findChildren<n32::OVTextFormField *>();
    const bool surnameRefused = !names[1]->errorText().isEmpty();
    QCOMPARE(surnameRefused, fieldsEnabled);
}

// The title bar has one action button whose icon and effect follow the active step. The same
// pointer is kept throughout, so the page must reuse the button instead of building one per step.
void TestN32Page::actionButtonPerStep()
{
    N32Backend b;
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    QToolButton *action = w.page->actionButton();
    // The object name carries the icon's name, which is how the test tells the two forms of the
    // button apart.
    QCOMPARE(action->objectName(), QStringLiteral("auto_awesome"));
    QVERIFY(action->isVisible() && action->isEnabled());
    QVERIFY(w.page->body()->findChild<SearchIncidentScreen *>());
    vm->isBusy->setValue(true);
    QVERIFY(!action->isEnabled());
    vm->isBusy->setValue(false);
    action->click();
    // Going to the admission step may load first, so the step is read once the busy flag has
    // fallen. Going back is read straight after the click.
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(vm->activeStep->value(), ActiveStep::admission);
    QCOMPARE(action->objectName(), QStringLiteral("search"));
    QTRY_VERIFY(qobject_cast<AdmissionScreen *>(w.page->body()));
    action->click();
    QCOMPARE(vm->activeStep->value(), ActiveStep::search);
    // Setting the step on the view model is enough: the page swaps its body and hides the button
    // by itself.
    vm->activeStep->setValue(ActiveStep::error);
    QVERIFY(!action->isVisible());
    QVERIFY(qobject_cast<OVError *>(w.page->body()));
    saveForGallery(w.win.window.get(), QStringLiteral("n32-error"));
}

// The same busy flag looks different on the two steps: a progress bar in place of the count
// heading while searching, a veil over the page while an admission loads.
void TestN32Page::veilOffTheSearchStep()
{
    N32Backend b;
    Reply slow = Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", "452000")})));
    // The delay keeps the view model busy long enough for the checks between request and reply.
    slow.delayMs = 400;
    b.server.on("POST", "/er/detail", slow);
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    vm->amkaSearchController->setText(QStringLiteral("01031212345"));
    auto search = vm->onSearchForPendingAdmissions();
    QVERIFY(vm->isBusy->value());
    // The search step has its own progress bar, so no veil may be created, not even a hidden one.
    QVERIFY(!w.page->veil());
    auto *screen = w.page->body()->findChild<SearchIncidentScreen *>();
    QVERIFY(screen->progressBar()->isVisible());
    QVERIFY(!screen->countHeading()->isVisible());
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(screen->countHeading()->text(), QStringLiteral("Προσωρινές εισαγωγές (1)"));
    auto load = vm->goToTep(QStringLiteral("1201"));
    QVERIFY(w.page->veil());
    // Retried, because the load's text may be set a little after the veil appears.
    QTRY_COMPARE(w.page->veilText()->text(), QStringLiteral("Αναζήτηση στοιχείων Τ.Ε.Π. ..."));
    // Rounded corners: the corner itself stays clear, the middle is shaded.
    {
        QWidget *veil = w.page->veil();
        QImage shot(veil->size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from a transparent image, a pixel the veil doesn't paint keeps alpha 0, which
        // is what the corner check looks for.
        shot.fill(Qt::transparent);
        // Empty render flags leave out the window background and the child widgets, so only the
        // veil's own painting reaches the image.
        veil->render(&shot, QPoint(), QRegion(), QWidget::RenderFlags());
        QCOMPARE(qAlpha(shot.pixel(1, 1)), 0);
        // Just under the top edge but 28 pixels in, past the curve. With the check at (1, 1), this
        // limits how large the corner radius can be.
        QVERIFY(qAlpha(shot.pixel(28, 2)) > 100);
        QVERIFY(qAlpha(shot.pixel(veil->width() / 2, 2)) > 100);
    }
    saveForGallery(w.win.window.get(), QStringLiteral("n32-veil"));
    QTRY_VERIFY(!vm->isBusy->value());
    QVERIFY(!w.page->veil());
}

// An absent code and an empty one have to read the same on the card: both give the "not
// registered" text.
void TestN32Page::cardTexts_data()
{
    QTest::addColumn<OptionalText>("instance");
    QTest::addColumn<QString>("shown");
    QTest::newRow("with code") << OptionalText(QStringLiteral("ΕΠ0880")) << "ΕΠ0880";
    QTest::newRow("absent") << OptionalText() << "Δεν καταχωρήθηκε";
    QTest::newRow("empty") << OptionalText(QString("")) << "Δεν καταχωρήθηκε";
}

void TestN32Page::cardTexts()
{
    QFETCH(OptionalText, instance);
    QFETCH(QString, shown);
    // The first value, 1201, is not among the card's texts. It is what the continue button hands
    // back, while 452000 is the code the user sees.
    TempER row{QStringLiteral("1201"), QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ"), QStringLiteral("ΠΑΙΔΙΑΤΡΙΚΗ"),
               QStringLiteral("05/03/2024 08:09:10"), QStringLiteral("452000"), instance, std::nullopt};
    // Declared before the card because the callback holds a reference to it.
    QString continued;
    TempIncident card(row, [&continued](QString er) { continued = er; });
    QCOMPARE(card.texts(), (QStringList{"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ", "ΠΑΙΔΙΑΤΡΙΚΗ", "Κωδ. ΝΠΣ", "452000", "Κωδ. Περιστατικού", shown,
                                        "05/03/2024 08:09:10"}));
    card.continueButton()->click();
    QCOMPARE(continued, QStringLiteral("1201"));
}

// Greek capitals are written without accents, yet the row holds accented ones: "ΒΑΣΙΛΕΊΟΥ" has to
// show as "ΒΑΣΙΛΕΙΟΥ". The same goes for the clinic's name.
void TestN32Page::cardNameInCapitalsWithoutAccents()
{
    TempER row{QStringLiteral("1502"), QStringLiteral("ΒΑΣΙΛΕΊΟΥ ΝΊΚΟΣ"), QStringLiteral("ΠΑΙΔΙΑΤΡΙΚΉ ΚΛΙΝΙΚΉ"),
               QStringLiteral("05/03/2024 08:09:10"), QStringLiteral("452802"), std::nullopt, std::nullopt};
    TempIncident card(row, [](QString) {});
    QCOMPARE(card.texts().mid(0, 2), (QStringList{"ΒΑΣΙΛΕΙΟΥ ΝΙΚΟΣ", "ΠΑΙΔΙΑΤΡΙΚΗ ΚΛΙΝΙΚΗ"}));
}

// The user's main path: search by date, continue from the one card found, then find the loaded
// values in the patient, order and hospitalization tabs.
void TestN32Page::searchAndContinueFillsTheTabs()
{
    N32Backend b;
    b.answerPending("1201", "452000");
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    auto *screen = w.page->body()->findChild<SearchIncidentScreen *>();
    screen->dateField()->lineEdit()->setText(QStringLiteral("05/03/2024"));
    // setText on a line edit doesn't count as typing, so the field's changed signal is sent by
    // hand to pass the date on.
    Q_EMIT screen->dateField()->changed(QStringLiteral("05/03/2024"));
    // The search buttons come in the order AMKA, code, date, so index 2 is the search by date.
    screen->searchButtons()[2]->click();
    QTRY_COMPARE(screen->cards().size(), 1);
    const Json body = bodyJson(b.requestsTo("/er/detail")[0]);
    // A single day is sent as both ends of the range.
    QCOMPARE(body["DateFrom"], "05/03/2024");
    QCOMPARE(body["DateTo"], "05/03/2024");
    saveForGallery(w.win.window.get(), QStringLiteral("n32-search"));
    screen->cards()[0]->continueButton()->click();
    QTRY_VERIFY(qobject_cast<AdmissionScreen *>(w.page->body()));
    // The admission screen appears before the load has finished, so the flag is awaited separately
    // before the fields are checked.
    QTRY_VERIFY(!vm->isBusy->value());
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QCOMPARE(admission->tabBar()->count(), 5);
    QTRY_COMPARE(admission->patientTab()->amkaField()->text(), QStringLiteral("01031212345"));
    // The load is over by now, so this is not the lock of a busy page.
    QVERIFY(!admission->patientTab()->amkaField()->isEnabled());
    saveForGallery(w.win.window.get(), QStringLiteral("n32-patient"));
    admission->tabBar()->setCurrentIndex(1);
    QVERIFY(admission->tepTab()->isVisible() && !admission->patientTab()->isVisible());
    QTRY_COMPARE(admission->tepTab()->dateField()->text(), QStringLiteral("05/03/2024 08:09:10"));
    saveForGallery(w.win.window.get(), QStringLiteral("n32-tep"));
    admission->tabBar()->setCurrentIndex(2);
    // The clinic is the last select field on the hospitalization tab. It shows the item matched to
    // the loaded text.
    auto *clinic = admission->hospTab()->findChildren<OVSelectFormField *>().last();
    QCOMPARE(clinic->selectedText(), QStringLiteral("Ορβάντα"));
    saveForGallery(w.win.window.get(), QStringLiteral("n32-hosp"));
}

void TestN32Page::doubleClickAsksOnce_data()
{
    QTest::addColumn<QString>("button");
    // An empty path marks the row that is judged by the active step instead of by a count of
    // requests.
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("search by AMKA") << "amka" << QByteArray("/er/detail");
    QTest::newRow("search by code") << "nps" << QByteArray("/hosp/detail");
    QTest::newRow("search by date") << "date" << QByteArray("/er/detail");
    QTest::newRow("patient by surname") << "surname" << QByteArray("/patients/detail");
    // The title bar's step button: a second press would switch back.
    QTest::newRow("to the admission step") << "step" << QByteArray();
}

// A user's double-click on a button that asks the backend (or switches the
// step), the reply coming between the two clicks: one press.
void TestN32Page::doubleClickAsksOnce()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, path);
    N32Backend b;
    b.answerPending("1201", "452000");
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    QAbstractButton *target = nullptr;
    if (button == QLatin1String("surname")) {
        // Nobody by that name: the patient stays new, the button enabled.
        b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
        // Called without a number, this opens an admission with no pending case behind it. The
        // surname button lives on that step.
        await(vm->goToTep());
        auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
        QVERIFY(admission);
        vm->lastNameController->setText(QStringLiteral("Παπαδόπουλος"));
        admission->selectTab(0);
        target = admission->patientTab()->surnameSearch();
    } else {
        auto *screen = w.page->body()->findChild<SearchIncidentScreen *>();
        QVERIFY(screen);
        vm->amkaSearchController->setText(QStringLiteral("01031212345"));
        vm->npsSearchController->setText(QStringLiteral("452000"));
        vm->dateSearchController->setText(QStringLiteral("05/03/2024"));
        // Lets the fields take the controllers' texts before a button that depends on them is
        // pressed.
        QCoreApplication::processEvents();
        const QStringList order{"amka", "nps", "date"};
        // The step button is looked up while it still has its search-step name; after the switch
        // the same widget is called "search".
        if (button == QLatin1String("step"))
            target = w.page->findChild<QToolButton *>(QStringLiteral("auto_awesome"));
        else
            target = screen->searchButtons()[order.indexOf(button)];
        QVERIFY(target);
    }
    QTRY_VERIFY(!vm->isBusy->value());
    QVERIFY(networkSettled());
    QCoreApplication::processEvents();
    // Cleared only once earlier traffic has ended, so the final count holds nothing but requests
    // caused by the double-click.
    b.server.clear();
    // The callback runs between the two clicks and waits until the view model is idle. The button
    // is enabled again by then, so its busy state can't be what holds back the second press.
    userDoubleClick(target, [&] {
        QVERIFY(networkSettled());
        QTRY_VERIFY(!vm->isBusy->value());
    });
    // Waits again, so that a request started by the second click would have arrived before the
    // count.
    QVERIFY(networkSettled());
    QTRY_VERIFY(!vm->isBusy->value());
    if (path.isEmpty())
        QCOMPARE(vm->activeStep->value(), ActiveStep::admission);
    else
        QCOMPARE(b.requestsTo(path).size(), size_t(1));
}

// The view model outlives its page. A reply that comes after the page has closed must still be
// taken in, without touching the widgets that are gone.
void TestN32Page::closingThePageDuringALoad()
{
    N32Backend b;
    Reply slow = Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow("1201", "452000")})));
    slow.delayMs = 300;
    b.server.on("POST", "/er/detail", slow);
    b.server.on("POST", "/hosp/detail", Reply::json(N32Backend::hospReply(Json::array())));
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
    auto vm = b.makeViewModel();
    {
        // The inner block ends the life of the window and the page, while the view model and the
        // server go on.
        ShownWizard w(vm);
        auto load = vm->goToTep(QStringLiteral("1201"));
        // Waits until the server has the request, so that the close falls between request and
        // delayed reply.
        QTRY_VERIFY(!b.requestsTo("/er/detail").empty());
        w.win.nav->close(w.page);
    }
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(vm->dateController->text(), QStringLiteral("05/03/2024 08:09:10"));
    // The patient lookup also ran to its end: its empty list is what makes this a new patient.
    QVERIFY(vm->isNewPatient->value());
}

// Validation has to reach fields on tabs the user isn't looking at, or a save would go out without
// the clinic.
void TestN32Page::requiredSelectOnAHiddenTab()
{
    N32Backend b;
    N32Backend::signInDoctor();
    b.answerSave();
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    await(vm->goToTep());
    N32Backend::fillAdmission(*vm);
    // Everything is filled in first and only the clinic emptied, which leaves it as the only
    // reason for the refusal.
    vm->clinicController->clear();
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QTRY_VERIFY(admission);
    // The patient tab is put in front so that the clinic field is hidden when the save is tried.
    admission->selectTab(0);
    OVSelectFormField *clinic = admission->hospTab()->findChildren<OVSelectFormField *>().last();
    QVERIFY(!clinic->isVisible());
    QVERIFY(!admission->trySave());
    QCOMPARE(clinic->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
    QCOMPARE(w.win.host->messenger()->currentText(), QStringLiteral("Δεν έχουν συμπληρωθεί όλα τα υποχρεωτικά πεδία"));
    QVERIFY(networkSettled());
    QVERIFY(b.savePaths().isEmpty());
    // Chosen, the mark goes at once and the save starts from the same button.
    admission->selectTab(2);
    // Setting the index alone doesn't stand for a user's choice; the chosen signal below does, and
    // it carries the text to the controller.
    clinic->dropdown()->setSelectedIndex(1);
    Q_EMIT clinic->dropdown()->chosen(1);
    QCOMPARE(vm->clinicController->text(), QStringLiteral("Ορβάντα"));
    QCOMPARE(clinic->errorText(), QString());
    admission->saveButton()->click();
    QTRY_VERIFY(b.savePaths().contains("/hosp/intialState"));
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(w.win.host->messenger()->currentText(), QStringLiteral("Αποθηκεύτηκε"));
}

// The debit note button needs both a stored hospitalization and a code. Either one missing hides
// it.
void TestN32Page::debitNoteVisibility_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("nps");
    QTest::addColumn<bool>("visible");
    QTest::newRow("not stored") << false << "452801" << false;
    QTest::newRow("stored without code") << true << "" << false;
    QTest::newRow("stored with code") << true << "452801" << true;
}

void TestN32Page::debitNoteVisibility()
{
    QFETCH(bool, stored);
    QFETCH(QString, nps);
    QFETCH(bool, visible);
    N32Backend b;
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    vm->activeStep->setValue(ActiveStep::admission);
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QVERIFY(admission);
    // A child counts as visible only when its parents are. Without this wait the two hidden rows
    // could pass just because the screen wasn't up yet.
    QTRY_VERIFY(admission->isVisible());
    vm->npsController->setText(nps);
    vm->isHospStored->setValue(stored);
    QCOMPARE(admission->debitNoteButton()->isVisible(), visible);
}

// Busy has to lock the document cards of both tabs, the save and debit note buttons and the title
// bar's action, and release them all again.
void TestN32Page::busyDisablesTheDocumentsAndButtons()
{
    N32Backend b;
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    vm->activeStep->setValue(ActiveStep::admission);
    // The code and the stored flag bring up the debit note button, so its enabled state is tested
    // while it is in use.
    vm->npsController->setText(QStringLiteral("452801"));
    vm->isHospStored->setValue(true);
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QList<OVDocumentSelector *> cards = admission->tepDocumentsTab()->selectors() + admission->hospDocumentsTab()->selectors();
    QCOMPARE(cards.size(), 10);
    // True comes first and false second: the second pass shows that the lock is lifted and the
    // veil removed.
    for (bool busy : {true, false}) {
        vm->isBusy->setValue(busy);
        for (OVDocumentSelector *card : cards)
            QCOMPARE(card->folderButton()->isEnabled(), !busy);
        QCOMPARE(admission->saveButton()->isEnabled(), !busy);
        QCOMPARE(admission->debitNoteButton()->isEnabled(), !busy);
        QCOMPARE(w.page->actionButton()->isEnabled(), !busy);
        QCOMPARE(w.page->veil() != nullptr, busy);
    }
}

// The order of precedence is processing, then a picked file, then a stored one, then the
// placeholder. Of the other statuses tried, none changes which image wins. The enums travel as
// ints to fit plain table columns.
void TestN32Page::previewRules_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("picked");
    QTest::addColumn<int>("kind");
    using K = N32PreviewKind;
    using S = OVStatusValue;
    QTest::newRow("nothing") << int(S::unknown) << false << false << int(K::placeholder);
    QTest::newRow("stored only") << int(S::unknown) << true << false << int(K::stored);
    QTest::newRow("picked over stored") << int(S::warning) << true << true << int(K::picked);
    QTest::newRow("picked, accepted") << int(S::accepted) << false << true << int(K::picked);
    QTest::newRow("processing hides both") << int(S::processing) << true << true << int(K::spinner);
    QTest::newRow("processing, nothing yet") << int(S::processing) << false << false << int(K::spinner);
}

void TestN32Page::previewRules()
{
    QFETCH(int, status);
    QFETCH(bool, stored);
    QFETCH(bool, picked);
    QFETCH(int, kind);
    // Makes a PNG of one solid colour, so a single pixel tells which source was drawn: red for
    // stored, blue for picked.
    const auto png = [](QColor colour) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return bytes;
    };
    const std::optional<QByteArray> storedBytes = stored ? std::optional(png(Qt::red)) : std::nullopt;
    const std::optional<N32PickedFile> pickedFile =
        picked ? std::optional(N32PickedFile{png(Qt::blue), QStringLiteral("scan.png")}) : std::nullopt;
    OVDocumentSelector card(QStringLiteral("Φύλλο ιστορικού"), {});
    card.resize(400, 300);
    card.setState(true, storedBytes, pickedFile, OVStatusValue(status));
    // Images are decoded asynchronously; a grab taken earlier could miss the picture.
    QTRY_VERIFY(!card.preview()->decoding());
    QCOMPARE(int(card.preview()->kind()), kind);
    // The preview keeps its own height of 200 whatever it shows, so the card doesn't jump when an
    // image arrives.
    QCOMPARE(card.preview()->height(), 200);
    QCOMPARE(card.statusLine()->text(), OVStatus::textOf(OVStatusValue(status)));
    // The image covers the whole area: its colour at the corners.
    QImage shot = card.preview()->grab().toImage();
    // One pixel in from the corner, which would show grey if the image were only fitted inside the
    // area.
    const QColor corner = shot.pixelColor(1, 1);
    if (kind == int(N32PreviewKind::stored))
        QCOMPARE(corner, QColor(Qt::red));
    else if (kind == int(N32PreviewKind::picked))
        QCOMPARE(corner, QColor(Qt::blue));
    else
        QCOMPARE(corner, QColor::fromRgba(0xFFE0E0E0));
}

// The cards of the two document tabs, taken one after the other, have to match the view model's
// slot table in titles and order.
void TestN32Page::documentTabsShowTheSlots()
{
    N32Backend b;
    b.answerSave();
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    await(vm->goToTep());
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QTRY_VERIFY(admission);
    QStringList titles;
    for (OVDocumentSelector *card : admission->tepDocumentsTab()->selectors() + admission->hospDocumentsTab()->selectors())
        titles << card->title();
    QStringList expected;
    for (const N32Slot &slot : N32ViewModel::slotTable())
        expected << slot.title;
    QCOMPARE(titles, expected);
    // The first two titles are also written out, because the comparison above would still hold if
    // table and cards changed together.
    QCOMPARE(titles.mid(0, 2), (QStringList{"Αίτηση Εξετάσεων Τμήματος Παιδιατρικό", "Φύλλο Ασθενούς Τ.Ε.Π."}));
    // A pick shows at once in its card.
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(20, 140, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    vm->onUpdateAdmissionImage3(N32PickedFile{bytes, QStringLiteral("page1.png")});
    vm->onUpdateAdmissionImage3Status(OVStatusValue::warning);
    // The third hospitalization card, index 2, belongs to the view model's admission image 3.
    OVDocumentSelector *third = admission->hospDocumentsTab()->selectors().at(2);
    // The kind is already "picked" before decoding ends; the wait below is for the picture itself.
    QCOMPARE(third->preview()->kind(), N32PreviewKind::picked);
    QCOMPARE(third->statusLine()->text(), QStringLiteral("Χωρίς Αυτόματη Αναγνώριση"));
    QTRY_VERIFY(!third->preview()->decoding());
    admission->selectTab(4);
    saveForGallery(w.win.window.get(), QStringLiteral("n32-hosp-documents"));
}

// Here the code is typed by hand instead of set on the view model, so the button must follow the
// field on each edit.
void TestN32Page::debitNoteFollowsTheCodeField()
{
    N32Backend b;
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    vm->activeStep->setValue(ActiveStep::admission);
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QVERIFY(admission);
    QTRY_VERIFY(admission->isVisible());
    vm->isHospStored->setValue(true);
    // Stored but without a code, so the button is still hidden.
    QVERIFY(!admission->debitNoteButton()->isVisible());
    // The user types the code into the hospitalization tab's field.
    admission->selectTab(2);
    // The first field of the tab is taken to be the code; the next check confirms it through its
    // controller.
    auto *code = qobject_cast<n32::OVTextFormField *>(admission->hospTab()->fields().first());
    QCOMPARE(code->controller(), vm->npsController);
    QTest::keyClicks(code->lineEdit(), QStringLiteral("452801"));
    QCOMPARE(vm->npsCode(), std::optional(QStringLiteral("452801")));
    QVERIFY(admission->debitNoteButton()->isVisible());
    code->lineEdit()->selectAll();
    QTest::keyClick(code->lineEdit(), Qt::Key_Backspace);
    // Deleting the text leaves an empty string, not an absent value, so the button's rule has to
    // treat the two alike.
    QCOMPARE(vm->npsCode(), std::optional(QString()));
    QVERIFY(!admission->debitNoteButton()->isVisible());
}

// Picking an order date takes two dialogs in turn, day and then time, and the field is filled
// after the second is accepted.
void TestN32Page::orderDatePickerOffersTodayAndThreeDaysBefore()
{
    // Created first, so that the view model and the page are built with the clock already pinned.
    N32PinnedClock clock(QDateTime(QDate(2024, 3, 6), QTime(14, 35, 27)));
    N32Backend b;
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    vm->activeStep->setValue(ActiveStep::admission);
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QVERIFY(admission);
    admission->selectTab(1);
    admission->tepTab()->dateField()->button()->click();
    auto *day = openDialog<OVDateDialog>(w.win.window.get());
    QVERIFY(day);
    // From 6 March back three days gives 3 March, both ends included: four days to choose from.
    QCOMPARE(day->calendar()->minimumDate(), QDate(2024, 3, 3));
    QCOMPARE(day->calendar()->maximumDate(), QDate(2024, 3, 6));
    QCOMPARE(day->date(), QDate(2024, 3, 6));
    day->calendar()->setSelectedDate(QDate(2024, 3, 4));
    day->accept();
    auto *time = openDialog<OVTimeDialog>(w.win.window.get());
    QVERIFY(time);
    // An empty field opens the clock at now.
    QCOMPARE(time->time().hour(), 14);
    QCOMPARE(time->time().minute(), 35);
    // The time replaces the suggested 14:35, and the seconds come out as 00 and not as the 27 of
    // the pinned clock.
    time->timeEdit()->setTime(QTime(9, 41, 0));
    time->accept();
    QTRY_COMPARE(vm->dateController->text(), QStringLiteral("04/03/2024 09:41:00"));
}

void TestN32Page::dateSearchPickerOffersThirtyDays()
{
    // Ten minutes past midnight puts the day boundary to the test: a limit taken from UTC in a
    // time zone ahead of it would end on 5 March.
    N32PinnedClock clock(QDateTime(QDate(2024, 3, 6), QTime(0, 10)));
    N32Backend b;
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    auto *screen = w.page->body()->findChild<SearchIncidentScreen *>();
    QVERIFY(screen);
    screen->dateField()->button()->click();
    auto *day = openDialog<OVDateDialog>(w.win.window.get());
    QVERIFY(day);
    // Thirty days back across a leap February: six days from 6 March reach 29 February, and 24
    // more reach the 5th.
    QCOMPARE(day->calendar()->minimumDate(), QDate(2024, 2, 5));
    QCOMPARE(day->calendar()->maximumDate(), QDate(2024, 3, 6));
    day->calendar()->setSelectedDate(QDate(2024, 2, 5));
    day->accept();
    // This field takes a day only, so no time dialog follows and the text has no time part.
    QTRY_COMPARE(vm->dateSearchController->text(), QStringLiteral("05/02/2024"));
}

// A failed lookup has to leave three traces: the error on the view model, a message for the user
// and an unchanged step.
void TestN32Page::failedAmkaLookupShowsItsText()
{
    N32Backend b;
    b.server.on("POST", "/patients/detail", Reply::withStatus(500));
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    vm->activeStep->setValue(ActiveStep::admission);
    // Setting the eleven digits is enough to start the lookup; no button is pressed.
    vm->amkaController->setText(QStringLiteral("01031212345"));
    QTRY_VERIFY(!vm->isBusy->value());
    QVERIFY(vm->lastError());
    // The failure keeps its own text for whoever reads lastError, while the message shown to the
    // user is a different one.
    QVERIFY(!vm->lastError()->toString().isEmpty());
    QVERIFY(w.win.host->messenger()->currentSnackBar());
    // A reply came: the server failed, and the user reads that in Greek,
    // never the failure's own English text.
    QCOMPARE(w.win.host->messenger()->currentText(), OVError::kServerFailureText);
    QVERIFY2(!latinOnly(w.win.host->messenger()->currentText()), qPrintable(w.win.host->messenger()->currentText()));
    // The wizard stays on its step; the user can type again.
    QCOMPARE(vm->activeStep->value(), ActiveStep::admission);
}

// An empty error column means that the text is accepted and the save goes through. The tab column
// says which tab holds the field.
void TestN32Page::fieldChecksRefuseTheSave_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    const QString digits = QStringLiteral("Μόνο ψηφία");
    const QString badDate = QStringLiteral("Μη έγκυρη ημερομηνία");
    QTest::newRow("letters in the AMKA") << 0 << "ΑΜΚΑ" << "abc12" << digits;
    QTest::newRow("letters in the phone") << 0 << "Κινητό Τηλέφωνο" << "69ab" << digits;
    QTest::newRow("a phone of digits") << 0 << "Κινητό Τηλέφωνο" << "6944000000" << "";
    QTest::newRow("no 31 February of birth") << 0 << "Ημερομηνία Γέννησης" << "31/02/2012" << badDate;
    // The test pins today to 6 March 2024, so this is tomorrow, the first day that must be
    // refused.
    QTest::newRow("a birth after today") << 0 << "Ημερομηνία Γέννησης" << "07/03/2024" << badDate;
    // 2012 was a leap year, so 29 February is a real day, unlike the 31st above.
    QTest::newRow("a real birth date") << 0 << "Ημερομηνία Γέννησης" << "29/02/2012" << "";
    QTest::newRow("an impossible order time") << 1 << "Ημερομηνία Παραγγελίας" << "31/02/2024 25:61:00" << badDate;
    QTest::newRow("a real order time") << 1 << "Ημερομηνία Παραγγελίας" << "05/03/2024 10:20:00" << "";
}

// Types one value into a fully filled admission and follows it through: the error beside the
// field, the answer of trySave, then the message shown or the save sent.
void TestN32Page::fieldChecksRefuseTheSave()
{
    QFETCH(int, tab);
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    N32PinnedClock clock(QDateTime(QDate(2024, 3, 6), QTime(12, 0)));
    N32Backend b;
    N32Backend::signInDoctor();
    b.answerSave();
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    await(vm->goToTep());
    // All other fields get acceptable values, so the typed text alone decides the outcome.
    N32Backend::fillAdmission(*vm);
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QTRY_VERIFY(admission);
    // The fields take the filled texts after the current event.
    QTRY_COMPARE(admission->tepTab()->dateField()->text(), vm->dateController->text());
    admission->selectTab(tab);
    n32::OVTextFormField *field = nullptr;
    // Searches the whole screen, not just the chosen tab, and the last field with the caption
    // wins. Captions in the table must therefore be unique across the tabs.
    for (auto *f : admission->findChildren<n32::OVTextFormField *>())
        if (f->caption() == caption)
            field = f;
    QVERIFY(field);
    field->lineEdit()->setFocus();
    field->lineEdit()->selectAll();
    // Typed key by key over the selected text, so the date rows also pass through the field's
    // mask.
    QTest::keyClicks(field->lineEdit(), typed);
    // Said on screen as soon as the text is whole, before any save.
    QCOMPARE(field->errorText(), error);
    // trySave answers whether a save was started, not whether it succeeded; the accepted rows wait
    // for the request below.
    QCOMPARE(admission->trySave(), error.isEmpty());
    QCOMPARE(field->errorText(), error);
    if (error.isEmpty()) {
        QTRY_VERIFY(b.savePaths().contains("/hosp/intialState"));
        QTRY_VERIFY(!vm->isBusy->value());
        return;
    }
    // A different message from the one for missing required fields: here something is filled in,
    // but wrongly.
    QCOMPARE(w.win.host->messenger()->currentText(), QStringLiteral("Διορθώστε τα πεδία με μη έγκυρη τιμή"));
    // A save started anyway would still be pending, or already recorded.
    QVERIFY(networkSettled());
    QVERIFY(b.savePaths().isEmpty());
}

// An AMKA starts with the birth date as day, month and two-digit year. The form fills the date
// from it when it can, and says so beside the field when it can't.
void TestN32Page::dateOfBirthNoticeBesideItsField()
{
    N32PinnedClock clock(QDateTime(QDate(2024, 3, 6), QTime(12, 0)));
    N32Backend b;
    // The lookup finds nobody, so the date can only come from the digits.
    b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
    auto vm = b.makeViewModel();
    ShownWizard w(vm);
    vm->activeStep->setValue(ActiveStep::admission);
    auto *admission = qobject_cast<AdmissionScreen *>(w.page->body());
    QVERIFY(admission);
    n32::OVTextFormField *dob = admission->patientTab()->dobField();
    // The digits read as day 12, month 34, which is no date: the field stays empty and the notice
    // appears.
    vm->amkaController->setText(QStringLiteral("12345678901"));
    QTRY_VERIFY(!vm->isBusy->value());
    QCOMPARE(vm->dobController->text(), QString());
    QCOMPARE(dob->note(), QStringLiteral("Η ημερομηνία γέννησης δεν προκύπτει από το ΑΜΚΑ"));
    // A later AMKA whose digits are a day fills the date and drops the notice.
    vm->amkaController->setText(QStringLiteral("01031212345"));
    QTRY_VERIFY(!vm->isBusy->value());
    // Here 01, 03 and 12 give 1 March 2012.
    QCOMPARE(vm->dobController->text(), QStringLiteral("01/03/2012"));
    // Trimmed, so a note of nothing but blanks counts as no notice.
    QCOMPARE(dob->note().trimmed(), QString());
}

// A text check applies only while its field can be edited, because a user can't mend a locked one.
void TestN32Page::fieldCheckSpeaksWhileTheFieldIsOpen()
{
    // The text is wrong from the start, so the field has to hold back its error when it is built
    // locked.
    TextController controller(QStringLiteral("69ab"));
    n32::OVTextFormField field(QStringLiteral("Κινητό Τηλέφωνο"), &controller,
                               {.enabled = false, .check = &N32ViewModel::digitsError});
    // A found patient's phone is locked: nothing to mend, nothing said, no refusal.
    QCOMPARE(field.errorText(), QString());
    QVERIFY(!field.refusesItsText());
    QVERIFY(field.validate());
    // Nothing is typed here: opening the field is enough to bring the error out.
    field.setEnabled(true);
    QCOMPARE(field.errorText(), QStringLiteral("Μόνο ψηφία"));
    QVERIFY(!field.validate());
    controller.setText(QStringLiteral("6944"));
    // Read right after the controller changes, so the check has to go by the new text without
    // waiting for an event.
    QCOMPARE(field.checkMessage(), QString());
    QVERIFY(field.validate());
}

// Supplies main with the application object the widgets need. The moc include after it is required
// because the test class, with its Q_OBJECT, is declared in a source file.
QTEST_MAIN(TestN32Page)
#include "tst_n32_page.moc"
