#pragma once

#include "models/mdiagnosis/mdiagnosis.h"
#include "ui/core/widgets/ov_states.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class N908ICD10DialogViewModel;
class OVError;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;

namespace n908 {

// A text as the picker compares it: case folded (so also ς is σ) and without
// accents or diaeresis. Query and catalogue are folded alike, so an accent
// typed or left out on either side does not matter.
QString foldQuery(const QString &text);

// The catalogue, one row per entry, with a tick for the chosen codes.
class ICD10ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    ICD10ListModel(QSet<QString> *selected, QObject *parent = nullptr);
    void setCatalogue(const QList<MDiagnosis> &catalogue);
    const QList<MDiagnosis> &catalogue() const { return _catalogue; }
    // Whether row's folded code or description contains an already folded, non-empty query.
    bool matches(int row, const QString &foldedQuery) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void ticked();

private:
    QString codeOf(int row) const { return _catalogue.at(row).pk.value_or(QString()); }
    QList<MDiagnosis> _catalogue;
    std::vector<QString> _foldedCodes, _foldedNames, _shown;
    QSet<QString> *_selected;
};

// Shows the rows that match the query; applied only when told to.
class ICD10Filter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void apply(const QString &query);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString _folded;
};

// The tab of the note's diagnoses: each row can be swiped away, and the add
// button opens the picker. Both report to the editor by notification.
class ICD10 : public QWidget {
    Q_OBJECT
public:
    ICD10(const QList<MDiagnosis> &diagnoses, std::shared_ptr<N908ICD10DialogViewModel> vm, QWidget *parent = nullptr);
    QToolButton *addButton() const { return _add; }
    QCoro::Task<> add();

private:
    QList<MDiagnosis> _diagnoses;
    std::shared_ptr<N908ICD10DialogViewModel> _vm;
    QToolButton *_add;
};

} // namespace n908

// The full-window picker over the whole catalogue: search, tick, confirm.
class ICD10Dialog : public QFrame {
    Q_OBJECT
public:
    ICD10Dialog(QSet<QString> selected, std::shared_ptr<N908ICD10DialogViewModel> vm, QWidget *parent = nullptr);
    ~ICD10Dialog() override;
    // Shows the picker over page's window; the chosen entries, or nothing when
    // it was closed without confirming.
    static QCoro::Task<std::optional<QList<MDiagnosis>>> open(QWidget *page, QSet<QString> selected,
                                                              std::shared_ptr<N908ICD10DialogViewModel> vm);

    QLineEdit *searchField() const { return _search; }
    QToolButton *clearSearchButton() const { return _clearSearch; }
    QToolButton *cleanUpButton() const { return _cleanUp; }
    QToolButton *checkButton() const { return _check; }
    QListView *listView() const { return _view; }
    QLabel *selectedLine() const { return _selectedLine; }
    QLabel *shownLine() const { return _shownLine; }
    QStackedWidget *body() const { return _body; }
    OVError *errorView() const { return _error; }
    const QSet<QString> &selectedCodes() const { return _selected; }
    // The catalogue entries whose codes are ticked, in catalogue order.
    QList<MDiagnosis> chosen() const;
    void applySearch();

Q_SIGNALS:
    void confirmed(const QList<MDiagnosis> &entries);

private:
    void follow();
    void updateHeader();
    QSet<QString> _selected;
    std::shared_ptr<N908ICD10DialogViewModel> _vm;
    bool _loadSeen = false;
    bool _loaded = false;
    n908::ICD10ListModel *_model;
    n908::ICD10Filter *_filter;
    QLineEdit *_search;
    QToolButton *_clearSearch;
    QToolButton *_cleanUp;
    QToolButton *_check;
    OVStates *_body;
    OVError *_error;
    QListView *_view;
    QLabel *_selectedLine;
    QLabel *_shownLine;
};
