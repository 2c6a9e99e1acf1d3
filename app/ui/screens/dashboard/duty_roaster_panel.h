#pragma once

#include "ui/screens/dashboard/dashboard_models.h"
#include "ui/screens/dashboard/panel_view.h"

#include <QDate>
#include <QPointer>

#include <optional>

class QToolButton;

// Who is on duty on a chosen day: the clinic on duty and the day's services,
// each with a telephone and an e-mail button. Starts at today; the two date
// buttons load another day. Only the latest load is shown: an earlier one that
// ends later is ignored.
class DutyRoasterPanel : public PanelView {
    Q_OBJECT
public:
    explicit DutyRoasterPanel(QWidget *parent = nullptr);

    // The selected day, "yyyy-MM-dd".
    QString date() const { return _date; }
    const std::optional<DashboardModel> &record() const { return _record; }

    // What the two header buttons do: pick a day (opens the calendar) and go
    // back to today.
    QCoro::Task<> pickDate();
    void resetDate();
    // Selects a day and loads it, as a pick in the calendar does.
    void selectDate(const QDate &day);

    // The header's parts while a record is shown.
    QLabel *dateLabel() const { return _dateLabel; }
    QToolButton *pickButton() const { return _pick; }
    QToolButton *resetButton() const { return _reset; }
    // The rows of the services, in reply order.
    QList<QWidget *> dutyRows() const;

    static QDate firstSelectableDay() { return QDate(2015, 1, 1); }
    // 365 days from this moment.
    static QDate lastSelectableDay();

private:
    void startLoad();
    QCoro::Task<> load(quint64 generation, QString date);
    void draw(const DashboardModel &m);
    QWidget *headerBar();
    void showDate();

    QString _date;
    quint64 _generation = 0;
    std::optional<DashboardModel> _record;
    QPointer<QLabel> _dateLabel;
    QPointer<QToolButton> _pick;
    QPointer<QToolButton> _reset;
    QList<QPointer<QWidget>> _rows;
};
