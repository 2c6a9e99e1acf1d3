#pragma once

// The page of a dataset list, made from a screen entry: the description and
// the first page load when it opens; a search box, the filter dialog and the
// bottom tabs choose the tokens; rows arrive 20 at a time as tinted cards and
// the next page loads when the user reaches the end. F5 or the bar's refresh
// action reloads. A card opens the entry's detail route with the row's key.

#include "models/legacy/dataset/screen_model.h"
#include "ui/screens/data_set_screen.h"
#include "ui/screens/list_screen_state.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QVariantAnimation;
class OVScaffold;
class OVViewportOverlay;

namespace legacy {

class DataSetCardList;
class ListFilterDialog;

class ListScreen : public QWidget {
    Q_OBJECT
public:
    // The entry lives for the program; the identity is copied now.
    explicit ListScreen(const DataSetScreenEntry &entry, QWidget *parent = nullptr);
    ~ListScreen() override;

    // The search box's hint when the description lacks the search column.
    static inline const QString kSearchUnavailableText = QStringLiteral("Η αναζήτηση δεν είναι διαθέσιμη σε αυτή τη λίστα.");

    const ListScreenState &state() const { return _state; }
    DataSetCardList *cards() const { return _cards; }
    QLineEdit *searchBox() const { return _searchBox; }
    QToolButton *searchCloseButton() const { return _close; }
    QToolButton *filterButton() const { return _filter; }
    QLabel *countLine() const { return _count; }
    QProgressBar *nextPageBar() const { return _bar; }
    QWidget *bottomBar() const { return _tabsBar; }
    QButtonGroup *tabs() const { return _tabs; }
    OVScaffold *scaffold() const { return _scaffold; }
    // The filter dialog while it is open.
    ListFilterDialog *filterDialog() const;
    // The view over the list: a loading ring, the error, or the empty text.
    QWidget *overlay() const;
    const QString &identity() const { return _me; }

    void refresh();
    void openFilterDialog();
    void selectTab(int index);

Q_SIGNALS:
    // A page was shown or the page failed: the view changed.
    void settled();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildBody();
    QWidget *buildTabs();
    void send(ListScreenState::Request request);
    void describe(const ScreenModel &model);
    void showPage(quint64 stamp, qint64 total, const QList<DataSetRow> &rows);
    void fail(std::optional<quint64> stamp, const QString &text, const Error &error);
    void redraw();
    void nextPage();
    void openRow(int index);

    static QCoro::Task<> loadDescription(QPointer<ListScreen> self);
    static QCoro::Task<> loadPage(QPointer<ListScreen> self, ListScreenState::Request request);

    const DataSetScreenEntry &_entry;
    DatasetListTexts _texts;
    QString _me;
    ListScreenState _state;
    std::optional<ScreenModel> _description;
    bool _describing = false;
    OVScaffold *_scaffold = nullptr;
    QWidget *_searchRow = nullptr;
    QLineEdit *_searchBox = nullptr;
    QToolButton *_close = nullptr;
    QToolButton *_filter = nullptr;
    QLabel *_count = nullptr;
    DataSetCardList *_cards = nullptr;
    OVViewportOverlay *_overlay = nullptr;
    QProgressBar *_bar = nullptr;
    QVariantAnimation *_barAnimation = nullptr;
    QWidget *_tabsBar = nullptr;
    QButtonGroup *_tabs = nullptr;
    QPointer<ListFilterDialog> _dialog;
};

} // namespace legacy
