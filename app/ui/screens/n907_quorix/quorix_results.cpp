/*
 * Runs the laboratory search page as two alternating views, criteria and results. The constructor
 * makes a text controller for each criterion and the buttons, then asks for the reference data;
 * its arrival builds both views, so until then a search does nothing. A search packs the criteria
 * into one JSON body, awaits the reply and hands the grouped lines to the list's model before
 * switching views. Going back empties the list but keeps the criteria. The _clearing flag is
 * shared by the code and name handlers and clear, so that emptying one field does not set off the
 * other.
 */
#include "ui/screens/n907_quorix/quorix_results.h"

#include "models/legacy/navigation.h"
#include "services/core/service_core.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/text_controller.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These captions double as keys of _criteria. The name's key in the request body differs from its
// caption, so the two cannot be swapped for each other.
const QString kN907Code = QStringLiteral("Κωδικός ΝΠΣ");
const QString kN907Name = QStringLiteral("Ονοματεπώνυμο Ασθενή");
const QString kN907Date = QStringLiteral("Συγκεκριμένη ημερομηνία αίτησης");

// The drop-downs whose chosen description is sent, in the body's order:
// (caption, enumeration, key sent).
struct N907Choice {
    const char *caption;
    const char *enumName;
    const char *key;
};
// A caption keys the controller, the select and the note, so it must be unique here and match the
// table in n907NoteAfter where a note exists. The key sent may differ from it, as in the third
// entry.
const N907Choice kN907Choices[] = {
    {"Μόνο νέα αποτελέσματα", "YesNo", "Μόνο νέα αποτελέσματα"},
    {"Με εκκρεμότητες", "YesNo", "Με εκκρεμότητες"},
    {"Πεδία χωρίς αποτέλεσμα", "YesNo", "Να φαίνονται τα πεδία χωρίς αποτέλεσμα"},
    {"Null values visible", "YesNo", "Null values visible"},
    {"Visibility", "LaboratoryTestVisibility", "Visibility"},
    {"Αξιολόγηση", "LabEvaluation", "Αξιολόγηση"},
    {"Βαρύτητα εκκρεμότητας", "LaboratoryTestPendingImportance", "Βαρύτητα εκκρεμότητας"},
};

// The note under a criterion, after the criterion it explains.
QString n907NoteAfter(const QString &caption)
{
    static const QHash<QString, QString> notes{
        {kN907Date, QStringLiteral("Αν υπάρχει συγκεκριμένη ημερομηνία αίτησης, μόνο οι εξετάσεις με την συγκεκριμένη ημερομηνία αίτησης θα προβληθούν.")},
        {QStringLiteral("Μόνο νέα αποτελέσματα"), QStringLiteral("Εμφανίζονται αποτελέσματα που παραλήφθησαν τις τελευταίες 36 ώρες.")},
        {QStringLiteral("Με εκκρεμότητες"),
         QStringLiteral("Ελέγχει την εμφάνιση των εξετάσεων σε εκκρεμότητα - ΟΙ εξετάσεις αυτές έχουν το λεκτικο [Εκκρ.] στην θέση του αποτελέσματος.")},
        {QStringLiteral("Πεδία χωρίς αποτέλεσμα"), QStringLiteral("Τα αποτελέσματα που είναι κενά παραλείπονται.")},
        {QStringLiteral("Null values visible"), QStringLiteral("Δεν εμφανίζονται αριθμητικά αποτελέσματα που ειναι μηδενικά ή μη-αριθμητικά.")},
        {QStringLiteral("Βαρύτητα εκκρεμότητας"),
         QStringLiteral("Εμφανίζονται μόνο αποτελέσματα με ιδια η μεγαλύτερη \"Βαρύτητα εκκρεμότητας\"")},
    };
    return notes.value(caption);
}

QLabel *n907Note(const QString &text, QWidget *parent)
{
    auto *note = new QLabel(text, parent);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(OVColors::caption().name()));
    return note;
}

// An unset criterion goes out as JSON null, not as an empty string.
Json n907TextOrNull(const QString &text) { return text.isEmpty() ? Json(nullptr) : Json(json::str(text)); }

} // namespace

