/*
 * Builds the admission step: five tab bodies in one scrolling page, with the save and debit note
 * buttons below them. The fields are bound to the view model's controllers, so the tabs hold no
 * patient data themselves and the text outlives them. Every flag or change signal of the view
 * model leads to AdmissionScreen::refresh, which has each tab set its enabled state, lists and
 * pictures anew. Saving goes the other way: trySave validates the fields under the shared content
 * widget and then hands over to the view model, which already has the texts.
 */
#include "ui/screens/n32/widgets/screen_widgets/admission_screen.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/form_widgets/n32_mask_formatter.h"
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"
#include "ui/screens/n32/widgets/form_widgets/ov_select_form_field.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "ui/xreostika/widgets/xreostika_guard.h"
#include "registry.h"
#include "utils/snackbar_service.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using N32Field = n32::OVTextFormField;
using N32Keyboard = n32::OVTextFormField::Keyboard;

QString n32NameOf(const DropdownRecord &r) { return r.name.value_or(QString()); }
QString n32DescriptionOf(const Enum &e) { return e.description.value_or(QString()); }

// A tab's card: white, rounded, its fields one under the other.
QVBoxLayout *n32TabCard(QWidget *tab)
{
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 8, 0, 8);
    auto *card = new QWidget(tab);
    card->setObjectName(QStringLiteral("n32TabCard"));
    // The selector names the card, so the fields inside it do not inherit the white background and
    // the rounded corners.
    card->setStyleSheet(QStringLiteral("#n32TabCard { background: white; border-radius: 12px; }"));
    outer->addWidget(card);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 12, 12, 12);
    return col;
}

} // namespace

PatientTab::PatientTab(std::shared_ptr<N32ViewModel> vm, QWidget *parent) : QWidget(parent), _vm(std::move(vm))
{
    QVBoxLayout *col = n32TabCard(this);
    N32ViewModel *v = _vm.get();
    // This field stays out of _patientFields because refresh gives it an enabling rule of its own.
    _amka = new N32Field(QStringLiteral("ΑΜΚΑ"), v->amkaController,
                         {.required = true,
                          .keyboard = N32Keyboard::numeric,
                          .focusNode = v->amkaFocusNode,
                          .check = &N32ViewModel::digitsError},
                         this);
    col->addWidget(_amka);
    _surnameSearch = ovIconButton(QStringLiteral("search"), OVColors::primary(), 22);
    // A double-click is one search: a fast reply comes between its clicks.
    ovGuardWrite(_surnameSearch, this, [v] { v->onSearchForPatient(); })->followSessions()->setBusy([v] { return v->isBusy->value(); });
    // What is added here is switched on and off together by refresh; a new patient field that
    // bypasses it would stay editable while the view model is busy.
    const auto add = [this, col](QWidget *field) {
        _patientFields << field;
        col->addWidget(field);
    };
    add(new N32Field(QStringLiteral("Επίθετο"), v->lastNameController, {.required = true, .button = _surnameSearch}, this));
    add(new N32Field(QStringLiteral("Όνομα"), v->firstNameController, {.required = true}, this));
    add(new N32Field(QStringLiteral("Πατρώνυμο"), v->fatherNameController, {}, this));
    add(new N32Field(QStringLiteral("Μητρώνυμο"), v->motherNameController, {}, this));
    _dob = new N32Field(QStringLiteral("Ημερομηνία Γέννησης"), v->dobController,
                        {.keyboard = N32Keyboard::numeric,
                         .mask = N32MaskFormatter::kDateMask,
                         .hint = QStringLiteral("##/##/####"),
                         .check = &N32ViewModel::dateOfBirthError},
                        this);
    add(_dob);
    add(new N32Field(QStringLiteral("Κινητό Τηλέφωνο"), v->phoneController,
                     {.keyboard = N32Keyboard::numeric, .check = &N32ViewModel::digitsError}, this));
    add(new N32Field(QStringLiteral("Διεύθυνση"), v->addressController, {}, this));
    _familyDoctor = makeSelectFormField(QStringLiteral("Οικογενειακός παιδίατρος"), v->familyDoctorController, true, false,
                                        v->doctors(), N32ViewModel::defaultDoctor(), n32NameOf, this);
    add(_familyDoctor);
    col->addStretch(1);
    refresh();
}

void PatientTab::refresh()
{
    const bool busy = _vm->isBusy->value();
    // While nothing is running, a known patient with a stored stay has all of these fields locked.
    // If the stay is stored but the patient is not yet known, the ΑΜΚΑ field opens while the
    // others still wait for isNewPatient. A busy view model locks them all.
    const bool editable = _vm->isNewPatient->value() && !busy;
    // A stored hospitalization fixes its patient, once the wizard knows who it is.
    _amka->setEnabled(!busy && (!_vm->isHospStored->value() || !_vm->patientKnown()));
    for (QWidget *f : std::as_const(_patientFields))
        f->setEnabled(editable);
    _surnameSearch->setEnabled(editable);
    _dob->setNote(_vm->dobNotice().value_or(QStringLiteral(" ")));
    // Cheap to repeat on each signal, since setItems returns early when the texts are the same.
    _familyDoctor->setItemsFrom(_vm->doctors(), N32ViewModel::defaultDoctor(), n32NameOf);
}

