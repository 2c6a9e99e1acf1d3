/*
 * Builds the widgets of the filter panel: a date cell fed by a calendar, and a frame with a toggle
 * card beside an open card of scrolled lines. The frame decides nothing by itself: a click on the
 * toggle card or a button raises a signal, and its owner answers with setExpanded, addLine or
 * clearLines. The lines column ends in a permanent stretch, and both clearLines and addLine count
 * on it being the last item. The date cell reports user changes through edited, while setText
 * stays silent.
 */
#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"
#include "ui/core/ui/ov_shown_text.h"
#include "utils/shown_text.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPanelDateFormat = QStringLiteral("dd/MM/yyyy");

QFrame *filterPanelCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("ovFilterPanelCard"));
    // The selector names the object, so the border and rounding stay on the card and don't spread
    // to the labels and fields inside it.
    card->setStyleSheet(QStringLiteral("#ovFilterPanelCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(OVColors::surface().name(), OVColors::surfaceVariant().name()));
    return card;
}

// A thin rule between lines: 10 pixels of room, a 1-pixel line in its middle
// in the divider colour (black) at 28 percent.
QFrame *filterPanelDivider(QWidget *parent)
{
    auto *room = new QFrame(parent);
    room->setObjectName(QStringLiteral("ovFilterPanelDivider"));
    room->setFixedHeight(10);
    auto *column = new QVBoxLayout(room);
    column->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(room);
    line->setObjectName(QStringLiteral("ovFilterPanelDividerLine"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("#ovFilterPanelDividerLine { background: rgba(0, 0, 0, 28%); border: none; }"));
    column->addWidget(line, 0, Qt::AlignVCenter);
    return room;
}

QLabel *filterPanelHeading(const QString &text, QWidget *parent)
{
    // A column's title is the backend's text: its head.
    auto *label = new QLabel(shownHead(text), parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

} // namespace

// ---- OVPanelDateCell --------------------------------------------------------

OVPanelDateCell::OVPanelDateCell(QWidget *parent)
    : QWidget(parent), _edit(new QLineEdit(this)),
      _clear(ovIconButton(QStringLiteral("clear"), OVColors::onSurfaceVariant(), 20, this)),
      _calendar(ovIconButton(QStringLiteral("calendar_today"), OVColors::primary(), 20, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    _edit->setReadOnly(true);
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1);
    _clear->setToolTip(QStringLiteral("Καθαρισμός ημερομηνίας"));
    _calendar->setToolTip(QStringLiteral("Επιλογή ημερομηνίας"));
    row->addWidget(_clear);
    row->addWidget(_calendar);
    connect(_calendar, &QToolButton::clicked, this, [this] { pick(); });
    connect(_clear, &QToolButton::clicked, this, [this] {
        _edit->clear();
        updateClear();
        Q_EMIT edited(QString());
    });
    connect(_edit, &QLineEdit::returnPressed, this, &OVPanelDateCell::returnPressed);
    updateClear();
}

QString OVPanelDateCell::text() const { return _edit->text(); }

void OVPanelDateCell::setText(const QString &text)
{
    if (_edit->text() != text)
        _edit->setText(text);
    updateClear();
}

void OVPanelDateCell::updateClear() { _clear->setVisible(!_edit->text().trimmed().isEmpty()); }

// Tries one format by the separator found: "05/03/2024" is read as day, month, year, and
// "2024-03-05T10:30" is first cut to "2024-03-05". "2024-3-5" has only 8 characters, so neither
// branch takes it and the invalid date falls back to today, as do empty and unreadable texts.
QDate OVPanelDateCell::initialDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d;
    if (t.contains(QLatin1Char('/')))
        d = QDate::fromString(t, kPanelDateFormat);
    else if (t.contains(QLatin1Char('-')) && t.size() >= 10)
        d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : Clock::now().date();
}

// The calendar is awaited, so the cell may be destroyed before the coroutine resumes; self is null
// then and must be checked before a member is touched. When no date comes back the cell stays as
// it was.
QCoro::Task<> OVPanelDateCell::pick()
{
    const QPointer<OVPanelDateCell> self(this);
    const QDate initial = initialDate(_edit->text());
    const std::optional<QDate> picked = co_await OVPickers::pickDate(this, initial, kFirst, kLast);
    if (!self || !picked)
        co_return;
    const QString text = picked->toString(kPanelDateFormat);
    setText(text);
    Q_EMIT edited(text);
}

bool OVPanelDateCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && event->type() == QEvent::MouseButtonRelease)
        pick();
    return QWidget::eventFilter(watched, event);
}

