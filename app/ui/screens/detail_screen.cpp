/*
 * Shows one record of a dataset as a scrolling page of labelled lines and link buttons. The
 * constructor puts up a progress view and starts load(), which fetches the dataset's description,
 * then the row with the given key, and ends in showRow() or showFailure(). Both swap the visible
 * view through present() and then emit settled. The description is kept once read, so a retry
 * after a failed row request asks only for the row.
 */
#include "ui/screens/detail_screen.h"

#include "services/legacy/list_detail_service.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/ov_lazy_column.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/config.h"
#include "utils/utils.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace legacy {

namespace {

QString detailCaption(const DataSetColumn &column, const char *fallback)
{
    const QString own = column.additionalLabel.value_or(QString());
    return own.isEmpty() ? QString::fromUtf8(fallback) : own;
}

// A column function is used only when the column names one and the entry's table holds it;
// otherwise the value under the column's header is shown as text.
QString detailValueText(const DataSetColumn &column, const Json &row, const QHash<QString, ColumnFunction> &functions)
{
    if (!functions.isEmpty() && column.fn) {
        const auto fn = functions.constFind(*column.fn);
        if (fn != functions.constEnd()) {
            QList<Json> args;
            for (const QString &header : column.args) {
                const Json *v = json::find(row, json::str(header));
                // A missing value is passed as null instead of being skipped, so positions hold:
                // for args A and B with A absent, the function receives null and then B.
                args << (v ? *v : Json());
            }
            return (*fn)(args);
        }
    }
    return json::textFormOf(row, json::str(column.header));
}

QPushButton *detailLinkButton(const DetailLine &line)
{
    const char *icon = line.kind == DetailLine::Kind::Image ? "image" : line.kind == DetailLine::Kind::Pdf ? "picture_as_pdf" : "description";
    const QColor colour = line.kind == DetailLine::Kind::Image ? QColor(0x7C, 0x4D, 0xFF)
                          : line.kind == DetailLine::Kind::Pdf ? QColor(0xFF, 0x52, 0x52)
                                                                 : QColor(0x44, 0x8A, 0xFF);
    auto *b = new QPushButton(OVIcons::icon(QString::fromLatin1(icon), colour, 22), line.caption);
    b->setObjectName(QStringLiteral("DetailLink"));
    return b;
}

} // namespace

// Sorts a value into a kind by its text first and its column type second. The order of the tests
// matters: the link prefixes come before the line break test, so a link is never taken for plain
// text. For example, "a\nb" without either prefix becomes LongText, while "a" becomes a Label.
DetailLine detailLine(const DataSet &dataSet, const DataSetColumn &column, const Json &row,
                      const QHash<QString, ColumnFunction> &functions)
{
    DetailLine line;
    line.emphasised = column.header.endsWith(QLatin1Char('*')) || (column.value && *column.value == dataSet.pkey);
    line.label = column.label();
    line.text = detailValueText(column, row, functions);
    const QString drive = Config::driveFilePrefix();
    const QString docs = Config::docsPrefix();
    // An empty prefix has to be ruled out first, because every string starts with an empty one and
    // each line would turn into a link.
    if (!drive.isEmpty() && line.text.startsWith(drive)) {
        const bool image = column.typeName() == QLatin1String("Image");
        line.kind = image ? DetailLine::Kind::Image : DetailLine::Kind::Pdf;
        line.caption = detailCaption(column, image ? "Προβολή εικόνας" : "Προβολή PDF");
    } else if (!docs.isEmpty() && line.text.startsWith(docs)) {
        line.kind = DetailLine::Kind::Document;
        line.caption = detailCaption(column, "Προβολή Αρχείου");
    } else if (!line.text.contains(QLatin1Char('\n')) || (!docs.isEmpty() && line.text.contains(docs))) {
        // An empty text holds no line break, so an empty Link column arrives here and is given no
        // line; empty values of other types still get their label.
        const bool emptyLink = column.typeName() == QLatin1String("Link") && line.text.isEmpty();
        line.kind = emptyLink ? DetailLine::Kind::Nothing : DetailLine::Kind::Label;
    } else {
        // Left for this case is text of several lines that does not contain the document prefix
        // anywhere.
        line.kind = DetailLine::Kind::LongText;
    }
    return line;
}

DetailScreen::DetailScreen(const DataSetScreenEntry &entry, qint64 pk, const QString &title, QWidget *parent)
    : QWidget(parent), _entry(entry), _pk(pk)
{
    setObjectName(QStringLiteral("DetailScreen:") + QString::fromUtf8(entry.route));
    auto *body = new QWidget;
    _stack = new QStackedLayout(body);
    _stack->addWidget(new OVLoadingIndicator);
    _scaffold = new OVScaffold(title, body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaffold);
    // The task runs at once up to its first suspension, so the stack and the scaffold have to be
    // in place before it starts.
    load(QPointer<DetailScreen>(this));
}

QWidget *DetailScreen::current() const
{
    return _stack->currentWidget();
}

