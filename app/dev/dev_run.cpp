#include "dev/dev_run.h"

#include "app.h"
#include "auth/sign_in_page.h"
#include "models/legacy/navigation.h"
#include "ui/core/ui/windows/list/ov_map_filter_panel.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/n908_discharge/widgets/n908_discharge_list.h"
#include "ui/screens/n314/n314_search_screen.h"
#include "auth_gate.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/n905_communication/communication_form_page.h"
#include "ui/screens/n907_quorix/quorix_results.h"
#include "ui/screens/n60/n60.h"
#include "ui/screens/n904_dutty_off/dutty_off_form_page.h"
#include "ui/core/widgets/text_controller.h"
#include "utils/file_picker.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/n32_page.h"
#include "ui/screens/n32/widgets/screen_widgets/admission_screen.h"
#include "ui/screens/n32/widgets/screen_widgets/search_incident_screen.h"
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Linked into the development build only, which then watches its root page.
const bool g_watching = (setRootPageWatcher(&DevRun::attach), true);

struct State {
    QString dir;
    bool autoSignIn = false;
    bool quit = false;
    bool signInSaved = false;
    bool signedInSaved = false;
    bool pressed = false;
    QStringList screens; // menu keys still to open and capture
    int shot = 3;
};

void save(Orvanta *root, const QString &dir, const QString &name)
{
    const QString path = QDir(dir).absoluteFilePath(name);
    if (root->window()->grab().save(path))
        std::printf("screenshot: %s\n", qPrintable(path));
    else
        std::printf("screenshot could not be saved: %s\n", qPrintable(path));
    std::fflush(stdout);
}

const char *kindName(AuthGate::Shows kind)
{
    switch (kind) {
    case AuthGate::Shows::SignIn: return "sign-in";
    case AuthGate::Shows::Loading: return "loading";
    case AuthGate::Shows::Failure: return "failure";
    case AuthGate::Shows::Upgrade: return "upgrade";
    case AuthGate::Shows::Dashboard: return "signed-in";
    }
    return "page";
}

// A form page's first step, as a user would take it: the next record of a
// log, the first choice of every empty required select, a line in every empty
// required text field, the picked image (ORVANTA_DEV_PICK_FILE), then the
// page's main floating button (save, or the search).
// The first entry of every empty required select that offers one, as a tap.
void devChooseFirsts(QWidget *form)
{
    for (auto *select : form->findChildren<widgets::OVSelect *>())
        if (select->isVisible() && select->isRequired() && select->dropdown() && select->dropdown()->isEnabled() &&
            select->validationError().size() > 0 && select->dropdown()->model()->rowCount() > 0)
        {
            // As a tap on the first entry: shown and written.
            select->dropdown()->setSelectedIndex(0);
            Q_EMIT select->dropdown()->chosen(0);
        }
}

bool exerciseFormPage(QWidget *current)
{
    auto *form = qobject_cast<FormPage *>(current);
    if (!form || form->state() != FormPage::State::Loaded)
        return false;
    if (auto *log = qobject_cast<CommunicationFormPage *>(form)) {
        log->turnPage(-800);
        QTimer::singleShot(1200, log, [log] {
            devChooseFirsts(log);
            log->lineController()->setText(QStringLiteral("Ενημερώθηκε ο ιατρός (δοκιμή)."));
            log->save();
        });
        return true;
    }
    if (auto *results = qobject_cast<QuorixResults *>(form)) {
        results->searchButton()->click();
        // Then the first result that is a stored document.
        QTimer::singleShot(1200, results, [results] {
            for (const N907Line &line : results->resultsModel()->lines())
                if (line.fileLink) {
                    Utils::openPdf(results, line.result);
                    return;
                }
        });
        return true;
    }
    if (auto *register60 = qobject_cast<N60 *>(form)) {
        register60->refreshButton()->click();
        return true;
    }
    if (auto *leave = qobject_cast<DuttyOffFormPage *>(form)) {
        const QDate today = Clock::now().date();
        leave->startController()->setText(today.addDays(7).toString(QStringLiteral("dd/MM/yyyy")));
        leave->endController()->setText(today.addDays(9).toString(QStringLiteral("dd/MM/yyyy")));
    }
    devChooseFirsts(form);
    for (auto *text : form->findChildren<widgets::OVText *>())
        if (text->isVisible() && text->isRequired() && text->validationError().size() > 0) {
            if (text->lineEdit())
                text->lineEdit()->setText(QStringLiteral("DEV-0001"));
            else if (text->textEdit())
                text->textEdit()->setPlainText(QStringLiteral("Ενημερώθηκε ο ιατρός (δοκιμή)."));
        }
    if (auto *image = form->findChild<ImagePickField *>(); image && !qEnvironmentVariableIsEmpty("ORVANTA_DEV_PICK_FILE"))
        image->folderButton()->click();
    QTimer::singleShot(300, form, [form] {
        for (auto *button : form->findChildren<QToolButton *>()) {
            const QString icon = button->property("ovIcon").toString();
            if (button->isVisible() && (icon == QLatin1String("save") || icon == QLatin1String("science"))) {
                button->click();
                return;
            }
        }
    });
    return true;
}

