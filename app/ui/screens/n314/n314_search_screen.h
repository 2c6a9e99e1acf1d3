#pragma once

#include "models/enums/enum.h"

#include <QList>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class N314FieldGrid;
class N314ViewModel;
class QLabel;
class QPushButton;
class TextController;
namespace ui {
class OVSelect;
}
namespace widgets {
class OVDatePicker;
class OVText;
}

// The case search's form: the case's codes and names, the admission dates
// and the doctors, with a search and a list of the current cases. Either one,
// on success, opens the case page over it.
class N314SearchScreen : public QWidget {
    Q_OBJECT
public:
    explicit N314SearchScreen(std::shared_ptr<N314ViewModel> viewModel, QWidget *parent = nullptr);
    ~N314SearchScreen() override;

    std::shared_ptr<N314ViewModel> viewModel() const { return _vm; }

    TextController *npsCode() const { return _nps; }
    TextController *days() const { return _days; }
    TextController *patient() const { return _patient; }
    TextController *amka() const { return _amka; }
    TextController *dateFrom() const { return _from; }
    TextController *dateTo() const { return _to; }
    widgets::OVText *daysField() const { return _daysField; }
    widgets::OVDatePicker *dateFromPicker() const { return _fromPicker; }
    widgets::OVDatePicker *dateToPicker() const { return _toPicker; }
    ui::OVSelect *attendingSelect() const { return _attending; }
    ui::OVSelect *curatorSelect() const { return _curator; }
    QLabel *errorLine() const { return _errorLine; }
    QPushButton *searchButton() const { return _searchButton; }
    QPushButton *currentButton() const { return _currentButton; }
    QWidget *form() const { return _form; }
    QWidget *veil() const;
    // The form's field grid (two columns from 760 pixels).
    int fieldColumns() const;

    QCoro::Task<> runSearch();
    QCoro::Task<> showCurrentCases();

    // The dates a search sends: the fields' texts, or their defaults.
    QString effectiveDateFrom() const;
    QString effectiveDateTo() const;
    bool validDateRange() const;

    static constexpr int kTwoColumnsMinWidth = 760;

private:
    QWidget *buildForm();
    void refresh();
    QCoro::Task<> openCases();

    std::shared_ptr<N314ViewModel> _vm;
    TextController *_nps;
    TextController *_days;
    TextController *_patient;
    TextController *_amka;
    TextController *_from;
    TextController *_to;
    widgets::OVText *_daysField = nullptr;
    widgets::OVDatePicker *_fromPicker = nullptr;
    widgets::OVDatePicker *_toPicker = nullptr;
    ui::OVSelect *_attending = nullptr;
    ui::OVSelect *_curator = nullptr;
    QLabel *_errorLine = nullptr;
    QPushButton *_searchButton = nullptr;
    QPushButton *_currentButton = nullptr;
    QWidget *_form = nullptr;
    QList<N314FieldGrid *> _grids;
    QList<Enum> _shownDoctors;
};
