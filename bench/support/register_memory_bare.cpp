// The bare side of the register memory measure: a Qt program with nothing but
// a QTableView over a QStandardItemModel, filled with the rows and columns that
// `register_memory table` printed (the file named by its argument), shown as
// the client's side shows its register.
#include "register_memory_common.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTableView>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: register_memory_bare TABLE.json\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QStandardItemModel model;
    {
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
        const QJsonArray rows = table.value(QStringLiteral("Data")).toArray();
        model.setRowCount(int(rows.size()));
        model.setColumnCount(int(columns.size()));
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonObject row = rows[r].toObject();
            for (int c = 0; c < columns.size(); ++c) {
                const QJsonValue v = row.value(columns[c].toString());
                model.setItem(r, c, new QStandardItem(v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString()));
            }
        }
    }
    QTableView view;
    view.setModel(&model);
    registerMemorySettle(view);
    registerMemoryPrint("bare");
    return 0;
}
