/*
 * Assembles the mail log's list page and opens entries from it. MailerLogList sets a filter panel,
 * a toolbar and a grid on one shared view model; W57MailerLogList puts that list into a titled
 * screen. The toolbar's new-entry action and the opening of a grid row both end in
 * openMailerEntry, which makes a detail page with a view model of its own and has the list
 * reloaded after it closes.
 */
#include "ui/w57_mailer_log/widgets/w57_mailer_log_list.h"

#include "registry.h"
#include "repositories/mailer_repository.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_list_tables.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The list and the id are taken by value, so they live in the coroutine's frame across the
// co_await. The context widget is a plain pointer and is not kept alive by the call.
QCoro::Task<> openMailerEntry(QWidget *context, std::shared_ptr<W57MailerLogViewModel> list, std::optional<QString> mailerId)
{
    // A factory, not a finished page: each call makes a fresh view model and page, with its own
    // copy of the id.
    const std::function<QWidget *()> make = [mailerId]() -> QWidget * {
        auto vm = std::make_shared<W57MailerLogDetailViewModel>(registry().get<MailerRepository>());
        // The presence of an id decides, not its text: std::nullopt starts a new entry, while any
        // given id is loaded.
        if (mailerId) {
            // Must be set before loadMailer runs, as the command takes no argument.
            vm->mailerId = *mailerId;
            vm->loadMailer->execute();
        } else {
            vm->initializeCreate->execute();
        }
        // The command has already been started here. The page's constructor shows the state
        // reached so far, and later changes arrive through its signal connections.
        return new W57MailerLogDetail(vm);
    };
    const std::function<void()> reload = ovRefreshListOnClose(std::move(list));
    co_await ovOpenEditor(context, QStringLiteral("w57"), make, reload);
}

QList<ListField> MailerLogList::columns()
{
    // Pairs are label first, key second, the reverse of the ovTextRow and ovSelectRow calls in
    // filterRows. Some columns use the readable key, such as mailerTypeDescription, where the
    // filters also offer mailerType itself.
    static const char *const table[][2] = {
        {"Mailer", "mailer"},
        {"Θέμα", "subject"},
        {"Από", "fromAddress"},
        {"Προς", "toAddress"},
        {"Χρήστης κλήσης", "staffCalledByName"},
        {"Χειριστής", "operatorName"},
        {"Τύπος Mailer", "mailerTypeDescription"},
        {"Επιτυχία αποστολής", "sendSuccessDescription"},
        {"Ημ/νία αποστολής", "sendDateTime"},
        {"Μετρητής επανάληψης", "retryCounter"},
        {"Όριο επανάληψης", "retryLimit"},
        {"Πλήθος αποστολών", "sentTimes"},
        {"Διαγραμμένο", "deleted"},
    };
    return ovListFields(table);
}

