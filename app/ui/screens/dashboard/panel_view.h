#pragma once

#include "utils/result.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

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

    // Runs the panel's request, then draws its record or shows its failure,
    // and says so; nothing happens once the panel is gone (the tab was left).
    template <typename Model, typename Panel>
    static QCoro::Task<> loadRecord(Panel *panel, QCoro::Task<Model> (*request)(), void (Panel::*draw)(const Model &))
    {
        QPointer<Panel> self(panel);
        std::optional<Model> record;
        std::optional<Error> failure;
        try {
            Model m = co_await request();
            record = std::move(m);
        } catch (...) {
            failure = Error::fromCurrentException();
        }
        if (!self)
            co_return;
        if (failure)
            self->showFailure(*failure);
        else
            (self.data()->*draw)(*record);
        Q_EMIT self->settled();
    }

private:
    void show(QWidget *page, Shows kind);

    QStackedLayout *_stack;
    QPointer<QWidget> _page;
    QPointer<OVError> _error;
    QPointer<QWidget> _record;
    Shows _shows = Shows::Loading;
};
