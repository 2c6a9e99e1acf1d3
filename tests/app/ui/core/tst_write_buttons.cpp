// Every button of the client that starts a write or a write flow, opened on
// its screen against the development backend and double-clicked as a user
// does, while the write answers at once: with success, or with a failure the
// proxy in front of the backend gives. Either way the write leaves once, and
// a flow runs once.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "services/mailer_service.h"
#include "support/dev_backend_proxy.h"
#include "support/pdf_print_recorder.h"
#include "support/scripted_auth.h"
#include "support/spoiled_reply.h"
#include "support/stepped_boot_clock.h"
#include "support/test_support.h"
#include "support/user_input.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n32/view_model/n32_save_record.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/n32_page.h"
#include "ui/screens/n77/n77_screen.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "utils/file_picker.h"

#include "ui/n908_discharge/widgets/n908_discharge_list.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"
#include "ui/screens/barcode_scanner/barcode_scanner.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/n260/n260.h"
#include "ui/screens/n301/n301.h"
#include "ui/screens/n81/n81.h"
#include "ui/screens/n903_capture_image/capture_image.h"
#include "ui/screens/n904_dutty_off/dutty_off_form_page.h"
#include "ui/screens/n905_communication/communication_form_page.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_switch.h"
#include "ui/core/widgets/text_controller.h"

#include "kit_test_util.h"
#include "../screens/forms/forms_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// What a row's write answers.
enum class Answer { Success, Failure };

// What the proxy answers itself: the one write a row makes fail, and the
// debit notes' count. Read by the proxy's workers.
struct ProxyScript {
    std::mutex mutex;
    QByteArray failMethod;
    QByteArray failPath;
    // With a spoil, the failing write is answered with its success spoilt
    // that way instead: the outcome the client sees is unknown.
    std::optional<ReplySpoil> spoil;
    // With answered, the write is answered with its success here, whatever
    // the backend would say of an entry that earlier rows stored already.
    bool answered = false;
    int successStatus = 200;
    // Requests to this path wait until it is let go.
    QByteArray heldPath;
    std::condition_variable let;
    // While set, a stay the debit-note flow looks up is recorded (under this
    // account) as having its admission saved by another window, `saver`.
    std::optional<SessionKey> savingFor;
    QString saver;
    QStringList recorded;

    void markSaving(std::optional<SessionKey> key, const QString &window)
    {
        const std::lock_guard lock(mutex);
        savingFor = std::move(key);
        saver = window;
    }
    // After the backend answered r: a stay looked up goes on the record as
    // saving, when asked to.
    void backendAnswered(const FixtureServer::Request &r, const FixtureServer::Reply &reply)
    {
        std::optional<SessionKey> key;
        QString window;
        {
            const std::lock_guard lock(mutex);
            key = savingFor;
            window = saver;
        }
        if (!key || r.path != "/hosp/detail")
            return;
        try {
            const Json rows = json::parse(reply.body).value("Data", Json::array());
            for (const Json &row : rows) {
                N32RecordedSave save;
                save.id = json::textFormOf(row, "Hosp");
                save.hosp = save.id;
                save.nps = json::textFormOf(row, "HospNpsCode");
                save.patient = json::textFormOf(row, "HospPatient");
                save.steps[kN32StepHosp] = N32StepOutcome::stored;
                save.saving = WriterMark::now(window);
                N32SaveRecord::put(*key, save);
                const std::lock_guard lock(mutex);
                recorded << save.id;
            }
        } catch (...) {
        }
    }

    void hold(const QByteArray &path)
    {
        const std::lock_guard lock(mutex);
        heldPath = path;
    }
    void letGo()
    {
        {
            const std::lock_guard lock(mutex);
            heldPath.clear();
        }
        let.notify_all();
    }

    void setFailing(const QByteArray &method, const QByteArray &path)
    {
        const std::lock_guard lock(mutex);
        failMethod = method;
        failPath = path;
        spoil.reset();
        answered = false;
    }
    void setAnswered(const QByteArray &method, const QByteArray &path, int status)
    {
        setFailing(method, path);
        const std::lock_guard lock(mutex);
        answered = true;
        successStatus = status;
    }
    void setSpoilt(const QByteArray &method, const QByteArray &path, ReplySpoil how, int status)
    {
        const std::lock_guard lock(mutex);
        failMethod = method;
        failPath = path;
        spoil = how;
        answered = false;
        successStatus = status;
    }
    std::optional<FixtureServer::Reply> reply(const FixtureServer::Request &r)
    {
        std::unique_lock lock(mutex);
        let.wait_for(lock, std::chrono::seconds(10), [this, &r] { return heldPath.isEmpty() || r.path != heldPath; });
        const FixtureServer::Reply stored = FixtureServer::Reply::json(R"({"responseEntity": {"stored": true}, "error": null})", successStatus);
        if (!failPath.isEmpty() && r.method == failMethod && r.path == failPath && answered)
            return stored;
        if (!failPath.isEmpty() && r.method == failMethod && r.path == failPath && spoil)
            return spoiledReply(stored, *spoil);
        if (!failPath.isEmpty() && r.method == failMethod && r.path == failPath)
            return FixtureServer::Reply::json(R"({"error": "Εσωτερικό σφάλμα"})", 500);
        // No stay has a debit note yet: a new one is made without a question.
        if (r.path.startsWith("/notePdf/numberOfNotePdfs/"))
            return FixtureServer::Reply::text("0", "text/plain; charset=utf-8");
        return std::nullopt;
    }
};

// The client's window over the proxied development backend, with a fresh
// registry of the application's objects.
struct Bench {
    // Each row begins with nothing kept on disk, as on another machine: a
    // debit note an earlier row's scripted reply made, which the backend
    // never counts, is no note of this row's stay.
    ScopedStateFolder kept;
    DevBackendProxy &proxy;
    ProxyScript &script;
    TestWindow win{QSize(1280, 900)};
    PdfPrintRecorder printer;

