/*
 * Shows the selected item in a field and lets the user pick another from a searchable pop-up. The
 * widget owns the items; the model borrows a pointer to them and keeps the positions that pass the
 * search, so a list row and an item index are different numbers. Typing restarts a timer whose
 * timeout filters the model, and a chosen row is turned back into an item index. refresh() redraws
 * the field from _selected and _custom, so code that changes either calls it.
 */
#include "ui/core/widgets/ov_dropdown.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "utils/shown_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The list is borrowed, so it must outlive its use here; a null pointer detaches it and leaves no
// rows. Row numbers equal item indexes until the next filter.
void OVDropdownModel::setEntries(const QList<OVDropdownEntry> *entries)
{
    beginResetModel();
    _entries = entries;
    _rows.clear();
    if (_entries) {
        _rows.resize(size_t(_entries->size()));
        for (size_t i = 0; i < _rows.size(); ++i)
            _rows[i] = int(i);
    }
    endResetModel();
}

// Starts from the whole list, not the last result, so a shorter query brings items back. If items
// 1 and 3 of five match, _rows becomes {1, 3} and row 1 stands for item 3.
void OVDropdownModel::filter(const QString &lowerQuery)
{
    beginResetModel();
    _rows.clear();
    if (_entries) {
        const qsizetype n = _entries->size();
        _rows.reserve(size_t(n));
        const OVDropdownEntry *data = _entries->constData();
        for (qsizetype i = 0; i < n; ++i)
            if (lowerQuery.isEmpty() || matches(data[i], lowerQuery))
                _rows.push_back(int(i));
    }
    endResetModel();
}

// The reverse of entryAt(). It gives -1 for an item the search left out, and for item -1 (nothing
// selected).
int OVDropdownModel::rowOf(int entry) const
{
    for (size_t r = 0; r < _rows.size(); ++r)
        if (_rows[r] == entry)
            return int(r);
    return -1;
}

int OVDropdownModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant OVDropdownModel::data(const QModelIndex &index, int role) const
{
    if (!_entries || !index.isValid() || role != Qt::DisplayRole)
        return {};
    // The list lays out each item it shows whole: a long item gives its head.
    return shownHead(_entries->at(_rows[size_t(index.row())]).text);
}

OVDropdown::OVDropdown(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::PlainText);
    _text->setMinimumHeight(26);
    row->addWidget(_text, 1);
    _clear = ovIconButton(QStringLiteral("close"), OVColors::onSurfaceVariant(), 24, this);
    _clear->setToolTip(QStringLiteral("Καθαρισμός"));
    _clear->hide();
    row->addWidget(_clear);
    _arrow = ovIconButton(QStringLiteral("arrow_drop_down"), OVColors::onSurfaceVariant(), 24, this);
    row->addWidget(_arrow);

    _popup = new QFrame(this, Qt::Popup);
    _popup->setObjectName(QStringLiteral("ovDropdownPopup"));
    _popup->setFrameShape(QFrame::StyledPanel);
    _popup->setAutoFillBackground(true);
    auto *col = new QVBoxLayout(_popup);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    _search = new QLineEdit(_popup);
    _search->setObjectName(QStringLiteral("ovDropdownSearch"));
    _search->setStyleSheet(QStringLiteral("#ovDropdownSearch { border: 1px solid black; border-radius: 4px; padding: 4px 8px; }"));
    _search->setPlaceholderText(QStringLiteral("Αναζήτηση"));
    col->addWidget(_search);
    _view = new QListView(_popup);
    _view->setUniformItemSizes(true);
    // Long lists lay out in batches, so the first rows show at once.
    _view->setLayoutMode(QListView::Batched);
    _view->setBatchSize(200);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setSelectionMode(QAbstractItemView::SingleSelection);
    _model = new OVDropdownModel(this);
    _model->setEntries(&_entries);
    _view->setModel(_model);
    col->addWidget(_view);
    _popup->installEventFilter(this);
    _search->installEventFilter(this);

    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(1000);
    connect(_debounce, &QTimer::timeout, this, [this] { applySearch(_search->text()); });
    // start() on a running timer begins the interval anew, so letters typed quickly cause a single
    // search.
    connect(_search, &QLineEdit::textChanged, _debounce, qOverload<>(&QTimer::start));
    connect(_view, &QListView::clicked, this, [this](const QModelIndex &i) { choose(i.row()); });
    connect(_view, &QListView::activated, this, [this](const QModelIndex &i) { choose(i.row()); });
    // Both kinds of selection are dropped and the field is redrawn before chosen(-1) goes out.
    connect(_clear, &QToolButton::clicked, this, [this] {
        _selected = -1;
        _custom.clear();
        refresh();
        Q_EMIT chosen(-1);
    });
    connect(_arrow, &QToolButton::clicked, this, [this] { isPopupOpen() ? closePopup() : openPopup(); });
    refresh();
}

// The member _entries is destroyed before QObject deletes the child model, so the model lets go of
// the list first.
OVDropdown::~OVDropdown() { _model->setEntries(nullptr); }

// The model is detached while the list is replaced, because its rows are positions in the old list
// and could lie past the end of a shorter one. The selected index counts in the old list too.
void OVDropdown::setEntries(QList<OVDropdownEntry> entries)
{
    _model->setEntries(nullptr);
    _entries = std::move(entries);
    _model->setEntries(&_entries);
    _selected = -1;
    _custom.clear();
    refresh();
}

// An index outside the list, such as 5 with five items, selects nothing. The custom text goes
// either way, so the two kinds of selection are never set together.
void OVDropdown::setSelectedIndex(int index)
{
    _selected = index >= 0 && index < _entries.size() ? index : -1;
    _custom.clear();
    refresh();
}

