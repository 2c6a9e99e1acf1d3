/*
 * Turns the reply of a laboratory search into lines for a list and draws them. The reply goes
 * through readRows, which checks and copies the rows, then group, which gathers them into
 * day-and-code blocks and flattens these into header, subheader and item lines. The model holds
 * that flat list, and the delegate reads the lines from it directly instead of through roles. Each
 * line carries its block number and a last-block flag, from which sizeHint and paint derive extra
 * room and tint.
 */
#include "ui/screens/n907_quorix/n907_results.h"

#include "services/legacy/legacy_read.h"
#include "ui/core/themes/ov_icons.h"
#include "utils/config.h"
#include "utils/date_reader.h"
#include "utils/shown_text.h"
#include "utils/utils.h"

#include <QDateTime>
#include <QHash>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {

// Indexed by block number modulo three, so both tables need three entries. They share their
// colours and differ in alpha: 0x15 for the faint fill, 0x75 for the stronger rule.
const QRgb kN907Tints[] = {0x1574B9FF, 0x15FAB1A0, 0x15A29BFE};
const QRgb kN907Rules[] = {0x7574B9FF, 0x75FAB1A0, 0x75A29BFE};

// ARGB as the table writes it.
QColor n907Argb(QRgb argb) { return QColor::fromRgba(argb); }

QString n907Column(const Json &row, const char *key) { return json::text(row, key); }

} // namespace

N907 N907::fromJson(const Json &row)
{
    json::expectObject(row, QStringLiteral("A result row"));
    // Columns beyond the eight read below are checked too: a number, a boolean or an object under
    // any key fails the row.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (!it.value().is_string() && !it.value().is_null())
            json::formatFailure(QStringLiteral("\"%1\" is not a text").arg(shownHead(QByteArrayView(it.key()))));
    N907 r;
    r.hospNpsCode = n907Column(row, "Κωδικός ΝΠΣ");
    r.laboratoryResultDate = n907Column(row, "Ημερομηνία αίτησης");
    r.laboratoryResultValue = n907Column(row, "Αποτέλεσμα");
    r.labEvaluation = n907Column(row, "Αξιολόγηση");
    r.laboratoryTestName = n907Column(row, "Εργαστηριακή Εξέταση");
    r.labCategoryName = n907Column(row, "Κατηγορία εξέτασης");
    r.labCategoryIncludeToDocument = n907Column(row, "Εμφάνιση κατηγορίας ως τίτλος στο απαντητικό");
    r.resultPdfLink = n907Column(row, "Result PDF Link");
    return r;
}