    // The snack bar's text, when one shows.
    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }

    Bench(DevBackendProxy &p, ProxyScript &s) : proxy(p), script(s)
    {
        registry() = Registry();
        registerAppObjects(registry());
        win.window->show();
        proxy.server().clear();
    }
    ~Bench()
    {
        // Whatever a row started ends before the next one.
        [[maybe_unused]] const bool settled = networkSettled();
        for (OVModal *m : OVModal::shownIn(win.window.get()))
            m->close();
        script.setFailing({}, {});
        script.letGo();
    }

    // Opens a route's page and waits until it has loaded.
    QWidget *open(const char *key, std::optional<qint64> id = std::nullopt)
    {
        QWidget *page = Screens::buildPage(QString::fromLatin1(key), id);
        if (!page)
            return nullptr;
        win.nav->push(page);
        return settled() ? page : nullptr;
    }
    bool settled() { return networkSettled(); }
    QWidget *current() const { return win.nav->current(); }

    // How many of method to path the client sent since the record was last cleared.
    int sent(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : proxy.server().requests())
            if (r.method == method && r.path == path)
                ++n;
        return n;
    }
    // What the client sent since the record was last cleared, for a failure's message.
    QByteArray calls() const
    {
        QByteArrayList out;
        for (const auto &r : proxy.server().requests())
            out << r.method + ' ' + r.path;
        return out.join(", ");
    }
};

// The shown button under root whose text or tip is text.
QAbstractButton *shownButton(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && (b->text() == text || b->toolTip() == text))
            return b;
    return nullptr;
}

// The texts of the dialogs shown over window, and the labels in them.
QString dialogTexts(QWidget *window)
{
    QStringList out;
    for (OVModal *m : OVModal::shownIn(window)) {
        for (QPlainTextEdit *t : m->findChildren<QPlainTextEdit *>())
            out << t->toPlainText();
        for (QLabel *l : m->findChildren<QLabel *>())
            out << l->text();
    }
    return out.join(QLatin1Char('\n'));
}

// The visible labels of the window's pages and dialogs.
QString shownTexts(QWidget *window)
{
    QStringList out;
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->isVisible())
            out << l->text();
    return out.join(QLatin1Char('\n'));
}

