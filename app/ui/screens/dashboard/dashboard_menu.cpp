/*
 * Builds the scrolling menu of screen cards and paints each card by hand. DashboardMenu walks the
 * groups that Screens holds and makes a header and an OVMenu for each; OVMenu makes a card only
 * for an entry that Screens::isVisible passes for the current staff. A click on a card hands its
 * entry's id to Screens::navigateToScreen. Visibility is read only while an OVMenu is constructed,
 * so a change of staff shows only in a menu built afterwards.
 */
#include "ui/screens/dashboard/dashboard_menu.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/screens/dashboard/tile_grid.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

OVMenuHeader::OVMenuHeader(const QString &header, QWidget *parent) : QLabel(header, parent)
{
    QFont f = font();
    f.setPixelSize(18);
    f.setBold(true);
    setFont(f);
    // The label's own margin: a style sheet above it may reset contents margins.
    setMargin(16);
}

OVMenuTile::OVMenuTile(const Screen &screen, QWidget *parent) : QAbstractButton(parent), _screen(screen)
{
    setObjectName(QStringLiteral("menuTile_") + screen.id);
    setText(screen.code);
    setToolTip(screen.title);
    setAccessibleName(screen.code + QLatin1Char(' ') + screen.title);
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key only: a mouse click gives no focus, so it leaves no thick focus
    // border behind.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the card when the pointer enters or leaves; the underMouse() fill in
    // paintEvent would go stale without it.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { Screens::navigateToScreen(this, _screen.id); });
}

void OVMenuTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel inset puts a 1-pixel pen on pixel centres, so the border is sharp and not cut
    // off at the widget's edge.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor fill = OVColors::surface();
    if (isDown())
        fill = OVColors::primaryContainer();
    else if (underMouse())
        fill = QColor(0xEE, 0xF3, 0xFB);
    QPainterPath card;
    card.addRoundedRect(outer, 12, 12);
    p.fillPath(card, fill);
    p.setPen(QPen(hasFocus() ? OVColors::primary() : QColor(0xDF, 0xE2, 0xEB), hasFocus() ? 2 : 1));
    p.drawPath(card);

    // Top row: the code at the left, the icon at the right.
    const int pad = 8;
    const int iconSize = 24;
    const QRect top(pad, pad, width() - 2 * pad, iconSize);
    QFont codeFont = font();
    codeFont.setPixelSize(14);
    codeFont.setWeight(QFont::DemiBold);
    p.setFont(codeFont);
    p.setPen(OVColors::onSurface());
    // Leaves room for the icon and a gap of 4: in a tile 180 wide, top is 164 wide and the code is
    // elided at 136.
    const QRect codeRect = top.adjusted(0, 0, -iconSize - 4, 0);
    p.drawText(codeRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(codeFont).elidedText(_screen.code, Qt::ElideRight, codeRect.width()));
    // QRect::right() is left + width - 1, hence the + 1: in a tile 180 wide it is 171, and the
    // icon starts at 148 and ends at 171.
    p.drawPixmap(QRect(top.right() - iconSize + 1, top.top(), iconSize, iconSize),
                 OVIcons::pixmap(_screen.icon, OVColors::primary(), iconSize, devicePixelRatioF()));

    // Below: the title in a box of its own that fills the rest of the tile.
    const QRectF inner(pad, top.bottom() + 1 + 6, width() - 2 * pad, height() - top.bottom() - 1 - 6 - pad);
    // top.bottom() is 31, so a tile 140 high leaves a box of 94, and one of 46 or less leaves
    // none; the title is then skipped.
    if (inner.height() <= 0)
        return;
    QPainterPath box;
    box.addRoundedRect(inner, 8, 8);
    p.fillPath(box, OVColors::secondaryContainer().lighter(106));
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    p.setFont(titleFont);
    p.setPen(OVColors::onSurface());
    p.drawText(inner.adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _screen.title);
}

int OVMenu::columnsFor(int windowWidth)
{
    // Whole columns only: 359 pixels give 1 and 360 give 2. Below 180 the division gives 0, which
    // max raises to 1.
    return std::max(1, windowWidth / 180);
}

OVMenu::OVMenu(const QList<Screen> &entries, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    _grid = new TileGrid([](QSize window) { return columnsFor(window.width()); },
                         [](QSize) { return 7.0 / 6.0; }, QMargins(16, 8, 16, 8), 8, this);
    col->addWidget(_grid);
    const auto &staff = StaffManager::instance().staff();
    for (const Screen &s : entries)
        if (Screens::isVisible(s, staff))
            _grid->addTile(new OVMenuTile(s));
}

QList<OVMenuTile *> OVMenu::tiles() const
{
    QList<OVMenuTile *> out;
    for (QWidget *w : _grid->tiles())
        if (auto *t = qobject_cast<OVMenuTile *>(w))
            out.append(t);
    return out;
}

int OVMenu::columnCount() const { return _grid->columnCount(); }

DashboardMenu::DashboardMenu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardMenu"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    // The content takes the viewport's width, which matters because the horizontal scroll bar is
    // switched off.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(_scroll);

    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 8);
    list->setSpacing(0);
    const auto &groups = Screens::groups();
    for (int i = 0; i < groups.size(); ++i) {
        auto *header = new OVMenuHeader(groups[i].header, content);
        auto *menu = new OVMenu(*groups[i].entries, content);
        _headers.append(header);
        _menus.append(menu);
        list->addWidget(header);
        list->addWidget(menu);
        // Dividers stand between groups, so three groups get two. A group with no visible entry
        // still gets its header and its divider.
        if (i + 1 < groups.size()) {
            auto *divider = new QFrame(content);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(QStringLiteral("color: #DFE2EB;"));
            list->addWidget(divider);
        }
    }
    list->addStretch(1);
    _scroll->setWidget(content);
    // Focus given to the menu goes to the first card of the first group that has one; with no
    // cards at all, no proxy is set.
    for (OVMenu *m : _menus)
        if (!m->tiles().isEmpty()) {
            setFocusProxy(m->tiles().first());
            break;
        }
}

OVMenuTile *DashboardMenu::tile(const QString &routeKey) const
{
    // Searches only the cards that were made, so an entry hidden from this staff member is not
    // found.
    for (OVMenu *m : _menus)
        for (OVMenuTile *t : m->tiles())
            if (t->screen().id == routeKey)
                return t;
    return nullptr;
}

#include "moc_dashboard_menu.cpp"
