/*
 * Builds the case search form and turns its fields into a search through the shared view model.
 * The constructor fills in the default dates, builds the form, connects the view model's signals
 * to refresh(), and then starts the doctors load whose result fills both doctor lists. The two
 * buttons start coroutines that wait for a view model command, check that the screen is still
 * there, and open the case page on success. Failures come back through refresh(), which writes the
 * error line, so the coroutines simply stop.
 */
#include "ui/screens/n314/n314_search_screen.h"

#include "models/legacy/navigation.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/screens/n314/n314_screen.h"
#include "ui/screens/n314/n314_view_model.h"
#include "utils/clock.h"
#include "utils/snackbar_service.h"
#include "ui/core/widgets/ov_error.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// Fields side by side while the form they lie on is at least 760 pixels
// wide, one per line below. The form, not the grid, is measured: the grid is
// narrower by the form's margins.
class N314FieldGrid : public QWidget {
public:
    // The grid watches the form through an event filter, so the form has to exist first. Until the
    // form's first resize event arrives, the fields stay in the single column set here.
    N314FieldGrid(QList<QWidget *> fields, QWidget *form) : _fields(std::move(fields)), _form(form)
    {
        _grid = new QGridLayout(this);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setHorizontalSpacing(24);
        place(1);
        _form->installEventFilter(this);
    }
    int columns() const { return _columns; }

protected:
    // Reacts to the form's resize and lets the event pass on, so the form still handles it
    // normally. At a width of 759 the fields take one column, at 760 two.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _form && event->type() == QEvent::Resize)
            place(_form->width() >= N314SearchScreen::kTwoColumnsMinWidth ? 2 : 1);
        return QWidget::eventFilter(watched, event);
    }

private:
    void place(int columns)
    {
        // The column count starts at 1, so without _placed the constructor's place(1) would return
        // here and the fields would never enter the layout. Later it spares a new layout on each
        // resize that stays on the same side of the limit.
        if (columns == _columns && _placed)
            return;
        _columns = columns;
        _placed = true;
        // Every field is taken out before being added again, so none keeps its old cell. With two
        // columns, field 3 of four goes to row 3 / 2 = 1, column 3 % 2 = 1; with one column it
        // goes to row 3, column 0.
        for (QWidget *f : _fields)
            _grid->removeWidget(f);
        for (int i = 0; i < _fields.size(); ++i)
            _grid->addWidget(_fields[i], i / columns, i % columns);
        // Both columns are set each time: going back to one column must reset the second one's
        // stretch to 0, or the empty column would keep half of the width.
        for (int c = 0; c < 2; ++c)
            _grid->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QList<QWidget *> _fields;
    QWidget *_form;
    QGridLayout *_grid;
    int _columns = 1;
    bool _placed = false;
};

namespace {

const QString kN314UiDate = QStringLiteral("dd/MM/yyyy");

// The last-days count: digits only, checked when the search is pressed.
class N314DaysField : public widgets::OVText {
public:
    N314DaysField(TextController *controller) : widgets::OVText(controller, QStringLiteral("Τελευταίες Χ μέρες"))
    {
        lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), lineEdit()));
        lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    // An empty text passes, since the count is optional. The validator already keeps out anything
    // but digits, so what fails here is a number too large for an int, such as 99999999999.
    QString validationError() const override
    {
        const QString t = lineEdit()->text();
        bool ok = false;
        t.toInt(&ok);
        return t.isEmpty() || ok ? QString() : QStringLiteral("Δώστε αριθμό ημερών");
    }
};

QLabel *n314SectionTitle(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSize(12);
    f.setBold(true);
    l->setFont(f);
    l->setContentsMargins(0, 12, 0, 4);
    return l;
}

// Builds an admission date picker bound to the controller. The last selectable day is taken from
// the clock when the form is built and is not moved afterwards.
widgets::OVDatePicker *n314DateField(TextController *controller, const QString &label)
{
    widgets::OVDatePickerOptions options;
    options.canClear = true;
    options.firstDate = QDate(2000, 1, 1);
    options.lastDate = Clock::now().date();
    options.initialDate = Clock::now().date();
    auto *picker = new widgets::OVDatePicker(controller, label, options);
    if (QToolButton *clear = picker->clearButton()) {
        clear->setToolTip(QStringLiteral("Καθαρισμός"));
        // The starting state has to be set by hand, because textChanged reports later changes
        // only. The connection uses the button as its context, so it ends when the button is
        // destroyed.
        clear->setVisible(!controller->text().isEmpty());
        QObject::connect(controller, &TextController::textChanged, clear, [clear](const QString &t) { clear->setVisible(!t.isEmpty()); });
    }
    return picker;
}

// Gives no value for an empty text or a number outside int, which lets callers tell "no limit
// given" from 0.
std::optional<int> n314DaysOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