void closeDialogs(QWidget *window)
{
    for (OVModal *m : OVModal::shownIn(window))
        m->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The form pages' saves, by their row in the table of write buttons, with the
// status of their success and whether they file a new entry.
struct FormSave {
    const char *screen;
    const char *button;
    int successStatus;
    bool insert;
};
const FormSave kFormSaves[] = {
    {"N903", "Αποθήκευση", 201, true},
    {"Barcode (ΤΕΠ)", "Αποθήκευση", 201, true},
    {"Barcode (χρεωστικό)", "Αποθήκευση", 201, true},
    {"N904", "Αποθήκευση", 201, true},
    // A line added to the record the page shows: an update.
    {"N905", "Αποθήκευση", 200, false},
    // Each files a new entry, by PUT as by POST.
    {"N81", "Αποθήκευση", 200, true},
    {"N260", "Αποθήκευση", 201, true},
    {"N301", "Αποθήκευση", 200, true},
};

// The first row's first shown cell of a register's list, or nothing.
std::optional<QPoint> firstCell(QWidget *list)
{
    auto *grid = list ? list->findChild<OVRecordsGrid *>() : nullptr;
    if (!grid || !grid->view()->model() || grid->view()->model()->rowCount() == 0)
        return std::nullopt;
    QTableView *view = grid->view();
    for (int column = 0; column < view->model()->columnCount(); ++column)
        if (!view->isColumnHidden(column) && view->columnWidth(column) > 0)
            return view->visualRect(view->model()->index(0, column)).center();
    return std::nullopt;
}

// Selects the first row of a register's list, with a click.
bool selectFirstRow(QWidget *list)
{
    const std::optional<QPoint> cell = firstCell(list);
    if (!cell)
        return false;
    QTest::mouseClick(list->findChild<OVRecordsGrid *>()->view()->viewport(), Qt::LeftButton, {}, *cell);
    return true;
}

// Opens the first row of a register's list as a user does: the press
// selects, the second press opens.
bool openFirstRow(Bench &b, QWidget *list)
{
    if (!selectFirstRow(list))
        return false;
    QTest::mouseDClick(list->findChild<OVRecordsGrid *>()->view()->viewport(), Qt::LeftButton, {}, *firstCell(list));
    return QTest::qWaitFor([&b, list] { return b.current() != list; }, 5000) && b.settled();
}

// Scrolls every scroll area button lies in so that it shows: a click lands
// where the user sees it.
void bringIntoView(QAbstractButton *button)
{
    for (QWidget *p = button->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(button);
    QCoreApplication::processEvents();
}

// Types text at the end of the editor field of key.
bool typeInto(QWidget *page, const QString &key, const QString &text)
{
    QWidget *field = page ? page->findChild<QWidget *>(QStringLiteral("field_") + key) : nullptr;
    if (!field)
        return false;
    if (auto *line = field->findChild<QLineEdit *>()) {
        line->setFocus();
        line->end(false);
        typeText(line, text);
        return true;
    }
    if (auto *box = field->findChild<QPlainTextEdit *>()) {
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        typeText(box, text);
        return true;
    }
    return false;
}

// One write button: where it is, and what its press sends.
struct WriteButton {
    const char *screen;
    const char *button;
    // The write that leaves once per press.
    QByteArray method;
    QByteArray write;
    // For a flow: the request its start sends first, which must leave once too.
    QByteArray flowMethod = {};
    QByteArray flowStart = {};
    // Opens the screen, readies what the write needs, and gives the button.
    std::function<QAbstractButton *(Bench &)> open;
    // The answer of the question the press asks first, which sends the write.
    const char *confirm = nullptr;
};

// The debit-note flow: the stay looked up by its code, its notes counted
// (none, so no question is asked) and the note created.
constexpr const char *kDebitNote = "Δημιουργία νέου χρεωστικού";

QAbstractButton *datasetCardButton(Bench &b, const char *key, const QString &text)
{
    auto *list = qobject_cast<legacy::ListScreen *>(b.open(key));
    if (!list || list->cards()->rowCount() == 0)
        return nullptr;
    return shownButton(list->cards()->card(0), text);
}

// The detail page of a dataset list's first row.
QAbstractButton *datasetDetailButton(Bench &b, const char *key, const char *detailKey, const QString &text)
{
    auto *list = qobject_cast<legacy::ListScreen *>(b.open(key));
    if (!list || list->cards()->rowCount() == 0)
        return nullptr;
    return shownButton(b.open(detailKey, list->cards()->row(0).key()), text);
}

// Each row takes a pending admission of its own: one that a row saved has
// been admitted, and its patient may not be admitted again.
QAbstractButton *admissionButton(Bench &b, const char *text)
{
    static int nextVisit = 1501;
    auto *wizard = qobject_cast<N32 *>(b.open("n32"));
    if (!wizard)
        return nullptr;
    await(wizard->viewModel()->goToTep(QString::number(nextVisit++)));
    if (!b.settled())
        return nullptr;
    return shownButton(b.current(), QString::fromUtf8(text));
}

const QString kSamples = QStringLiteral(DEVSERVER_DATA_DIR);

// A form page by its route, loaded, with the file picker answering path.
template <typename Page>
Page *formPage(Bench &b, const char *key)
{
    auto *page = qobject_cast<Page *>(b.open(key));
    if (!page || !QTest::qWaitFor([page] { return page->state() == FormPage::State::Loaded; }, 5000))
        return nullptr;
    chooseFirstRequiredChoices(page);
    return page;
}

bool pickFile(ImagePickField *field, const QString &path)
{
    FilePicker::setOverride([path] { return std::optional<QString>(path); });
    QTest::mouseClick(field->folderButton(), Qt::LeftButton);
    const bool picked = QTest::qWaitFor([field] { return field->pickedFile().has_value(); }, 5000);
    FilePicker::setOverride({});
    return picked;
}

// A token form's patient, by the code the picker offers.
bool pickPatient(PatientPicker *patients, const char *code)
{
    return tapDropdownItem(patients->codeSelect()->dropdown(), QString::fromLatin1(code)) &&
           QTest::qWaitFor([patients] { return !patients->matchedName().isEmpty(); }, 5000) && networkSettled();
}

// A register's stored record, opened from its list, with text typed into
// the field of key when one is given.
QAbstractButton *editorButton(Bench &b, const char *key, const char *field, const char *button)
{
    QWidget *list = b.open(key);
    if (!openFirstRow(b, list))
        return nullptr;
    if (field && !typeInto(b.current(), QString::fromLatin1(field), QStringLiteral(" έλεγχος")))
        return nullptr;
    return shownButton(b.current(), QString::fromUtf8(button));
}

// "Διαγραφή" and "Επαναφορά" share a place, by whether the record is deleted:
// the one of a register's first record that the row wants, after a press of
// the other (with "Ναι" to its question) where that one shows.
QAbstractButton *deleteOrRestore(Bench &b, const char *key, const char *button)
{
    const QString wanted = QString::fromUtf8(button);
    const QString other = wanted == u"Διαγραφή" ? QStringLiteral("Επαναφορά") : QStringLiteral("Διαγραφή");
    if (!editorButton(b, key, nullptr, button) && !shownButton(b.current(), wanted)) {
        QAbstractButton *first = shownButton(b.current(), other);
        if (!first)
            return nullptr;
        first->click();
        if (other == u"Διαγραφή") {
            const QList<OVModal *> asked = OVModal::shownIn(b.win.window.get());
            QAbstractButton *yes = asked.isEmpty() ? nullptr : shownButton(asked.first(), QStringLiteral("Ναι"));
            if (!yes)
                return nullptr;
            yes->click();
        }
        if (!b.settled())
            return nullptr;
    }
    return shownButton(b.current(), wanted);
}

// A new entry on a token form, as a user fills one: false when the form did
// not take it.
bool fillN81(N81 *page)
{
    if (!page || !tapDropdownItem(page->actionSelect()->dropdown(), QStringLiteral("Οσφυονωτιαία παρακέντηση")) ||
        !pickPatient(page->patientPicker(), "462240") ||
        !QTest::qWaitFor([page] { return !page->priceController()->text().isEmpty(); }, 5000))
        return false;
    page->commentsController()->setText(QStringLiteral("Χωρίς επιπλοκές"));
    return true;
}

bool fillN260(N260 *page)
{
    if (!page || !pickPatient(page->patientPicker(), "462231"))
        return false;
    chooseFirstRequiredChoices(page);
    page->commentsController()->setText(QStringLiteral("Εμμένουσα ταχυκαρδία"));
    return true;
}

bool fillN301(N301 *page)
{
    if (!page || !pickPatient(page->patientPicker(), "462231"))
        return false;
    page->roomController()->setText(QStringLiteral("14"));
    chooseFirstRequiredChoices(page);
    return true;
}

// A new patient's card, opened from the register's "Δημιουργία ασθενή",
// with the fields a save needs filled in.
QAbstractButton *newPatientSave(Bench &b)
{
    QAbstractButton *create = shownButton(b.open("w500"), QStringLiteral("Δημιουργία ασθενή"));
    if (!create)
        return nullptr;
    create->click();
    auto *card = qobject_cast<W500PatientDetail *>(b.current());
    if (!card || !b.settled())
        return nullptr;
    const auto vm = card->viewModel();
    const auto firstOf = [&vm](const char *list) {
        for (const Enum &item : vm->getItems(QString::fromLatin1(list)))
            if (item.value && !item.valueText().isEmpty())
                return *item.value;
        return Json(nullptr);
    };
    vm->updateField(QStringLiteral("GenderId"), firstOf("Gender"));
    vm->updateField(QStringLiteral("CityId"), firstOf("City"));
    vm->updateField(QStringLiteral("DOB"), Json("03/04/2021"));
    // Each row's patient is another: the backend takes no second one of a name.
    static int nextPatient = 1;
    const QString name = QStringLiteral("ΝΕΟΣ ΑΣΘΕΝΗΣ %1").arg(nextPatient++);
    return typeInto(card, QStringLiteral("PatientName"), name) ? shownButton(card, QStringLiteral("Save")) : nullptr;
}

const QList<WriteButton> &writeButtons()
{
    static const QList<WriteButton> rows{
        {"W500", "Στοιχεία απο ΝΠΣ", "POST", "/patients/account_sync", {}, {},
         [](Bench &b) { return shownButton(b.open("w500"), QStringLiteral("Στοιχεία απο ΝΠΣ")); }},
        {"W300 list", kDebitNote, "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) -> QAbstractButton * {
             QWidget *list = b.open("w300");
             return selectFirstRow(list) ? shownButton(list, QString::fromUtf8(kDebitNote)) : nullptr;
         }},
        {"W300 editor", kDebitNote, "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) -> QAbstractButton * {
             QWidget *list = b.open("w300");
             return openFirstRow(b, list) ? shownButton(b.current(), QString::fromUtf8(kDebitNote)) : nullptr;
         }},
        {"W300 editor", "Αποθήκευση", "POST", "/hosp/w300/update", {}, {},
         [](Bench &b) -> QAbstractButton * {
             QWidget *list = b.open("w300");
             if (!openFirstRow(b, list) || !typeInto(b.current(), QStringLiteral("HospComments"), QStringLiteral(" (έλεγχος)")))
                 return nullptr;
             return shownButton(b.current(), QStringLiteral("Αποθήκευση"));
         }},
        {"N32", "Χρεωστικό", "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) { return admissionButton(b, "Χρεωστικό"); }},
        {"N300 card", kDebitNote, "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) { return datasetCardButton(b, "n300", QString::fromUtf8(kDebitNote)); }},
        {"N320 card", kDebitNote, "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) { return datasetCardButton(b, "n320", QString::fromUtf8(kDebitNote)); }},
        {"N34 card", kDebitNote, "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) { return datasetCardButton(b, "n34", QString::fromUtf8(kDebitNote)); }},
        {"N300 detail", kDebitNote, "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) { return datasetDetailButton(b, "n300", "n300_detail", QString::fromUtf8(kDebitNote)); }},
        {"N320 detail", kDebitNote, "POST", "/notePdf/createNotePdf", "POST", "/hosp/detail",
         [](Bench &b) { return datasetDetailButton(b, "n320", "n320_detail", QString::fromUtf8(kDebitNote)); }},
        {"N77", "Αποστολή", "PUT", "/screen/n77/update", {}, {},
         [](Bench &b) -> QAbstractButton * {
             QAbstractButton *remarks = datasetCardButton(b, "n77", QStringLiteral("Παρατηρήσεις"));
             if (!remarks)
                 return nullptr;
             remarks->click();
             auto *dialog = b.win.window->findChild<legacy::N77RemarksDialog *>();
             if (!dialog)
                 return nullptr;
             dialog->field()->setPlainText(QStringLiteral("Στάλθηκαν οι εξετάσεις."));
             return dialog->sendButton();
         }},
        {"N908", "Αποθήκευση", "POST", "/discharge", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *list = qobject_cast<N908DischargeList *>(b.open("n908"));
             if (!list || list->cases()->count() == 0)
                 return nullptr;
             list->openCase(0);
             if (!b.settled())
                 return nullptr;
             QAbstractButton *icon = shownButton(b.current(), QStringLiteral("Αποθήκευση"));
             if (!icon)
                 return nullptr;
             icon->click();
             auto *dialog = openDialog<SaveDialog>(b.win.window.get());
             return dialog ? dialog->saveButton() : nullptr;
         }},
        // The page's icon asks for the new status first, in the dialog above.
        {"N908 page", "Αποθήκευση", "POST", "/discharge", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *list = qobject_cast<N908DischargeList *>(b.open("n908"));
             if (!list || list->cases()->count() == 0)
                 return nullptr;
             list->openCase(0);
             return b.settled() ? shownButton(b.current(), QStringLiteral("Αποθήκευση")) : nullptr;
         },
         "Αποθήκευση"},
        {"N903", "Αποθήκευση", "POST", "/screen/captureImage/create", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *page = formPage<CaptureImage>(b, "capture_image");
             return page && pickFile(page->imageField(), kSamples + QStringLiteral("/sample_image.png")) ? page->saveButton()
                                                                                                       : nullptr;
         }},
        {"Barcode (ΤΕΠ)", "Αποθήκευση", "POST", "/screen/barcodeScanner/create", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *page = formPage<BarcodeScanner>(b, "barcode_scanner_tep");
             return page && pickFile(page->imageField(), kSamples + QStringLiteral("/sample_scan_code128.png"))
                        ? page->saveButton()
                        : nullptr;
         }},
        {"Barcode (χρεωστικό)", "Αποθήκευση", "POST", "/screen/barcodeScanner/create", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *page = formPage<BarcodeScanner>(b, "barcode_scanner_xreostika");
             return page && pickFile(page->imageField(), kSamples + QStringLiteral("/sample_scan_code128.png"))
                        ? page->saveButton()
                        : nullptr;
         }},
        {"N904", "Αποθήκευση", "POST", "/screen/dutyoff/create", {}, {},
         [](Bench &b) -> QAbstractButton * {
             // A saved request goes back to the page it came from.
             b.win.nav->push(new QWidget);
             auto *page = formPage<DuttyOffFormPage>(b, "dutty_off");
             if (!page)
                 return nullptr;
             const QDate today = QDate::currentDate();
             page->startController()->setText(today.addDays(10).toString(QStringLiteral("dd/MM/yyyy")));
             page->endController()->setText(today.addDays(12).toString(QStringLiteral("dd/MM/yyyy")));
             chooseFirstRequiredChoices(page);
             return page->saveButton();
         }},
        {"N905", "Αποθήκευση", "PUT", "/screen/communication/update", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *page = formPage<CommunicationFormPage>(b, "n905");
             if (!page)
                 return nullptr;
             page->lineController()->setText(QStringLiteral("Ενημερώθηκε ο ιατρός τηλεφωνικά."));
             return page->saveButton();
         }},
        {"N81", "Αποθήκευση", "PUT", "/screen/n81/update", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *page = formPage<N81>(b, "n81");
             return fillN81(page) ? page->saveButton() : nullptr;
         }},
        {"N260", "Αποθήκευση", "POST", "/screen/n260/create", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *page = formPage<N260>(b, "n260");
             return fillN260(page) ? page->saveButton() : nullptr;
         }},
        {"N301", "Αποθήκευση", "PUT", "/screen/n301/update", {}, {},
         [](Bench &b) -> QAbstractButton * {
             auto *page = formPage<N301>(b, "n301");
             return fillN301(page) ? page->saveButton() : nullptr;
         }},
        // A pending admission's save asks the admission check (its patient
        // is in no other stay), and sends the ER visit once, failing or not.
        {"N32", "Αποθήκευση", "POST", "/er", {}, {},
         [](Bench &b) { return admissionButton(b, "Αποθήκευση"); }},
        {"W12 editor", "Αποθήκευση", "POST", "/er/w12", {}, {},
         [](Bench &b) { return editorButton(b, "w12", "ERComments", "Αποθήκευση"); }},
        {"W4 editor", "Αποθήκευση", "POST", "/mednote/w4/update", {}, {},
         [](Bench &b) { return editorButton(b, "w4", "mednoteComments", "Αποθήκευση"); }},
        {"W4 editor", "Διαγραφή", "POST", "/mednote/w4/soft-delete", {}, {},
         [](Bench &b) { return deleteOrRestore(b, "w4", "Διαγραφή"); }, "Ναι"},
        {"W4 editor", "Επαναφορά", "POST", "/mednote/w4/restore", {}, {},
         [](Bench &b) { return deleteOrRestore(b, "w4", "Επαναφορά"); }},
        {"W57 editor", "Αποθήκευση", "POST", "/mailer/w57/update", {}, {},
         [](Bench &b) { return editorButton(b, "w57", "comments", "Αποθήκευση"); }},
        {"W57 editor", "Διαγραφή", "POST", "/mailer/w57/update", {}, {},
         [](Bench &b) { return deleteOrRestore(b, "w57", "Διαγραφή"); }, "Ναι"},
        {"W57 editor", "Επαναφορά", "POST", "/mailer/w57/update", {}, {},
         [](Bench &b) { return deleteOrRestore(b, "w57", "Επαναφορά"); }},
        {"W111 editor", "Αποθήκευση", "POST", "/pricingDetail", {}, {},
         [](Bench &b) { return editorButton(b, "w111", "pricingDetailComments", "Αποθήκευση"); }},
        {"W111 editor", "Διαγραφή", "POST", "/pricingDetail", {}, {},
         [](Bench &b) { return deleteOrRestore(b, "w111", "Διαγραφή"); }, "Ναι"},
        {"W111 editor", "Επαναφορά", "POST", "/pricingDetail", {}, {},
         [](Bench &b) { return deleteOrRestore(b, "w111", "Επαναφορά"); }},
        {"W11 editor", "Αποθήκευση", "POST", "/pricing", {}, {},
         [](Bench &b) { return editorButton(b, "w11", "PricingComments", "Αποθήκευση"); }},
        {"W500 card", "Save", "POST", "/patients", {}, {},
         [](Bench &b) { return editorButton(b, "w500", nullptr, "Save"); }},
        {"W500 new patient", "Save", "POST", "/patients", {}, {}, newPatientSave},
        {"W201 card", "Save", "POST", "/doctors", {}, {},
         [](Bench &b) { return editorButton(b, "w201", nullptr, "Save"); }},
    };
    return rows;
}