const QString QuorixResults::kNoResults = QStringLiteral("Δεν υπάρχουν διαθέσιμα αποτελέσματα με τα κριτήρια που έχετε ορίσει");

QuorixResults::QuorixResults(QWidget *parent)
    : FormPage(QStringLiteral("N907"), QStringLiteral("Αποτελέσματα Εργαστηριακών"), parent)
{
    // The controllers come first: the handlers below connect to them, and the selects built later
    // are bound to them.
    for (const QString &caption : {kN907Code, kN907Name, kN907Date})
        _criteria.insert(caption, new TextController(this));
    for (const N907Choice &c : kN907Choices)
        _criteria.insert(QString::fromUtf8(c.caption), new TextController(this));
    _clear = addFloatingButton(QStringLiteral("cleaning_services"), QStringLiteral("Καθαρισμός"), true);
    _search = addFloatingButton(QStringLiteral("science"), QStringLiteral("Αναζήτηση"), false);
    _back = addFloatingButton(QStringLiteral("search"), QStringLiteral("Νέα αναζήτηση"), false);
    setFloatingButtonVisible(_back, false);
    connect(_clear, &QToolButton::clicked, this, &QuorixResults::clear);
    connect(_search, &QToolButton::clicked, this, [this] { showResults(); });
    connect(_back, &QToolButton::clicked, this, &QuorixResults::backToSearch);
    // Code and name are alternatives: choosing one empties the other.
    connect(_criteria[kN907Code], &TextController::textChanged, this, [this](const QString &t) {
        // Until the reference data arrives there are no selects, hence the contains test. Choosing
        // a code while a name is set empties the name; the raised flag makes the name's handler
        // return at once.
        if (!_clearing && !t.isEmpty() && _selects.contains(kN907Name)) {
            QScopedValueRollback guard(_clearing, true);
            _selects[kN907Name]->clear();
        }
    });
    connect(_criteria[kN907Name], &TextController::textChanged, this, [this](const QString &t) {
        if (!_clearing && !t.isEmpty() && _selects.contains(kN907Code)) {
            QScopedValueRollback guard(_clearing, true);
            _selects[kN907Code]->clear();
        }
    });
    // Patients and enumerations must both be stored before buildSearch, which fills the selects
    // from them.
    loadReference(QStringLiteral("/screen/n907/data"), [this](const Json &entity) {
        _patients = forms::readPatients(entity);
        _enums = forms::readEnumMap(entity);
        buildSearch();
    });
}

widgets::OVSelect *QuorixResults::addSelect(QLayout *to, QWidget *parent, const QString &caption, const QString &enumName)
{
    widgets::OVSelectOptions o;
    o.enums = _enums.value(enumName);
    auto *s = new widgets::OVSelect(_criteria[caption], caption, o, parent);
    _selects.insert(caption, s);
    to->addWidget(s);
    if (const QString note = n907NoteAfter(caption); !note.isEmpty())
        to->addWidget(n907Note(note, parent));
    return s;
}