TepTab::TepTab(std::shared_ptr<N32ViewModel> vm, QWidget *parent) : QWidget(parent), _vm(std::move(vm))
{
    QVBoxLayout *col = n32TabCard(this);
    N32ViewModel *v = _vm.get();
    QToolButton *calendar = ovIconButton(QStringLiteral("calendar_today"), OVColors::kitBlue(), 22);
    _date = new N32Field(QStringLiteral("Ημερομηνία Παραγγελίας"), v->dateController,
                         {.required = true,
                          .keyboard = N32Keyboard::numeric,
                          .mask = N32MaskFormatter::kDateTimeMask,
                          .hint = QStringLiteral("##/##/#### ##:##:##"),
                          .button = calendar,
                          .check = &N32ViewModel::orderDateError},
                         this);
    // The handler is given the controller and not the field, so a date written there reaches the
    // field through the same textChanged path as any other change.
    connect(calendar, &QToolButton::clicked, this, [this, v] { v->onSelectDateTime(this, v->dateController); });
    col->addWidget(_date);
    col->addStretch(1);
    refresh();
}

// Unlike the patient's fields, the order date depends on the busy flag alone, so it can still be
// edited for a stored stay.
void TepTab::refresh() { _date->setEnabled(!_vm->isBusy->value()); }

HospTab::HospTab(std::shared_ptr<N32ViewModel> vm, QWidget *parent) : QWidget(parent), _vm(std::move(vm))
{
    QVBoxLayout *col = n32TabCard(this);
    N32ViewModel *v = _vm.get();
    // The labels are plain char literals with Greek text, so they have to be read as UTF-8. Each
    // field also goes into _fields, through which refresh enables it.
    const auto text = [this, col](const char *label, TextController *c, N32Field::Options o) {
        auto *f = new N32Field(QString::fromUtf8(label), c, o, this);
        _fields << f;
        col->addWidget(f);
    };
    // A select over one of the view model's lists, refilled when it changes.
    const auto select = [this, col, v](const char *label, TextController *c, bool required, auto list, auto emptyItem,
                                       auto display) {
        // list is a pointer to a member function of the view model. Calling it here fills the
        // select now, and the refill below calls it again later to get the list as it is then.
        auto *f = makeSelectFormField(QString::fromUtf8(label), c, true, required, (v->*list)(), emptyItem, display, this);
        _fields << f;
        // Everything is captured by value because the constructor's locals are gone when refresh
        // runs this. The raw v stays valid since the tab holds the view model in _vm.
        _refills << [f, v, list, emptyItem, display] { f->setItemsFrom((v->*list)(), emptyItem, display); };
        col->addWidget(f);
    };
    using VM = N32ViewModel;
    const Doctor noDoctor = VM::defaultDoctor();
    const Staff noStaff = VM::defaultStaff();
    text("Κωδικός ΝΠΣ", v->npsController, {.keyboard = N32Keyboard::numeric});
    select("Οικογενειακός Παιδίατρος", v->hospFamilyDoctorController, true, &VM::doctors, noDoctor, n32NameOf);
    select("Ιατρός εισαγωγής", v->admissionDoctorController, false, &VM::staff, noStaff, n32NameOf);
    select("Συστήσας Ιατρός", v->referralDoctorController, true, &VM::doctors, noDoctor, n32NameOf);
    text("Πραγματική παραπομπή από", v->realReferralController, {});
    select("Τύπος παραπομπής", v->typeOfReferralController, true, &VM::typesOfReferrals, VM::defaultTypeOfReferral(),
           n32DescriptionOf);
    select("Θεράπων Ιατρός", v->attendingDoctorController, false, &VM::staff, noStaff, n32NameOf);
    // This select draws on allStaff, while the other staff selects here use staff, so a name
    // offered here may be missing from those.
    select("Συνθεράπων", v->coAttendingDoctorController, false, &VM::allStaff, noStaff, n32NameOf);
    select("Υπεύθυνος επιμελητής", v->curatorDoctorController, false, &VM::staff, noStaff, n32NameOf);
    select("Υπόχρεος επικοινωνίας", v->communicationDoctorController, false, &VM::staff, noStaff, n32NameOf);
    select("Επιθεωρητής", v->supervisorDoctorController, false, &VM::staff, noStaff, n32NameOf);
    select("Βασική ασφάλιστική κάλυψη", v->insuranceController, true, &VM::insurances, VM::defaultInsurance(), n32NameOf);
    // Both insurance selects share one list and one empty item, but only the main one is required.
    select("Δευτερεύουσα ασφ.κάλυψη", v->secondaryInsuranceController, false, &VM::insurances, VM::defaultInsurance(),
           n32NameOf);
    select("Ασφαλιστής", v->insurerController, false, &VM::insurers, VM::defaultInsurer(), n32NameOf);
    select("Κλινική νοσηλείας", v->clinicController, true, &VM::clinics, VM::defaultClinic(), n32NameOf);
    // More than one line makes the field swap its one-line editor for a text box.
    text("Σχόλια", v->commentsController, {.lines = 4});
    col->addStretch(1);
    refresh();
}

