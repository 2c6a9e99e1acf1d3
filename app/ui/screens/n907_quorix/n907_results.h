#pragma once

// The laboratory results of a search, grouped for reading: one block per
// request day and NPS code (days newest first, codes in first-seen order),
// inside it the test categories in first-seen order, then the tests.

#include "utils/http_client.h"
#include "utils/json.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QStyledItemDelegate>

// One result row of the reply; null columns read as "".
struct N907 {
    QString hospNpsCode, laboratoryResultDate, laboratoryResultValue, labEvaluation, laboratoryTestName,
        labCategoryName, labCategoryIncludeToDocument, resultPdfLink;

    // Every column must be text or null.
    static N907 fromJson(const Json &row);
};

// One line of the shown results.
struct N907Line {
    enum class Kind { Header, Subheader, Item };
    Kind kind = Kind::Item;
    QString title;
    QString result;     // items: the PDF link when there is one, else the value
    QString evaluation; // items
    QColor colour;      // items
    int block = 0;      // the day-and-code block it belongs to
    bool lastBlock = false;
    bool fileLink = false; // the result is a stored document: a file button
};

namespace n907 {

// The colour of an evaluation; black for a text the table does not hold.
QColor evaluationColour(const QString &evaluation);
// Whether a result opens from the document store: it begins with the Drive
// prefix and its parsed host is the prefix's host exactly.
bool isStoredDocument(const QString &link);
// The rows of a 200 reply's "responseEntity"."entity", read by the legacy rule.
QList<N907> readRows(const HttpResponse &reply);
// The lines of the rows; a request date that is not "dd/MM/yyyy HH:mm:ss" fails.
QList<N907Line> group(const QList<N907> &rows);

} // namespace n907

class N907ResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LineRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setLines(QList<N907Line> lines);
    const QList<N907Line> &lines() const { return _lines; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<N907Line> _lines;
};

// Paints the lines: tinted blocks with a rule under each but the last, bold
// centred headers, red subheaders, tests in their evaluation's colour with
// the result (or a file button) on the right.
class N907ResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where an item's file button is drawn within its row.
    static QRect fileButtonRect(const QRect &row);
};
