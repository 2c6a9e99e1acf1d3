/*
 * Declares a form page that holds a search view and a results view and records in one Mode value
 * which of them it is in, starting with Search. Text controllers and selects are kept in two
 * hashes keyed by caption, and the accessors hand out the stored pointers as they are.
 * showResults() is a coroutine its caller can await, while backToSearch() and clear() are plain
 * calls.
 */
#pragma once

#include "models/enums/enum.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/n907_quorix/n907_results.h"

#include <QHash>
#include <qcorotask.h>

class QLabel;
class QListView;
class QToolButton;
class TextController;
namespace widgets {
class OVSelect;
}

// N907 "Αποτελέσματα Εργαστηριακών": searches the laboratory results by
// criteria and shows them by request day and patient code.
class QuorixResults : public FormPage {
    Q_OBJECT
public:
    enum class Mode { Search, Results };

    explicit QuorixResults(QWidget *parent = nullptr);

    Mode mode() const { return _mode; }
    // The criteria's holders, by their caption.
    TextController *criterion(const QString &caption) const { return _criteria.value(caption); }
    // A caption without an entry gives a null pointer, because QHash::value returns a
    // default-constructed value for a missing key. The same holds for criterion().
    widgets::OVSelect *criterionSelect(const QString &caption) const { return _selects.value(caption); }
    QWidget *extraPanel() const { return _extraPanel; }
    QToolButton *extraHeader() const { return _extraHeader; }
    QListView *resultsView() const { return _resultsView; }
    N907ResultsModel *resultsModel() const { return _model; }
    QLabel *emptyResults() const { return _empty; }
    QToolButton *searchButton() const { return _search; }
    QToolButton *clearButton() const { return _clear; }
    QToolButton *backButton() const { return _back; }

    QCoro::Task<> showResults();
    void backToSearch();
    void clear();
    // The search's body, keys in order, null for an empty criterion.
    Json criteriaBody() const;

    // Defined outside the class, so another file's static initialiser may run before it is
    // constructed.
    static const QString kNoResults;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSearch();
    QWidget *buildExtraPanel();
    widgets::OVSelect *addSelect(QLayout *to, QWidget *parent, const QString &caption, const QString &enumName);
    void setMode(Mode mode);
    void onResultsLoaded(const QList<N907Line> &lines);
    void openResult(const QModelIndex &index, const QPoint &at);

    Mode _mode = Mode::Search;
    forms::PatientList _patients;
    EnumMap _enums;
    QHash<QString, TextController *> _criteria;
    QHash<QString, widgets::OVSelect *> _selects;
    bool _clearing = false;
    // The widget pointers start null, so an accessor called before its widget is built returns
    // null.
    QWidget *_searchView = nullptr;
    QWidget *_extraPanel = nullptr;
    QToolButton *_extraHeader = nullptr;
    QWidget *_resultsBox = nullptr;
    QListView *_resultsView = nullptr;
    N907ResultsModel *_model = nullptr;
    QLabel *_empty = nullptr;
    QToolButton *_search = nullptr;
    QToolButton *_clear = nullptr;
    QToolButton *_back = nullptr;
};
