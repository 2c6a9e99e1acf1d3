/*
 * Shows a note's diagnoses and lets the user choose them anew from the ICD10 catalogue. Adding
 * starts the catalogue load, opens the dialog with the note's codes ticked and dispatches the
 * confirmed list as a notification. The dialog owns the set of ticked codes; the list model reads
 * and changes it through a pointer, and a filter on top hides rows that do not match the search.
 * Ticks, searches and a finished load all end in applySearch, which filters again and renews the
 * counts. follow turns the state of the load command into the loading, error or list view and
 * decides whether confirming is possible.
 */
#include "ui/n908_discharge/widgets/n908_icd10.h"

#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_dismissible.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_modal_answer.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_states.h"
#include "ui/n908_discharge/view_model/n908_icd10_dialog_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace {

QToolButton *n908IconButton(const QString &icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(OVIcons::icon(icon, Qt::black, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QFrame *n908Divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return line;
}

} // namespace

namespace n908 {

// "Άσθμας" becomes "άσθμασ" by case folding, then loses its accent and ends as "ασθμασ"; typing
// "ασθμασ" gives the same text.
QString foldQuery(const QString &text)
{
    // Case folding also makes a final ς a σ; the decomposition splits every
    // accent and diaeresis off its letter, and the marks are dropped.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    return folded;
}

// The set is borrowed, not copied: ticks are read from it and written to it directly, so it must
// not be null and must stay alive while the model is in use.
ICD10ListModel::ICD10ListModel(QSet<QString> *selected, QObject *parent) : QAbstractListModel(parent), _selected(selected) {}

// Replaces the rows and prepares their texts once, so a search need not fold the whole catalogue
// again. Ticks are kept by code outside the rows and so survive the reset.
void ICD10ListModel::setCatalogue(const QList<MDiagnosis> &catalogue)
{
    beginResetModel();
    _catalogue = catalogue;
    _foldedCodes.clear();
    _foldedNames.clear();
    _shown.clear();
    // The three vectors are indexed by catalogue row, so an entry without a code or name adds an
    // empty string instead of being skipped. Code J45 with name Asthma is shown as "J45 Asthma".
    for (const MDiagnosis &d : _catalogue) {
        _foldedCodes.push_back(foldQuery(d.pk.value_or(QString())));
        _foldedNames.push_back(foldQuery(d.name.value_or(QString())));
        _shown.push_back(d.pk.value_or(QString()) + QLatin1Char(' ') + d.name.value_or(QString()));
    }
    endResetModel();
}

// Code and name are searched separately, so "j4" finds J45 but "j45 asthma" does not, although the
// row shows both together. row must be a valid catalogue row, as it is not checked.
bool ICD10ListModel::matches(int row, const QString &foldedQuery) const
{
    return _foldedCodes[size_t(row)].contains(foldedQuery) || _foldedNames[size_t(row)].contains(foldedQuery);
}

// A flat list: rows have no children, so a valid parent has none to count.
int ICD10ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_catalogue.size()); }

QVariant ICD10ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return _shown[size_t(index.row())];
    if (role == Qt::CheckStateRole)
        return _selected->contains(codeOf(index.row())) ? Qt::Checked : Qt::Unchecked;
    return {};
}

// Called by the view when a check box is toggled. Anything but Qt::Checked removes the code. The
// set is changed before the signals go out, because their receivers read it back.
bool ICD10ListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    if (value.toInt() == Qt::Checked)
        _selected->insert(codeOf(index.row()));
    else
        _selected->remove(codeOf(index.row()));
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // Tells the dialog to count again; it listens to this signal rather than to dataChanged.
    Q_EMIT ticked();
    return true;
}

Qt::ItemFlags ICD10ListModel::flags(const QModelIndex &index) const
{
    // Without this flag the view would draw the check box but not let the user toggle it.
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void ICD10Filter::apply(const QString &query)
{
    // The query must be stored before the filter is invalidated, since that runs filterAcceptsRow
    // again with the new text.
    _folded = foldQuery(query);
    invalidateFilter();
}

bool ICD10Filter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (_folded.isEmpty())
        return true;
    // The cast is unchecked, so the source model must be an ICD10ListModel.
    return static_cast<const ICD10ListModel *>(sourceModel())->matches(sourceRow, _folded);
}

