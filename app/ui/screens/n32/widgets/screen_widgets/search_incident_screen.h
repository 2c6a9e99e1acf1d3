#pragma once

#include "ui/screens/n32/models/n32_records.h"

#include <QFrame>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class N32ViewModel;
class OVHeader;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
namespace n32 {
class OVTextFormField;
}

// One pending admission: the patient's name and the performing unit in a
// coloured head, the NPS and incident codes, the visit's date and "Συνέχεια".
class TempIncident : public QFrame {
    Q_OBJECT
public:
    TempIncident(const TempER &row, std::function<void(QString)> onContinue, QWidget *parent = nullptr);
    QPushButton *continueButton() const { return _continue; }
    // The texts the card shows, top to bottom.
    QStringList texts() const;

    static inline const QString kNotEntered = QStringLiteral("Δεν καταχωρήθηκε");

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The performing unit's line, the last of the coloured head.
    QHBoxLayout *_head;
    // The date's line, below the painted divider.
    QHBoxLayout *_foot;
    QPushButton *_continue;
};

// The search step: three search rows (AMKA, NPS code, admission day), the count
// of pending admissions and their cards. A thin progress bar replaces the top
// gap while the view model is busy; the count is hidden then.
class SearchIncidentScreen : public QWidget {
    Q_OBJECT
public:
    explicit SearchIncidentScreen(std::shared_ptr<N32ViewModel> vm, QWidget *parent = nullptr);

    n32::OVTextFormField *amkaField() const { return _amka; }
    n32::OVTextFormField *npsField() const { return _nps; }
    n32::OVTextFormField *dateField() const { return _date; }
    QList<QToolButton *> searchButtons() const { return _searchButtons; }
    QLabel *countHeading() const;
    QProgressBar *progressBar() const { return _progress; }
    QList<TempIncident *> cards() const;

private:
    void refreshBusy();
    void refreshCards();

    std::shared_ptr<N32ViewModel> _vm;
    QProgressBar *_progress;
    QWidget *_gap;
    n32::OVTextFormField *_amka;
    n32::OVTextFormField *_nps;
    n32::OVTextFormField *_date;
    QToolButton *_calendar;
    QList<QToolButton *> _searchButtons;
    OVHeader *_count;
    QWidget *_cardBox;
    // The page's column, which holds the box of cards.
    QVBoxLayout *_cardLayout;
    QList<TempER> _shown;
    bool _shownOnce = false;
};