// The saves a hurried user clicks three times: every register editor's and
// the forms' that stay open for the next entry. change: what the user
// changes next, which a save sends (a text typed, a new entry filled in).
struct TripleClick {
    const char *screen;
    const char *button;
    std::function<bool(Bench &)> change;
    // A form's: the status of its success, with which the proxy answers it
    // (rows before this one stored the same entry, which the backend refuses
    // to file twice); 0 for the backend's own answer.
    int answered = 0;
    // What the third click meets: "no changes" where the save keeps what it
    // stored; a form that empties itself for the next entry marks its
    // required fields, as any save of it does; a form that empties what its
    // save needs (the picked image) refuses the press by its own check.
    enum class Third { NoChanges, RequiredMarked, OwnCheck };
    Third third = Third::NoChanges;
};

std::function<bool(Bench &)> typedInto(const char *key)
{
    return [key](Bench &b) { return typeInto(b.current(), QString::fromLatin1(key), QStringLiteral(" (β)")); };
}

// An image form with its picture picked again.
template <typename Form>
std::function<bool(Bench &)> pickedAgain(const char *sample)
{
    return [sample](Bench &b) {
        auto *page = qobject_cast<Form *>(b.current());
        return page && pickFile(page->imageField(), kSamples + QLatin1Char('/') + QLatin1String(sample));
    };
}