void QuorixResults::buildSearch()
{
    _searchView = new QWidget(formContent());
    auto *col = new QVBoxLayout(_searchView);
    col->setContentsMargins(0, 0, 0, 0);
    auto *basic = new QLabel(QStringLiteral("Βασικά Κριτήρια"), _searchView);
    basic->setTextFormat(Qt::PlainText);
    basic->setStyleSheet(QStringLiteral("font-weight: bold;"));
    col->addWidget(basic);
    QStringList codes, names;
    for (const auto &[code, name] : _patients) {
        codes.append(code);
        // Patients who share a name get one entry in the name list; the codes are taken as they
        // come.
        if (!names.contains(name))
            names.append(name);
    }
    codes.sort();
    names.sort();
    for (const auto &[caption, items] : {std::pair{kN907Code, codes}, std::pair{kN907Name, names}}) {
        widgets::OVSelectOptions o;
        o.items = items;
        auto *s = new widgets::OVSelect(_criteria[caption], caption, o, _searchView);
        _selects.insert(caption, s);
        col->addWidget(s);
    }
    _extraHeader = new QToolButton(_searchView);
    _extraHeader->setText(QStringLiteral("Πρόσθετα Κριτήρια"));
    _extraHeader->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _extraHeader->setCheckable(true);
    _extraHeader->setStyleSheet(QStringLiteral("font-weight: bold; border: none; text-align: left;"));
    col->addWidget(_extraHeader);
    _extraPanel = buildExtraPanel();
    col->addWidget(_extraPanel);
    // Closed, the panel is hidden, not destroyed: its choices are still sent.
    _extraPanel->hide();
    connect(_extraHeader, &QToolButton::toggled, _extraPanel, &QWidget::setVisible);
    formLayout()->addWidget(_searchView);

    _resultsBox = new QWidget(formContent());
    auto *rcol = new QVBoxLayout(_resultsBox);
    rcol->setContentsMargins(0, 0, 0, 0);
    _empty = new QLabel(kNoResults, _resultsBox);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    rcol->addWidget(_empty);
    _model = new N907ResultsModel(this);
    _resultsView = new QListView(_resultsBox);
    _resultsView->setModel(_model);
    _resultsView->setItemDelegate(new N907ResultsDelegate(_resultsView));
    // Row heights run from 30 to 132, so the view has to ask for each one.
    _resultsView->setUniformItemSizes(false);
    _resultsView->setSelectionMode(QAbstractItemView::NoSelection);
    _resultsView->setFrameShape(QFrame::NoFrame);
    _resultsView->setMinimumHeight(400);
    // Mouse events of an item view arrive at its viewport, so the filter has to be installed
    // there.
    _resultsView->viewport()->installEventFilter(this);
    rcol->addWidget(_resultsView, 1);
    formLayout()->addWidget(_resultsBox, 1);
    _resultsBox->hide();
    // While the results are hidden the room left over goes here, not into
    // the search fields (a shown results box takes it by its stretch).
    formLayout()->addStretch(0);
}

QWidget *QuorixResults::buildExtraPanel()
{
    auto *panel = new QWidget(_searchView);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    widgets::OVDatePickerOptions dateOptions;
    const QDate today = Clock::now().date();
    dateOptions.canClear = true;
    dateOptions.firstDate = QDate(2014, 1, 1);
    dateOptions.initialDate = today;
    dateOptions.lastDate = today.addYears(1);
    // The date picker is not in _selects: clear reaches it through its controller, and its note is
    // added by hand because addSelect is not used.
    col->addWidget(new widgets::OVDatePicker(_criteria[kN907Date], kN907Date, dateOptions, panel));
    col->addWidget(n907Note(n907NoteAfter(kN907Date), panel));
    for (const N907Choice &c : kN907Choices)
        addSelect(col, panel, QString::fromUtf8(c.caption), QString::fromUtf8(c.enumName));
    return panel;
}

Json QuorixResults::criteriaBody() const
{
    // The body carries the same eleven keys in each request, with null for what is not set.
    Json body = Json::object();
    body["Κωδικός ΝΠΣ"] = n907TextOrNull(_criteria[kN907Code]->text());
    body["Ονοματεπώνυμο"] = n907TextOrNull(_criteria[kN907Name]->text());
    const QString date = _criteria[kN907Date]->text();
    // The chosen day is sent as both start and end, which limits the period to that day. It is
    // turned from day-first into year-first text; a text that does not parse gives an invalid
    // date, whose empty text becomes null like an empty field.
    const QString sqlDate = date.isEmpty() ? QString() : QDate::fromString(date, QStringLiteral("dd/MM/yyyy")).toString(QStringLiteral("yyyy-MM-dd"));
    body["Ημερομηνία έναρξης"] = n907TextOrNull(sqlDate);
    body["Ημερομηνία λήξης"] = n907TextOrNull(sqlDate);
    for (const N907Choice &c : kN907Choices) {
        const widgets::OVSelect *s = _selects.value(QString::fromUtf8(c.caption));
        // The controller's text decides whether something is chosen, so an emptied field sends
        // null without the select being asked.
        const std::optional<QString> chosen =
            s && !_criteria[QString::fromUtf8(c.caption)]->text().isEmpty() ? s->getSelectedItem() : std::nullopt;
        body[c.key] = chosen ? n907TextOrNull(*chosen) : Json(nullptr);
    }
    return body;
}

