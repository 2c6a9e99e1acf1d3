/*
 * Shows one communication at a time and adds a line to its report. start reads the reference data
 * and then a record, a swipe reads a neighbouring one, and onCommunicationLoaded redraws the page
 * from the result. The report is sent whole, so save first takes the record's turn, reads the
 * report afresh, appends the new line, writes and reads back. A line whose fate is uncertain is
 * remembered in _unsure, and the next save looks for it before adding it again.
 */
#include "ui/screens/n905_communication/communication_form_page.h"

#include "models/legacy/navigation.h"
#include "services/core/service_core.h"
#include "services/legacy/legacy_read.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_swipe.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/append_turn.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/form_page/whole_text_append.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

const QString CommunicationFormPage::kNoRecords = QStringLiteral("Δεν υπάρχουν επικοινωνίες");
const QString CommunicationFormPage::kRecordGone = QStringLiteral("Η επικοινωνία δεν βρέθηκε. Δεν αποθηκεύτηκε τίποτα.");
const QString CommunicationFormPage::kNotReadAgain =
    QStringLiteral("Η επικοινωνία δεν διαβάστηκε ξανά πριν την αποθήκευση. Δεν αποθηκεύτηκε τίποτα.");
// For Outcome::Unchecked: the write went out, but the read that should confirm it failed.
const QString CommunicationFormPage::kNotChecked =
    QStringLiteral("Η αναφορά στάλθηκε, αλλά η επικοινωνία δεν διαβάστηκε ξανά για να ελεγχθεί ότι κρατήθηκε. ") +
    forms::lookedForFirstText(QStringLiteral("Αποθηκεύστε"), QStringLiteral("καταχωρημένη"));
// Added below a refusal other than 401 or 412, where the line may be stored all the same.
const QString CommunicationFormPage::kMayBeKept = QStringLiteral("Η αναφορά μπορεί να έχει καταχωρηθεί. ") +
                                                  forms::lookedForFirstText(QStringLiteral("Αποθηκεύστε"), QStringLiteral("καταχωρημένη"));
const QString CommunicationFormPage::kAlreadySaved = QStringLiteral("Η αναφορά είχε ήδη καταχωρηθεί· δεν στάλθηκε ξανά.");
const QString CommunicationFormPage::kNotConfirmed =
    forms::notConfirmedText(QStringLiteral("Η αναφορά"), QStringLiteral("στο ιστορικό της επικοινωνίας")) +
    forms::lookedForFirstText(QStringLiteral("Αποθηκεύστε"), QStringLiteral("καταχωρημένη"));
const QString CommunicationFormPage::kOntoReport = QStringLiteral("στο ιστορικό");
// Uses kOntoReport, so it has to stay below it: constants of one file are initialised in the order
// they are written.
const QString CommunicationFormPage::kWaitingTurn =
    forms::AppendTurn::waitText(QStringLiteral("καταχωρεί αναφορά στην ίδια επικοινωνία"), kOntoReport);
const QString CommunicationFormPage::kNotKept =
    forms::notKeptText(QStringLiteral("Η αναφορά"), QStringLiteral("το ιστορικό της επικοινωνίας γραφόταν"),
                       QStringLiteral("η γραμμή σας"));

N905Communication N905Communication::fromJson(const Json &obj)
{
    json::expectObject(obj, QStringLiteral("The communication"));
    N905Communication c;
    // id, previousId and nextId are read as required numbers, since save and turnPage use them
    // without a further check; the rest is text.
    c.id = json::requiredInt(obj, "id");
    c.communicationReason = json::text(obj, "communicationReason");
    c.npsCode = json::text(obj, "npsCode");
    c.patientName = json::text(obj, "patientName");
    c.dateOfInstance = json::text(obj, "dateOfInstance");
    c.doUntilDate = json::text(obj, "doUntilDate");
    c.completedDate = json::text(obj, "completedDate");
    c.doctorName = json::text(obj, "doctorName");
    c.doctorMobile = json::text(obj, "doctorMobile");
    c.doctorPhone = json::text(obj, "doctorPhone");
    c.doctorEmail = json::text(obj, "doctorEmail");
    c.report = json::text(obj, "report");
    c.communicationDone = json::text(obj, "communicationDone");
    c.communicationDoneBy = json::text(obj, "communicationDoneBy");
    c.communicationWay = json::text(obj, "communicationWay");
    c.docContactClimate = json::text(obj, "docContactClimate");
    c.previousId = json::requiredInt(obj, "previousId");
    c.nextId = json::requiredInt(obj, "nextId");
    return c;
}

