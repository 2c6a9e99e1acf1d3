#pragma once

#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_list_toolbar.h"
#include "ui/core/ui/windows/list/ov_register_list_page.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <qcorotask.h>

class OVListScreenFooter;
class OVMessageCard;
class OVRecordsGrid;
class QPushButton;
class W4MednoteFilterPanel;
class W4MednoteListViewModel;

namespace w4::list {

// The register's toolbar: "Ανανέωση" and "Νέα εγγραφή", always enabled.
using Toolbar = OVRefreshNewToolbar;

} // namespace w4::list

// The body of the medical-note register: the filter panel, the toolbar, the
// last reply's warnings and info, the grid in the server's order (a click
// opens a note) and the paging footer. With the panel open, only the panel
// shows, filling the body.
class MednoteList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit MednoteList(std::shared_ptr<W4MednoteListViewModel> viewModel, QWidget *parent = nullptr);

    W4MednoteFilterPanel *panel() const { return _panel; }
    w4::list::Toolbar *toolbar() const { return _toolbar; }
    OVMessageCard *warnings() const { return warningsStrip(); }
    OVMessageCard *info() const { return infoStrip(); }
    OVRecordsGrid *grid() const { return _grid; }

    // Opens the note of a grid row; a row without "mednote" opens a new note.
    void openRow(int row);

    static QList<ListField> columns();

private:
    std::shared_ptr<W4MednoteListViewModel> _vm;
    W4MednoteFilterPanel *_panel;
    w4::list::Toolbar *_toolbar;
    OVRecordsGrid *_grid;
};

// The register's page ("w4"), under the busy overlay of the view model's
// action state.
class W4MednoteList : public QWidget {
    Q_OBJECT
public:
    explicit W4MednoteList(std::shared_ptr<W4MednoteListViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W4MednoteListViewModel> viewModel() const { return _vm; }
    MednoteList *list() const { return _list; }

    static inline const QString kTitle = QStringLiteral("W4 Αρχείο Ενημερωτικών");

private:
    std::shared_ptr<W4MednoteListViewModel> _vm;
    MednoteList *_list;
};

// Opens a note's editor over context's page (an id to load, or a new note)
// and reloads the list once it closes.
QCoro::Task<> openMednote(QWidget *context, std::shared_ptr<W4MednoteListViewModel> list, std::optional<QString> mednoteId);
