#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ListViewModel;
class QComboBox;
class QLabel;
class QAbstractButton;

// "Σελίδα: 2 / 7" over "Σύνολο εγγραφών: 340", following the page statistics
// ("Σελίδα: 1 / 1" without records); a dash for both after a failed load.
class OVPageStats : public QWidget {
    Q_OBJECT
public:
    explicit OVPageStats(ListViewModel *viewModel, QWidget *parent = nullptr);
    QLabel *pageLine() const { return _page; }
    QLabel *totalLine() const { return _total; }

private:
    void refresh();

    QPointer<ListViewModel> _vm;
    QLabel *_page;
    QLabel *_total;
    bool _unknown = false;
};

// First, previous, next and last page: icon buttons with tooltips when compact,
// buttons with icon and text otherwise. All are disabled while there are no
// records; otherwise all are enabled (paging wraps around).
class OVPageNavigation : public QWidget {
    Q_OBJECT
public:
    OVPageNavigation(ListViewModel *viewModel, bool compact, QWidget *parent = nullptr);
    bool isCompact() const { return _compact; }
    // In the order first, previous, next, last.
    QList<QAbstractButton *> buttons() const { return _buttons; }

private:
    void refresh();

    QPointer<ListViewModel> _vm;
    bool _compact;
    QList<QAbstractButton *> _buttons;
};

// The page-size drop-down (10 to 400), with a two-line label before it when not
// compact. A choice runs the action with the chosen size.
class OVPageRecordsSelector : public QWidget {
    Q_OBJECT
public:
    OVPageRecordsSelector(bool compact, std::function<void(qint64)> action, ListViewModel *viewModel, QWidget *parent = nullptr);
    QComboBox *comboBox() const { return _combo; }
    // The label before the drop-down, or null when compact.
    QLabel *label() const { return _label; }

    static const QList<qint64> &choices();

private:
    void refresh();

    QPointer<ListViewModel> _vm;
    std::function<void(qint64)> _action;
    QComboBox *_combo;
    QLabel *_label = nullptr;
};

// The paging footer of every list page. Its arrangement follows its own width:
// narrow (< 640) two rows, medium (< 1080) one row of compact parts, wide one
// row of the full parts.
class OVListScreenFooter : public QWidget {
    Q_OBJECT
public:
    enum class Layout { Narrow, Medium, Wide };

    explicit OVListScreenFooter(ListViewModel *viewModel, QWidget *parent = nullptr);

    Layout currentLayout() const { return _layout; }
    static Layout layoutForWidth(int width);

    OVPageStats *stats() const { return _stats; }
    OVPageNavigation *navigation() const { return _navigation; }
    OVPageRecordsSelector *recordsSelector() const { return _selector; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build(Layout layout);

    QPointer<ListViewModel> _vm;
    Layout _layout = Layout::Wide;
    bool _built = false;
    QWidget *_content = nullptr;
    OVPageStats *_stats = nullptr;
    OVPageNavigation *_navigation = nullptr;
    OVPageRecordsSelector *_selector = nullptr;
};
