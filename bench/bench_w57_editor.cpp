// Typing 100 characters into "Σχόλια" of a mail-log entry in edit mode: each
// keystroke is an edit of the view model, its notification and the page's
// refresh of its 41 fields. The baseline is the same keystrokes into a bare
// page of 41 line edits, measured in the same run; "ratio" is page / bare.
#include "support/bench_harness.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

constexpr int kKeystrokes = 100;

Json benchEntry()
{
    return Json{{"mailer", "9101"},         {"subject", "Εξιτήριο ασθενούς Ν64-2231"},
                {"fromAddress", "noreply@orvanta.test"}, {"toAddress", "logistirio@orvanta.test"},
                {"body", "<p>Αγαπητοί συνάδελφοι,</p>"},  {"sendDate", "10/12/2026"},
                {"sendDateTime", "10/12/2026 08:15:00"},  {"retryCounter", "1"},
                {"comments", ""},                          {"deleted", ""}};
}

// One round of typing into the entry page; the page is shown and laid out first.
qint64 typeIntoEntry(benchmark::State &state)
{
    auto vm = std::make_shared<W57MailerLogDetailViewModel>(nullptr);
    vm->showEntry(benchEntry());
    W57MailerLogDetail editor(vm);
    editor.resize(1280, 900);
    editor.show();
    QCoreApplication::processEvents();
    auto *comments = qobject_cast<OVTextFormField *>(editor.fieldWidget(QStringLiteral("comments")));
    comments->lineEdit()->setFocus();
    const qint64 spent = benchTypeInto(comments->lineEdit(), kKeystrokes);
    if (vm->getValue(QStringLiteral("comments")).size() != kKeystrokes)
        state.SkipWithError("the keystrokes did not reach the view model");
    return spent;
}

// The same round on a bare page of 41 line edits.
qint64 typeIntoBarePage()
{
    QWidget plain;
    auto *grid = new QGridLayout(&plain);
    QList<QLineEdit *> edits;
    for (int i = 0; i < 41; ++i) {
        edits << new QLineEdit(&plain);
        grid->addWidget(edits.last(), i / 3, i % 3);
    }
    plain.resize(1280, 900);
    plain.show();
    QCoreApplication::processEvents();
    edits[39]->setFocus();
    return benchTypeInto(edits[39], kKeystrokes);
}

void BM_W57CommentsOverBare(benchmark::State &state)
{
    const auto [page, bare] = benchAlternating(state, [&] { return typeIntoEntry(state); }, [] { return typeIntoBarePage(); });
    state.counters["page_ms"] = benchmark::Counter(page / 1e6 / double(state.iterations()));
    state.counters["bare_ms"] = benchmark::Counter(bare / 1e6 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(bare > 0 ? page / bare : 0);
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_W57CommentsOverBare)->Unit(benchmark::kMillisecond)->Iterations(10);
    return benchMain(argc, argv, {});
}