void HospTab::refresh()
{
    const bool enabled = !_vm->isBusy->value();
    for (QWidget *f : std::as_const(_fields))
        f->setEnabled(enabled);
    // Refilling does not lose a choice: the text stays in the controller and is matched against
    // the new list. A selected doctor who moves from index 2 to index 5 is still the one shown.
    for (const auto &refill : std::as_const(_refills))
        refill();
}

// Shows a run of consecutive slots, one card each. With firstSlot 2 and slotCount 8 the cards
// stand for slots 2 to 9, and each of these needs an entry in slotTable.
N32DocumentsTab::N32DocumentsTab(std::shared_ptr<N32ViewModel> vm, int firstSlot, int slotCount, QWidget *parent)
    : QWidget(parent), _vm(std::move(vm)), _first(firstSlot)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(12);
    N32ViewModel *v = _vm.get();
    for (int i = firstSlot; i < firstSlot + slotCount; ++i) {
        // The slot number is copied into the callback; a reference to the loop variable would
        // dangle once the loop is over.
        auto pick = [v, i] { v->pickSlotImage(i); };
        auto *card = new OVDocumentSelector(N32ViewModel::slotTable().at(i).title, pick, this);
        _selectors << card;
        col->addWidget(card);
    }
    col->addStretch(1);
    refresh();
}

void N32DocumentsTab::refresh()
{
    const bool enabled = !_vm->isBusy->value();
    for (int k = 0; k < _selectors.size(); ++k) {
        // _selectors counts from 0 in each tab, while the view model counts slots across both.
        // With _first at 2, the card at k = 3 shows slot 5.
        const int i = _first + k;
        _selectors[k]->setState(enabled, _vm->slotRawImage(i), _vm->slotFile(i), _vm->slotStatus(i));
    }
}

// The order has to match _bodies, because selectTab uses the tab's index to pick the body.
const QStringList &AdmissionScreen::tabTitles()
{
    static const QStringList titles{QStringLiteral("Στοιχεία ασθενή"), QStringLiteral("Στοιχεία ΤΕΠ"),
                                    QStringLiteral("Στοιχεία νοσηλείας"), QStringLiteral("Έγγραφα ΤΕΠ"),
                                    QStringLiteral("Έγγραφα νοσηλείας")};
    return titles;
}

AdmissionScreen::AdmissionScreen(std::shared_ptr<N32ViewModel> vm, QWidget *parent) : QWidget(parent), _vm(std::move(vm))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    _tabs = new QTabBar(this);
    _tabs->setUsesScrollButtons(true);
    _tabs->setExpanding(false);
    for (const QString &t : tabTitles())
        _tabs->addTab(t);
    col->addWidget(_tabs);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(_scroll);
    _content = content;
    auto *bodies = new QVBoxLayout(content);
    bodies->setContentsMargins(8, 0, 8, 8);
    _patient = new PatientTab(_vm, content);
    _tep = new TepTab(_vm, content);
    _hosp = new HospTab(_vm, content);
    _tepDocuments = new N32DocumentsTab(_vm, 0, 2, content);
    _hospDocuments = new N32DocumentsTab(_vm, 2, 8, content);
    // All five bodies exist from the start and are only shown or hidden, so changing tabs keeps
    // their widgets, and a search through the content's children also finds fields on tabs that
    // are not up.
    _bodies = {_patient, _tep, _hosp, _tepDocuments, _hospDocuments};
    for (QWidget *b : std::as_const(_bodies))
        bodies->addWidget(b);
    // The buttons sit below the bodies in the same content, so they appear under every tab. They
    // have to be made before the first refresh, which uses both of them.
    bodies->addWidget(makeBottomActions(content));
    // Fields keep their height; the page scrolls instead of squeezing them.
    for (OVFieldFrame *field : content->findChildren<OVFieldFrame *>())
        field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bodies->addStretch(1);
    _scroll->setWidget(content);
    col->addWidget(_scroll, 1);

    // Connected only after the tabs were added, because QTabBar emits currentChanged for its first
    // tab, at a time when there were no bodies to switch.
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { selectTab(index); });
    N32ViewModel *v = _vm.get();
    // One signal refreshes the whole screen, whichever flag it came from; the tabs read the flags
    // anew instead of being told what changed.
    for (N32FlagNotifier *flag : {v->isBusy, v->isNewPatient, v->isHospStored})
        connect(flag, &N32FlagNotifier::changed, this, [this] { refresh(); });
    connect(v, &N32ViewModel::changed, this, [this] { refresh(); });
    // Typing in the code field notifies nobody; the button follows it directly.
    connect(v->npsController, &TextController::textChanged, this, [this] { refreshDebitNote(); });
    // Tab 0 is already current, so the tab bar sends no signal; this direct call is what hides the
    // other four bodies.
    selectTab(0);
    refresh();
}