N314SearchScreen::N314SearchScreen(std::shared_ptr<N314ViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel)), _nps(new TextController(this)), _days(new TextController(QStringLiteral("9"), this)),
      _patient(new TextController(this)), _amka(new TextController(this)), _from(new TextController(this)), _to(new TextController(this))
{
    const QDate today = Clock::now().date();
    // The start date matches the 9 days the count field starts with: on the 20th the form shows
    // the 11th to the 20th. Both texts are set before buildForm(), so the date fields find them
    // when they decide whether to show their clear buttons.
    _from->setText(today.addDays(-9).toString(kN314UiDate));
    _to->setText(today.toString(kN314UiDate));

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    auto *scaffold = new OVScaffold(QStringLiteral("N314 Αναζήτηση Περιστατικών"), scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // The veil and the refresh() connections need the widgets that buildForm() creates, so they
    // come after it.
    new OVFormVeil(_form, {_vm->loadDoctors, _vm->searchCases, _vm->loadAll});
    connect(_vm.get(), &N314ViewModel::changed, this, &N314SearchScreen::refresh);
    for (CommandBase *c : {static_cast<CommandBase *>(_vm->loadDoctors), static_cast<CommandBase *>(_vm->searchCases),
                           static_cast<CommandBase *>(_vm->loadAll)})
        connect(c, &CommandBase::changed, this, &N314SearchScreen::refresh);
    // Brings the buttons, lists and error line in step with the view model as it stands, before
    // the doctors load starts and reports its own changes.
    refresh();
    _vm->loadDoctors->execute();
}

N314SearchScreen::~N314SearchScreen() = default;

QWidget *N314SearchScreen::buildForm()
{
    _form = new QWidget;
    auto *column = new QVBoxLayout(_form);
    column->setContentsMargins(16, 8, 16, 16);

    auto *npsField = new widgets::OVText(_nps, QStringLiteral("ΝΠΣ"));
    _daysField = new N314DaysField(_days);
    auto *patientField = new widgets::OVText(_patient, QStringLiteral("Ασθενής"));
    auto *amkaField = new widgets::OVText(_amka, QStringLiteral("ΑΜΚΑ"));
    amkaField->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), amkaField));
    amkaField->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _fromPicker = n314DateField(_from, QStringLiteral("Είσοδος από"));
    _toPicker = n314DateField(_to, QStringLiteral("Είσοδος έως"));
    _attending = new ui::OVSelect(QStringLiteral("Θεράπων"), {});
    _curator = new ui::OVSelect(QStringLiteral("Υπεύθυνος Επιμελητής"), {});

    const QList<QPair<QString, QList<QWidget *>>> sections{
        {QStringLiteral("Στοιχεία περιστατικού"), {npsField, _daysField, patientField, amkaField}},
        {QStringLiteral("Είσοδος"), {_fromPicker, _toPicker}},
        {QStringLiteral("Ιατροί"), {_attending, _curator}},
    };
    for (const auto &[title, fields] : sections) {
        column->addWidget(n314SectionTitle(title));
        // Each section has its own grid, but all of them measure the same form, so they switch
        // between one and two columns together.
        auto *grid = new N314FieldGrid(fields, _form);
        _grids << grid;
        column->addWidget(grid);
    }

    _errorLine = new QLabel;
    _errorLine->setWordWrap(true);
    // Error texts are shown as plain text, so characters such as "<" in them are not read as
    // markup.
    _errorLine->setTextFormat(Qt::PlainText);
    QPalette p = _errorLine->palette();
    p.setColor(QPalette::WindowText, OVColors::error());
    _errorLine->setPalette(p);
    column->addWidget(_errorLine);

    _searchButton = new QPushButton(QStringLiteral("Αναζήτηση περιστατικών"));
    _currentButton = new QPushButton(QStringLiteral("Τρέχοντα χωρίς εξιτήριο"));
    for (QPushButton *b : {_searchButton, _currentButton}) {
        b->setMinimumHeight(44);
        column->addWidget(b);
    }
    _searchButton->setStyleSheet(QStringLiteral("QPushButton { background: #0061A4; color: white; border-radius: 22px; font-weight: 500; }"
                                                " QPushButton:disabled { background: #B0BEC5; }"));
    _currentButton->setStyleSheet(QStringLiteral("QPushButton { background: #D1E4FF; color: #001D36; border-radius: 22px; font-weight: 500; }"
                                                 " QPushButton:disabled { color: #78909C; }"));
    column->addStretch(1);

    connect(_searchButton, &QPushButton::clicked, this, [this] { runSearch(); });
    connect(_currentButton, &QPushButton::clicked, this, [this] { showCurrentCases(); });
    return _form;
}

QWidget *N314SearchScreen::veil() const
{
    const auto veils = findChildren<OVFormVeil *>();
    return veils.isEmpty() ? nullptr : veils.first()->veil();
}

// The first grid answers for all of them, since every grid follows the same form width. Before the
// form is built the answer is 1.
int N314SearchScreen::fieldColumns() const
{
    return _grids.isEmpty() ? 1 : _grids.first()->columns();
}