// ---- OVFilterPanelFrame -----------------------------------------------------

OVFilterPanelFrame::OVFilterPanelFrame(const QString &elementKey, QWidget *parent)
    : QWidget(parent), _toggle(filterPanelCard(this)), _subtitle(new QLabel(QStringLiteral("Άνοιγμα"))),
      _open(filterPanelCard(this)), _closed(new QWidget(this)), _scroll(new QScrollArea), _lines(new QWidget),
      _linesColumn(new QVBoxLayout(_lines)), _apply(new QPushButton(QStringLiteral("Εφαρμογή"))),
      _reset(new QPushButton(QStringLiteral("Καθαρισμός")))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The toggle card: a menu icon, "Φίλτρα" and the subtitle.
    _toggle->setObjectName(QStringLiteral("ovFilterPanelCard"));
    _toggle->setCursor(Qt::PointingHandCursor);
    _toggle->installEventFilter(this);
    auto *toggleRow = new QHBoxLayout(_toggle);
    toggleRow->setContentsMargins(12, 8, 16, 8);
    toggleRow->addWidget(OVIcons::label(QStringLiteral("menu"), OVColors::primary(), 24, _toggle));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(filterPanelHeading(QStringLiteral("Φίλτρα"), _toggle));
    QFont subtitleFont = _subtitle->font();
    subtitleFont.setPixelSize(12);
    _subtitle->setFont(subtitleFont);
    QPalette subtitlePalette = _subtitle->palette();
    QColor subtitleColor = OVColors::onSurface();
    subtitleColor.setAlphaF(0.65f);
    subtitlePalette.setColor(QPalette::WindowText, subtitleColor);
    _subtitle->setPalette(subtitlePalette);
    // Room for the longer subtitle, so the card keeps its size when it opens.
    _subtitle->setMinimumWidth(_subtitle->fontMetrics().horizontalAdvance(QStringLiteral("Απόκρυψη")) + 4);
    titles->addWidget(_subtitle);
    toggleRow->addLayout(titles);
    row->addWidget(_toggle, 0, Qt::AlignTop);

    // The open card.
    _open->setObjectName(elementKey + QStringLiteral("_filters_open"));
    // The new object name takes this card out of reach of the style set by filterPanelCard, whose
    // selector is the old name, so the same look is set again under the new one.
    _open->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(_open->objectName(), OVColors::surface().name(), OVColors::surfaceVariant().name()));
    auto *col = new QVBoxLayout(_open);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(4);
    auto *header = new QHBoxLayout;
    _labelHead = filterPanelHeading(QStringLiteral("Φίλτρο"), _open);
    // The heading shares the label width with the lines, and the two headings after it have the
    // same stretch of 1 as the cells in addLine, which keeps the three columns in step.
    _labelHead->setFixedWidth(_labelWidth);
    header->addWidget(_labelHead);
    header->addWidget(filterPanelHeading(QStringLiteral("LIKE / Κείμενο"), _open), 1);
    header->addWidget(filterPanelHeading(QStringLiteral("Dropdown"), _open), 1);
    col->addLayout(header);
    col->addWidget(filterPanelDivider(_open));
    _linesColumn->setContentsMargins(0, 0, 0, 0);
    _linesColumn->setSpacing(2);
    // Stays last for the life of the frame: it keeps a few lines at the top, and addLine inserts
    // before it.
    _linesColumn->addStretch(1);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidget(_lines);
    // The lines lie on the card: neither they nor the viewport paint over it.
    _scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the automatic background fill of its widget on.
    _lines->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _reset->setFlat(true);
    _apply->setIcon(OVIcons::icon(QStringLiteral("arrow_forward"), OVColors::onPrimary(), 18));
    _apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 16px; padding: 6px 16px; }")
                              .arg(OVColors::primary().name(), OVColors::onPrimary().name()));
    buttons->addWidget(_reset);
    buttons->addWidget(_apply);
    col->addLayout(buttons);
    row->addWidget(_open, 1);

    _closed->setObjectName(elementKey + QStringLiteral("_filters_closed"));
    _closed->setFixedSize(0, 0);
    row->addWidget(_closed);
    // With the open card hidden, this stretch takes the spare width and the toggle card keeps its
    // size at the left; when shown, the open card's stretch of 1 wins over this 0.
    row->addStretch(0);

    connect(_apply, &QPushButton::clicked, this, &OVFilterPanelFrame::applyRequested);
    connect(_reset, &QPushButton::clicked, this, &OVFilterPanelFrame::resetRequested);
    _open->hide();
    // Has to wait until the open card is in the row, since setFill sets the card's alignment
    // through the layout.
    setFill(false);
}

