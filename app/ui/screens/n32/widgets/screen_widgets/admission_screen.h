#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class N32ViewModel;
class OVDocumentSelector;
class OVSelectFormField;
class QPushButton;
class QScrollArea;
class QTabBar;
class QToolButton;
namespace n32 {
class OVTextFormField;
}

// The patient tab: AMKA (locked once the hospitalization is stored and its
// patient known), then the patient's fields, open only for a new patient
// while nothing runs.
class PatientTab : public QWidget {
    Q_OBJECT
public:
    explicit PatientTab(std::shared_ptr<N32ViewModel> vm, QWidget *parent = nullptr);
    void refresh();

    n32::OVTextFormField *amkaField() const { return _amka; }
    QList<QWidget *> patientFields() const { return _patientFields; }
    QToolButton *surnameSearch() const { return _surnameSearch; }
    n32::OVTextFormField *dobField() const { return _dob; }

private:
    std::shared_ptr<N32ViewModel> _vm;
    n32::OVTextFormField *_amka;
    n32::OVTextFormField *_dob;
    QToolButton *_surnameSearch;
    OVSelectFormField *_familyDoctor;
    QList<QWidget *> _patientFields;
};

// The ER tab: the order date with its date-time picker.
class TepTab : public QWidget {
    Q_OBJECT
public:
    explicit TepTab(std::shared_ptr<N32ViewModel> vm, QWidget *parent = nullptr);
    void refresh();
    n32::OVTextFormField *dateField() const { return _date; }

private:
    std::shared_ptr<N32ViewModel> _vm;
    n32::OVTextFormField *_date;
};

// The hospitalization tab: the NPS code, the people, referral, insurances,
// clinic and comments.
class HospTab : public QWidget {
    Q_OBJECT
public:
    explicit HospTab(std::shared_ptr<N32ViewModel> vm, QWidget *parent = nullptr);
    void refresh();
    QList<QWidget *> fields() const { return _fields; }

private:
    std::shared_ptr<N32ViewModel> _vm;
    QList<QWidget *> _fields;
    // Each select's item refill from the view model's current lists.
    QList<std::function<void()>> _refills;
};

// A document tab: one card per slot of its range, redrawn on every change of
// the view model; the folder buttons are enabled while nothing runs.
class N32DocumentsTab : public QWidget {
    Q_OBJECT
public:
    N32DocumentsTab(std::shared_ptr<N32ViewModel> vm, int firstSlot, int slotCount, QWidget *parent = nullptr);
    void refresh();
    const QList<OVDocumentSelector *> &selectors() const { return _selectors; }

private:
    std::shared_ptr<N32ViewModel> _vm;
    int _first;
    QList<OVDocumentSelector *> _selectors;
};

// The admission step: five tabs over one form. Every tab body stays in the
// form while hidden; only the selected one is shown.
class AdmissionScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdmissionScreen(std::shared_ptr<N32ViewModel> vm, QWidget *parent = nullptr);

    QTabBar *tabBar() const { return _tabs; }
    QList<QWidget *> bodies() const { return _bodies; }
    PatientTab *patientTab() const { return _patient; }
    TepTab *tepTab() const { return _tep; }
    HospTab *hospTab() const { return _hosp; }
    N32DocumentsTab *tepDocumentsTab() const { return _tepDocuments; }
    N32DocumentsTab *hospDocumentsTab() const { return _hospDocuments; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *debitNoteButton() const { return _debitNote; }
    void selectTab(int index);
    // The save button's work: every tab's fields checked, hidden ones too;
    // the save starts only when all pass. Returns whether it started.
    bool trySave();

    static const QStringList &tabTitles();

private:
    void refresh();
    void refreshDebitNote();
    QWidget *makeBottomActions(QWidget *parent);

    std::shared_ptr<N32ViewModel> _vm;
    QTabBar *_tabs;
    QScrollArea *_scroll;
    QWidget *_content;
    N32DocumentsTab *_tepDocuments;
    N32DocumentsTab *_hospDocuments;
    QPushButton *_save;
    QPushButton *_debitNote;
    PatientTab *_patient;
    TepTab *_tep;
    HospTab *_hosp;
    QList<QWidget *> _bodies;
};
