/*
 * Shows the view model's page statistics and turns the user's paging choices into calls on it.
 * Data flows one way: the parts call the view model, and its pageStatsChanged signal makes each of
 * them read pageStats() again, so none keeps its own copy of the numbers. The footer picks an
 * arrangement from its width and, when that changes, replaces all three parts with new ones. The
 * view model is held through a QPointer throughout, so the widgets may outlive it.
 */
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/view_model/list_view_model.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

// ---- OVPageStats ----------------------------------------------------------------

OVPageStats::OVPageStats(ListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel), _page(new QLabel(this)), _total(new QLabel(this))
{
    // The connections exist only with a view model. Loading leaves the unknown flag as it was, so
    // after a failure the dashes stay through the next load and go only when that load ends in a
    // state other than error.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->setSpacing(2);
    _page->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    _total->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    lay->addWidget(_page);
    lay->addWidget(_total);
    if (_vm) {
        connect(_vm, &ListViewModel::pageStatsChanged, this, &OVPageStats::refresh);
        connect(_vm, &ListViewModel::listRecordsStateChanged, this, [this](ListRecordsState state) {
            // A failed load leaves totals that are no longer known to hold,
            // until a load ends well.
            if (state != ListRecordsState::loading)
                _unknown = state == ListRecordsState::error;
            refresh();
        });
    }
    // Signals report later changes only, so the current numbers are read once here.
    refresh();
}

void OVPageStats::refresh()
{
    if (!_vm)
        return;
    if (_unknown) {
        _page->setText(QStringLiteral("Σελίδα: –"));
        _total->setText(QStringLiteral("Σύνολο εγγραφών: –"));
        return;
    }
    // A list without records still is on its one page.
    const PageStats &s = _vm->pageStats();
    _page->setText(QStringLiteral("Σελίδα: %1 / %2").arg(s.currentPage).arg(qMax<qint64>(1, s.totalPages)));
    _total->setText(QStringLiteral("Σύνολο εγγραφών: %1").arg(s.totalRecords));
}

// ---- OVPageNavigation ------------------------------------------------------------

namespace {

// The operation is a pointer to a member of the view model, which lets one loop wire every button.
struct PageAction {
    const char *text;
    const char *icon;
    void (ListViewModel::*op)();
};

// The order here is the order on screen and the one buttons() promises, so a new row changes the
// indexes its callers use.
const PageAction kPageActions[] = {
    {"Πρώτη Σελίδα", "first_page", &ListViewModel::firstPage},
    {"Προηγούμενη Σελίδα", "chevron_left", &ListViewModel::previousPage},
    {"Επόμενη Σελίδα", "chevron_right", &ListViewModel::nextPage},
    {"Τελευταία Σελίδα", "last_page", &ListViewModel::lastPage},
};

} // namespace

OVPageNavigation::OVPageNavigation(ListViewModel *viewModel, bool compact, QWidget *parent)
    : QWidget(parent), _vm(viewModel), _compact(compact)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(compact ? 0 : 8);
    // This stretch and its twin after the loop keep the buttons centred.
    lay->addStretch(1);
    for (const PageAction &a : kPageActions) {
        const QString text = QString::fromUtf8(a.text);
        QAbstractButton *b;
        if (compact) {
            auto *tb = new QToolButton(this);
            tb->setAutoRaise(true);
            tb->setIconSize(QSize(24, 24));
            tb->setToolTip(text);
            tb->setAccessibleName(text);
            tb->setFixedSize(40, 40);
            b = tb;
        } else {
            auto *pb = new QPushButton(text, this);
            pb->setFlat(true);
            pb->setIconSize(QSize(20, 20));
            b = pb;
        }
        b->setIcon(OVIcons::icon(QString::fromLatin1(a.icon), OVColors::primary(), 24));
        b->setCursor(Qt::PointingHandCursor);
        // The member pointer is copied into the lambda, and the view model is checked at each
        // click because it may be gone by then. The ->* operator needs the raw pointer, hence
        // data().
        const auto op = a.op;
        connect(b, &QAbstractButton::clicked, this, [this, op] {
            if (_vm)
                (_vm.data()->*op)();
        });
        lay->addWidget(b);
        _buttons.append(b);
    }
    lay->addStretch(1);
    if (_vm)
        connect(_vm, &ListViewModel::pageStatsChanged, this, &OVPageNavigation::refresh);
    refresh();
}

void OVPageNavigation::refresh()
{
    // Without a view model the buttons are disabled too. The test is on records, not pages, so a
    // single page still leaves them enabled.
    const bool any = _vm && _vm->pageStats().totalRecords != 0;
    for (QAbstractButton *b : std::as_const(_buttons))
        b->setEnabled(any);
}

// ---- OVPageRecordsSelector --------------------------------------------------------

const QList<qint64> &OVPageRecordsSelector::choices()
{
    static const QList<qint64> c{10, 25, 50, 100, 200, 400};
    return c;
}

