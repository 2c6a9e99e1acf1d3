#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

class N32ViewModel;
class OVScaffold;

class QStackedLayout;
class QToolButton;

// The admission wizard's page ("N32", "Εισαγωγή ασθενή"): the step's action
// button in the bar and the step's body, the search page, the admission page
// or the error view. While the view model is busy off the search step, a veil
// with the busy text covers the body; ← in the bar stays usable under it,
// since a run of the entry left lands only in that entry. All state lives in
// the view model, the page's own entry of the wizard.
class N32 : public QWidget {
    Q_OBJECT
public:
    explicit N32(std::shared_ptr<N32ViewModel> vm, QWidget *parent = nullptr);

    const std::shared_ptr<N32ViewModel> &viewModel() const { return _vm; }
    OVScaffold *scaffold() const { return _scaffold; }
    QToolButton *actionButton() const { return _action; }
    // The body of the current step.
    QWidget *body() const { return _body; }
    // The veil, while it is up.
    QWidget *veil() const { return _veil; }
    QLabel *veilText() const { return _veilText; }

private:
    void showStep();
    void refreshAction();
    void refreshVeil();

    std::shared_ptr<N32ViewModel> _vm;
    OVScaffold *_scaffold;
    QToolButton *_action;
    QWidget *_frame;
    QPointer<QWidget> _body;
    QPointer<QWidget> _veil;
    QPointer<QLabel> _veilText;
    int _shownStep = -1;
};
