#pragma once

#include "models/legacy/dataset/data_set_filter.h"
#include "ui/screens/n314/n314_case.h"
#include "utils/result.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class HospRepository;
class QPushButton;

// The ten things a case card offers, in grid order.
enum class N314Action { hospitalizations, xreostiko, mednote, referrals, xray, tep, discharge, procedures, demographics, hospDetails };

struct N314ActionSpec {
    N314Action action;
    QString label;
    QString icon;
};
const QList<N314ActionSpec> &n314ActionSpecs();

// What one row of a related list shows.
struct N314RelatedItem {
    QString title;
    QString subtitle;
    QString trailing;
};

// One shown row and what a tap on it opens.
struct N314RelatedRow {
    N314RelatedItem item;
    std::function<void(QWidget *context)> open;
};
using N314RelatedLoad = std::function<QCoro::Task<Result<QList<N314RelatedRow>>>()>;

// One of the patient's hospitalizations, from a hospitalization-grid row.
struct N314Hospitalization {
    QString hosp;
    QString npsCode;
    QString admissionDate;
    QString dischargeDate;
    static N314Hospitalization fromJson(const Json &row);
};

// The related lists' filters: one match token on a fixed column, or the
// no-rows token when the value is empty (never an unfiltered list).
QList<legacy::DataSetFilter> n314NpsFilters(const legacy::FilterColumn &column, const QString &value);
QList<legacy::DataSetFilter> n314PatientNameFilters(const N314Case &c);
// The trimmed text as a whole number, or nothing.
std::optional<qint64> n314IntValue(const QString &text);

// The patient's other hospitalizations, newest admission first; the case's
// own is left out.
QCoro::Task<Result<QList<N314Hospitalization>>> n314LoadHospitalizations(std::shared_ptr<HospRepository> repository, N314Case c);

// Runs an action for a case: opens its page over context's page, or says in
// a snack bar why it cannot.
void n314OpenAction(QWidget *context, N314Action action, const N314Case &c);
// The hospitalization editor for one id (an empty id only says so).
void n314OpenHospDetailById(QWidget *context, const QString &hosp);

// The action tiles: at most 220 by 52, 8 apart, as many per row as fit.
class N314ActionGrid : public QWidget {
    Q_OBJECT
public:
    explicit N314ActionGrid(QWidget *parent = nullptr);
    QPushButton *button(N314Action action) const;
    int columns() const { return _columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kMaxTileWidth = 220;
    static constexpr int kTileHeight = 52;
    static constexpr int kGap = 8;
    static int columnsFor(int width);

Q_SIGNALS:
    void triggered(N314Action action);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<QPushButton *> _buttons;
    int _columns = 1;
};