namespace n907 {

QColor evaluationColour(const QString &evaluation)
{
    static const QHash<QString, QRgb> table{
        {QStringLiteral("Critically Low"), 0xFF2196F3}, {QStringLiteral("Low"), 0xFF1E8FFF},
        {QStringLiteral("Normal"), 0xFF000000},         {QStringLiteral("High"), 0xFFF08080},
        {QStringLiteral("Critically High"), 0xFFD32F2F}, {QStringLiteral("Eval not Applicable"), 0xFFC0C0C0},
        {QStringLiteral("Not Evaluated"), 0xFF808080},
    };
    return n907Argb(table.value(evaluation, 0xFF000000));
}

bool isStoredDocument(const QString &link)
{
    const QString prefix = Config::driveFilePrefix();
    // An empty prefix must be ruled out first, since startsWith accepts it for any link. The host
    // is compared as well because matching text alone could let through a longer host name that
    // merely begins the same way.
    return !prefix.isEmpty() && link.startsWith(prefix) && Utils::isLinkOnHost(link, QUrl(prefix).host());
}

QList<N907> readRows(const HttpResponse &reply)
{
    const Json entity = legacy::readLegacy(legacy::LegacyShape::Data, reply).data;
    // An empty list is a valid answer and yields no rows; a missing or null one is a failure.
    const Json *rows = json::find(entity, "entity");
    if (!rows || rows->is_null()) {
        // 200 without the list: the backend's own error text; without one the
        // reply could not be read (a reply came, so the network is not to blame).
        const Json body = json::parse(reply.body);
        const Json *error = json::find(body, "error");
        const QString message = error ? json::textFormOf(*error, "errorMessage") : QString();
        if (message.trimmed().isEmpty())
            json::formatFailure(QStringLiteral("The reply holds neither \"entity\" nor an error message."));
        throw OVFailure(FailureKind::Plain, message);
    }
    json::expectArray(*rows, QStringLiteral("\"entity\""));
    QList<N907> out;
    out.reserve(qsizetype(rows->size()));
    for (const Json &row : *rows)
        out.append(N907::fromJson(row));
    return out;
}

// Rows are gathered into blocks, the blocks sorted by day, then each block is written out as
// lines. Blocks and categories hold pointers into rows, which stays unchanged meanwhile; the
// returned lines keep copies of the texts and no such pointer.
QList<N907Line> group(const QList<N907> &rows)
{
    // Day → codes in first-seen order → rows.
    struct Block {
        QString day, code;
        QList<const N907 *> rows;
    };
    QList<Block> blocks;
    // Holds positions in blocks, not pointers, because append may move the blocks. The positions
    // are valid until the sort below.
    QHash<QString, qsizetype> blockAt;
    for (const N907 &r : rows) {
        const auto when = DateReader::read(r.laboratoryResultDate, QStringLiteral("dd/MM/yyyy HH:mm:ss"), true);
        if (!when)
            json::formatFailure(QStringLiteral("The request date \"%1\" is not a date").arg(shownHead(r.laboratoryResultDate)));
        // Dropping the time puts requests of one day and code into one block. Year-first text also
        // sorts by date: within a year "01-31" comes before "02-02", whereas day-first "31/01"
        // would come after "02/02".
        const QString day = when->date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString key = day + QLatin1Char('\n') + r.hospNpsCode;
        auto it = blockAt.constFind(key);
        if (it == blockAt.constEnd()) {
            it = blockAt.insert(key, blocks.size());
            blocks.append({day, r.hospNpsCode, {}});
        }
        blocks[*it].rows.append(&r);
    }
    // Newest day first; a day's codes keep their first-seen order.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) { return a.day > b.day; });

    QList<N907Line> out;
    out.reserve(rows.size() + blocks.size() * 4);
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        const Block &block = blocks.at(b);
        const int index = int(b);
        const bool last = b + 1 == blocks.size();
        const QString shownDay = QDate::fromString(block.day, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
        out.append({N907Line::Kind::Header, shownDay + QStringLiteral(" - ") + block.code, {}, {}, {}, index, last, false});
        QStringList categories;
        QHash<QString, QList<const N907 *>> byCategory;
        for (const N907 *r : block.rows) {
            if (!byCategory.contains(r->labCategoryName))
                categories.append(r->labCategoryName);
            byCategory[r->labCategoryName].append(r);
        }
        for (const QString &category : categories) {
            const QList<const N907 *> &items = byCategory[category];
            // The category's first row decides for the whole category. A category is listed
            // together with its first row, so constFirst has one to return.
            if (items.constFirst()->labCategoryIncludeToDocument == QStringLiteral("ΝΑΙ"))
                out.append({N907Line::Kind::Subheader, category, {}, {}, {}, index, last, false});
            for (const N907 *r : items) {
                // The link test below runs on whichever text is chosen here, so a PDF link outside
                // the document store is drawn as plain text without a button.
                const QString result = r->resultPdfLink.isEmpty() ? r->laboratoryResultValue : r->resultPdfLink;
                out.append({N907Line::Kind::Item, r->laboratoryTestName, result, r->labEvaluation,
                            evaluationColour(r->labEvaluation), index, last, isStoredDocument(result)});
            }
        }
    }
    return out;
}

} // namespace n907

void N907ResultsModel::setLines(QList<N907Line> lines)
{
    beginResetModel();
    _lines = std::move(lines);
    endResetModel();
}

int N907ResultsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_lines.size()); }

