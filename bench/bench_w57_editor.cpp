// Typing 100 characters into "Σχόλια" of a mail-log entry in edit mode: each
// keystroke is an edit of the view model, its notification and the page's
// refresh of its 41 fields. The baseline is the same keystrokes into a bare
// page of 41 line edits, measured in the same run; "ratio" is page / bare.
#include "support/bench_harness.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeyEvent>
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

// Sends kKeystrokes characters to w, each as a key press and release, and lets
// the event loop run after each as a user's typing would.
qint64 typeInto(QWidget *w)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kKeystrokes; ++i) {
        const QString ch(QChar(u'α' + i % 24));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(w, &release);
        QCoreApplication::processEvents();
    }
    return timer.nsecsElapsed();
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
    const qint64 spent = typeInto(comments->lineEdit());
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
    return typeInto(edits[39]);
}

void BM_W57CommentsOverBare(benchmark::State &state)
{
    double page = 0, bare = 0;
    bool pageFirst = true;
    for (auto _ : state) {
        // Alternating which goes first keeps warm-up out of the comparison.
        if (pageFirst) {
            page += double(typeIntoEntry(state));
            bare += double(typeIntoBarePage());
        } else {
            bare += double(typeIntoBarePage());
            page += double(typeIntoEntry(state));
        }
        pageFirst = !pageFirst;
    }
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
