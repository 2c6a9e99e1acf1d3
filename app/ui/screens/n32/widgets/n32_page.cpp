/*
 * Hosts the wizard's current step inside a scaffold and swaps the body when the view model changes
 * step. The view model's signals drive everything: showStep replaces the body only on a real
 * change of step, refreshAction adjusts the bar button and refreshVeil puts up or removes the busy
 * cover. A press on the button only asks the view model to move; the page follows when the step's
 * signal arrives.
 */
#include "ui/screens/n32/widgets/n32_page.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/screen_widgets/admission_screen.h"
#include "ui/screens/n32/widgets/screen_widgets/search_incident_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

N32::N32(std::shared_ptr<N32ViewModel> vm, QWidget *parent) : QWidget(parent), _vm(std::move(vm))
{
    _action = ovIconButton(QStringLiteral("auto_awesome"), OVColors::primary(), 26);
    _frame = new QWidget;
    auto *frameLayout = new QVBoxLayout(_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    OVScaffold::Parts parts;
    parts.code = QStringLiteral("N32");
    parts.actions = {_action};
    _scaffold = new OVScaffold(QStringLiteral("Εισαγωγή ασθενή"), _frame, parts, this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_scaffold);

    N32ViewModel *v = _vm.get();
    v->setPage(this);
    // One press switches the step once: a double-click would switch it back.
    ovGuardWrite(_action, this, [v] {
        // The error step matches neither branch, and refreshAction hides the button there.
        if (v->activeStep->value() == ActiveStep::search)
            v->goToTep();
        else if (v->activeStep->value() == ActiveStep::admission)
            v->searchIncident();
    })->followSessions();
    connect(v->activeStep, &N32StepNotifier::changed, this, [this] { showStep(); });
    connect(v->isBusy, &N32FlagNotifier::changed, this, [this] {
        refreshAction();
        refreshVeil();
    });
    // The general signal can come without a change of step, as when the busy text changes, so the
    // veil is refreshed too.
    connect(v, &N32ViewModel::changed, this, [this] {
        showStep();
        refreshVeil();
    });
    showStep();
}

void N32::showStep()
{
    const ActiveStep step = _vm->activeStep->value();
    refreshAction();
    // Signals for the same step leave the body in place; rebuilding it would lose the scroll
    // position and the selected tab. _shownStep starts at -1 so that the first call builds a body.
    if (_shownStep == int(step))
        return;
    _shownStep = int(step);
    if (_body) {
        // The old body may be the sender of the click that got here.
        _body->hide();
        // Deletion waits for the event loop, because deleting the sender while its signal is being
        // handled would crash.
        _body->deleteLater();
    }
    QWidget *body = nullptr;
    if (step == ActiveStep::search) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(new SearchIncidentScreen(_vm));
        body = scroll;
    } else if (step == ActiveStep::admission) {
        body = new AdmissionScreen(_vm);
    } else {
        body = new OVError(_vm->lastError().value_or(Error()));
    }
    _body = body;
    _frame->layout()->addWidget(body);
    refreshVeil();
}

void N32::refreshAction()
{
    const ActiveStep step = _vm->activeStep->value();
    _action->setVisible(step != ActiveStep::error);
    _action->setEnabled(!_vm->isBusy->value());
    // The icon stands for where a press leads: from the search step to the admission, from the
    // admission back to the search. The object name changes along with it.
    const QString icon = step == ActiveStep::search ? QStringLiteral("auto_awesome") : QStringLiteral("search");
    _action->setIcon(OVIcons::icon(icon, OVColors::primary(), 26));
    _action->setObjectName(icon);
}

void N32::refreshVeil()
{
    // While the search step is busy, no veil is put up here.
    const bool wanted = _vm->isBusy->value() && _vm->activeStep->value() != ActiveStep::search;
    if (!wanted) {
        // Deleting the veil also deletes the label inside it. Both are held in QPointers, which
        // turn null by themselves, so a second call deletes null and does nothing.
        delete _veil;
        return;
    }
    if (!_veil) {
        auto *veil = new OVBusyOpacity(0.5, _frame);
        veil->setCornerRadius(28);
        auto *col = new QVBoxLayout(veil);
        col->addStretch(1);
        col->addWidget(new OVLoadingIndicator(veil), 0, Qt::AlignHCenter);
        col->addSpacing(8);
        _veilText = new QLabel(veil);
        _veilText->setTextFormat(Qt::PlainText);
        _veilText->setAlignment(Qt::AlignCenter);
        QFont f = _veilText->font();
        f.setPixelSize(16);
        _veilText->setFont(f);
        _veilText->setStyleSheet(QStringLiteral("color: white;"));
        col->addWidget(_veilText);
        col->addStretch(1);
        veil->show();
        veil->raise();
        _veil = veil;
    }
    // A veil that is already up is kept, and only its text follows the view model.
    _veilText->setText(_vm->busyMessage().value_or(QString()));
}

#include "moc_n32_page.cpp"
