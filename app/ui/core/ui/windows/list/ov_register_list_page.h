#pragma once

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class ListViewModel;
class OVListScreenFooter;
class OVMessageCard;
class OVRecordsGrid;
class QScrollArea;
class QVBoxLayout;

// What a register's list page is made of; the page lays it out.
struct OVRegisterListParts {
    // Either panel kind (the column panel or the map panel).
    QWidget *panel = nullptr;
    // Tells the panel the page's open state (a panel toggled by its own card
    // already knows it).
    std::function<void(bool open)> expandPanel;
    QWidget *toolbar = nullptr;
    OVRecordsGrid *grid = nullptr;
    QString warningsTitle = QStringLiteral("Warnings");
    QString infoTitle = QStringLiteral("Info");
    // The lines of the two message strips, read after every change of the
    // view model.
    std::function<QStringList()> warnings;
    std::function<QStringList()> info;
    // A register's own strip under the toolbar (the totals of W11), or null.
    QWidget *strip = nullptr;
    // Room around the grid.
    QMargins gridMargins;
};

// The list page of a register: a top block that scrolls (filter panel,
// toolbar, "Warnings" and "Info" strips), the records grid and the paging
// footer. While the panel is open it alone fills the page; closed, it keeps
// its own height and the grid takes what the top block leaves.
class OVRegisterListPage : public QWidget {
    Q_OBJECT
public:
    explicit OVRegisterListPage(ListViewModel *viewModel, QWidget *parent = nullptr);

    void setFiltersOpen(bool open);
    bool filtersOpen() const { return _filtersOpen; }

    OVMessageCard *warningsStrip() const { return _warnings; }
    OVMessageCard *infoStrip() const { return _info; }
    OVListScreenFooter *footer() const { return _footer; }
    // The scrolling block above the grid.
    QScrollArea *topBlock() const { return _top; }

protected:
    // Lays the parts out, once, from the register page's constructor.
    void assemble(OVRegisterListParts parts);
    // The strips show the view model's current lines.
    void showMessages();
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ListViewModel> _vm;
    OVRegisterListParts _parts;
    bool _filtersOpen = false;
    void capTopBlock();
    QVBoxLayout *_column = nullptr;
    QScrollArea *_top = nullptr;
    QWidget *_gridBox = nullptr;
    OVMessageCard *_warnings = nullptr;
    OVMessageCard *_info = nullptr;
    OVListScreenFooter *_footer = nullptr;
};