CommunicationFormPage::CommunicationFormPage(QWidget *parent)
    : FormPage(QStringLiteral("N905"), QStringLiteral("Επικοινωνία με ιατρό"), parent), _done(new TextController(this)),
      _doneBy(new TextController(this)), _way(new TextController(this)), _climate(new TextController(this)),
      _line(new TextController(this)), _history(new TextController(this))
{
    _save = addSaveButton([this] { save(); });
    // Hidden until buildRecord finds a record to save.
    setFloatingButtonVisible(_save, false);
    _swipe = new OVSwipeRecognizer(this);
    connect(_swipe, &OVSwipeRecognizer::swiped, this, &CommunicationFormPage::turnPage);
    start();
}

// Gives the form in which a line stands in the report: timestamp T and line "called" become "T:
// called". save also keeps this whole text to recognise the line later.
QString CommunicationFormPage::reportEntry(const QString &timestamp, const QString &line)
{
    return timestamp + QStringLiteral(": ") + line;
}

QString CommunicationFormPage::appendedReport(const QString &report, const QString &timestamp, const QString &line)
{
    return withEntry(report, reportEntry(timestamp, line));
}

// An empty report becomes the entry alone, with no blank line before it; report "A" and entry "B"
// give "A", a line break, "B".
QString CommunicationFormPage::withEntry(const QString &report, const QString &entry)
{
    return report.isEmpty() ? entry : report + QLatin1Char('\n') + entry;
}

QCoro::Task<std::optional<N905Communication>> CommunicationFormPage::readCommunication(qint64 id)
{
    const QUrl url = service::address(QStringLiteral("/screen/communication/") + QString::number(id) + QStringLiteral("?user=") +
                                      service::queryValue(forms::staffEmail()));
    const Json entity = co_await legacy::getLegacyData(url);
    // A missing or null record is a normal answer, not a failure: buildRecord shows kNoRecords for
    // it, while readReport turns it into kRecordGone.
    const Json *record = json::find(entity, "communication");
    if (!record || record->is_null())
        co_return std::nullopt;
    co_return N905Communication::fromJson(*record);
}

// Two reads in a fixed order: buildRecord fills its selects from _staff and _enums, so both must
// be set before the first record is shown.
QCoro::Task<> CommunicationFormPage::start()
{
    QPointer<CommunicationFormPage> self(this);
    try {
        const Json entity = co_await forms::getReference(QStringLiteral("/screen/communication/data"));
        // Checked after each wait, as the page may have been closed meanwhile; self comes first
        // because isMounted needs a living page.
        if (!self || !Navigator::isMounted(this))
            co_return;
        _staff = forms::readTexts(entity, "staff");
        _enums = forms::readEnumMap(entity);
        const SessionScope scope;
        // Asks with id 0 and shows whichever record comes back, without comparing ids as
        // readReport does.
        const std::optional<N905Communication> first = co_await readCommunication(0);
        if (!self || !Navigator::isMounted(this))
            co_return;
        onCommunicationLoaded(first, scope);
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (self && Navigator::isMounted(this))
            showError(error);
    }
}

QCoro::Task<> CommunicationFormPage::showRecord(qint64 id)
{
    QPointer<CommunicationFormPage> self(this);
    // Working keeps turnPage from starting a second read while this one is under way.
    setState(State::Working);
    try {
        // The session is noted before the read and stored with the record, so a later save is held
        // to the session that read it.
        const SessionScope scope;
        const std::optional<N905Communication> record = co_await readCommunication(id);
        if (!self || !Navigator::isMounted(this))
            co_return;
        onCommunicationLoaded(record, scope);
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (self && Navigator::isMounted(this))
            showError(error);
    }
}

// Common end of start, showRecord and a kept save. Takes the record by value, since save passes
// one that its read steps still share.
void CommunicationFormPage::onCommunicationLoaded(std::optional<N905Communication> record, const SessionScope &readIn)
{
    _communication = std::move(record);
    _recordScope = readIn;
    // The report as shown now is what the next line is added to.
    _unsure.reset();
    // Emptied before buildRecord, which fills in the history and the presets; the other way round
    // they would be wiped. The holders belong to the page, so without this the old record's values
    // would carry over.
    for (TextController *c : {_done, _doneBy, _way, _climate, _line, _history})
        c->clear();
    buildRecord();
    setState(State::Loaded);
}