template <typename Form>
std::function<bool(Bench &)> filledAgain(bool (*fill)(Form *))
{
    return [fill](Bench &b) { return fill(qobject_cast<Form *>(b.current())); };
}

const QList<TripleClick> &tripleClicks()
{
    static const QList<TripleClick> rows{
        {"W500 new patient", "Save", typedInto("PatientName")},
        {"W500 card", "Save", typedInto("PatientName")},
        {"W201 card", "Save", typedInto("DoctorName")},
        {"W12 editor", "Αποθήκευση", typedInto("ERComments")},
        {"W300 editor", "Αποθήκευση", typedInto("HospComments")},
        {"W4 editor", "Αποθήκευση", typedInto("mednoteComments")},
        {"W11 editor", "Αποθήκευση", typedInto("PricingComments")},
        {"W111 editor", "Αποθήκευση", typedInto("pricingDetailComments")},
        {"W57 editor", "Αποθήκευση", typedInto("comments")},
        {"N81", "Αποθήκευση", filledAgain(fillN81), 200, TripleClick::Third::RequiredMarked},
        {"N260", "Αποθήκευση", filledAgain(fillN260), 201, TripleClick::Third::RequiredMarked},
        {"N301", "Αποθήκευση", filledAgain(fillN301), 200, TripleClick::Third::RequiredMarked},
        {"N903", "Αποθήκευση", pickedAgain<CaptureImage>("sample_image.png"), 201, TripleClick::Third::OwnCheck},
        {"Barcode (ΤΕΠ)", "Αποθήκευση", pickedAgain<BarcodeScanner>("sample_scan_code128.png"), 201,
         TripleClick::Third::OwnCheck},
    };
    return rows;
}

