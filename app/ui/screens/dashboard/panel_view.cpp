/*
 * Keeps one page at a time current in a stacked layout: the ring, an error view or a record page.
 * showLoading(), showFailure() and beginRecord() each build a fresh page, set _error and _record
 * to match it, and pass it to show(). A derived panel starts loadRecord(), which ends either in
 * showFailure() or in the panel's own draw method; that method calls beginRecord() and fills the
 * layout it gets back.
 */
#include "ui/screens/dashboard/panel_view.h"

#include "ui/core/ui/ov_page_swap.h"
#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_error.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

PanelView::PanelView(QWidget *parent) : QWidget(parent), _stack(new QStackedLayout(this))
{
    // The stack is made in the initializer list, so the ring is already up when a derived
    // constructor starts its load.
    showLoading();
}

QLabel *PanelView::label(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    return ovTextLabel(text, pixelSize, weight, parent);
}

QLabel *PanelView::heading(const QString &text, int pixelSize, QWidget *parent)
{
    return label(text, pixelSize, QFont::DemiBold, parent);
}

// Hides QWidget::show() by name: inside this class the widget's own show() needs the QWidget::
// prefix.
void PanelView::show(QWidget *page, Shows kind)
{
    ovSwapPage(_stack, _page, page);
    _shows = kind;
}

void PanelView::showLoading()
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(8, 8, 8, 8);
    col->addWidget(new OVLoadingIndicator(box), 1, Qt::AlignCenter);
    // A QPointer clears itself only when its widget is deleted; resetting both here makes
    // errorView() and recordView() null at once.
    _error = nullptr;
    _record = nullptr;
    show(box, Shows::Loading);
}

void PanelView::showFailure(const Error &error)
{
    auto *view = new OVError(error);
    _error = view;
    _record = nullptr;
    show(view, Shows::Failure);
}

QVBoxLayout *PanelView::beginRecord(QWidget *topBar)
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (topBar) {
        topBar->setParent(page);
        outer->addWidget(topBar);
        auto *divider = new QFrame(page);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setStyleSheet(QStringLiteral("color: #DFE2EB;"));
        outer->addWidget(divider);
    }

    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    auto *viewport = new QWidget;
    auto *centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(viewport);
    column->setObjectName(QStringLiteral("panelColumn"));
    column->setMaximumWidth(720);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With 1000 pixels of width the column stops at 720 and the two stretches share the other 280,
    // 140 on each side. In a narrower panel they shrink to nothing.
    centre->addStretch(0);
    centre->addWidget(column, 1, Qt::AlignTop);
    centre->addStretch(0);
    scroll->setWidget(viewport);

    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(8);
    _error = nullptr;
    // The column, not the page: recordView() leaves out the top bar and the divider.
    _record = column;
    show(page, Shows::Record);
    return col;
}

#include "moc_panel_view.cpp"
