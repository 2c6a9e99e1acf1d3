#pragma once

#include "utils/result.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "ui/core/widgets/ov_error.h"
class QStackedLayout;
class QVBoxLayout;

// What every dashboard panel shows: the progress ring until its load ends, then
// its figures or the error view (without retry). Figures go in a vertically
// scrolling column at most 720 pixels wide, centred, with 8 around it.
class PanelView : public QWidget {
    Q_OBJECT
public:
    enum class Shows { Loading, Failure, Record };

    Shows shows() const { return _shows; }
    OVError *errorView() const { return _error; }
    // The figures' column while a record is shown.
    QWidget *recordView() const { return _record; }

    // A heading inside a panel.
    static QLabel *heading(const QString &text, int pixelSize, QWidget *parent = nullptr);
    // A label of the given size and weight.
    static QLabel *label(const QString &text, int pixelSize, QFont::Weight weight = QFont::Normal,
                         QWidget *parent = nullptr);

Q_SIGNALS:
    // A load ended and what it brought is on screen.
    void settled();

protected:
    explicit PanelView(QWidget *parent = nullptr);

    void showLoading();
    void showFailure(const Error &error);
    // Puts a new column of figures in place of whatever was shown, under an
    // optional bar across the panel (followed by a divider). Returns the
    // column's layout for the caller to fill.
    QVBoxLayout *beginRecord(QWidget *topBar = nullptr);

private:
    void show(QWidget *page, Shows kind);

    QStackedLayout *_stack;
    QPointer<QWidget> _page;
    QPointer<OVError> _error;
    QPointer<QWidget> _record;
    Shows _shows = Shows::Loading;
};
