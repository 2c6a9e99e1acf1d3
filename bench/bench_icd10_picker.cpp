// The ICD-10 picker's list over 11,008 entries: three queries applied (a code
// prefix, a Greek word, a text matching nothing), the list laid out and
// painted offscreen after each, against a bare QListView over a
// QStringListModel filtered with QString::contains on the same strings, in
// the same run. The picker's pieces are those of ICD10Dialog: its list model,
// its filter proxy (invalidated per query) and a list view of uniform rows.
#include "support/bench_harness.h"
#include "models/mdiagnosis/mdiagnosis.h"
#include "ui/n908_discharge/widgets/n908_icd10.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kIcd10Entries = 11008;
const QStringList kIcd10Queries{QStringLiteral("J4"), QStringLiteral("γαστρεντερ"), QStringLiteral("ξξξ")};

const QList<MDiagnosis> &icd10Catalogue()
{
    static const QList<MDiagnosis> all = [] {
        const QStringList words{"Πνευμονία", "Άσθμα", "Βρογχιολίτιδα", "Γαστρεντερίτιδα", "Ωτίτιδα", "Φαρυγγίτιδα",
                                "Αφυδάτωση", "Πυρετός", "Κάταγμα", "Λοίμωξη ουροποιητικού", "Αναιμία", "Επιληψία"};
        const QStringList kinds{"οξεία", "χρόνια", "μη καθορισμένη", "με επιπλοκές", "υποτροπιάζουσα"};
        QList<MDiagnosis> out;
        out.reserve(kIcd10Entries);
        for (int i = 0; i < kIcd10Entries; ++i) {
            MDiagnosis d;
            d.pk = QStringLiteral("%1%2.%3").arg(QChar('A' + i % 26)).arg(i / 26 % 100, 2, 10, QChar('0')).arg(i % 10);
            d.name = words[i % words.size()] + QStringLiteral(", ") + kinds[(i / 12) % kinds.size()] + QStringLiteral(" (%1)").arg(i);
            out.append(d);
        }
        return out;
    }();
    return all;
}

QStringList icd10Rows()
{
    QStringList rows;
    for (const MDiagnosis &d : icd10Catalogue())
        rows << *d.pk + QLatin1Char(' ') + *d.name;
    return rows;
}

void BM_Icd10BareList(benchmark::State &state)
{
    const QStringList rows = icd10Rows();
    QWidget window;
    auto *view = new QListView(&window);
    (new QVBoxLayout(&window))->addWidget(view);
    auto *model = new QStringListModel(rows, &window);
    view->setModel(model);
    window.resize(800, 600);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (const QString &q : kIcd10Queries) {
            QStringList shown;
            for (const QString &r : rows)
                if (r.contains(q, Qt::CaseInsensitive))
                    shown << r;
            model->setStringList(shown);
            QCoreApplication::processEvents();
        }
        model->setStringList(rows);
        QCoreApplication::processEvents();
    }
}

void BM_Icd10Picker(benchmark::State &state)
{
    QSet<QString> selected{QStringLiteral("A00.0"), QStringLiteral("B01.1")};
    QWidget window;
    auto *view = new QListView(&window);
    (new QVBoxLayout(&window))->addWidget(view);
    auto *model = new n908::ICD10ListModel(&selected, &window);
    auto *filter = new n908::ICD10Filter(&window);
    filter->setSourceModel(model);
    model->setCatalogue(icd10Catalogue());
    view->setModel(filter);
    view->setUniformItemSizes(true);
    window.resize(800, 600);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (const QString &q : kIcd10Queries) {
            filter->apply(q);
            QCoreApplication::processEvents();
        }
        filter->apply(QString());
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_Icd10BareList)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_Icd10Picker)->Unit(benchmark::kMillisecond);
    return benchMain(argc, argv, {
        {"picker / bare list", "BM_Icd10Picker", "BM_Icd10BareList", "at most 2"}
    });
}
