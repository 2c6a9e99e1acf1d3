/*
 * Builds the lines, buttons and role text from which dataset cards and detail pages are put
 * together. Widgets are made without a parent and pass to whoever lays them out, so button
 * handlers look up their page only when clicked. The case buttons are made enabled for any code;
 * the detail variant then disables them when the row has none.
 */
#include "ui/screens/dataset_card_parts.h"

#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/ui/ov_plain_text.h"
#include "ui/core/ui/ov_write_guard.h"

#include "registry.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_elided_label.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "ui/xreostika/widgets/xreostika_guard.h"
#include "utils/utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

// The layout is already installed on the card, so a widget added to lines becomes the card's
// child. The caller has to place or delete the card; the struct owns nothing.
CardColumn cardColumn()
{
    auto *card = new QWidget;
    auto *lines = new QVBoxLayout(card);
    lines->setContentsMargins(0, 0, 0, 0);
    return {card, lines};
}

QLabel *cardText(const QString &text, bool bold, int pixelSize)
{
    return ovTextLabel(text, pixelSize, bold ? QFont::Bold : QFont::Normal);
}

QWidget *cardRow(const char *icon, const char *title, const QString &value, QRgb colour)
{
    return new BuildRow(QString::fromLatin1(icon), QString::fromUtf8(title), value, 13, false, false, QColor::fromRgba(colour));
}

QWidget *cardHalves(QWidget *left, QWidget *right)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // With their width hints ignored, both sides follow the equal stretch factors alone. Under the
    // default policy a long text on one side would take room from the other.
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return line;
}

// The labels get their parent here because a bare layout cannot own widgets until it is installed.
// The caller must put the returned layout into the layout of that same parent, or the labels stay
// unplaced children.
QHBoxLayout *cardIconTextRow(QWidget *parent, const QString &icon, const QColor &color, int iconSize, const QString &text,
                             int pixelSize, int maxLines, bool bold)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(OVIcons::label(icon, color, iconSize, parent), 0, Qt::AlignTop);
    auto *label = new OVElidedLabel(text, maxLines, parent);
    label->setObjectName(QStringLiteral("DataSetCardText"));
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    row->addWidget(label, 1);
    return row;
}

QWidget *cardIconText(const QString &icon, const QColor &color, int iconSize, const QString &text, int pixelSize,
                      int maxLines, bool bold)
{
    auto *line = new QWidget;
    // The line is both the parent of the labels and the owner of the layout, which meets the
    // ownership rule of cardIconTextRow.
    line->setLayout(cardIconTextRow(line, icon, color, iconSize, text, pixelSize, maxLines, bold));
    return line;
}

QWidget *cardDivider(const QString &colour)
{
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return rule;
}

QString cardOrNa(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

QString cardCaseText(const QString &patient, const QString &npsCode)
{
    return patient + QStringLiteral(" (") + npsCode + QLatin1Char(')');
}

// Keeps the whole value in _full and shows a cut copy in the label, so widening the line can bring
// back text that an earlier, narrower width removed. Without a caption no label is made and
// _caption stays null, which caption() reports as an empty string.
CardLine::CardLine(const QString &caption, const QString &value, bool boldValue, QWidget *parent)
    : QWidget(parent), _full(value)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (!caption.isEmpty()) {
        _caption = cardText(caption, true);
        row->addWidget(_caption);
    }
    _value = cardText(QString(), boldValue);
    // An explicit minimum of 1 and the ignored width hint let the label become narrower than its
    // text. They also keep elide() from changing the layout: a new text cannot ask for another
    // width and so cause a further resize.
    _value->setMinimumWidth(1);
    _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The tooltip carries the whole value, since the label may show only part of it.
    _value->setToolTip(ovplain::toolTip(value));
    row->addWidget(_value, 1);
    elide();
}

QString CardLine::caption() const { return _caption ? _caption->text() : QString(); }

QString CardLine::shownValue() const { return _value->text(); }

// Qt lets the installed layout handle the resize before this handler runs, so the value label
// already has its new width when the text is cut again.
void CardLine::resizeEvent(QResizeEvent *) { elide(); }

void CardLine::elide()
{
    // Before the first layout the label has no width yet: show it whole.
    _value->setText(ovElidedLine(_value->fontMetrics(), _full, _value->width()));
}

QPushButton *cardButton(const QString &icon, const QColor &colour, const QString &text)
{
    auto *button = new QPushButton(OVIcons::icon(icon, colour, 20), text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *cardButtonColumn(const QList<QPushButton *> &buttons)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    column->addWidget(cardDivider(QStringLiteral("#C8C8C8")));
    for (QPushButton *b : buttons)
        column->addWidget(b, 0, Qt::AlignHCenter);
    return box;
}

namespace {

// The page a card or detail element sits on: dialogs belong to it, and
// nothing shows once it has closed.
QWidget *cardPartsPageOf(QWidget *w)
{
    // The search starts at the widget itself and stops at the nearest list or detail page. A
    // widget that sits on neither is returned as it is, so the result is null only for a null
    // argument.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<ListScreen *>(p) || qobject_cast<DetailScreen *>(p))
            return p;
    }
    return w;
}

} // namespace