ICD10::ICD10(const QList<MDiagnosis> &diagnoses, std::shared_ptr<N908ICD10DialogViewModel> vm, QWidget *parent)
    : QWidget(parent), _diagnoses(diagnoses), _vm(std::move(vm)), _add(new QToolButton(this))
{
    auto *col = new QVBoxLayout(this);
    _add->setText(QStringLiteral("Προσθήκη ICD-10"));
    _add->setIcon(OVIcons::icon(QStringLiteral("add"), QColor(0x1B, 0x5B, 0xBB), 20));
    _add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _add->setAutoRaise(true);
    // The returned task is dropped here; a QCoro task starts at once and runs on without its
    // handle.
    connect(_add, &QToolButton::clicked, this, [this] { add(); });
    col->addWidget(_add, 0, Qt::AlignRight);
    if (_diagnoses.isEmpty()) {
        col->addStretch(1);
        col->addWidget(new QLabel(QStringLiteral("Δεν έχουν καταχωρηθεί"), this), 0, Qt::AlignCenter);
        col->addStretch(1);
        return;
    }
    for (const MDiagnosis &d : _diagnoses) {
        const QString code = d.pk.value_or(QString());
        auto *text = new QLabel(code + QStringLiteral(" - ") + d.name.value_or(QString()));
        // By default a label guesses the format, and a name that looks like markup would be
        // rendered as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setContentsMargins(8, 12, 8, 12);
        text->setWordWrap(true);
        col->addWidget(new OVDismissible(code, text, this));
        col->addWidget(n908Divider(this));
    }
    col->addStretch(1);
}

QCoro::Task<> ICD10::add()
{
    QPointer<ICD10> self(this);
    // This copy keeps the view model alive in the coroutine, even if the page is destroyed while
    // the picker is open.
    const auto vm = _vm;
    // Started before the dialog is built, so that the dialog can see this load running and accept
    // its result.
    vm->loadICD10List->execute();
    QSet<QString> codes;
    for (const MDiagnosis &d : _diagnoses)
        codes.insert(d.pk.value_or(QString()));
    const auto picked = co_await ICD10Dialog::open(this, codes, vm);
    // Nothing picked means closed without confirming. A confirmed empty list is a different answer
    // and is dispatched.
    if (!self || !Navigator::isMounted(self) || !picked)
        co_return;
    OVNotifications::dispatch(self, OVUpdateNotification{QVariant::fromValue(*picked)});
}

} // namespace n908

ICD10Dialog::ICD10Dialog(QSet<QString> selected, std::shared_ptr<N908ICD10DialogViewModel> vm, QWidget *parent)
    : QFrame(parent), _selected(std::move(selected)), _vm(std::move(vm)), _model(new n908::ICD10ListModel(&_selected, this)),
      _filter(new n908::ICD10Filter(this)), _search(new QLineEdit(this)), _clearSearch(n908IconButton(QStringLiteral("close"), this)),
      _cleanUp(n908IconButton(QStringLiteral("cleaning_services"), this)), _check(n908IconButton(QStringLiteral("check"), this)),
      _view(new QListView(this)),
      _selectedLine(new QLabel(this)), _shownLine(new QLabel(this))
{
    _selectedLine->setTextFormat(Qt::PlainText);
    _shownLine->setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("n908ICD10Dialog"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#n908ICD10Dialog { background: white; }"));
    auto *col = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("ICD10"), this);
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(22);
    title->setFont(tf);
    bar->addWidget(title, 1);
    bar->addWidget(_cleanUp);
    bar->addWidget(_check);
    col->addLayout(bar);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(OVIcons::label(QStringLiteral("search"), Qt::gray, 24, this));
    _search->setPlaceholderText(QStringLiteral("Αναζήτηση ICD10"));
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_clearSearch);
    col->addLayout(searchRow);

    auto *listPage = new QWidget;
    auto *listCol = new QVBoxLayout(listPage);
    listCol->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->addWidget(_selectedLine, 1);
    header->addWidget(_shownLine);
    listCol->addLayout(header);
    _filter->setSourceModel(_model);
    _view->setModel(_filter);
    // Lets the view take one row's size for the rest instead of measuring the whole catalogue.
    _view->setUniformItemSizes(true);
    _view->setStyleSheet(QStringLiteral("QListView { font-size: 14px; } QListView::item { border-bottom: 1px solid #E0E0E0; padding: 6px; }"));
    listCol->addWidget(_view, 1);
    _body = new OVStates(listPage, [this] {
        // The failed result is dropped before the new run starts, so follow no longer finds the
        // old error.
        _vm->loadICD10List->clearResult();
        _vm->loadICD10List->execute();
    }, nullptr, this);
    _error = _body->errorView();
    col->addWidget(_body, 1);

    connect(_search, &QLineEdit::returnPressed, this, &ICD10Dialog::applySearch);
    connect(_clearSearch, &QToolButton::clicked, this, [this] {
        _search->clear();
        // Clearing the field does not emit returnPressed, so the search has to be applied by hand.
        applySearch();
    });
    connect(_cleanUp, &QToolButton::clicked, this, [this] {
        // The set is emptied directly, not through the model, so no ticked signal arrives and
        // applySearch below must renew the counts.
        _selected.clear();
        _search->clear();
        applySearch();
    });
    connect(_check, &QToolButton::clicked, this, [this] { Q_EMIT confirmed(chosen()); });
    // A tick also applies what is in the search field at that moment, even if Enter has not been
    // pressed yet.
    connect(_model, &n908::ICD10ListModel::ticked, this, &ICD10Dialog::applySearch);
    connect(_vm->loadICD10List, &CommandBase::changed, this, &ICD10Dialog::follow);
    _loadSeen = _vm->loadICD10List->running();
    // A load started before the connection has already announced itself, so its state is taken up
    // once by hand.
    follow();
}