void openNextScreen(QPointer<Orvanta> page, std::shared_ptr<State> state);

void backTo(Orvanta *page, int depth) { DevRun::leaveScreen(page->navigator(), depth); }

// Runs steps one after the other, each after a pause, then goes on with the
// next screen (back at the depth the screen was opened from).
void runSteps(QPointer<Orvanta> page, std::shared_ptr<State> state, int depth,
              std::shared_ptr<QList<std::function<void()>>> steps)
{
    QTimer::singleShot(2000, page, [page, state, depth, steps] {
        if (!page)
            return;
        if (steps->isEmpty()) {
            backTo(page, depth);
            openNextScreen(page, state);
            return;
        }
        steps->takeFirst()();
        runSteps(page, state, depth, steps);
    });
}

// The admission wizard: a date search for today, the first card's
// "Συνέχεια", then the patient, ER and hospitalization tabs.
void walkN32(QPointer<Orvanta> page, std::shared_ptr<State> state, const QString &key, int depth)
{
    const auto shot = [page, state, key](const char *what) {
        save(page, state->dir, QStringLiteral("%1-%2-%3.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key, QLatin1String(what)));
    };
    const auto wizard = [page]() { return page ? qobject_cast<N32 *>(page->navigator()->current()) : nullptr; };
    const auto admission = [wizard]() { return wizard() ? qobject_cast<AdmissionScreen *>(wizard()->body()) : nullptr; };
    auto steps = std::make_shared<QList<std::function<void()>>>();
    *steps << [wizard] {
        auto *search = wizard() ? wizard()->body()->findChild<SearchIncidentScreen *>() : nullptr;
        if (!search)
            return;
        wizard()->viewModel()->dateSearchController->setText(Clock::now().date().toString(QStringLiteral("dd/MM/yyyy")));
        search->searchButtons().at(2)->click();
    };
    *steps << [wizard, shot] {
        shot("search");
        auto *search = wizard() ? wizard()->body()->findChild<SearchIncidentScreen *>() : nullptr;
        if (search && !search->cards().isEmpty())
            search->cards().first()->continueButton()->click();
    };
    static const char *const tabShots[] = {"patient", "er", "hospitalization"};
    for (int tab = 0; tab < 3; ++tab) {
        *steps << [admission, tab] {
            if (admission())
                admission()->selectTab(tab);
        };
        *steps << [shot, tab] { shot(tabShots[tab]); };
    }
    // The documents: the stored ones, one picked (from ORVANTA_DEV_PICK_FILE)
    // in place of the first, then the save and its end.
    *steps << [admission] {
        if (admission())
            admission()->selectTab(4);
    };
    *steps << [admission, shot] {
        if (!admission())
            return;
        shot("hospitalization-documents");
        if (!admission()->hospDocumentsTab()->selectors().isEmpty() && !qEnvironmentVariableIsEmpty("ORVANTA_DEV_PICK_FILE"))
            admission()->hospDocumentsTab()->selectors().first()->folderButton()->click();
    };
    *steps << [admission, shot] {
        if (!admission())
            return;
        shot("picked-document");
        admission()->selectTab(3);
    };
    *steps << [admission, shot] {
        shot("er-documents");
        if (admission())
            admission()->saveButton()->click();
        // The veil with the step's text, while the save runs.
        shot("saving");
    };
    *steps << [shot] { shot("save-end"); };
    runSteps(page, state, depth, steps);
}

void captureOpenPanel(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth);
void captureFirstRecord(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth);

// Opens the next screen by its menu key, captures it (and its open filter
// panel, when it has one), then opens its first record (a list's first row)
// and captures that too; a form page takes its first step instead.
void openNextScreen(QPointer<Orvanta> page, std::shared_ptr<State> state)
{
    if (!page)
        return;
    if (state->screens.isEmpty()) {
        if (state->quit)
            QCoreApplication::exit(0);
        return;
    }
    const QString key = state->screens.takeFirst();
    Navigator *nav = page->navigator();
    const int depth = nav->depth();
    Screens::navigateToScreen(nav->current(), key);
    std::printf("opened: %s\n", qPrintable(key));
    std::fflush(stdout);
    QTimer::singleShot(2500, page, [page, state, key, depth] {
        if (!page)
            return;
        save(page, state->dir, QStringLiteral("%1-%2.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key));
        Navigator *nav = page->navigator();
        if (qobject_cast<N32 *>(nav->current())) {
            walkN32(page, state, key, depth);
            return;
        }
        if (nav->current() && !nav->current()->findChild<OVRecordsGrid *>() && exerciseFormPage(nav->current())) {
            QTimer::singleShot(3000, page, [page, state, key, depth] {
                if (!page)
                    return;
                save(page, state->dir, QStringLiteral("%1-%2-step.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key));
                backTo(page, depth);
                openNextScreen(page, state);
            });
            return;
        }
        captureOpenPanel(page, state, key, depth);
    });
}

// The expandable filter panel of the current list, of either binding: its
// open state, and a toggle. Nothing when the list has none.
struct DevFilterPanel {
    std::function<bool()> isExpanded;
    std::function<void()> toggle;
};

std::optional<DevFilterPanel> devFilterPanel(Navigator *nav)
{
    QWidget *current = nav->current();
    if (!current)
        return std::nullopt;
    if (auto *panel = current->findChild<OVColumnFilterPanel *>())
        return DevFilterPanel{[panel] { return panel->isExpanded(); }, [panel] { panel->toggle(); }};
    if (auto *panel = current->findChild<OVMapFilterPanel *>())
        return DevFilterPanel{[panel] { return panel->isExpanded(); }, [panel] { panel->toggle(); }};
    return std::nullopt;
}

// A list with an expandable filter panel: opens it, captures it, closes it,
// then goes on to the first record.
void captureOpenPanel(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth)
{
    const std::optional<DevFilterPanel> panel = devFilterPanel(page->navigator());
    if (!panel || panel->isExpanded()) {
        captureFirstRecord(page, state, key, depth);
        return;
    }
    panel->toggle();
    QTimer::singleShot(600, page, [page, state, key, depth] {
        if (!page)
            return;
        save(page, state->dir, QStringLiteral("%1-%2-filters.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key));
        // The page may have built a new panel when it opened.
        if (const std::optional<DevFilterPanel> open = devFilterPanel(page->navigator()); open && open->isExpanded())
            open->toggle();
        captureFirstRecord(page, state, key, depth);
    });
}

// Opens a list's first row, captures it, and goes on to the next screen.
void captureFirstRecord(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth)
{
    Navigator *nav = page->navigator();
    auto *grid = nav->current() ? nav->current()->findChild<OVRecordsGrid *>() : nullptr;
    auto *cards = nav->current() ? nav->current()->findChild<legacy::DataSetCardList *>() : nullptr;
    const bool hasGridRow = grid && grid->model()->rowCount() > 0;
    const bool hasCard = cards && cards->rowCount() > 0;
    auto *discharges = qobject_cast<N908DischargeList *>(nav->current());
    auto *caseSearch = qobject_cast<N314SearchScreen *>(nav->current());
    if (caseSearch) {
        // The case search's record is its case page over the current cases.
        caseSearch->currentButton()->click();
    } else if (discharges && discharges->cases()->count() > 0) {
        discharges->openCase(0);
    } else if (!hasGridRow && !hasCard) {
        backTo(page, depth);
        openNextScreen(page, state);
        return;
    } else if (hasGridRow) {
        Q_EMIT grid->openRequested(0);
    } else {
        Q_EMIT cards->rowTapped(0);
    }
    QTimer::singleShot(2500, page, [page, state, key, depth] {
        if (!page)
            return;
        save(page, state->dir, QStringLiteral("%1-%2-record.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key));
        backTo(page, depth);
        openNextScreen(page, state);
    });
}

} // namespace

void DevRun::leaveScreen(Navigator *nav, int depth)
{
    if (QWidget *window = nav->stack() ? nav->stack()->window() : nullptr)
        for (OVModal *modal : OVModal::shownIn(window))
            modal->close();
    while (nav->depth() > depth)
        nav->pop();
}

void DevRun::installPickFile()
{
    const QString path = qEnvironmentVariable("ORVANTA_DEV_PICK_FILE");
    if (!path.isEmpty())
        FilePicker::setOverride([path] { return std::optional<QString>(path); });
}

void DevRun::attach(Orvanta *root)
{
    installPickFile();
    const QString dir = qEnvironmentVariable("ORVANTA_DEV_CAPTURE_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    auto state = std::make_shared<State>();
    state->dir = dir;
    state->autoSignIn = qEnvironmentVariableIsSet("ORVANTA_DEV_AUTO_SIGN_IN");
    state->quit = qEnvironmentVariableIsSet("ORVANTA_DEV_QUIT_AFTER_CAPTURE");
    state->screens = qEnvironmentVariable("ORVANTA_DEV_OPEN").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QPointer<Orvanta> page(root);

    const auto onShown = [page, state](AuthGate::Shows kind) {
        std::printf("gate: %s\n", kindName(kind));
        std::fflush(stdout);
        if (!page)
            return;
        if (kind == AuthGate::Shows::SignIn && !state->signInSaved) {
            // Let the window settle, take the picture, then press the button.
            QTimer::singleShot(1000, page, [page, state] {
                if (!page || page->gate()->shows() != AuthGate::Shows::SignIn)
                    return;
                save(page, state->dir, QStringLiteral("01-sign-in.png"));
                state->signInSaved = true;
                auto *signIn = qobject_cast<SignInPage *>(page->gate()->content());
                if (state->autoSignIn && !state->pressed && signIn && signIn->providerCount() > 0) {
                    state->pressed = true;
                    signIn->providerButton(0)->click();
                }
            });
            return;
        }
        // Back on the sign-in page after the press: the check signed the
        // account out, and the page says why.
        const bool signedOut = kind == AuthGate::Shows::SignIn && state->pressed;
        if (kind == AuthGate::Shows::Dashboard || kind == AuthGate::Shows::Upgrade ||
            kind == AuthGate::Shows::Failure || signedOut) {
            // Long enough for the account photo to arrive.
            QTimer::singleShot(2000, page, [page, state, kind] {
                if (!page || state->signedInSaved)
                    return;
                state->signedInSaved = true;
                save(page, state->dir, QStringLiteral("02-%1.png").arg(QLatin1String(kindName(kind))));
                if (kind == AuthGate::Shows::Dashboard && !state->screens.isEmpty())
                    openNextScreen(page, state);
                else if (state->quit)
                    QCoreApplication::exit(0);
            });
        }
    };
    QObject::connect(root->gate(), &AuthGate::shown, root, onShown);
    onShown(root->gate()->shows());
}