OVPageRecordsSelector::OVPageRecordsSelector(bool compact, std::function<void(qint64)> action, ListViewModel *viewModel,
                                             QWidget *parent)
    : QWidget(parent), _vm(viewModel), _action(std::move(action)), _combo(new QComboBox(this))
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(8, 0, 8, 0);
    lay->setSpacing(8);
    if (!compact) {
        _label = new QLabel(QStringLiteral("Αριθμός εγγραφών\n(ανά σελίδα)"), this);
        _label->setTextFormat(Qt::PlainText);
        _label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lay->addWidget(_label);
    }
    // The size travels as item data: refresh() finds an entry by it and a choice reads it back, so
    // the visible text is never parsed.
    for (qint64 n : choices())
        _combo->addItem(QString::number(n), QVariant::fromValue(n));
    _combo->setToolTip(QStringLiteral("Αριθμός εγγραφών ανά σελίδα"));
    _combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lay->addWidget(_combo);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    // Only a choice of the user runs the action; showing the current size does not.
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        // An entry without data converts to 0, which the test below keeps away from the action.
        const qint64 n = _combo->itemData(index).toLongLong();
        if (_action && n > 0)
            _action(n);
    });
    if (_vm)
        connect(_vm, &ListViewModel::pageStatsChanged, this, &OVPageRecordsSelector::refresh);
    refresh();
}

// Selects the view model's page size, adding it when absent. A size of 30, for example, is
// appended after 400 at index 6, out of numeric order. It stays there, so a later refresh finds it
// and adds no second entry; choices() itself is unchanged.
void OVPageRecordsSelector::refresh()
{
    if (!_vm)
        return;
    const PageStats &s = _vm->pageStats();
    int index = _combo->findData(QVariant::fromValue(s.recordsPerPage));
    if (index < 0) {
        // A size set by a module that is not among the choices still shows.
        _combo->addItem(QString::number(s.recordsPerPage), QVariant::fromValue(s.recordsPerPage));
        index = _combo->count() - 1;
    }
    _combo->setCurrentIndex(index);
    _combo->setEnabled(s.totalRecords != 0);
}

// ---- OVListScreenFooter ------------------------------------------------------------

OVListScreenFooter::OVListScreenFooter(ListViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 4, 0, 4);
    lay->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The width is provisional until a parent lays the footer out; resizeEvent() rebuilds if the
    // real one calls for another arrangement. The layout set above must exist first, as build()
    // adds to it.
    build(layoutForWidth(width()));
}

// The limits belong to the wider arrangement: 639 is narrow, 640 and 1079 are medium, 1080 is
// wide.
OVListScreenFooter::Layout OVListScreenFooter::layoutForWidth(int width)
{
    if (width < 640)
        return Layout::Narrow;
    if (width < 1080)
        return Layout::Medium;
    return Layout::Wide;
}

void OVListScreenFooter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const Layout wanted = layoutForWidth(event->size().width());
    // Rebuilding only when a limit is crossed keeps the parts, and an open drop-down, alive while
    // the width changes within one arrangement.
    if (wanted != _layout)
        build(wanted);
}

// Replaces the whole content. The pointers that stats(), navigation() and recordsSelector()
// returned earlier refer to parts that are about to be deleted, so callers must ask again after a
// change of arrangement.
void OVListScreenFooter::build(Layout layout)
{
    if (_content) {
        // Hiding and detaching takes the old content out of the layout at once, while deletion
        // waits for the event loop, as this can run inside a resize event.
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    _layout = layout;
    _content = new QWidget(this);
    // Captures a copy of the guarded pointer, so a choice made after the view model is gone does
    // nothing.
    const auto action = [vm = _vm](qint64 n) {
        if (vm)
            vm->setRecordsPerPage(n);
    };

    switch (layout) {
    case Layout::Narrow: {
        auto *col = new QVBoxLayout(_content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto *row = new QHBoxLayout;
        _stats = new OVPageStats(_vm, _content);
        _selector = new OVPageRecordsSelector(true, action, _vm, _content);
        row->addWidget(_stats, 1);
        row->addWidget(_selector);
        col->addLayout(row);
        _navigation = new OVPageNavigation(_vm, true, _content);
        col->addWidget(_navigation);
        break;
    }
    case Layout::Medium: {
        auto *row = new QHBoxLayout(_content);
        row->setContentsMargins(0, 0, 0, 0);
        _stats = new OVPageStats(_vm, _content);
        _navigation = new OVPageNavigation(_vm, true, _content);
        _selector = new OVPageRecordsSelector(true, action, _vm, _content);
        // The stretch factors 2, 5 and 3 share the width in tenths: about 200, 500 and 300 at a
        // width of 1000, before spacing and minimum sizes.
        row->addWidget(_stats, 2, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(_navigation, 5);
        row->addWidget(_selector, 3, Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    case Layout::Wide: {
        auto *row = new QHBoxLayout(_content);
        row->setContentsMargins(0, 0, 0, 0);
        _stats = new OVPageStats(_vm, _content);
        _navigation = new OVPageNavigation(_vm, false, _content);
        _selector = new OVPageRecordsSelector(false, action, _vm, _content);
        row->addWidget(_stats);
        row->addStretch(1);
        row->addWidget(_navigation);
        row->addStretch(1);
        row->addWidget(_selector);
        break;
    }
    }
    // The parameter hides the layout() method, hence this->. The cast relies on the constructor
    // having installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(_content);
    // A child created after its parent became visible stays hidden until shown.
    _content->show();
}

#include "moc_ov_list_screen_footer.cpp"