ICD10Dialog::~ICD10Dialog() = default;

// Goes through the catalogue rather than the filtered rows, so ticked entries hidden by the
// current search are included.
QList<MDiagnosis> ICD10Dialog::chosen() const
{
    QList<MDiagnosis> out;
    for (const MDiagnosis &d : _model->catalogue())
        if (_selected.contains(d.pk.value_or(QString())))
            out.append(d);
    return out;
}

void ICD10Dialog::follow()
{
    const auto *load = _vm->loadICD10List;
    // Stays true once a run has been seen. A result left from before this opening, with no run
    // seen, therefore gives an empty list and a disabled confirm button.
    _loadSeen = _loadSeen || load->running();
    const bool failed = load->result() && load->result()->isError();
    if (load->running()) {
        _body->showLoading();
    } else if (failed) {
        _body->showError(load->result()->error());
    } else {
        // The catalogue only counts once this opening's load has succeeded:
        // confirming an empty or stale one would replace the note's diagnoses.
        _loaded = _loadSeen && load->result().has_value();
        _model->setCatalogue(_loaded ? _vm->icd10List() : QList<MDiagnosis>());
        applySearch();
        _body->showContent();
    }
    // _loaded keeps its value while a later load runs or after it fails, so both states are tested
    // here as well.
    _check->setEnabled(!load->running() && !failed && _loaded);
}

void ICD10Dialog::applySearch()
{
    // Filtering again can move the list, so the position is saved and put back. setValue limits it
    // to the bar's range: a saved 300 becomes 120 if the bar now ends at 120.
    const int scroll = _view->verticalScrollBar() ? _view->verticalScrollBar()->value() : 0;
    _filter->apply(_search->text());
    _view->verticalScrollBar()->setValue(scroll);
    updateHeader();
}

// Ticks are counted whether or not the search hides them. With 3 ticked and 20 of 500 rows shown,
// the lines read 3 / 500 and 20 / 500; the second is hidden when no row is filtered out.
void ICD10Dialog::updateHeader()
{
    const int total = int(_model->catalogue().size());
    const int shown = _filter->rowCount();
    _selectedLine->setText(QStringLiteral("Επιλεγμένα: %1 / %2").arg(_selected.size()).arg(total));
    _shownLine->setText(shown != total ? QStringLiteral("Εμφάνιση: %1 / %2").arg(shown).arg(total) : QString());
    _shownLine->setVisible(shown != total);
}

QCoro::Task<std::optional<QList<MDiagnosis>>> ICD10Dialog::open(QWidget *page, QSet<QString> selected,
                                                               std::shared_ptr<N908ICD10DialogViewModel> vm)
{
    QWidget *window = page ? page->window() : nullptr;
    if (!window)
        co_return std::nullopt;
    // page is not used from here on, so it may go away while the picker is open.
    auto *dialog = new ICD10Dialog(std::move(selected), std::move(vm));
    auto *modal = new OVModal(window, dialog, OVModal::Placement::Fill, true, 0.0);
    co_return co_await ovModalAnswer(modal, dialog, &ICD10Dialog::confirmed, std::optional<QList<MDiagnosis>>());
}

#include "moc_n908_icd10.cpp"
