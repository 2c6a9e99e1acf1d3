/*
 * Shows one doctor's attendance figures and reads them again on request. The constructor fixes the
 * year and the staff name, sets the colours and calls load(); the floating button calls load()
 * too. Each reply goes through N60Result::fromJson into _result, and showResult() then replaces
 * the shown content with a heading and a card of rows. The year serves both as a key in the reply
 * and as a text in the rows, so both must come from _year.
 */
#include "ui/screens/n60/n60.h"

#include "ui/core/ui/ov_section_heading.h"
#include "models/legacy/navigation.h"
#include "services/core/service_core.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_lazy_column.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/form_page/form_data.h"
#include "utils/clock.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// These names are also keys in the reply, and their calendar order decides which month fromJson
// picks, so neither spelling nor order is free to change.
const QStringList N60::kMonths = {
    QStringLiteral("Ιανουάριος"), QStringLiteral("Φεβρουάριος"), QStringLiteral("Μάρτιος"), QStringLiteral("Απρίλιος"),
    QStringLiteral("Μάιος"),      QStringLiteral("Ιούνιος"),     QStringLiteral("Ιούλιος"), QStringLiteral("Αύγουστος"),
    QStringLiteral("Σεπτέμβριος"), QStringLiteral("Οκτώβριος"),  QStringLiteral("Νοέμβριος"), QStringLiteral("Δεκέμβριος"),
};
const QString N60::kNoMonth = QStringLiteral("Δεν βρέθηκε έγκυρος μήνας στα δεδομένα.");
const QString N60::kNoData = QStringLiteral("Δεν βρέθηκαν δεδομένα");

namespace {

const QColor kN60Background(0xEA, 0xE8, 0xE9);
const QColor kN60Card(0xF6, 0xF3, 0xF2);

QLabel *n60Label(const QString &text, int pixelSize, QWidget *parent)
{
    QLabel *label = ovTextLabel(text, pixelSize, std::nullopt, parent);
    label->setWordWrap(true);
    return label;
}

QWidget *n60Row(const N60Data &row, const QString &month, int year, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *col = new QVBoxLayout(item);
    col->setContentsMargins(16, 8, 16, 8);
    col->setSpacing(2);
    col->addWidget(n60Label(row.entry, 16, item));
    // One arg() call with all six texts fills the places in a single pass, so a "%1" inside the
    // notes is left as it is; chained calls could replace it.
    const QString subtitle = QStringLiteral("Μήνας (%1): %2\nΈτος (%3): %4\nΥπόλοιπο: %5\nΕπισημάνσεις: %6")
                                 .arg(month, QString::number(row.monthValue), QString::number(year),
                                      QString::number(row.yearValue), QString::number(row.balance), row.notes);
    QLabel *sub = n60Label(subtitle, 14, item);
    sub->setObjectName(QStringLiteral("n60Subtitle"));
    // A list subtitle: the on-surface colour at 65 %, readable on the card.
    QColor subtitleColour = OVColors::onSurface();
    subtitleColour.setAlphaF(0.65f);
    QPalette p = sub->palette();
    p.setColor(QPalette::WindowText, subtitleColour);
    sub->setPalette(p);
    col->addWidget(sub);
    return item;
}

} // namespace

N60Result N60Result::fromJson(const Json &rows, int year)
{
    json::expectArray(rows);
    N60Result out;
    // Leaves before front(), which needs at least one row; the month stays "".
    if (rows.empty())
        return out;
    const Json &first = json::expectObject(rows.front());
    // Only the first row is searched. If it names both Φεβρουάριος and Μάρτιος, the earlier one
    // wins and is then required of every row.
    for (const QString &m : N60::kMonths)
        if (json::find(first, json::str(m))) {
            out.month = m;
            break;
        }
    if (out.month.isEmpty())
        json::formatFailure(N60::kNoMonth);
    const std::string yearKey = std::to_string(year);
    const std::string monthKey = json::str(out.month);
    for (const Json &r : rows) {
        const Json &row = json::expectObject(r);
        // The values follow the member order of N60Data: entry, year, month, notes, balance. The
        // three figures share one type, so swapping them would still compile.
        out.rows.append({json::text(row, "Εγγραφή παρουσιολογίου"), json::requiredInt(row, yearKey),
                         json::requiredInt(row, monthKey), json::text(row, "Επισημάνσεις"), json::requiredInt(row, "Υπόλοιπο")});
    }
    return out;
}