void OVFilterPanelFrame::setExpanded(bool expanded)
{
    // A repeated call must not replay the fade. isHidden is asked because isVisible would also be
    // false while a parent is hidden.
    if (expanded == _expanded && _open->isHidden() == !expanded)
        return;
    _expanded = expanded;
    _subtitle->setText(expanded ? QStringLiteral("Απόκρυψη") : QStringLiteral("Άνοιγμα"));
    _open->setVisible(expanded);
    _closed->setVisible(!expanded);
    fadeIn(expanded ? _open : _toggle);
}

// Without fill, the scroll area stops at _maxLinesHeight, longer lists scroll, and the card sits
// at the top no taller than its size hint. With fill, QWIDGETSIZE_MAX lifts the limit and the
// empty alignment lets the card take the row's full height.
void OVFilterPanelFrame::setFill(bool fill)
{
    _fill = fill;
    _scroll->setMaximumHeight(fill ? QWIDGETSIZE_MAX : _maxLinesHeight);
    _open->setSizePolicy(QSizePolicy::Expanding, fill ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    layout()->setAlignment(_open, fill ? Qt::Alignment() : Qt::Alignment(Qt::AlignTop));
}

void OVFilterPanelFrame::setLabelWidth(int width)
{
    // Lines already built keep their old width, so set this before addLine or the columns no
    // longer line up with the heading.
    _labelWidth = width;
    _labelHead->setFixedWidth(width);
}

void OVFilterPanelFrame::setMaxLinesHeight(int height)
{
    _maxLinesHeight = height;
    setFill(_fill);
}

// Fades in one widget; its counterpart changes at once. The animation is a child of the effect, so
// a second fade started midway on the same widget replaces the effect and takes the old animation
// with it.
void OVFilterPanelFrame::fadeIn(QWidget *w)
{
    auto *effect = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect goes when the fade ends: an opacity effect left in place
    // would redraw the whole card off screen at every change.
    const QPointer<QWidget> target(w);
    connect(fade, &QPropertyAnimation::finished, w, [target] {
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    fade->start();
}

// Removes items from the front until just the stretch is left. deleteLater keeps a cell alive when
// the call comes from one of its own signals. The cells are children of their line and go with it,
// so pointers kept to them must be dropped.
void OVFilterPanelFrame::clearLines()
{
    while (_linesColumn->count() > 1) {
        QLayoutItem *item = _linesColumn->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

void OVFilterPanelFrame::addLine(const QString &label, QWidget *textCell, QWidget *dropdownCell)
{
    auto *line = new QWidget(_lines);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    auto *name = new QLabel(line);
    name->setTextFormat(Qt::PlainText);
    name->setFixedWidth(_labelWidth);
    // A long label wraps inside its column rather than being cut.
    name->setWordWrap(true);
    ovShowText(name, label);
    row->addWidget(name);
    row->addWidget(textCell, 1);
    if (dropdownCell)
        row->addWidget(dropdownCell, 1);
    else
        row->addStretch(1);
    // The count includes the stretch. For the first line "at" is 0 and no rule is added; for the
    // second it is 1, the rule goes in at 1 and the line at 2, giving line, rule, line, stretch.
    const int at = _linesColumn->count() - 1;
    if (at > 0)
        _linesColumn->insertWidget(at, filterPanelDivider(_lines));
    _linesColumn->insertWidget(_linesColumn->count() - 1, line);
}

// Blank items are left out, so the selection is an index among the entries and not among the
// items: "", "A", "B" with "B" selected gives index 1. Should a text occur twice, the last one is
// selected.
void OVFilterPanelFrame::fillDropdown(OVDropdown *dropdown, const QStringList &items, const QString &selection)
{
    QList<OVDropdownEntry> entries;
    int selected = -1;
    for (const QString &item : items) {
        if (item.trimmed().isEmpty())
            continue;
        if (item == selection)
            selected = int(entries.size());
        entries.append(OVDropdownEntry{item, item.toLower(), {}});
    }
    // An unchanged list is left in place and just the selection is set; the lists are compared by
    // text and order.
    bool same = entries.size() == dropdown->entries().size();
    for (qsizetype i = 0; same && i < entries.size(); ++i)
        same = entries[i].text == dropdown->entries()[i].text;
    if (!same)
        dropdown->setEntries(entries);
    dropdown->setSelectedIndex(selected);
}

bool OVFilterPanelFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _toggle && event->type() == QEvent::MouseButtonRelease) {
        Q_EMIT toggleRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_ov_filter_panel_frame.cpp"
