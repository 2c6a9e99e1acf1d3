#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ListViewModel;
class QHBoxLayout;
class QPushButton;

// The command row of a register's list page: flat text buttons with icons,
// from the left in the order added, always enabled. A register's toolbar adds
// its own buttons and keeps them for its page and tests.
class OVListToolbar : public QWidget {
    Q_OBJECT
public:
    explicit OVListToolbar(QWidget *parent = nullptr);

    // A button (Material icon name, text) at the end of the row; a click runs onClick.
    QPushButton *addButton(const char *icon, const char *text, std::function<void()> onClick);
    // A button that starts a write: onPress runs once per user action, through
    // the button's write guard (OVWriteGuard::of), to which the register adds
    // the busy state that belongs to it.
    QPushButton *addWriteButton(const char *icon, const char *text, std::function<void()> onPress);

private:
    QPushButton *placeButton(const char *icon, const char *text);

    QHBoxLayout *_row;
};

// The toolbar of the registers whose list offers "Ανανέωση" (the view
// model's refreshList) and "Νέα εγγραφή" (onNew), in this order.
class OVRefreshNewToolbar : public OVListToolbar {
    Q_OBJECT
public:
    OVRefreshNewToolbar(ListViewModel *viewModel, const char *newIcon, std::function<void()> onNew,
                        QWidget *parent = nullptr);

    QPushButton *refreshButton() const { return _refresh; }
    QPushButton *newButton() const { return _new; }

private:
    QPointer<ListViewModel> _vm;
    QPushButton *_refresh;
    QPushButton *_new;
};