// Year and name are const: a page left open over New Year keeps asking for the year it was opened
// in. Without a staff name the text is "".
N60::N60(QWidget *parent)
    : FormPage(QStringLiteral("N60"), QString(), parent), _year(Clock::now().date().year()),
      _staffName(service::staffName().value_or(QString()))
{
    scaffold()->titleLine()->hide();
    // One colour behind bar, heading and card alike.
    QPalette pal = scaffold()->palette();
    pal.setColor(QPalette::Window, kN60Background);
    scaffold()->setPalette(pal);
    scaffold()->setAutoFillBackground(true);
    setCardTint(kN60Background);
    formScroll()->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, #formContent { background: %1; }")
                                    .arg(kN60Background.name()));
    _refresh = addFloatingButton(QStringLiteral("refresh"), QStringLiteral("Ανανέωση"), false);
    // Keeps the refresh button there when no form could be shown, so a failed load can be
    // repeated.
    keepFloatingButtonsWithoutForm(true);
    connect(_refresh, &QToolButton::clicked, this, [this] { load(); });
    load();
}

void N60::load()
{
    // The name goes through queryValue() before it joins the address. _result is assigned only
    // once the whole reply has been read, and the view is rebuilt after that.
    loadReference(QStringLiteral("/screen/n60?staffName=") + service::queryValue(_staffName), [this](const Json &rows) {
        _result = N60Result::fromJson(rows, _year);
        showResult();
    });
}

void N60::showResult()
{
    // On the first reply this is null and the delete does nothing. Later it takes the old heading,
    // card and rows along as children, and removes them from the form's layout.
    delete _content;
    _content = new QWidget(formContent());
    auto *col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QLabel *heading = n60Label(QStringLiteral("Παρουσιολόγιο ") + _staffName, 16, _content);
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    auto *card = new QFrame(_content);
    card->setObjectName(QStringLiteral("n60Card"));
    card->setStyleSheet(QStringLiteral("#n60Card { background: %1; border-radius: 12px; } #n60Divider { background: #D0CCCB; }")
                            .arg(kN60Card.name()));
    card->setMinimumHeight(200);
    auto *list = new QVBoxLayout(card);
    list->setContentsMargins(0, 8, 0, 8);
    list->setSpacing(0);
    if (_result.rows.isEmpty()) {
        QLabel *none = n60Label(kNoData, 14, card);
        none->setAlignment(Qt::AlignCenter);
        list->addWidget(none, 1);
    }
    // Takes the spare height of the card, so that a few rows are not spread over it.
    if (!_result.rows.isEmpty())
        list->addStretch(1);
    // Rows are made as they are scrolled to.
    new OVLazyColumn(formScroll(), list, 0, _result.rows.size(), [this, card](qsizetype i) -> QList<QWidget *> {
        // The count was fixed above, but rows are read from _result when they are made, so whoever
        // changes _result must call showResult() at once, as load() does.
        QList<QWidget *> out;
        // A divider goes above each row but the first: three rows have two dividers.
        if (i > 0) {
            auto *divider = new QFrame(card);
            divider->setObjectName(QStringLiteral("n60Divider"));
            divider->setFixedHeight(1);
            out << divider;
        }
        out << n60Row(_result.rows.at(i), _result.month, _year, card);
        return out;
    });
    col->addWidget(card, 1);
    formLayout()->addWidget(_content, 1);
}

// The optional id is ignored, and each opening makes a new page without a parent, left to the
// caller.
static const ScreenRoute n60Route(QStringLiteral("n60"), [](std::optional<qint64>) -> QWidget * { return new N60; });

#include "moc_n60.cpp"
