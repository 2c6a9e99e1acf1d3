/*
 * Builds the visit editor from one static table of fields and keeps it in step with its view
 * model. Toolbar signals run the load and store commands, and multi-line edits go to
 * updateField(). Each change signal leads to refresh(), which rewrites the message cards, the save
 * refusal and the fields from the view model's current state. The opener functions at the end
 * create the view model, give it an id and start its load before the page is constructed.
 */
#include "ui/w12_er/widgets/w12_er_detail.h"

#include "registry.h"
#include "repositories/w12_repository.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w12_er/widgets/detail/w12_detail_toolbar.h"
#include "ui/w12_er/widgets/detail/w12_multiline_field.h"

#include <QRegularExpressionValidator>

namespace {

// Selects the branch in buildSections(). Lines3 and Lines4 share one branch and differ only in
// their minimum number of lines.
enum class W12FieldKind { Display, Text, Amka, Date, Time, Select, Lines3, Lines4 };

// The pointers refer to string literals. Section and label are decoded as UTF-8, but key and list
// as Latin-1, so Greek text must not go into those two.
struct W12FieldRow {
    const char *section; // non-null opens a new section
    const char *label;
    const char *key;
    W12FieldKind kind;
    // Read for Select rows only. It may differ from the key: ERScannedOCR and ERRemakePhoto both
    // take their choices from "YesNo".
    const char *list = nullptr;
};

const QList<W12FieldRow> &w12DetailFields()
{
    using K = W12FieldKind;
    // The order of the rows is the order of the form. A section lasts until the next row whose
    // first member is not null, so moving a section's first row means moving its title too.
    static const QList<W12FieldRow> table{
        {"Ταυτότητα", "ER", "ER", K::Display},
        {nullptr, "Κατάσταση ταυτοποίησης", "ERMatchStatusDescription", K::Display},
        {nullptr, "Βαθμός", "ERGradeDescription", K::Display},
        {nullptr, "Τελευταία αλλαγή", "ERModified", K::Display},
        {"Ασθενής", "Ονοματεπώνυμο ασθενούς", "ERPatientName", K::Text},
        {nullptr, "AMKA", "ERAMKA", K::Amka},
        {nullptr, "Ημερομηνία γέννησης", "ERPatientDOB", K::Date},
        {nullptr, "Κινητό τηλέφωνο", "ERMobilePhone", K::Text},
        {nullptr, "Αριθμός ταυτότητας", "ERIdentityNumber", K::Text},
        {nullptr, "Αριθμός διαβατηρίου", "ERPassportNumber", K::Text},
        {"Περιστατικό", "Ημερομηνία περιστατικού", "ERDate", K::Date},
        {nullptr, "Ώρα εξέτασης", "ERExaminationTime", K::Time},
        {nullptr, "Κλινική", "ERClinic", K::Select, "ERClinic"},
        {nullptr, "Όνομα κλινικής", "ClinicName", K::Display},
        {nullptr, "Ιατρός", "ERDoctor", K::Select, "ERDoctor"},
        {nullptr, "Όνομα ιατρού", "DoctorName", K::Display},
        {nullptr, "Οικ. παιδίατρος", "ERFamilyDoctor", K::Select, "ERFamilyDoctor"},
        {nullptr, "Όνομα οικ. παιδιάτρου", "FamilyDoctorName", K::Display},
        {nullptr, "Ασφάλιση", "ERInsurance", K::Select, "ERInsurance"},
        {nullptr, "Όνομα ασφάλισης", "InsuranceName", K::Display},
        {nullptr, "Hosp", "ERHosp", K::Select, "ERHosp"},
        {nullptr, "Κωδικός Hosp NPS", "HospNpsCode", K::Display},
        {nullptr, "Έκβαση", "EROutcome", K::Select, "EROutcome"},
        {nullptr, "Περιγραφή έκβασης", "EROutcomeDescription", K::Display},
        {nullptr, "Τύπος υπηρεσίας", "ERTypeOfService", K::Text},
        {"NPS και αναγνωριστικά", "ER Instance Code NPS", "ERInstanceCodeNPS", K::Text},
        {nullptr, "ER Performing NPS", "ERPerformingNPS", K::Text},
        {nullptr, "ER Referral NPS", "ERRefferalNPS", K::Text},
        {nullptr, "ER Attending NPS", "ERDAttendingNPS", K::Text},
        {nullptr, "ER Curator NPS", "ERCuractorNPS", K::Text},
        {nullptr, "ER Print NPS", "ERPrintNPS", K::Text},
        {nullptr, "ER Order NPS", "EROrderNPS", K::Text},
        {nullptr, "ER Request NPS", "ERRequestNPS", K::Text},
        {nullptr, "ER Patient Name NPS", "ERPatientNameNPS", K::Text},
        {nullptr, "ER Address NPS", "ERAdressNPS", K::Text},
        {"Περιεχόμενο", "Report", "ERReport", K::Lines3},
        {nullptr, "Comments", "ERComments", K::Lines3},
        {nullptr, "Link", "ERLink", K::Text},
        {nullptr, "Medical Info Link", "ERMedicalInfoLink", K::Text},
        {nullptr, "OCR Text", "EROCRText", K::Lines4},
        {"Σημαίες", "Scanned OCR", "ERScannedOCR", K::Select, "YesNo"},
        {nullptr, "Remake Photo", "ERRemakePhoto", K::Select, "YesNo"},
        {nullptr, "Deleted", "Deleted", K::Select, "Deleted"},
    };
    return table;
}

} // namespace