void CommunicationFormPage::buildRecord()
{
    // Takes all widgets of the old record with it; the text holders are children of the page and
    // survive.
    delete _recordView;
    _recordView = new QWidget(formContent());
    auto *col = new QVBoxLayout(_recordView);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    formLayout()->addWidget(_recordView);
    _recordView->show();
    setFloatingButtonVisible(_save, _communication.has_value());
    // A record with a completion date is tinted; otherwise an empty value is passed, so the tint
    // of the record before does not stay.
    setCardTint(_communication && !_communication->completedDate.isEmpty() ? std::optional<QColor>(QColor::fromRgba(0xFFE6FFE6))
                                                                           : std::nullopt);
    if (!_communication) {
        auto *none = new QLabel(kNoRecords, _recordView);
        none->setTextFormat(Qt::PlainText);
        none->setObjectName(QStringLiteral("noRecords"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(200);
        col->addWidget(none);
        return;
    }
    const N905Communication &c = *_communication;
    _history->setText(c.report);
    const QList<QPair<QString, QString>> labels{
        {QStringLiteral("Τύπος επικοινωνίας"), c.communicationReason}, {QStringLiteral("Κωδικός ΝΠΣ"), c.npsCode},
        {QStringLiteral("Ονοματεπώνυμο ασθενή"), c.patientName},      {QStringLiteral("Ημερομηνία περιστατικού"), c.dateOfInstance},
        {QStringLiteral("Επικοινωνία μέχρι την..."), c.doUntilDate},  {QStringLiteral("Ολοκλήρωση επικοινωνίας"), c.completedDate},
        {QStringLiteral("Όνομα ιατρού"), c.doctorName}};
    for (const auto &[caption, value] : labels)
        col->addWidget(new OVLabel(false, caption, value, std::nullopt, _recordView));
    auto *actions = new QHBoxLayout;
    actions->addWidget(new OVActionMobile(c.doctorMobile, _recordView), 1, Qt::AlignCenter);
    actions->addWidget(new OVActionPhone(c.doctorPhone, _recordView), 1, Qt::AlignCenter);
    actions->addWidget(new OVActionEmail(c.doctorEmail, _recordView), 1, Qt::AlignCenter);
    col->addLayout(actions);

    auto enumSelect = [this, col](TextController *holder, const QString &label, const QString &enumName, const QString &preset) {
        widgets::OVSelectOptions o;
        o.enums = _enums.value(enumName);
        o.required = true;
        auto *s = new widgets::OVSelect(holder, label, o, _recordView);
        s->setSelectedItem(preset);
        col->addWidget(s);
    };
    enumSelect(_done, QStringLiteral("Εκτέλεση επικοινωνίας"), QStringLiteral("CommunicationDone"), c.communicationDone);
    widgets::OVSelectOptions staffOptions;
    staffOptions.items = _staff;
    staffOptions.required = true;
    auto *doneBy = new widgets::OVSelect(_doneBy, QStringLiteral("Εκτελέσας την επικοινωνία"), staffOptions, _recordView);
    // Proposes the staff member's own name only when the record names nobody, so a stored name is
    // not replaced unasked.
    doneBy->setSelectedItem(c.communicationDoneBy.isEmpty() ? forms::staffRealName() : c.communicationDoneBy);
    col->addWidget(doneBy);
    enumSelect(_way, QStringLiteral("Τρόπος επικοινωνίας"), QStringLiteral("CommunicationWay"), c.communicationWay);
    enumSelect(_climate, QStringLiteral("Κλίμα επικοινωνίας"), QStringLiteral("DocContactClimate"), c.docContactClimate);
    // save reads only _line; _history just displays the stored report and is not sent from the
    // field.
    col->addWidget(new widgets::OVText(_line, QStringLiteral("Αναφορά επικοινωνίας"), false, true, 4, 4, _recordView));
    col->addWidget(new widgets::OVText(_history, QStringLiteral("Ιστορικό επικοινωνίας"), true, false, 4, 4, _recordView));
}

void CommunicationFormPage::turnPage(qreal velocity)
{
    // A velocity of zero has no direction. Otherwise 300 leads to previousId and -300 to nextId.
    if (state() != State::Loaded || !_communication || velocity == 0)
        return;
    showRecord(velocity > 0 ? _communication->previousId : _communication->nextId);
}

QCoro::Task<> CommunicationFormPage::save()
{
    if (!_communication || !readyToSave())
        co_return;
    QPointer<CommunicationFormPage> self(this);
    const qint64 id = _communication->id;
    // The session the record was read in, not the one current now: after a change of user the save
    // must not go through under the new one.
    const SessionScope scope = _recordScope;
    const QString line = _line->text();
    setState(State::Working);
    // Holds all but the report, which is known only after the fresh read and is added for each
    // write.
    Json body = Json::object();
    body["id"] = json::str(QString::number(id));
    body["communicationDone"] = json::str(_done->text());
    body["communicationDoneBy"] = json::str(_doneBy->text());
    body["communicationWay"] = json::str(_way->text());
    body["docContactClimate"] = json::str(_climate->text());
    // From its read of the report to its last read-back the save holds the
    // record's turn: another window's report, built on a read from before
    // this line was stored, cannot land over it meanwhile.
    const forms::AppendTurn::Wait wait{[self](std::optional<QDateTime> until) {
                                           if (self)
                                               self->setBusyText(forms::AppendTurn::waitingText(kWaitingTurn, kOntoReport, until));
                                       },
                                       [self, scope] { return self && Navigator::isMounted(self) && scope.isCurrent(); },
                                       [scope, id]() -> QCoro::Task<std::optional<QString>> {
                                           // The wait needs just the text, so the record goes into
                                           // a throwaway holder; a failed read is passed on as no
                                           // text.
                                           auto record = std::make_shared<std::optional<N905Communication>>();
                                           const Result<QString> stored = co_await readReport(scope, id, record);
                                           co_return stored.isOk() ? std::optional(stored.value()) : std::nullopt;
                                       },
                                       QStringLiteral("η αναφορά")};
    // The name carries the record's id: 42 gives n905/42, so saves of other records do not share
    // this turn.
    const Result<std::shared_ptr<forms::AppendTurn>> turn =
        co_await forms::AppendTurn::take(scope.key(), QStringLiteral("n905/%1").arg(id), wait);
    if (!self || !Navigator::isMounted(this))
        co_return;
    setBusyText(QString());
    if (turn.isError()) {
        // The update has not been sent at this point, so the form returns to use with its input
        // intact.
        setState(State::Loaded);
        showFailureDialog(this, forms::AppendTurn::notTakenText(turn.error()));
        co_return;
    }
    const std::shared_ptr<forms::AppendTurn> held = turn.value();
    // The report goes whole: built on the one read when the record was
    // shown, it would wipe out a line stored since (by another user, in
    // another window, or by a save whose reply never came). A turn given up
    // as the session ended is refused by this read.
    auto latest = std::make_shared<std::optional<N905Communication>>();
    const Result<QString> before = co_await readReport(scope, id, latest);
    if (!self || !Navigator::isMounted(this))
        co_return;
    if (before.isError()) {
        // Ended before the page check, so the turn is given back even when the page has gone.
        co_await forms::AppendTurn::end(held);
        if (!self || !Navigator::isMounted(this))
            co_return;
        // kRecordGone is told apart by its text, so readReport must go on using this very
        // constant.
        const Error &error = before.error();
        setState(State::Loaded);
        // Another record under the id would take this one's values.
        showFailureDialog(this, forms::AppendTurn::withNotice(
                                    held, error.message() == kRecordGone       ? kRecordGone
                                          : OVError::isUpgradeRequired(error) ? Utils::kUpgradeText
                                                                               : kNotReadAgain + QLatin1Char('\n') + OVError::userText(error)));
        co_return;
    }
    // Filled, because readReport succeeded. A copy is needed, as the read step below writes into
    // latest again.
    const N905Communication stored = **latest;
    _communication->report = stored.report;
    _history->setText(stored.report);
    // A line whose save's outcome was unknown and is now in the report was
    // stored: sent again, it is not appended twice. The mark outlives this
    // save, which may fail in turn: the line stays stored for every save
    // until the record is shown again.
    const bool found = _unsure && _unsure->session == scope.key() && _unsure->id == id && line == _unsure->line &&
                       forms::holdsLine(stored.report, _unsure->entry);
    // With no match the mark is dropped and the line counts as new, with a fresh time stamp.
    if (!found)
        _unsure.reset();
    // Line and all four choices are stored already, so there is nothing to send. If just one
    // choice differs, the save goes on with the old entry.
    if (found && stored.communicationDone == _done->text() && stored.communicationDoneBy == _doneBy->text()
        && stored.communicationWay == _way->text() && stored.docContactClimate == _climate->text()) {
        co_await forms::AppendTurn::end(held);
        if (!self || !Navigator::isMounted(this))
            co_return;
        setState(State::Loaded);
        SnackbarService::show(forms::AppendTurn::withNotice(held, kAlreadySaved));
        co_await showRecord(id);
        co_return;
    }
    // A line found stored keeps its own time stamp: it is what is looked for.
    const QString entry = found ? _unsure->entry : reportEntry(Utils::currentTimestamp(), line);
    forms::WholeTextAppend steps;
    steps.line = entry;
    // Leaves a report that already holds the entry unchanged. A save that only changes a choice
    // thus sends the same text back, and a repeated step does not add the line twice.
    steps.onto = [entry](const QString &report) { return forms::holdsLine(report, entry) ? report : withEntry(report, entry); };
    steps.write = [scope, body](QString report) {
        // Copied each time, so another write starts from the same choices with its own report.
        Json sent = body;
        sent["report"] = json::str(report);
        return forms::sendJson(scope, "PUT", service::address(QStringLiteral("/screen/communication/update")), std::move(sent),
                               forms::SuccessStatus::Ok, false);
    };
    // Also refreshes latest, from which a kept save redraws the page.
    steps.read = [scope, id, latest] { return readReport(scope, id, latest); };
    std::optional<forms::AppendOutcome> outcome;
    std::optional<Error> thrown;
    try {
        forms::AppendOutcome done = co_await forms::appendKept(stored.report, forms::AppendTurn::marked(held, std::move(steps)));
        outcome = std::move(done);
    } catch (...) {
        // C++ allows no co_await in a catch handler, so the error is carried out and the turn
        // ended below. From here exactly one of outcome and thrown is set.
        thrown = Error::fromCurrentException();
    }
    co_await forms::AppendTurn::end(held);
    if (!self || !Navigator::isMounted(this))
        co_return;
    // Said once, above whatever the save's end opens.
    if (held && !held->notice().isEmpty())
        SnackbarService::show(held->notice());
    if (thrown) {
        // Only an unknown outcome marks the line; after a failure with a known one, the mark stays
        // as it was.
        if (thrown->outcomeUnknown())
            _unsure = UnsureLine{scope.key(), id, entry, line};
        showRequestFailure(*thrown, Write::Update);
        co_return;
    }
    const forms::AppendOutcome &kept = *outcome;
    setState(State::Loaded);
    using Outcome = forms::AppendOutcome::State;
    // It may be stored, or show later: a save looks for it first.
    if (kept.state != Outcome::Kept)
        _unsure = UnsureLine{scope.key(), id, entry, line};
    switch (kept.state) {
    case Outcome::Kept:
        SnackbarService::show(forms::AppendTurn::withNotice(held, QStringLiteral("Καταχωρήθηκε!")));
        // Clears the line, the choices and the mark, then shows the record as last read by
        // readReport.
        onCommunicationLoaded(*latest, scope);
        break;
    case Outcome::Refused:
        // A refused token or version says what helps instead.
        if (kept.reply.status == 401 || kept.reply.status == 412)
            showFailureDialog(this, forms::failureText(kept.reply, false));
        else
            showFailureDialog(this, forms::failureText(kept.reply, false) + QLatin1Char('\n') + kMayBeKept,
                              OVError::kOutcomeUnknownTitle);
        break;
    case Outcome::Overwritten:
        // The line and the choices stay for another save; the history
        // shows what is stored now.
        _communication->report = kept.stored;
        _history->setText(kept.stored);
        showFailureDialog(this, kNotKept);
        break;
    case Outcome::Unchecked:
        showFailureDialog(this, kNotChecked + QLatin1Char('\n') + OVError::userText(*kept.error));
        break;
    case Outcome::Unconfirmed:
        showFailureDialog(this, kNotConfirmed, OVError::kOutcomeUnknownTitle);
        break;
    }
}

// Turns exceptions into a Result, so callers can still end the turn in an ordinary branch. It uses
// no member of a page, and scope is a copy that lives through the wait.
QCoro::Task<Result<QString>> CommunicationFormPage::readReport(SessionScope scope, qint64 id,
                                                              std::shared_ptr<std::optional<N905Communication>> into)
{
    try {
        // Inside the try, so an ended session comes back as an error like other failures.
        scope.ensureCurrent();
        std::optional<N905Communication> record = co_await readCommunication(id);
        // Checked before into is written: on a missing or different record the holder keeps what
        // it had.
        if (!record || record->id != id)
            co_return Result<QString>(Error(FailureKind::Plain, kRecordGone));
        *into = std::move(record);
        co_return Result<QString>(Ok<QString>{(*into)->report});
    } catch (...) {
        co_return Result<QString>(Error::fromCurrentException());
    }
}

// The optional id is ignored; the page opens with the record start asks for.
static const ScreenRoute n905CommunicationRoute(QStringLiteral("n905"),
                                                [](std::optional<qint64>) -> QWidget * { return new CommunicationFormPage; });

#include "moc_communication_form_page.cpp"
