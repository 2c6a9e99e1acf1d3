#pragma once

// Pieces the dataset cards share beside the kit's BuildRow: the card's
// column of lines, a plain one-line text, two parts of a line in equal
// halves, an icon with a text that ends in an ellipsis, a divider, a text
// made "N/A" when empty, a caption-and-value line cut with an ellipsis, the
// divider with its centred buttons, the buttons that open a
// row's stored document, and the two case actions (discharge page and debit
// note) that the hospitalization cards and details start for an NPS code.

#include <QColor>
#include <QHBoxLayout>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "models/legacy/dataset/data_set_row.h"

class QLabel;
class QVBoxLayout;

namespace legacy {

// A card's content: a column of lines without margins.
struct CardColumn {
    QWidget *card;
    QVBoxLayout *lines;
};
CardColumn cardColumn();
// A plain text on one line; a pixel size of 0 keeps the font's.
QLabel *cardText(const QString &text, bool bold = false, int pixelSize = 0);
// The kit's card line at 13 pixels: icon, bold title, value cut with an
// ellipsis.
QWidget *cardRow(const char *icon, const char *title, const QString &value, QRgb colour);
// The two widgets side by side, each in half of the line.
QWidget *cardHalves(QWidget *left, QWidget *right);
// An icon and a text at a pixel size; a text that does not fit in maxLines
// lines is cut (one line: with an ellipsis). The label keeps the whole text.
// The same line as layout of labels owned by parent, for a card built by the
// hundred, where a widget per line costs more than the rest of the card.
QHBoxLayout *cardIconTextRow(QWidget *parent, const QString &icon, const QColor &color, int iconSize, const QString &text,
                             int pixelSize, int maxLines = 1, bool bold = false);
QWidget *cardIconText(const QString &icon, const QColor &color, int iconSize, const QString &text, int pixelSize,
                      int maxLines = 1, bool bold = false);
// A thin horizontal rule in a stylesheet colour.
QWidget *cardDivider(const QString &colour = QStringLiteral("#BDBDBD"));
// The text, or "N/A" when it is empty.
QString cardOrNa(const QString &text);
// A case as the cards name it: "patient (NPS code)".
QString cardCaseText(const QString &patient, const QString &npsCode);

// A bold caption (none when empty) followed by the value on one line, the
// value cut with an ellipsis at the card's width.
class CardLine : public QWidget {
    Q_OBJECT
public:
    CardLine(const QString &caption, const QString &value, bool boldValue = false, QWidget *parent = nullptr);
    QString caption() const;
    QString value() const { return _full; }
    QString shownValue() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QLabel *_caption = nullptr;
    QLabel *_value = nullptr;
    QString _full;
};

// A card button with a coloured icon.
QPushButton *cardButton(const QString &icon, const QColor &colour, const QString &text);
// A divider, then the buttons centred, one above the other.
QWidget *cardButtonColumn(const QList<QPushButton *> &buttons);

// Which opener of Utils a link button starts.
enum class CardOpener { Pdf, DocToPdf, Image };
// A button that opens the row's link with the opener; the opener reports its
// own failures, on the page the button is on.
QPushButton *cardLinkButton(const QString &icon, const QColor &colour, const QString &text, CardOpener opener,
                            const QString &link);

// The debit note of a case, started without waiting.
void startCaseDebitNote(const QString &npsCode);
inline const QString kCaseDischargeText = QStringLiteral("Εξιτήριο");
inline const QString kCaseDebitNoteText = QStringLiteral("Δημιουργία νέου χρεωστικού");
// The two buttons for a case code, by name "CaseDischarge" and "CaseDebitNote".
QPushButton *caseDischargeButton(const QString &npsCode);
QPushButton *caseDebitNoteButton(const QString &npsCode);
// A detail card's button for a row without a code: disabled, saying why.
void disableWithoutCode(QPushButton *button);
// A detail card's case buttons for the row's "Κωδικός ΝΠΣ*" as text (a number
// in its digits); disabled without a code.
QList<QWidget *> caseDetailButtons(const Json &row, bool withDischarge);

// The signed-in user's role in a hospitalization case: the first of the
// row's role e-mails (attending, curator, supervisor, communication,
// cooperation, admission) that equals the user's, exactly; "" for none and
// for a user without an e-mail.
QString caseRoleOf(const DataSetRow &row, const QString &me);

} // namespace legacy
