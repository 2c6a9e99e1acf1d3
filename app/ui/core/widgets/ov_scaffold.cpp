/*
 * Builds a page's frame once, as a column, and afterwards adjusts only what depends on where the
 * page stands and how large it is. Both constructors end in build(), which places the bar, title
 * line, header, card and bottom bar from top to bottom. The floating button stays outside that
 * column and is placed by hand over it, on show and on each resize. Whether the back button shows
 * is asked of the Navigator on each show.
 */
#include "ui/core/widgets/ov_scaffold.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_field_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

OVScaffold::OVScaffold(const QString &title, QWidget *body, QWidget *parent) : OVScaffold(title, body, Parts(), parent) {}

OVScaffold::OVScaffold(const QString &title, QWidget *body, Parts parts, QWidget *parent) : QWidget(parent)
{
    build(title, body, parts);
}

void OVScaffold::build(const QString &title, QWidget *body, const Parts &parts)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OVColors::pageBackground());
    setPalette(pal);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ovTopBar"));
    bar->setFixedHeight(64);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 8, 12, 8);
    row->setSpacing(4);
    _back = ovIconButton(QStringLiteral("arrow_back"), OVColors::onSurface(), 24, bar);
    _back->setToolTip(QStringLiteral("Πίσω"));
    // Reached with Tab, but a click on it does not take the focus from a field in the body.
    _back->setFocusPolicy(Qt::TabFocus);
    _back->hide();
    // The navigator is asked again at the click, since the page's position may have changed since
    // the last show. With no navigator, or with the page at index 0, the click does nothing.
    connect(_back, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            if (QWidget *page = nav->pageOf(this); page && nav->indexOf(page) > 0)
                nav->close(page);
    });
    row->addWidget(_back);
    row->addSpacing(8);
    const bool hasCode = !parts.code.isEmpty();
    _barTitle = new QLabel(hasCode ? parts.code : title, bar);
    _barTitle->setTextFormat(Qt::PlainText);
    QFont bf = _barTitle->font();
    bf.setPixelSize(hasCode ? 16 : 22);
    _barTitle->setFont(bf);
    row->addWidget(_barTitle, 1);
    // The bar takes over the actions as their parent; a null entry in the list is not allowed.
    for (QWidget *a : parts.actions) {
        a->setParent(bar);
        row->addWidget(a);
    }
    col->addWidget(bar);

    _titleLine = new QLabel(title, this);
    _titleLine->setTextFormat(Qt::PlainText);
    _titleLine->setAlignment(Qt::AlignCenter);
    _titleLine->setContentsMargins(8, 8, 8, 8);
    QFont tf = _titleLine->font();
    tf.setPixelSize(16);
    _titleLine->setFont(tf);
    _titleLine->setVisible(hasCode);
    col->addWidget(_titleLine);

    if (parts.header)
        col->addWidget(parts.header);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("ovBodyCard"));
    // HexArgb keeps the colour's alpha: a half-transparent white goes in as #80ffffff, where the
    // plain name would give #ffffff.
    _card->setStyleSheet(QStringLiteral("#ovBodyCard { background: %1; border-radius: 12px; }")
                             .arg(parts.cardColor.value_or(OVColors::card()).name(QColor::HexArgb)));
    auto *cardLay = new QVBoxLayout(_card);
    cardLay->setContentsMargins(4, 4, 4, 4);
    if (body)
        cardLay->addWidget(body);
    auto *cardHolder = new QVBoxLayout;
    cardHolder->setContentsMargins(4, 4, 4, 4);
    cardHolder->addWidget(_card);
    // The stretch of 1 gives the card's holder the height that the other rows leave.
    col->addLayout(cardHolder, 1);

    if (parts.bottomNavigationBar) {
        _bottom = parts.bottomNavigationBar;
        col->addWidget(_bottom);
    }
    if (parts.floatingActionButton) {
        _fab = parts.floatingActionButton;
        _fab->setParent(this);
        _fab->raise();
    }
}

void OVScaffold::updateBack()
{
    Navigator *nav = Navigator::of(this);
    QWidget *page = nav ? nav->pageOf(this) : nullptr;
    _back->setVisible(page && nav->indexOf(page) > 0);
}

// Done here and not in build(), when the page may not yet be in a navigator and has no final size.
void OVScaffold::showEvent(QShowEvent *)
{
    updateBack();
    placeFab();
}

void OVScaffold::resizeEvent(QResizeEvent *) { placeFab(); }

void OVScaffold::placeFab()
{
    if (!_fab)
        return;
    // The hint is raised to the minimum, then cut to the maximum, so the maximum wins if they
    // conflict.
    const QSize s = _fab->sizeHint().expandedTo(_fab->minimumSize()).boundedTo(_fab->maximumSize());
    const int bottom = _bottom ? _bottom->height() : 0;
    // 16 pixels from the right edge and from the bottom bar. On a page of 400 × 800 with a button
    // of 56 × 56 and a bar 80 high, it stands at x = 328, y = 648.
    _fab->setGeometry(width() - s.width() - 16, height() - bottom - s.height() - 16, s.width(), s.height());
    _fab->raise();
}

// The button is returned without a parent: the caller owns it until it is given one, as build()
// does with the actions.
QToolButton *ovLogoutButton(std::function<void()> onLogout, QObject *context)
{
    auto *button = new QToolButton;
    button->setIcon(OVIcons::icon(QStringLiteral("logout"), OVColors::onSurface()));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(QStringLiteral("Αποσύνδεση"));
    QObject::connect(button, &QToolButton::clicked, context, [onLogout = std::move(onLogout)] {
        // Calling an empty std::function would throw.
        if (onLogout)
            onLogout(); // started, not awaited
    });
    return button;
}

#include "moc_ov_scaffold.cpp"