int writeButtonRow(const char *screen, const char *button)
{
    for (int i = 0; i < writeButtons().size(); ++i)
        if (QLatin1String(writeButtons().at(i).screen) == QLatin1String(screen) &&
            QString::fromUtf8(writeButtons().at(i).button) == QString::fromUtf8(button))
            return i;
    return -1;
}

} // namespace

class TestWriteButtons : public QObject {
    Q_OBJECT
    // Before the proxy, whose workers read it, so it goes after.
    ProxyScript _script;
    DevBackendProxy _proxy;
    ScriptedAuth _auth{backendDoctor()};

private Q_SLOTS:
    void initTestCase()
    {
        OVTheme::apply(*qApp);
        // The mail log's write guard, which the backend started below takes too.
        qputenv(MailerService::passkeyEnvironmentVariable, "4815162");
        if (DevBackend::program().isEmpty())
            QSKIP("this build has no development backend");
        QVERIFY2(_proxy.start({QStringLiteral("--quiet")}), _proxy.backend().output().constData());
        _proxy.server().otherwise([this](const FixtureServer::Request &r) {
            if (auto reply = _script.reply(r))
                return *reply;
            FixtureServer::Reply reply = _proxy.forward(r);
            _script.backendAnswered(r, reply);
            return reply;
        });
        Config::overrideHost(_proxy.baseUrl());
        AuthService::setInstance(&_auth);
        QVERIFY(signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test")));
    }
    void cleanupTestCase()
    {
        AuthService::setInstance(nullptr);
        StaffManager::instance().clear();
        qunsetenv(MailerService::passkeyEnvironmentVariable);
        registry() = Registry();
        registerAppObjects(registry());
    }

    void doubleClickWritesOnce_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        for (int i = 0; i < writeButtons().size(); ++i)
            for (const Answer a : {Answer::Success, Answer::Failure}) {
                const WriteButton &w = writeButtons().at(i);
                QTest::addRow("%s, \"%s\", %s", w.screen, w.button, a == Answer::Success ? "success" : "failure")
                    << i << int(a);
            }
    }
    // The first write answers between the two clicks of the double-click.
    void doubleClickWritesOnce()
    {
        QFETCH(int, row);
        QFETCH(int, answer);
        const WriteButton &w = writeButtons().at(row);
        Bench bench(_proxy, _script);
        QAbstractButton *button = w.open(bench);
        QVERIFY2(button, "the button is not shown");
        QVERIFY(button->isEnabled());
        QVERIFY(bench.settled());
        _proxy.server().clear();
        if (Answer(answer) == Answer::Failure)
            _script.setFailing(w.method, w.write);
        bringIntoView(button);
        userDoubleClick(button, [&] { QVERIFY(bench.settled()); });
        QVERIFY(bench.settled());
        if (w.confirm) {
            // One question, whose answer is double-clicked too.
            const QList<OVModal *> asked = OVModal::shownIn(bench.win.window.get());
            QCOMPARE(asked.size(), 1);
            QAbstractButton *yes = shownButton(asked.first(), QString::fromUtf8(w.confirm));
            QVERIFY(yes);
            userDoubleClick(yes, [&] { QVERIFY(bench.settled()); });
            QVERIFY(bench.settled());
        }
        QVERIFY2(bench.sent(w.method, w.write) == 1, (bench.calls() + " | " + bench.snack().toUtf8()).constData());
        if (!w.flowStart.isEmpty())
            QVERIFY2(bench.sent(w.flowMethod, w.flowStart) == 1, bench.calls().constData());
    }

