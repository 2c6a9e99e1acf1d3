#pragma once

#include "models/filter.h"
#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_list_toolbar.h"
#include "ui/core/ui/windows/list/ov_register_list_page.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <qcorotask.h>

class OVListScreen;
class QPushButton;
class OVListScreenFooter;
class OVMessageCard;
class OVRecordsGrid;
class OVColumnFilterPanel;
class W57MailerLogViewModel;

namespace w57::list {

// The mail log's toolbar: "Ανανέωση" and "Νέα εγγραφή".
using Toolbar = OVRefreshNewToolbar;

} // namespace w57::list

// The body of the mail log: the filter panel over the 27 rows, the toolbar,
// the warnings and information of the last reply, the grid sorted by the
// server, and the paging footer. With the panel open, only the panel shows.
class MailerLogList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit MailerLogList(std::shared_ptr<W57MailerLogViewModel> viewModel, QWidget *parent = nullptr);

    OVColumnFilterPanel *panel() const { return _panel; }
    w57::list::Toolbar *toolbar() const { return _toolbar; }
    OVMessageCard *warnings() const { return warningsStrip(); }
    OVMessageCard *info() const { return infoStrip(); }
    OVRecordsGrid *grid() const { return _grid; }

    // Opens the entry of a grid row, as a double click does. False when its
    // "mailer" is empty.
    bool openRow(int row);

    static QList<ListField> columns();
    static FilterList filterRows();

private:
    std::shared_ptr<W57MailerLogViewModel> _vm;
    FilterList _filterRows;
    OVColumnFilterPanel *_panel;
    w57::list::Toolbar *_toolbar;
    OVRecordsGrid *_grid;
};

// The mail log's page ("w57").
class W57MailerLogList : public QWidget {
    Q_OBJECT
public:
    explicit W57MailerLogList(std::shared_ptr<W57MailerLogViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W57MailerLogViewModel> viewModel() const { return _vm; }
    MailerLogList *list() const { return _list; }

    static inline const QString kTitle = QStringLiteral("W57 Mailer Log");

private:
    std::shared_ptr<W57MailerLogViewModel> _vm;
    MailerLogList *_list;
};

// Opens an entry's page over context's page (an id to load, or a new entry),
// and reloads the list once it closes.
QCoro::Task<> openMailerEntry(QWidget *context, std::shared_ptr<W57MailerLogViewModel> list, std::optional<QString> mailerId);