// The base class is initialised before _vm, so ovEditorSourceOf() still reads the pointer before
// the move empties it.
W12ERDetail::W12ERDetail(std::shared_ptr<W12ERDetailViewModel> viewModel, QWidget *parent)
    : OVRegisterEditorPage(kTitle, QStringLiteral("w12ERForm"), new w12::detail::Toolbar, ovEditorSourceOf(viewModel),
                           parent),
      _vm(std::move(viewModel))
{
    // The titles double as keys: refresh() finds each card again through messageCard(title), so a
    // title changed here must be changed there as well.
    const std::pair<const char *, QColor> cards[] = {
        {"Αποτυχία φόρτωσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις φόρτωσης", OVColors::tertiaryContainer()},
        {"Αποτυχία αποθήκευσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις αποθήκευσης", OVColors::tertiaryContainer()},
        {"Επιτυχία", OVColors::secondaryContainer()},
        {"Πληροφορίες αποθήκευσης", OVColors::secondaryContainer()},
    };
    for (const auto &[title, colour] : cards)
        addMessageCard(QString::fromUtf8(title), colour);
    // Cards and fields must exist before the refresh() that ends this constructor, since it looks
    // the cards up and fills the fields.
    buildSections();

    connect(toolbar(), &OVEditorToolbar::saveRequested, this, [this] { _vm->storeER->execute(); });
    connect(toolbar(), &OVEditorToolbar::reloadRequested, this, [this] { _vm->loadER->execute(); });
    // All three signals lead to the same full refresh, so it does not matter which of them arrives
    // first or whether several arrive for one change.
    connect(_vm.get(), &W12ERDetailViewModel::changed, this, &W12ERDetail::refresh);
    connect(_vm->loadER, &CommandBase::changed, this, &W12ERDetail::refresh);
    connect(_vm->storeER, &CommandBase::changed, this, &W12ERDetail::refresh);
    setBusyCommands({_vm->loadER, _vm->storeER});
    setWrites({ovPageWrite(_vm->storeER)});
    // w12NewDetail() starts the load before the page exists, so changes signalled until now had no
    // receiver here. This call shows whatever state has been reached.
    refresh();
}

W12ERDetail::~W12ERDetail() = default;

// The cast is unchecked. It rests on the constructor handing the base a w12::detail::Toolbar, so
// the two must change together.
w12::detail::Toolbar *W12ERDetail::toolbar() const { return static_cast<w12::detail::Toolbar *>(toolbarWidget()); }