void DetailScreen::reload()
{
    present(new OVLoadingIndicator);
    load(QPointer<DetailScreen>(this));
}

// The page shows one view at a time: the one it replaces goes. Later, not at
// once: a retry replaces the error view whose button is still being clicked.
void DetailScreen::present(QWidget *view)
{
    _stack->addWidget(view);
    _stack->setCurrentWidget(view);
    // Counting down keeps the remaining indexes valid while views are removed. With the old view
    // at 0 and the new one at 1, the new one is skipped and the old one then taken out.
    for (int i = _stack->count() - 1; i >= 0; --i) {
        QWidget *old = _stack->widget(i);
        if (old == view)
            continue;
        _stack->removeWidget(old);
        // Removing a view from the layout does not hide it or change its parent, so it would
        // otherwise stay visible until its deletion.
        old->hide();
        old->deleteLater();
    }
}

QWidget *DetailScreen::lineWidget(const DetailLine &line)
{
    switch (line.kind) {
    case DetailLine::Kind::Nothing:
        return nullptr;
    case DetailLine::Kind::Label:
        return new OVLabel(line.emphasised, line.label, line.text);
    case DetailLine::Kind::LongText:
        return new OVLabel(line.emphasised, line.label, line.text, 8);
    case DetailLine::Kind::Image:
    case DetailLine::Kind::Pdf:
    case DetailLine::Kind::Document:
        break;
    }
    QPushButton *button = detailLinkButton(line);
    // The handler needs its own copies, since line is a reference that may be gone by the time of
    // a click.
    const QString link = line.text;
    const DetailLine::Kind kind = line.kind;
    connect(button, &QPushButton::clicked, this, [this, link, kind] {
        if (kind == DetailLine::Kind::Image)
            Utils::openImage(this, link);
        else if (kind == DetailLine::Kind::Pdf)
            Utils::openPdf(this, link);
        else
            Utils::convertDocToPDFandOpen(this, link);
    });
    return button;
}

void DetailScreen::showRow(const DataSet &dataSet, const Json &row)
{
    const QHash<QString, ColumnFunction> functions = _entry.columnFunctions ? _entry.columnFunctions() : QHash<QString, ColumnFunction>();
    auto *column = new QWidget;
    auto *lines = new QVBoxLayout(column);
    if (_entry.additionalWidgets)
        for (QWidget *w : _entry.additionalWidgets(row))
            lines->addWidget(w);
    // The stretch takes up the spare height, so the lines of a short record stay at the top.
    lines->addStretch(1);
    auto *scroll = new QScrollArea;
    // The column's lines go before the additional widgets, made as they are scrolled to.
    new OVLazyColumn(scroll, lines, 0, dataSet.columns.size(),
                     [this, dataSet, row, functions](qsizetype i) -> QList<QWidget *> {
                         // Lines are made after showRow() has returned, so the lambda holds copies
                         // of the dataset, row and functions. A line of kind Nothing is handed
                         // over as a list with one null widget.
                         return {lineWidget(detailLine(dataSet, dataSet.columns.at(i), row, functions))};
                     });
    scroll->setObjectName(QStringLiteral("DetailLines"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    _content = column;
    present(scroll);
    Q_EMIT settled();
}

void DetailScreen::showFailure(const Error &error)
{
    QPointer<DetailScreen> self(this);
    // Kind and status of the error are kept and only its text is replaced by the one for dataset
    // failures. The retry goes through a guarded pointer, so it does nothing once the page is
    // gone.
    auto *view = new OVError(Error(error.kind(), dataSetFailureText(error), error.status()), [self] {
        if (self)
            self->reload();
    });
    present(view);
    Q_EMIT settled();
}

// Takes a guarded pointer instead of relying on this, because the page can be closed while a
// request is pending. After each co_await the pointer is tested before any member is touched; a
// new await needs the same test.
QCoro::Task<> DetailScreen::load(QPointer<DetailScreen> self)
{
    const ListDetailService service{self->_entry.listDataSet, self->_entry.detailDataSet};
    if (!self->_dataSet) {
        const Result<ScreenModel> model = co_await ListDetailService::fetchData(service.detailDataSet());
        if (!self)
            co_return;
        if (model.isError()) {
            self->showFailure(model.error());
            co_return;
        }
        self->_dataSet = model.value().dataSet;
    }
    // The entry must have a keyColumn: it is dereferenced without a test, even where detailDataSet
    // is set.
    const FilterColumn key = *self->_entry.keyColumn;
    const QList<DataSetFilter> filters{DataSetFilter::compare(key, Comparison::Equal, QString::number(self->_pk))};
    const Result<QList<Json>> rows = co_await service.fetchDetail(filters);
    if (!self)
        co_return;
    if (rows.isError())
        self->showFailure(rows.error());
    else if (rows.value().isEmpty())
        self->showFailure(Error(FailureKind::Format, QStringLiteral("Δεν βρέθηκε η εγγραφή %1").arg(self->_pk)));
    else
        self->showRow(*self->_dataSet, rows.value().first());
}

} // namespace legacy

#include "moc_detail_screen.cpp"