QCoro::Task<> QuorixResults::showResults()
{
    // Working is not among the accepted states, so a second click during a search does nothing.
    // Error is accepted for the retry; if the reference data had failed, _searchView is still null
    // and the call ends here.
    if ((state() != State::Loaded && state() != State::Error) || !_searchView)
        co_return;
    QPointer<QuorixResults> self(this);
    setState(State::Working);
    try {
        const QUrl url = service::address(QStringLiteral("/screen/n907"));
        const HttpResponse reply = co_await httpClient().postQuery(url, service::jsonContentType,
                                                              QByteArray::fromStdString(criteriaBody().dump()));
        // The page may be destroyed or unmounted while the reply is awaited. self must be tested
        // first, because this may no longer point to a living object.
        if (!self || !Navigator::isMounted(this))
            co_return;
        // Reading and grouping finish before the model is touched, so a malformed row goes to the
        // catch below and the results view is not opened.
        onResultsLoaded(n907::group(n907::readRows(reply)));
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (self && Navigator::isMounted(this))
            // The criteria stay; a retry searches again with them.
            showError(error, [this] { showResults(); });
    }
}

void QuorixResults::onResultsLoaded(const QList<N907Line> &lines)
{
    _model->setLines(lines);
    _empty->setVisible(lines.isEmpty());
    _resultsView->setVisible(!lines.isEmpty());
    setState(State::Loaded);
    setMode(Mode::Results);
}

void QuorixResults::setMode(Mode mode)
{
    // Both views must exist by now, so this may run only after buildSearch.
    _mode = mode;
    _searchView->setVisible(mode == Mode::Search);
    _resultsBox->setVisible(mode == Mode::Results);
    setFloatingButtonVisible(_clear, mode == Mode::Search);
    setFloatingButtonVisible(_search, mode == Mode::Search);
    setFloatingButtonVisible(_back, mode == Mode::Results);
}

void QuorixResults::backToSearch()
{
    _model->setLines({});
    setMode(Mode::Search);
}

void QuorixResults::clear()
{
    // With the flag up, the code and name handlers do not react while the fields are emptied. The
    // second loop also reaches the date, which has no select.
    QScopedValueRollback guard(_clearing, true);
    for (auto it = _selects.begin(); it != _selects.end(); ++it)
        it.value()->clear();
    for (TextController *c : std::as_const(_criteria))
        c->clear();
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
}

void QuorixResults::openResult(const QModelIndex &index, const QPoint &at)
{
    if (!index.isValid())
        return;
    const N907Line &line = _model->lines().at(index.row());
    if (line.kind != N907Line::Kind::Item || !line.fileLink)
        return;
    // The file button's rectangle within the row as drawn, without the room under a block.
    const QRect row = _resultsView->visualRect(index);
    // 36 is the item height in the delegate's sizeHint and must follow it, since visualRect
    // includes the 10 or 96 added at a block's end. In a row 400 wide at x 0 the button covers x
    // 355 to 386; the margin of 6 widens the clickable part to 349 to 392, and 2 above and below
    // fill the height of 36.
    const QSize plain(row.width(), 36);
    if (!N907ResultsDelegate::fileButtonRect(QRect(row.topLeft(), plain)).adjusted(-6, -2, 6, 2).contains(at))
        return;
    Utils::openPdf(this, line.result);
}

bool QuorixResults::eventFilter(QObject *watched, QEvent *event)
{
    if (_resultsView && watched == _resultsView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Below the last row indexAt gives an invalid index, which openResult ignores. The release
        // still goes on to the base class afterwards.
        openResult(_resultsView->indexAt(at), at);
    }
    return FormPage::eventFilter(watched, event);
}

// Constructed at program start, this ties the route name to a factory for the page. The optional
// id is ignored, so the page opens the same way with or without one.
static const ScreenRoute n907QuorixRoute(QStringLiteral("quorix_results"),
                                         [](std::optional<qint64>) -> QWidget * { return new QuorixResults; });

#include "moc_quorix_results.cpp"