QPushButton *cardLinkButton(const QString &icon, const QColor &colour, const QString &text, CardOpener opener,
                            const QString &link)
{
    QPushButton *button = cardButton(icon, colour, text);
    QObject::connect(button, &QPushButton::clicked, button, [button, opener, link] {
        // The page is looked up at click time because the button has no parent yet when it is
        // made. The link is captured by value, so the button does not depend on the row it came
        // from.
        QWidget *page = cardPartsPageOf(button);
        switch (opener) {
        case CardOpener::Pdf:
            Utils::openPdf(page, link);
            break;
        case CardOpener::DocToPdf:
            Utils::convertDocToPDFandOpen(page, link);
            break;
        case CardOpener::Image:
            Utils::openImage(page, link);
            break;
        }
    });
    return button;
}

void startCaseDebitNote(const QString &npsCode)
{
    // The flow reports through the UI host and outlives the calling page.
    registry().get<XreostikaViewModel>()->createNewXreostiko(npsCode);
}

QPushButton *caseDischargeButton(const QString &npsCode)
{
    QPushButton *button = cardButton(QStringLiteral("door_front"), QColor(0xFF1B5BBB), kCaseDischargeText);
    button->setObjectName(QStringLiteral("CaseDischarge"));
    // The button is the connection's context as well as its sender, so the handler goes away with
    // it.
    QObject::connect(button, &QPushButton::clicked, button, [button, npsCode] { N908DischargeScreen::open(button, npsCode); });
    return button;
}

QPushButton *caseDebitNoteButton(const QString &npsCode)
{
    QPushButton *button = cardButton(QStringLiteral("playlist_add"), QColor(0xFF1B5BBB), kCaseDebitNoteText);
    button->setObjectName(QStringLiteral("CaseDebitNote"));
    // The write itself is only the inner lambda, which holds its own copy of the code. It is
    // handed to ovGuardWrite, and that result to xreostikaGuardWhileRunning, so a click is not
    // wired straight to startCaseDebitNote.
    xreostikaGuardWhileRunning(ovGuardWrite(button, button, [npsCode] { startCaseDebitNote(npsCode); }));
    return button;
}

void disableWithoutCode(QPushButton *button)
{
    button->setEnabled(false);
    button->setToolTip(QStringLiteral("Η εγγραφή δεν έχει Κωδικό ΝΠΣ."));
}

// The buttons are returned inside one box, so the caller gets a list with a single widget whether
// there are one or two buttons.
QList<QWidget *> caseDetailButtons(const Json &row, bool withDischarge)
{
    const QString code = json::textFormOf(row, "Κωδικός ΝΠΣ*");
    QList<QPushButton *> buttons;
    if (withDischarge)
        buttons << caseDischargeButton(code);
    buttons << caseDebitNoteButton(code);
    // A code of blanks counts as missing, so "  " disables the buttons just as "" does. The
    // trimming is for this test only: the buttons keep the code as the row gives it.
    if (code.trimmed().isEmpty()) {
        for (QPushButton *b : buttons)
            disableWithoutCode(b);
    }
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    for (QPushButton *b : buttons)
        column->addWidget(b, 0, Qt::AlignHCenter);
    return {box};
}

namespace {

struct CaseRoleColumn {
    const char *field;
    const char *role;
};

// In this order: the first match names the role.
const CaseRoleColumn kCaseRoleColumns[] = {
    {"attendingDoctorEmail", "Θεράπων"},
    {"curatorDoctorEmail", "Υπεύθυνος επιμελητής"},
    {"supervisorDoctorEmail", "Επιθεωρητής"},
    {"communicationDoctorEmail", "Υπόχρεος επικοινωνίας"},
    {"cooperationDoctorEmail", "Συνεργάτης"},
    {"admitionDoctorEmail", "Ιατρός εισαγωγής"},
};

} // namespace

// Compares the user's e-mail with the role columns in table order and stops at the first match. A
// user who is both attendingDoctorEmail and supervisorDoctorEmail gets "Θεράπων", because that
// column stands first; reordering the table changes the role shown. The comparison is
// case-sensitive, so a different spelling of the same address gives no role.
QString caseRoleOf(const DataSetRow &row, const QString &me)
{
    // Without an e-mail every empty column would match.
    if (me.isEmpty())
        return QString();
    for (const CaseRoleColumn &c : kCaseRoleColumns) {
        if (row.text(QString::fromLatin1(c.field)) == me)
            return QString::fromUtf8(c.role);
    }
    return QString();
}

} // namespace legacy

#include "moc_dataset_card_parts.cpp"
