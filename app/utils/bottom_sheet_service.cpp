/*
 * Turns the JSON result of server steps into a sheet of cards and puts it over the current window.
 * The sheet's constructor first reads the records into _lines, through stepName and stepMessage,
 * and then builds its cards from that list, so lines() and the cards share one source. The grip at
 * the top finds the modal through its parents and sets the height there as it is dragged.
 * showExecutionResultSheet joins sheet and modal and returns at once.
 */
#include "utils/bottom_sheet_service.h"

#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/ui/ov_shown_text.h"
#include "utils/shown_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The first key that is present and not null decides, even when its value has no text form: the
// result is then empty text, neither a later key nor the fallback. With {"StepName": null, "Code":
// "A1"} the step's name is A1.
QString firstText(const Json &record, std::initializer_list<const char *> keys, const QString &fallback)
{
    for (const char *k : keys) {
        const Json *v = json::find(record, k);
        if (v && !v->is_null())
            return json::textForm(*v).value_or(QString());
    }
    return fallback;
}

QWidget *lineCard(const ExecutionResultSheet::Line &line, QWidget *parent)
{
    auto *c = new QFrame(parent);
    // The style sheet selects by this name, so the border and background stay on the card; a bare
    // rule would also reach the labels inside it.
    c->setObjectName(QStringLiteral("ovResultCard"));
    c->setStyleSheet(QStringLiteral("#ovResultCard { background: white; border-radius: 12px; border: 1px solid %1; }")
                         .arg(OVColors::surfaceVariant().name()));
    auto *row = new QHBoxLayout(c);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(16);
    const QColor colour = line.isError ? OVColors::red700() : OVColors::blue();
    row->addWidget(OVIcons::label(line.isError ? QStringLiteral("error") : QStringLiteral("info"), colour, 24, c),
                   0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    auto *name = new QLabel(c);
    // A label left to guess the format would render server text that looks like HTML as markup.
    name->setTextFormat(Qt::PlainText);
    QFont nf = name->font();
    nf.setPixelSize(16);
    name->setFont(nf);
    name->setWordWrap(true);
    ovShowText(name, line.name);
    auto *msg = new QLabel(c);
    msg->setTextFormat(Qt::PlainText);
    msg->setWordWrap(true);
    ovShowText(msg, line.message);
    QPalette mp = msg->palette();
    mp.setColor(QPalette::WindowText, OVColors::onSurfaceVariant());
    msg->setPalette(mp);
    col->addWidget(name);
    col->addWidget(msg);
    row->addLayout(col, 1);
    return c;
}

// The grip of a sheet: dragging it changes the sheet's height.
class Grip : public QWidget {
public:
    explicit Grip(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(22);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(OVColors::outline());
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(width() / 2.0 - 16, 9, 32, 4), 2, 2);
    }
    // Needs the sheet to be a direct child of the modal, two parents up from the grip; otherwise
    // the drag does nothing. The pointer is measured from the modal's top while the sheet rises
    // from its bottom: at y 200 of 800 the factor is 1 - 200/800 = 0.75. qMax keeps a modal of no
    // height from dividing by zero.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        auto *modal = qobject_cast<OVModal *>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
        if (!modal || !(e->buttons() & Qt::LeftButton))
            return;
        const qreal y = mapTo(modal, e->position().toPoint()).y();
        modal->setHeightFactor(1.0 - y / qMax(1, modal->height()));
    }
};

} // namespace

QString ExecutionResultSheet::stepName(const Json &record)
{
    return firstText(record, {"StepName", "stepName", "Code", "code"}, QStringLiteral("Unknown Step/Code"));
}

QString ExecutionResultSheet::stepMessage(const Json &record)
{
    return firstText(record, {"StepMessage", "stepMessage", "Message", "message"}, QString());
}

ExecutionResultSheet::ExecutionResultSheet(const Json &result, const QString &title, QWidget *parent) : QWidget(parent)
{
    for (const auto &[key, isError] : {std::pair{"Errors", true}, std::pair{"Info", false}}) {
        const Json *list = json::find(result, key);
        if (!list || !list->is_array())
            continue;
        for (const Json &rec : *list)
            if (rec.is_object())
                _lines.append({isError, stepName(rec), stepMessage(rec)});
    }

    setObjectName(QStringLiteral("ovSheet"));
    // A plain QWidget subclass does not paint a style sheet's background without this.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ovSheet { background: %1; border-top-left-radius: 28px; border-top-right-radius: 28px; }")
                      .arg(OVColors::pageBackground().name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new Grip(this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 0, 16, 16);
    col->setSpacing(8);
    col->addWidget(ovTextLabel(title, 22, std::nullopt, content));
    // A reply may hold any number of steps: their head is shown.
    for (const Line &l : _lines.first(qMin(_lines.size(), kShownTextLines)))
        col->addWidget(lineCard(l, content));
    // _lines keeps the records beyond the limit too; the closing text follows the cards only when
    // some were left out.
    if (_lines.size() > kShownTextLines)
        col->addWidget(ovTextLabel(kShownTextCut, 14, std::nullopt, content));
    col->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

void BottomSheetService::showExecutionResultSheet(const Json &result)
{
    // Without a host, navigator or page stack there is nothing to lay the sheet over, so the
    // result is dropped.
    UiHost *host = UiHost::current();
    Navigator *nav = host ? host->navigator() : nullptr;
    if (!nav || !nav->stack())
        return;
    auto *sheet = new ExecutionResultSheet(result, QStringLiteral("Εισαγωγή"));
    auto *modal = new OVModal(nav->stack()->window(), sheet, OVModal::Placement::Bottom, true);
    modal->setHeightLimits(0.4, 0.95);
    modal->setHeightFactor(0.6);
}

#include "moc_bottom_sheet_service.cpp"