    // A triple click: the double-click is one press, and the third click
    // comes once the first press's write was stored, with nothing changed
    // since. It sends nothing and says so (a form emptied for the next entry
    // marks its required fields; an image form, which empties its picture,
    // refuses it for want of one). Then the user changes what the
    // save sends, and the next press writes again.
    void tripleClickWritesOnce_data()
    {
        QTest::addColumn<int>("triple");
        for (int i = 0; i < tripleClicks().size(); ++i)
            QTest::addRow("%s, \"%s\"", tripleClicks().at(i).screen, tripleClicks().at(i).button) << i;
    }
    void tripleClickWritesOnce()
    {
        QFETCH(int, triple);
        const TripleClick &t = tripleClicks().at(triple);
        const int row = writeButtonRow(t.screen, t.button);
        QVERIFY(row >= 0);
        const WriteButton &w = writeButtons().at(row);
        Bench bench(_proxy, _script);
        QAbstractButton *button = w.open(bench);
        QVERIFY2(button, "the button is not shown");
        QVERIFY(bench.settled());
        _proxy.server().clear();
        if (t.answered)
            _script.setAnswered(w.method, w.write, t.answered);
        bringIntoView(button);
        userDoubleClick(button, [&] { QVERIFY(bench.settled()); });
        QVERIFY(bench.settled());
        QVERIFY2(bench.sent(w.method, w.write) == 1, (bench.calls() + " | " + bench.snack().toUtf8()).constData());
        QVERIFY2(OVModal::shownIn(bench.win.window.get()).isEmpty(), qPrintable(dialogTexts(bench.win.window.get())));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(bench.settled());
        QVERIFY2(bench.sent(w.method, w.write) == 1, (bench.calls() + " | " + bench.snack().toUtf8()).constData());
        switch (t.third) {
        case TripleClick::Third::NoChanges:
            QCOMPARE(bench.win.host->messenger()->currentText(), OVWriteGuard::kNoChangesText);
            break;
        case TripleClick::Third::RequiredMarked: {
            QVERIFY(bench.win.host->messenger()->currentText() != OVWriteGuard::kNoChangesText);
            QStringList marked;
            for (auto *frame : bench.current()->findChildren<OVFieldFrame *>())
                if (frame->errorText() == QStringLiteral("Υποχρεωτικό πεδίο"))
                    marked << frame->caption();
            QVERIFY(!marked.isEmpty());
            break;
        }
        case TripleClick::Third::OwnCheck:
            break;
        }
        QVERIFY(t.change(bench));
        QVERIFY(bench.settled());
        bringIntoView(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(bench.settled());
        QVERIFY2(bench.sent(w.method, w.write) == 2, bench.calls().constData());
    }

    // A form's save whose reply is spoilt on the way back: a gateway's 502
    // or 504, a success cut with or without a length, a success that is some
    // other page. The page says that the save may have been stored (that no
    // reply came, or that the one that came does not confirm it), under a
    // heading that is no failure's, never what the gateway sent, and keeps
    // what was typed. A second press files no second entry, and says that
    // nothing went and how to go on; a line added to a shown record may go
    // again once the first write can no longer land, as the page reads the
    // record before it.
    void spoiltReplyOfAFormSave_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("spoil");
        for (int f = 0; f < int(std::size(kFormSaves)); ++f) {
            int row = -1;
            for (int i = 0; i < writeButtons().size(); ++i)
                if (QLatin1String(writeButtons().at(i).screen) == QLatin1String(kFormSaves[f].screen) &&
                    QString::fromUtf8(writeButtons().at(i).button) == QString::fromUtf8(kFormSaves[f].button))
                    row = i;
            for (const ReplySpoil s : replySpoils())
                QTest::addRow("%s, %s", kFormSaves[f].screen, replySpoilName(s)) << row << f << int(s);
        }
    }
    void spoiltReplyOfAFormSave()
    {
        QFETCH(int, row);
        QFETCH(int, form);
        QFETCH(int, spoil);
        QVERIFY(row >= 0);
        const WriteButton &w = writeButtons().at(row);
        const FormSave &f = kFormSaves[form];
        Bench bench(_proxy, _script);
        QAbstractButton *button = w.open(bench);
        QVERIFY2(button, "the button is not shown");
        QVERIFY(bench.settled());
        _proxy.server().clear();
        _script.setSpoilt(w.method, w.write, ReplySpoil(spoil), f.successStatus);
        bringIntoView(button);
        const QString unknown = OVError::outcomeUnknownText(OVWriteAct::Save, spoilKeepsAReply(ReplySpoil(spoil)));
        SteppedBootClock boot;
        for (int press = 1; press <= 2; ++press) {
            // A line goes again once the first write can no longer land.
            if (press == 2 && !f.insert)
                boot.pastLanding();
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(bench.settled());
            const QString told = dialogTexts(bench.win.window.get());
            const bool refused = f.insert && press == 2;
            QVERIFY2(told.contains(refused ? FormPage::kSendLockedText : unknown), qPrintable(told));
            QVERIFY2(!refused || !told.contains(unknown), qPrintable(told));
            const QStringList lines = told.split(QLatin1Char('\n'));
            QVERIFY2(lines.contains(OVError::kOutcomeUnknownTitle) && !lines.contains(FormPage::kFailureTitle), qPrintable(told));
            QVERIFY2(!told.contains(QString::fromLatin1(kGatewayPageMark)), qPrintable(told));
            QCOMPARE(bench.sent(w.method, w.write), f.insert ? 1 : press);
            closeDialogs(bench.win.window.get());
        }
    }