// Runs on each change of the view model or of one of the three commands, so it must be cheap to
// repeat and must not start a load itself. Both buttons stay disabled while any of the commands
// runs, which keeps a second click from starting an overlapping load.
void N314SearchScreen::refresh()
{
    const bool busy = _vm->loadDoctors->running() || _vm->searchCases->running() || _vm->loadAll->running();
    _searchButton->setEnabled(!busy);
    _currentButton->setEnabled(!busy);
    // The lists change only with a doctors load; a choice survives it.
    const QList<Enum> doctors = _vm->doctors();
    // The lists are refilled only when the doctors differ from those last shown; most calls come
    // from other changes and leave the selects untouched.
    if (doctors != _shownDoctors) {
        _shownDoctors = doctors;
        _attending->setItems(doctors);
        _curator->setItems(doctors);
    }
    QString error;
    // An error of the last case load goes before one of the doctors load. With neither, the line
    // is hidden and takes no space.
    if (_vm->lastError())
        error = OVError::userText(*_vm->lastError());
    else if (const auto &r = _vm->loadDoctors->result(); r && r->isError())
        error = OVError::userText(r->error());
    _errorLine->setText(error);
    _errorLine->setVisible(!error.isEmpty());
}

// The date field wins over the day count. With an empty field and a count of 30, the search starts
// 30 days before today; with no usable count either, it starts 9 days before.
QString N314SearchScreen::effectiveDateFrom() const
{
    if (!_from->text().isEmpty())
        return _from->text();
    return Clock::now().date().addDays(-n314DaysOf(_days->text()).value_or(9)).toString(kN314UiDate);
}

QString N314SearchScreen::effectiveDateTo() const
{
    return _to->text().isEmpty() ? Clock::now().date().toString(kN314UiDate) : _to->text();
}

// Checks the dates that would really be sent, defaults included. A range of a single day passes,
// and a text that does not parse as dd/MM/yyyy fails.
bool N314SearchScreen::validDateRange() const
{
    const QDate from = QDate::fromString(effectiveDateFrom(), kN314UiDate);
    const QDate to = QDate::fromString(effectiveDateTo(), kN314UiDate);
    return from.isValid() && to.isValid() && from <= to;
}

// Validates the fields, then the date range, and reads the criteria before the first wait, so
// edits made during the search do not affect it. An empty result shows a message and leaves the
// form in place.
QCoro::Task<> N314SearchScreen::runSearch()
{
    if (!OVForm::validate(_form))
        co_return;
    if (!validDateRange()) {
        SnackbarService::show(QStringLiteral("Η ημερομηνία «από» πρέπει να είναι πριν από την ημερομηνία «έως»."));
        co_return;
    }
    N314SearchCriteria criteria;
    criteria.npsCode = _nps->text();
    criteria.days = n314DaysOf(_days->text());
    criteria.patientName = _patient->text();
    criteria.amka = _amka->text();
    criteria.dateFrom = effectiveDateFrom();
    criteria.dateTo = effectiveDateTo();
    criteria.attendingDoctor = _attending->selectedItem() ? _attending->selectedItem()->valueText() : QString();
    criteria.curatorDoctor = _curator->selectedItem() ? _curator->selectedItem()->valueText() : QString();

    // The screen may be destroyed while the search runs. The guarded pointer tells whether it was,
    // and the local shared pointer keeps the view model usable without touching a member.
    QPointer<N314SearchScreen> self(this);
    std::shared_ptr<N314ViewModel> vm = _vm;
    co_await vm->searchCases->execute(criteria);
    if (!self || !Navigator::isMounted(self))
        co_return;
    const auto &result = vm->searchCases->result();
    if (!result || result->isError())
        co_return;
    if (vm->cases().isEmpty()) {
        SnackbarService::show(QStringLiteral("Δεν βρέθηκαν περιστατικά."));
        co_return;
    }
    co_await self->openCases();
}

QCoro::Task<> N314SearchScreen::showCurrentCases()
{
    // Dropping the cache first makes the load read the current cases again instead of showing
    // those kept from an earlier load.
    _vm->clearCache();
    QPointer<N314SearchScreen> self(this);
    std::shared_ptr<N314ViewModel> vm = _vm;
    co_await vm->loadAll->execute();
    if (!self || !Navigator::isMounted(self))
        co_return;
    const auto &result = vm->loadAll->result();
    if (!result || result->isError())
        co_return;
    co_await self->openCases();
}

QCoro::Task<> N314SearchScreen::openCases()
{
    // The navigator is looked up before the page is opened, while this screen is the starting
    // point. The page receives the same view model, which already holds the loaded cases, and the
    // task ends when the page is closed.
    const QPointer<Navigator> nav = Navigator::of(this);
    QWidget *page = Screens::openScreen(this, QStringLiteral("n314"), [this] { return new N314Screen(_vm); });
    if (!page || !nav)
        co_return;
    co_await nav->waitClosed(page);
}

#include "moc_n314_search_screen.cpp"