void OVDropdown::setCustomSelection(const QString &text)
{
    _selected = -1;
    _custom = text;
    refresh();
}

QString OVDropdown::selectedText() const { return _selected >= 0 ? _entries.at(_selected).text : _custom; }

void OVDropdown::setPlaceholder(const QString &text)
{
    _placeholder = text;
    refresh();
}

void OVDropdown::refresh()
{
    const bool has = hasSelection();
    QPalette p = _text->palette();
    p.setColor(QPalette::WindowText, has ? OVColors::onSurface() : OVColors::hint());
    _text->setPalette(p);
    // A reference list's text is the backend's: its head.
    _text->setText(has ? shownHead(selectedText()) : _placeholder);
    // A disabled field still shows its selection but cannot be cleared; changeEvent() refreshes
    // when that state flips.
    _clear->setVisible(has && isEnabled());
}

void OVDropdown::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QWidget::changeEvent(event);
}

void OVDropdown::openPopup()
{
    if (!isEnabled() || isPopupOpen())
        return;
    _debounce->stop();
    // Emptying the box would emit textChanged and start the timer for a needless search; the
    // filter is reset directly instead, before sizePopup() counts the rows.
    _search->blockSignals(true);
    _search->clear();
    _search->blockSignals(false);
    _model->filter(QString());
    sizePopup();
    _arrow->setIcon(OVIcons::icon(QStringLiteral("arrow_drop_up"), OVColors::onSurfaceVariant(), 24));
    _arrow->setProperty("ovIcon", QStringLiteral("arrow_drop_up"));
    _popup->show();
    _search->setFocus(Qt::PopupFocusReason);
    const int row = _model->rowOf(_selected);
    if (row >= 0) {
        const QModelIndex i = _model->index(row);
        _view->setCurrentIndex(i);
        _view->scrollTo(i, QAbstractItemView::PositionAtCenter);
    }
}

void OVDropdown::sizePopup()
{
    const int rowH = std::max(_view->sizeHintForRow(0), fontMetrics().height() + 6);
    const int rows = _model->rowCount();
    const int searchH = _search->sizeHint().height();
    // With a 28-pixel search box and 22-pixel rows, 5 rows give 8 + 28 + 6 + 110 + 4 + 8 = 164,
    // while 20 rows give 494 and are held to 350. An empty list gets the height of one row.
    const int wanted = 8 + searchH + 6 + std::max(1, rows) * rowH + 4 + 8;
    int h = std::min(wanted, kMaxPopupHeight);
    const int w = std::max(width(), 200);
    // The list stays inside the window: under the field when it fits there,
    // else on the side with more room, shortened to that room.
    const QRect win(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const QPoint top = mapToGlobal(QPoint(0, 0));
    // In a window spanning y 0 to 599, a 30-pixel field at 500 leaves 68 pixels below and 498
    // above, so a pop-up of 164 goes above, at 500 - 2 - 164 = 334.
    const int roomBelow = win.bottom() - (top.y() + height() + 2) + 1;
    const int roomAbove = top.y() - 2 - win.top();
    int y = top.y() + height() + 2;
    if (h > roomBelow) {
        if (roomAbove > roomBelow) {
            h = std::min(h, roomAbove);
            y = top.y() - 2 - h;
        } else {
            h = std::max(1, roomBelow);
        }
    }
    // The left edge wins last: a pop-up wider than the window starts at the window's left side.
    const int x = std::max(win.left(), std::min(top.x(), win.right() + 1 - w));
    _popup->setGeometry(x, y, w, h);
}

void OVDropdown::closePopup()
{
    _debounce->stop();
    _popup->hide();
    _arrow->setIcon(OVIcons::icon(QStringLiteral("arrow_drop_down"), OVColors::onSurfaceVariant(), 24));
    _arrow->setProperty("ovIcon", QStringLiteral("arrow_drop_down"));
}

bool OVDropdown::isPopupOpen() const { return _popup->isVisible(); }

// Entry keys are in lower case, so the query is lowered too. Filtering resets the model and the
// view's current row with it; the selected item becomes current again if it passed.
void OVDropdown::applySearch(const QString &query)
{
    _debounce->stop();
    _model->filter(query.toLower());
    const int row = _model->rowOf(_selected);
    if (row >= 0)
        _view->setCurrentIndex(_model->index(row));
}

void OVDropdown::setSearchDelay(int ms) { _debounce->setInterval(ms); }

// The row counts in the filtered list, so it is translated first. The signal comes last, when the
// pop-up is closed and the field already shows the new item.
void OVDropdown::choose(int row)
{
    const int entry = _model->entryAt(row);
    if (entry < 0)
        return;
    _selected = entry;
    _custom.clear();
    closePopup();
    refresh();
    Q_EMIT chosen(entry);
}

void OVDropdown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openPopup();
    QWidget::mousePressEvent(event);
}

void OVDropdown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Down) {
        openPopup();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OVDropdown::eventFilter(QObject *watched, QEvent *event)
{
    // Qt hides a pop-up by itself on a click outside it; this still stops the timer and turns the
    // arrow back.
    if (watched == _popup && event->type() == QEvent::Hide)
        closePopup();
    if (watched == _search && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            QApplication::sendEvent(_view, event);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            applySearch(_search->text());
            if (_view->currentIndex().isValid())
                choose(_view->currentIndex().row());
            else if (_model->rowCount() == 1)
                choose(0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_ov_dropdown.cpp"
