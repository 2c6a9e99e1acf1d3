#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class N32ViewModel;
class OVSelectFormField;
class QScrollArea;
class QTabBar;
class QToolButton;
namespace n32 {
class OVTextFormField;
}

// The patient tab: AMKA (locked once the hospitalization is stored), then the
// patient's fields, open only for a new patient while nothing runs.
class PatientTab : public QWidget {
    Q_OBJECT
public:
    explicit PatientTab(std::shared_ptr<N32ViewModel> vm, QWidget *parent = nullptr);
    void refresh();

    n32::OVTextFormField *amkaField() const { return _amka; }
    QList<QWidget *> patientFields() const { return _patientFields; }
    QToolButton *surnameSearch() const { return _surnameSearch; }

private:
    std::shared_ptr<N32ViewModel> _vm;
    n32::OVTextFormField *_amka;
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
    void selectTab(int index);

    static const QStringList &tabTitles();

private:
    void refresh();

    std::shared_ptr<N32ViewModel> _vm;
    QTabBar *_tabs;
    QScrollArea *_scroll;
    PatientTab *_patient;
    TepTab *_tep;
    HospTab *_hosp;
    QList<QWidget *> _bodies;
};