    // A page opened under one session and pressed after it ended (the
    // environment switched, or another account signed in) writes nothing:
    // not to the next backend, nor under the next account. A page that keeps
    // to its session itself (the wizard, the discharge note, the remarks)
    // or reads its rows again (the registers' lists) says so its own way.
    void pressAfterTheSessionEnded_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("how");
        for (int i = 0; i < writeButtons().size(); ++i)
            for (const QString &how : sessionEnds()) {
                const WriteButton &w = writeButtons().at(i);
                QTest::addRow("%s, \"%s\", %s", w.screen, w.button, sessionEndText(how)) << i << how;
            }
    }
    void pressAfterTheSessionEnded()
    {
        QFETCH(int, row);
        QFETCH(QString, how);
        const WriteButton &w = writeButtons().at(row);
        FixtureServer other;
        QPointer<QAbstractButton> button;
        // The next test starts on the first session again, whatever this one found.
        const auto back = qScopeGuard([this] {
            Config::overrideHost(_proxy.baseUrl());
            signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test"));
        });
        {
            Bench bench(_proxy, _script);
            button = w.open(bench);
            QVERIFY2(button, "the button is not shown");
            QVERIFY(bench.settled());
            _proxy.server().clear();
            // What the session's end said stays its own: nothing of it once the next account is in.
            const QString said = endSessionSaying(how, other.baseUrl(), [&bench] { return bench.snack(); });
            if (button && button->isVisible() && button->isEnabled()) {
                bringIntoView(button);
                QTest::mouseClick(button, Qt::LeftButton);
                QVERIFY(bench.settled());
                const QList<OVModal *> asked = OVModal::shownIn(bench.win.window.get());
                if (w.confirm && !asked.isEmpty())
                    if (QAbstractButton *yes = shownButton(asked.first(), QString::fromUtf8(w.confirm)))
                        yes->click();
                QVERIFY(bench.settled());
            }
            const auto writes = [&](const FixtureServer &server) {
                int n = 0;
                for (const auto &r : server.requests())
                    n += (r.method == w.method && r.path == w.write) ||
                         (!w.flowStart.isEmpty() && r.method == w.flowMethod && r.path == w.flowStart);
                return n;
            };
            QVERIFY2(writes(_proxy.server()) == 0, bench.calls().constData());
            QCOMPARE(writes(other), 0);
            // Said, in words the pages share: the connection or the environment changed.
            const QString told = said + bench.win.host->messenger()->currentText() + dialogTexts(bench.win.window.get()) +
                                 shownTexts(bench.win.window.get());
            QVERIFY2(told.contains(QStringLiteral("άλλαξε")), qPrintable(told.left(400)));
        }
    }

    // A write that waits after its press (for an AMKA check, the access
    // token, the stay it is about) while the session ends: it leaves for no
    // backend, under no account, and the page says why. The session is the
    // press's, and the client checks it as the write leaves.
    void sessionEndsWhileTheWriteWaits_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QString>("how");
        struct Waiting {
            const char *screen;
            const char *button;
            QByteArray held; // the request it waits for, or "token"
        };
        const Waiting waits[] = {
            {"W500 card", "Save", "/patients/validate_amka"},
            {"N81", "Αποθήκευση", "token"},
            {"N260", "Αποθήκευση", "token"},
            {"N301", "Αποθήκευση", "token"},
            {"N77", "Αποστολή", "token"},
            {"W300 list", kDebitNote, "/hosp/detail"},
        };
        for (const Waiting &wait : waits) {
            int row = -1;
            for (int i = 0; i < writeButtons().size(); ++i)
                if (QLatin1String(writeButtons().at(i).screen) == QLatin1String(wait.screen) &&
                    QString::fromUtf8(writeButtons().at(i).button) == QString::fromUtf8(wait.button))
                    row = i;
            for (const QString &how : sessionEnds())
                QTest::addRow("%s, waiting for %s, %s", wait.screen, wait.held.constData(), sessionEndText(how))
                    << row << wait.held << how;
        }
    }
    void sessionEndsWhileTheWriteWaits()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, held);
        QFETCH(QString, how);
        QVERIFY(row >= 0);
        const WriteButton &w = writeButtons().at(row);
        FixtureServer other;
        const auto back = qScopeGuard([this] {
            _auth.tokenHeld = false;
            Config::overrideHost(_proxy.baseUrl());
            signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test"));
        });
        Bench bench(_proxy, _script);
        QAbstractButton *button = w.open(bench);
        QVERIFY2(button, "the button is not shown");
        QVERIFY(bench.settled());
        if (QLatin1String(w.screen) == QLatin1String("W500 card")) {
            // A new AMKA, whose check runs as the field loses the focus to Save.
            auto *amka = bench.current()->findChild<QWidget *>(QStringLiteral("field_AMKA"));
            auto *line = amka ? amka->findChild<QLineEdit *>() : nullptr;
            QVERIFY(line);
            line->setFocus();
            line->selectAll();
            typeText(line, QStringLiteral("01010112345"));
        }
        _proxy.server().clear();
        const int tokensBefore = _auth.tokenRequests;
        if (held == "token")
            _auth.tokenHeld = true;
        else
            _script.hold(held);
        bringIntoView(button);
        QTest::mouseClick(button, Qt::LeftButton);
        if (w.confirm)
            if (const QList<OVModal *> asked = OVModal::shownIn(bench.win.window.get()); !asked.isEmpty())
                if (QAbstractButton *yes = shownButton(asked.first(), QString::fromUtf8(w.confirm)))
                    yes->click();
        // The press has reached its wait.
        if (held == "token")
            QTRY_VERIFY_WITH_TIMEOUT(_auth.tokenRequests > tokensBefore, 5000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(bench.sent("POST", held) >= 1, 5000);
        // A run on its way as the session ends says so then; after, its page may.
        const QString said = endSessionSaying(how, other.baseUrl(), [&bench] { return bench.snack(); });
        _auth.tokenHeld = false;
        _script.letGo();
        // Said, once the wait is over, in words the pages share.
        const auto told = [&bench, &said] {
            return said + bench.win.host->messenger()->currentText() + dialogTexts(bench.win.window.get()) +
                   shownTexts(bench.win.window.get());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(told().contains(QStringLiteral("άλλαξε")), qPrintable(told().right(400)), 10000);
        QVERIFY(bench.settled());
        QVERIFY2(bench.sent(w.method, w.write) == 0, bench.calls().constData());
        for (const auto &r : other.requests())
            QVERIFY2(r.path != w.write, r.method.constData());
    }

    // A press of "Στοιχεία απο ΝΠΣ" while the sync runs does nothing: the
    // list is read again once, when the sync has answered.
    void debitNoteWaitsForItsAdmissionSave_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < writeButtons().size(); ++i)
            if (QByteArray(writeButtons().at(i).write) == "/notePdf/createNotePdf")
                QTest::addRow("%s", writeButtons().at(i).screen) << i;
    }
    // Every page's debit-note button starts the one create, which holds the
    // rule: while a save of the stay's admission runs in another window of
    // the account (the record on disk says so), the press sends no note and
    // says why. (A press with no save running creates one: above.)
    void debitNoteWaitsForItsAdmissionSave()
    {
        QFETCH(int, row);
        const WriteButton &w = writeButtons().at(row);
        Bench bench(_proxy, _script);
        QAbstractButton *button = w.open(bench);
        QVERIFY2(button, "the button is not shown");
        QVERIFY(bench.settled());
        _proxy.server().clear();
        const QString saver = QStringLiteral("a window saving the admission");
        WriterMarks::enter(saver);
        _script.markSaving(Session::key(), saver);
        const auto done = qScopeGuard([this, &saver] {
            _script.markSaving(std::nullopt, {});
            WriterMarks::leave(saver);
            // Nothing of it is left for the rows after.
            for (const QString &id : std::exchange(_script.recorded, {}))
                (void)await(N32SaveRecord::forget(Session::key(), id));
        });
        bringIntoView(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(bench.settled());
        QVERIFY2(bench.sent("POST", "/hosp/detail") == 1, bench.calls().constData());
        QVERIFY2(bench.sent(w.method, w.write) == 0, bench.calls().constData());
        QCOMPARE(bench.win.host->messenger()->currentText(), XreostikaViewModel::kAdmissionSavingText);
    }

    void pressDuringTheSyncWaitsForIt()
    {
        Bench bench(_proxy, _script);
        QWidget *list = bench.open("w500");
        QAbstractButton *sync = shownButton(list, QStringLiteral("Στοιχεία απο ΝΠΣ"));
        QVERIFY(sync);
        const auto vm = registry().get<W500PatientsViewModel>();
        _proxy.server().clear();
        _script.hold("/patients/account_sync");
        QTest::mouseClick(sync, Qt::LeftButton);
        QVERIFY(vm->accountSync->running());
        QTRY_COMPARE(bench.sent("POST", "/patients/account_sync"), 1);
        QTest::mouseClick(sync, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!vm->loadList->running());
        _script.letGo();
        QVERIFY(bench.settled());
        QCOMPARE(bench.sent("POST", "/patients/account_sync"), 1);
        QCOMPARE(bench.sent("POST", "/patients/list"), 1);
    }
};

QTEST_MAIN(TestWriteButtons)
#include "tst_write_buttons.moc"
