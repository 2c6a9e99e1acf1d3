#pragma once

// The detail card of one dataset row: the detail description is read, then
// the row by its key; one line per column in the description's order, links
// to stored documents as buttons, then the entry's own elements. The row is
// read once when the card opens; a failure shows the error view with a retry.

#include "models/legacy/dataset/screen_model.h"
#include "ui/screens/data_set_screen.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QVBoxLayout;
class OVScaffold;

namespace legacy {

// What one column line of the card shows.
struct DetailLine {
    enum class Kind { Label, LongText, Image, Pdf, Document, Nothing };
    Kind kind = Kind::Label;
    bool emphasised = false;
    QString label;
    QString text;
    // The link button's caption.
    QString caption;
};

// The line of a column for a row: the emphasis, the label without "*", the
// text (or a column function's result) and the kind by the text.
DetailLine detailLine(const DataSet &dataSet, const DataSetColumn &column, const Json &row,
                      const QHash<QString, ColumnFunction> &functions);

class DetailScreen : public QWidget {
    Q_OBJECT
public:
    DetailScreen(const DataSetScreenEntry &entry, qint64 pk, const QString &title, QWidget *parent = nullptr);

    qint64 pk() const { return _pk; }
    OVScaffold *scaffold() const { return _scaffold; }
    // The lines' widgets, once the row is shown.
    QWidget *content() const { return _content; }
    QWidget *current() const;
    void reload();

Q_SIGNALS:
    void settled();

private:
    void showRow(const DataSet &dataSet, const Json &row);
    void showFailure(const Error &error);
    void present(QWidget *view);
    QWidget *lineWidget(const DetailLine &line);

    static QCoro::Task<> load(QPointer<DetailScreen> self);

    const DataSetScreenEntry &_entry;
    qint64 _pk;
    OVScaffold *_scaffold = nullptr;
    QStackedLayout *_stack = nullptr;
    QPointer<QWidget> _content;
    std::optional<DataSet> _dataSet;
};

} // namespace legacy