// Walks the table once and adds one field for each row. Most kinds need only a description passed
// to addField(); the multi-line kinds bring their own widget, so both directions of their data are
// connected by hand.
void W12ERDetail::buildSections()
{
    for (const W12FieldRow &row : w12DetailFields()) {
        if (row.section)
            addSection(QString::fromUtf8(row.section));
        const QString key = QString::fromLatin1(row.key);
        const QString label = QString::fromUtf8(row.label);
        switch (row.kind) {
        case W12FieldKind::Display:
            addField({key, label, OVEditorFieldKind::Display});
            break;
        case W12FieldKind::Text:
            addField({key, label, OVEditorFieldKind::Text});
            break;
        // The cast relies on a Text field being an OVTextFormField. The pattern takes digits and
        // also the empty string, so the field can be cleared. Length is capped at 11, but a
        // shorter number is not turned down here.
        case W12FieldKind::Amka: {
            auto *text = static_cast<OVTextFormField *>(addField({key, label, OVEditorFieldKind::Text}));
            text->setInputFilter(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), text));
            text->setMaxLength(11);
            break;
        }
        case W12FieldKind::Date:
            addField({key, label, OVEditorFieldKind::IsoDate});
            break;
        case W12FieldKind::Time:
            addField({key, label, OVEditorFieldKind::Time});
            break;
        case W12FieldKind::Select:
            addField({key, label, OVEditorFieldKind::Select, QString::fromLatin1(row.list)});
            break;
        case W12FieldKind::Lines3:
        case W12FieldKind::Lines4: {
            auto *lines = new w12::detail::MultilineTextField(label, row.kind == W12FieldKind::Lines3 ? 3 : 4);
            // The key is captured by value because it is local to this pass of the loop, while the
            // connection lives on after it.
            connect(lines, &w12::detail::MultilineTextField::changed, this,
                    [this, key](const QString &t) { _vm->updateField(key, t); });
            // The way back: this setter carries a value from the page into the widget, while the
            // connection above carries typed text to the view model.
            addCustomField(key, lines, [lines](const QString &value) { lines->setValue(value); }, kColumns);
            break;
        }
        }
    }
}

// Sets every card on each call, with an empty list where there is nothing to tell, so no message
// from an earlier load or save stays behind.
void W12ERDetail::refresh()
{
    // A missing error and an error with empty text both end as no lines, rather than as a card
    // with one blank line.
    const QString loadError = _vm->loadError() ? OVError::userText(*_vm->loadError()) : QString();
    messageCard(QStringLiteral("Αποτυχία φόρτωσης"))->setLines(loadError.isEmpty() ? QStringList() : QStringList{loadError});
    messageCard(QStringLiteral("Προειδοποιήσεις φόρτωσης"))->setLines(_vm->loadWarnings());
    messageCard(QStringLiteral("Αποτυχία αποθήκευσης"))->setLines(_vm->saveErrors());
    messageCard(QStringLiteral("Προειδοποιήσεις αποθήκευσης"))->setLines(_vm->saveWarnings());
    // A store that sent nothing is no success to announce.
    const bool sentNothing = _vm->storeSentNothing();
    // saveInfo() goes to exactly one of two cards. If the store sent nothing, this one is emptied
    // and the next one takes the lines; otherwise it is the other way round.
    messageCard(QStringLiteral("Επιτυχία"))->setLines(sentNothing ? QStringList() : _vm->saveInfo());
    messageCard(QStringLiteral("Πληροφορίες αποθήκευσης"))->setLines(sentNothing ? _vm->saveInfo() : QStringList());
    // Save stays off, and says why, until the reload that ends the lock.
    const QString lock = _vm->saveLockText();
    // An empty lock text becomes nullopt, which lifts the refusal; other text is passed on as the
    // reason.
    toolbar()->setSaveRefusal(lock.isEmpty() ? std::nullopt : std::optional<QString>(lock));
    refreshFields();
}

namespace {

W12ERDetail *w12NewDetail(std::shared_ptr<W12Repository> repository, const QString &erId)
{
    // The id is set before the load is started, so that the load already finds it. An empty id
    // goes through the same steps.
    auto vm = std::make_shared<W12ERDetailViewModel>(std::move(repository), OVVisitOfStay::fromRegistry(registry()));
    vm->erId = erId;
    vm->loadER->execute();
    return new W12ERDetail(vm);
}

} // namespace

// The repository, id and callback are taken by value, so the coroutine's frame keeps them while
// the editor is open. The context is a bare pointer and is not kept alive by this.
QCoro::Task<> openW12ERDetail(QWidget *context, std::shared_ptr<W12Repository> repository, QString erId,
                              std::function<void()> onClosed)
{
    // Named, not temporaries of the awaited call: GCC 12 destroys some of
    // those twice.
    const std::function<QWidget *()> make = [repository, erId] { return w12NewDetail(repository, erId); };
    co_await ovOpenEditor(context, QStringLiteral("w12"), make, onClosed);
}

void openW12ERForCase(QWidget *context, qint64 erId)
{
    // The id is turned into decimal text, 42 into "42". The repository is fetched from the
    // registry when the page is made, not when this function is called.
    ovPushEditor(context, QStringLiteral("w12"), [erId] { return w12NewDetail(registry().get<W12Repository>(), QString::number(erId)); });
}

#include "moc_w12_er_detail.cpp"
