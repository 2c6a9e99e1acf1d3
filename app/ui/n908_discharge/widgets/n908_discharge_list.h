#pragma once

#include "models/patient/hosp_case.h"
#include "ui/core/widgets/ov_states.h"

#include <QList>
#include <QWidget>

#include <memory>

class N908DischargeViewModel;
class QLabel;
class QListWidget;
class QStackedWidget;
class OVError;

// "Εξιτήριο": the open cases without a discharge note; a card opens the note.
// F5 and the refresh action reload the list (the pull-to-refresh of a phone).
class N908DischargeList : public QWidget {
    Q_OBJECT
public:
    explicit N908DischargeList(std::shared_ptr<N908DischargeViewModel> vm, QWidget *parent = nullptr);
    QLabel *countLine() const { return _count; }
    QListWidget *cases() const { return _list; }
    QStackedWidget *body() const { return _body; }
    OVError *errorView() const { return _error; }
    void refresh();
    // Opens the note of the case at row, as a tap on its card does.
    void openCase(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void showVisibleCards();
    std::shared_ptr<N908DischargeViewModel> _vm;
    QLabel *_count;
    OVStates *_body;
    OVError *_error;
    QListWidget *_list;
    // The cases the cards stand for.
    QList<HospCase> _shown;
};
