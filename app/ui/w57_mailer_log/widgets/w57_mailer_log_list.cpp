#include "ui/w57_mailer_log/widgets/w57_mailer_log_list.h"

#include "registry.h"
#include "repositories/mailer_repository.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_list_screen.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<> openMailerEntry(QWidget *context, std::shared_ptr<W57MailerLogViewModel> list, std::optional<QString> mailerId)
{
    auto vm = std::make_shared<W57MailerLogDetailViewModel>(registry().get<MailerRepository>());
    if (mailerId) {
        vm->mailerId = *mailerId;
        vm->loadMailer->execute();
    } else {
        vm->initializeCreate->execute();
    }
    const std::function<void()> reload = [list] {
        if (list)
            list->refreshList();
    };
    co_await ovOpenEditor(context, new W57MailerLogDetail(vm), reload);
}

QList<ListField> MailerLogList::columns()
{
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
    QList<ListField> out;
    for (const auto &c : table)
        out.append(ListField(QString::fromUtf8(c[0]), QString::fromLatin1(c[1])));
    return out;
}

FilterList MailerLogList::filterRows()
{
    auto text = [](const char *label, const char *key) {
        return std::make_shared<TextFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
    };
    auto select = [](const char *label, const char *key, const char *list) {
        return std::make_shared<SelectFilter>(QString::fromLatin1(key), QString::fromUtf8(label), QString::fromLatin1(list));
    };
    auto date = [](const char *label, const char *key) {
        return std::make_shared<DateFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
    };
    // Date-and-time rows stay text cells, as the panel reads them.
    auto dateTime = [](const char *label, const char *key) {
        return std::make_shared<DateTimeFilter>(QString::fromLatin1(key), QString::fromUtf8(label));
    };
    return FilterList{
        text("Mailer", "mailer"),
        text("Θέμα", "subject"),
        text("Από", "fromAddress"),
        text("Προς", "toAddress"),
        text("Πίνακας Mailer", "mailerTable"),
        text("Mailer PK", "mailerPk"),
        text("Συνάρτηση κλήσης", "functionCalledBy"),
        select("Χρήστης κλήσης", "staffCalledBy", "Staff"),
        text("Όνομα χρήστη κλήσης", "staffCalledByName"),
        select("Χειριστής", "operator", "Staff"),
        text("Όνομα χειριστή", "operatorName"),
        select("Τύπος Mailer", "mailerType", "MailerType"),
        text("Περιγραφή τύπου Mailer", "mailerTypeDescription"),
        select("Επιτυχία αποστολής", "sendSuccess", "MailerSendSuccess"),
        text("Περιγραφή επιτυχίας αποστολής", "sendSuccessDescription"),
        select("Χωρίς απάντηση", "noReply", "YesNo"),
        text("Περιγραφή χωρίς απάντηση", "noReplyDescription"),
        select("Daemon", "daemon", "YesNo"),
        date("Ημ/νία αποστολής από", "sendDateFrom"),
        date("Ημ/νία αποστολής έως", "sendDateTo"),
        dateTime("Ημ/νία και ώρα αποστολής από", "sendDateTimeFrom"),
        dateTime("Ημ/νία και ώρα αποστολής έως", "sendDateTimeTo"),
        date("Δημιουργία από", "createdFrom"),
        date("Δημιουργία έως", "createdTo"),
        date("Τροποποίηση από", "modifiedFrom"),
        date("Τροποποίηση έως", "modifiedTo"),
        select("Διαγραμμένο", "deleted", "Deleted"),
    };
}

MailerLogList::MailerLogList(std::shared_ptr<W57MailerLogViewModel> viewModel, QWidget *parent)
    : OVRegisterListPage(viewModel.get(), parent), _vm(std::move(viewModel)), _filterRows(filterRows())
{
    _panel = new OVColumnFilterPanel(_vm.get(), _filterRows,
                                     {QStringLiteral("w57"), &W57MailerLogViewModel::supportsLikeField, {}, false,
                                      [this](bool open) { setFiltersOpen(open); }},
                                     this);
    const QPointer<MailerLogList> self(this);
    std::weak_ptr<W57MailerLogViewModel> weak = _vm;
    _toolbar = new w57::list::Toolbar(_vm.get(), "add", [self, weak] {
        if (const auto vm = weak.lock(); vm && self)
            openMailerEntry(self, vm, std::nullopt);
    }, this);
    _grid = new OVRecordsGrid(_vm.get(), columns(), ovRowsOf(_vm), this);
    ovBindServerSort(_grid, _vm);
    W57MailerLogViewModel *vm = _vm.get();
    assemble({_panel, [this](bool open) { _panel->setInitiallyExpanded(open); }, _toolbar, _grid,
              QStringLiteral("Προειδοποιήσεις"), QStringLiteral("Πληροφορίες"), [vm] { return vm->warnings(); },
              [vm] { return vm->info(); }, nullptr, QMargins()});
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
    _list = new MailerLogList(_vm);
    lay->addWidget(new OVListScreen(kTitle, _list));
}

#include "moc_w57_mailer_log_list.cpp"