FilterList MailerLogList::filterRows()
{
    // Date-and-time rows stay text cells, as the panel reads them.
    auto dateTime = [](const char *label, const char *key) {
        // The helper takes the label first and the filter's constructor the key first, hence the
        // swap.
        return std::make_shared<DateTimeFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
    };
    // A range is two separate rows with keys of their own, such as sendDateFrom and sendDateTo.
    return FilterList{
        ovTextRow("mailer", "Mailer"),
        ovTextRow("subject", "Θέμα"),
        ovTextRow("fromAddress", "Από"),
        ovTextRow("toAddress", "Προς"),
        ovTextRow("mailerTable", "Πίνακας Mailer"),
        ovTextRow("mailerPk", "Mailer PK"),
        ovTextRow("functionCalledBy", "Συνάρτηση κλήσης"),
        ovSelectRow("staffCalledBy", "Χρήστης κλήσης", "Staff"),
        ovTextRow("staffCalledByName", "Όνομα χρήστη κλήσης"),
        ovSelectRow("operator", "Χειριστής", "Staff"),
        ovTextRow("operatorName", "Όνομα χειριστή"),
        ovSelectRow("mailerType", "Τύπος Mailer", "MailerType"),
        ovTextRow("mailerTypeDescription", "Περιγραφή τύπου Mailer"),
        ovSelectRow("sendSuccess", "Επιτυχία αποστολής", "MailerSendSuccess"),
        ovTextRow("sendSuccessDescription", "Περιγραφή επιτυχίας αποστολής"),
        ovSelectRow("noReply", "Χωρίς απάντηση", "YesNo"),
        ovTextRow("noReplyDescription", "Περιγραφή χωρίς απάντηση"),
        ovSelectRow("daemon", "Daemon", "YesNo"),
        ovDateRow("sendDateFrom", "Ημ/νία αποστολής από"),
        ovDateRow("sendDateTo", "Ημ/νία αποστολής έως"),
        dateTime("Ημ/νία και ώρα αποστολής από", "sendDateTimeFrom"),
        dateTime("Ημ/νία και ώρα αποστολής έως", "sendDateTimeTo"),
        ovDateRow("createdFrom", "Δημιουργία από"),
        ovDateRow("createdTo", "Δημιουργία έως"),
        ovDateRow("modifiedFrom", "Τροποποίηση από"),
        ovDateRow("modifiedTo", "Τροποποίηση έως"),
        ovSelectRow("deleted", "Διαγραμμένο", "Deleted"),
    };
}

MailerLogList::MailerLogList(std::shared_ptr<W57MailerLogViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel)), _filterRows(filterRows())
{
    // The panel works on the same rows the page keeps in _filterRows, and reports its opening and
    // closing through setFiltersOpen.
    _panel = new OVColumnFilterPanel(_vm.get(), _filterRows,
                                     {QStringLiteral("w57"), &W57MailerLogViewModel::supportsLikeField, {}, false,
                                      [this](bool open) { setFiltersOpen(open); }},
                                     this);
    // The handlers below check both guards before opening an entry: the page serves as the context
    // widget, and the view model is the list to reload.
    const QPointer<MailerLogList> self(this);
    std::weak_ptr<W57MailerLogViewModel> weak = _vm;
    _toolbar = new w57::list::Toolbar(_vm.get(), "add", [self, weak] {
        if (const auto vm = weak.lock(); vm && self)
            openMailerEntry(self, vm, std::nullopt);
    }, this);
    _grid = new OVRecordsGrid(_vm.get(), columns(), ovRowsOf(_vm), this);
    ovBindServerSort(_grid, _vm);
    // The page already holds the view model through _vm, so the two message getters use a plain
    // pointer.
    W57MailerLogViewModel *vm = _vm.get();
    // Comes after the panel, toolbar and grid are made, since it is handed all three.
    assemble({_panel, [this](bool open) { _panel->setInitiallyExpanded(open); }, _toolbar, _grid,
              QStringLiteral("Προειδοποιήσεις"), QStringLiteral("Πληροφορίες"), [vm] { return vm->warnings(); },
              [vm] { return vm->info(); }, nullptr, QMargins()});
    // The text under "mailer" is the id of the entry to load, whereas the toolbar passes
    // std::nullopt for a new one.
    _grid->setReopen(ovReopenByText(_vm, "mailer", &W57MailerLogViewModel::pendingSelection, [self, weak](const QString &id) {
        if (const auto vm = weak.lock(); vm && self)
            openMailerEntry(self, vm, id);
    }));
}

bool MailerLogList::openRow(int row) { return _grid->openRow(row); }

W57MailerLogList::W57MailerLogList(std::shared_ptr<W57MailerLogViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The list gets its own share of the view model and no parent here; it is handed to the screen
    // on the next line.
    _list = new MailerLogList(_vm);
    lay->addWidget(new OVListScreen(kTitle, _list));
}

#include "moc_w57_mailer_log_list.cpp"