QVariant N907ResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _lines.size())
        return {};
    const N907Line &line = _lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return line.kind == N907Line::Kind::Item ? line.title + QStringLiteral("  ") + line.result : line.title;
    case Qt::ForegroundRole: return line.colour;
    default: return {};
    }
}

namespace {

bool n907IsBlockEnd(const QModelIndex &index)
{
    // Past the last row sibling gives an invalid index, which counts as a block end too. The cast
    // needs the view to use N907ResultsModel directly, with no proxy model between them.
    const QModelIndex next = index.sibling(index.row() + 1, 0);
    const auto *model = static_cast<const N907ResultsModel *>(index.model());
    return !next.isValid() || model->lines().at(next.row()).block != model->lines().at(index.row()).block;
}

} // namespace

QRect N907ResultsDelegate::fileButtonRect(const QRect &row)
{
    // The row must come without the extra room below a block, or the button would sit too low. For
    // a row 400 wide and 36 high at the origin, right() is 399, so the button starts at x 355, y
    // 2.
    return QRect(row.right() - 44, row.top() + (row.height() - 32) / 2, 32, 32);
}

QSize N907ResultsDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = static_cast<const N907ResultsModel *>(index.model());
    const N907Line &line = model->lines().at(index.row());
    // A test that ends a block is 36 + 10 = 46 high, or 36 + 96 = 132 in the last block.
    int h = line.kind == N907Line::Kind::Header ? 40 : line.kind == N907Line::Kind::Subheader ? 30 : 36;
    if (n907IsBlockEnd(index))
        h += line.lastBlock ? 96 : 10; // room under the last block for the floating button
    // The list gives each row its full width anyway; asking for it would add
    // a horizontal scroll bar as soon as the vertical one shows.
    return QSize(1, h);
}

void N907ResultsDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const N907ResultsModel *>(index.model());
    const N907Line &line = model->lines().at(index.row());
    const QRect r = option.rect;
    const int hue = line.block % 3;
    p->save();
    p->fillRect(r, n907Argb(kN907Tints[hue]));
    const bool end = n907IsBlockEnd(index);
    // Must equal what sizeHint added. The tint fills the whole row, but text and button are laid
    // out above this extra.
    const int extra = end ? (line.lastBlock ? 96 : 10) : 0;
    const QRect text = r.adjusted(16, 0, -16, -extra);
    QFont f = option.font;
    switch (line.kind) {
    case N907Line::Kind::Header:
        f.setBold(true);
        f.setPixelSize(16);
        p->setFont(f);
        p->setPen(n907Argb(0xFF003366));
        p->drawText(text, Qt::AlignCenter, line.title);
        break;
    case N907Line::Kind::Subheader:
        f.setBold(true);
        p->setFont(f);
        p->setPen(n907Argb(0xFFD32F2F));
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, line.title);
        break;
    case N907Line::Kind::Item: {
        p->setPen(line.colour);
        p->setFont(f);
        const int half = text.width() / 2;
        p->drawText(text.adjusted(0, 0, -half, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    option.fontMetrics.elidedText(line.title, Qt::ElideRight, half - 8));
        if (line.fileLink) {
            // Taken from the full row width, not the indented text area, because the page tests
            // clicks against the same rectangle.
            const QRect button = fileButtonRect(r.adjusted(0, 0, 0, -extra));
            p->drawPixmap(button, OVIcons::pixmap(QStringLiteral("insert_drive_file"), line.colour, 32));
        } else {
            QFont rf = f;
            // The text must be cut with this font's own metrics, not the option's. Eliding the
            // middle keeps both ends of a long result readable.
            rf.setPixelSize(14);
            p->setFont(rf);
            p->drawText(text.adjusted(half, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                        QFontMetrics(rf).elidedText(line.result, Qt::ElideMiddle, half));
        }
        break;
    }
    }
    if (end && !line.lastBlock)
        p->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), n907Argb(kN907Rules[hue]));
    p->restore();
}

#include "moc_n907_results.cpp"