QWidget *AdmissionScreen::makeBottomActions(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 8);
    _save = new QPushButton(QStringLiteral("Αποθήκευση"), box);
    _save->setMinimumHeight(44);
    // A double-click is one press: a save that answered between its clicks
    // is not sent again.
    OVWriteGuard *guard = ovGuardWrite(_save, this, [this] { trySave(); })->followSessions();
    // The callback holds its own shared pointer, so the view model is alive whenever the guard
    // asks.
    guard->setBusy([vm = _vm] { return vm->isBusy->value(); });
    _debitNote = new QPushButton(QStringLiteral("Χρεωστικό"), box);
    _debitNote->setMinimumHeight(44);
    N32ViewModel *v = _vm.get();
    // The code is read when the button is pressed, not when it is built, so the note is made for
    // what the field holds at that moment. With no code or an empty one the press does nothing.
    xreostikaGuardWhileRunning(ovGuardWrite(_debitNote, this, [v] {
        // The note reads the stay a running save of it is still writing,
        // whichever entry of the wizard started that save.
        if (v->admissionSaving()) {
            // The press is dropped, not queued: the user has to press again after the save.
            SnackbarService::show(N32ViewModel::kDebitNoteWaitsText);
            return;
        }
        // The flow goes on by itself and reports its own outcome.
        if (const auto nps = v->npsCode(); nps && !nps->isEmpty())
            registry().get<XreostikaViewModel>()->createNewXreostiko(*nps);
    })->followSessions());
    col->addWidget(_save);
    col->addWidget(_debitNote);
    return box;
}

// Returns true once the save has been handed to the view model, which says nothing about its
// outcome. False means that nothing was started, because a run is going on or a field failed
// validation.
bool AdmissionScreen::trySave()
{
    if (_vm->isBusy->value())
        return false;
    if (!OVForm::validate(_content, true)) {
        // A value a field refuses is not a missing one: say which it is.
        const auto fields = _content->findChildren<n32::OVTextFormField *>();
        // One refused value is enough to choose the text about invalid values, even if another
        // required field is empty at the same time. Disabled fields do not count, as
        // refusesItsText is false for them.
        const bool invalid =
            std::any_of(fields.begin(), fields.end(), [](const n32::OVTextFormField *f) { return f->refusesItsText(); });
        SnackbarService::show(invalid ? QStringLiteral("Διορθώστε τα πεδία με μη έγκυρη τιμή")
                                      : QStringLiteral("Δεν έχουν συμπληρωθεί όλα τα υποχρεωτικά πεδία"));
        return false;
    }
    _vm->saveTepDetails();
    return true;
}

void AdmissionScreen::selectTab(int index)
{
    // Setting the index emits currentChanged, which calls this method again. That inner call finds
    // the index already current and does not set it again, so the nesting ends after one level.
    // The loop then runs twice with the same result.
    if (_tabs->currentIndex() != index)
        _tabs->setCurrentIndex(index);
    for (int i = 0; i < _bodies.size(); ++i)
        _bodies[i]->setVisible(i == index);
}

void AdmissionScreen::refresh()
{
    // The tabs do not listen to the view model's flags themselves; a new tab has to be added here
    // or it would keep its first state.
    _patient->refresh();
    _tep->refresh();
    _hosp->refresh();
    _tepDocuments->refresh();
    _hospDocuments->refresh();
    const bool busy = _vm->isBusy->value();
    _save->setEnabled(!busy);
    refreshDebitNote();
}

void AdmissionScreen::refreshDebitNote()
{
    // Without an NPS code the debit note has nothing to start from.
    const auto nps = _vm->npsCode();
    // The button is shown only for a stored stay with a non-empty code, so clearing the code field
    // hides it at once. A busy view model leaves it in view but disabled, which keeps the page
    // from jumping during a run.
    _debitNote->setVisible(_vm->isHospStored->value() && nps && !nps->isEmpty());
    _debitNote->setEnabled(!_vm->isBusy->value());
}

#include "moc_admission_screen.cpp"
