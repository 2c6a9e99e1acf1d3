/*
 * Builds the discharge editor's pages from a note and carries edits back into that same note. Each
 * page is filled once from the note's optional parts; afterwards values flow from a field, through
 * the listener that n908Catch attaches, into the note. The handlers hold references to the note or
 * to one of its fields, so these must stay in place while a page exists. Drop-downs carry a tag
 * for their lookup list, by which updateChoices finds and refills them without a rebuild.
 */
#include "ui/n908_discharge/widgets/n908_tabs.h"

#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/n908_discharge/widgets/n908_fields.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A scrolling column for the fields of a tab.
QVBoxLayout *n908Column(QWidget *&page)
{
    // The page goes back through the reference, while the return value is the layout to fill.
    // Everything made here hangs below the page, so deleting the page frees it all.
    page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    // Lets the body follow the width of the tab instead of keeping its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *col = new QVBoxLayout(body);
    // The body must have its layout before it is handed to the scroll area, or it would not be
    // sized and shown properly.
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return col;
}

// Catches what field reports, and stops it there.
void n908Catch(QWidget *field, std::function<void(const QVariant &)> write)
{
    // As a child of the field, the listener ends with it, and so does the connection; write is not
    // called after that.
    auto *listener = new OVNotificationListener(field);
    QObject::connect(listener, &OVNotificationListener::update, field,
                     [write = std::move(write)](const OVUpdateNotification &n, bool *handled) {
                         write(n.value);
                         *handled = true;
                     });
}

// An absent text and an empty one look the same on screen.
QString n908Text(const std::optional<QString> &v) { return v.value_or(QString()); }
template <typename Record>
QString n908NameOf(const std::optional<Record> &r) { return r ? r->name.value_or(QString()) : QString(); }
// The pk as the text by which a drop-down is given its selection: 12 becomes "12", while a missing
// record and a missing pk both give an empty text.
template <typename Record>
QString n908PkOf(const std::optional<Record> &r) { return r && r->pk ? QString::number(*r->pk) : QString(); }

// A text field of the patient part: written only when the note has one.
QWidget *n908PatientText(Discharge &note, const char *label, std::optional<QString> Patient::*field)
{
    const QString shown = note.patient ? n908Text((*note.patient).*field) : QString();
    auto *w = new n908::OVTextField(QString::fromUtf8(label), shown);
    // The patient is looked up again on each report, so the handler keeps no pointer into the
    // optional. Without a patient the edit is dropped.
    n908Catch(w, [&note, field](const QVariant &v) {
        if (note.patient)
            (*note.patient).*field = v.toString();
    });
    return w;
}

// Which lookup list a drop-down offers, so that a later list reaches it.
const char *const kN908ChoicesProperty = "n908Choices";
// Stored in the widget as an int and turned back in updateChoices, so a new list needs a case
// there too.
enum class N908Choices { genders, attendingDoctors, doctors };

n908::OVSelect *n908Select(const QString &label, N908Choices list, const QList<Enum> &items, const QString &selected, bool enabled)
{
    auto *select = new n908::OVSelect(label, items, selected, enabled);
    // Disabled drop-downs are tagged as well, because they too must be able to show a list that
    // arrives late.
    select->setProperty(kN908ChoicesProperty, int(list));
    return select;
}

QWidget *n908Display(const char *label, const QString &value) { return new OVDisplayField(QString::fromUtf8(label), value); }

} // namespace

namespace n908 {

QWidget *patientDetailsTab(Discharge &note, const QList<Enum> &genders)
{
    QWidget *page = nullptr;
    QVBoxLayout *col = n908Column(page);
    const auto &p = note.patient;
    // Read once and for display only: editing the surname or first name below does not change this
    // text while the page is open.
    col->addWidget(n908Display("Ονοματεπώνυμο", p ? n908Text(p->name) : QString()));
    col->addWidget(n908PatientText(note, "Επώνυμο", &Patient::lastName));
    col->addWidget(n908PatientText(note, "Όνομα", &Patient::firstName));
    col->addWidget(n908PatientText(note, "Πατρώνυμο", &Patient::fatherName));
    auto *gender = n908Select(QStringLiteral("Φύλο"), N908Choices::genders, genders, p ? n908Text(p->gender) : QString(), true);
    // The gender is stored as the description of the chosen entry, unlike the doctor in
    // hospDetailsTab, who is stored by pk.
    n908Catch(gender, [&note](const QVariant &v) {
        if (note.patient)
            note.patient->gender = v.value<Enum>().description;
    });
    col->addWidget(gender);
    auto *dob = new OVDatePicker(QStringLiteral("Ημ/νια γέννησης"), p ? n908Text(p->dob) : QString());
    n908Catch(dob, [&note](const QVariant &v) {
        if (note.patient)
            note.patient->dob = v.toString();
    });
    col->addWidget(dob);
    col->addWidget(n908PatientText(note, "Διεύθυνση", &Patient::address));
    col->addWidget(n908PatientText(note, "Τηλέφωνο", &Patient::phone));
    col->addWidget(n908PatientText(note, "ΑΜΚΑ", &Patient::amka));
    col->addStretch(1);
    return page;
}

// The value "12" gives 12 and a missing value gives 0, while "12a" gives none. The ok flag is
// needed because toLongLong also returns 0 when it fails.
std::optional<qint64> attendingPkOf(const Enum &entry)
{
    const QString text = entry.value ? entry.valueText() : QStringLiteral("0");
    bool ok = false;
    const qint64 pk = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(pk) : std::nullopt;
}

QWidget *hospDetailsTab(Discharge &note, const QList<Enum> &attendingDoctors, const QList<Enum> &doctors)
{
    QWidget *page = nullptr;
    QVBoxLayout *col = n908Column(page);
    const auto &h = note.hosp;
    col->addWidget(n908Display("Ημ/νία εισόδου", h ? n908Text(h->admitionDate) : QString()));
    col->addWidget(n908Display("Ημ/νία εξόδου", h ? n908Text(h->dischargeDate) : QString()));
    col->addWidget(n908Display("Ώρα εξόδου", h ? n908Text(h->dischargeTime) : QString()));
    col->addWidget(n908Display("Κύρια ασφάλιση", h ? n908NameOf(h->insurance) : QString()));
    col->addWidget(n908Display("Δευτερεύουσα ασφάλιση", h ? n908NameOf(h->secondaryInsurance) : QString()));
    col->addWidget(n908Display("Ποσοστό συμμετοχής", h ? n908Text(h->insurancePercentage) : QString()));
    // The drop-downs made with false have no handler: they show what was loaded and write nothing
    // back.
    col->addWidget(n908Select(QStringLiteral("Θεράπων"), N908Choices::attendingDoctors, attendingDoctors,
                              h ? n908PkOf(h->attendingDoctor) : QString(), false));
    // The one field of this page that writes to the note. Without hosp it starts at "1" and a pick
    // is dropped; with hosp but no such doctor it starts with an empty selection.
    auto *inNps = n908Select(QStringLiteral("Θεράπων στο ΝΠΣ"), N908Choices::attendingDoctors, attendingDoctors,
                             h ? n908PkOf(h->attendingDoctorInNps) : QStringLiteral("1"), true);
    n908Catch(inNps, [&note](const QVariant &v) {
        if (!note.hosp)
            return;
        // Only the pk changes; the name stays as loaded until the next load.
        Staff doctor = note.hosp->attendingDoctorInNps.value_or(Staff());
        // An entry whose value is no whole number clears the pk instead of leaving the former one.
        doctor.pk = attendingPkOf(v.value<Enum>());
        // The record above is a copy, so it has to be put back; this also creates it when there
        // was none.
        note.hosp->attendingDoctorInNps = doctor;
    });
    col->addWidget(inNps);
    col->addWidget(n908Select(QStringLiteral("Συνθεράπων"), N908Choices::doctors, doctors,
                              h ? n908PkOf(h->secondaryAttendingDoctor) : QString(), false));
    col->addWidget(n908Select(QStringLiteral("Συνπαρακολούθηση"), N908Choices::doctors, doctors,
                              h ? n908PkOf(h->coAttendingDoctor) : QString(), false));
    col->addWidget(n908Display("Κλινική", h ? n908NameOf(h->clinic) : QString()));
    col->addWidget(n908Display("Κλίνη", h ? n908NameOf(h->room) : QString()));
    col->addStretch(1);
    return page;
}

QWidget *outcomeTab(Discharge &note)
{
    auto *selector = new OutcomeSelector(note.outcome ? note.outcome->description : std::nullopt);
    // A pick is kept only when the note already has an outcome; none is created here.
    n908Catch(selector, [&note](const QVariant &v) {
        if (note.outcome)
            note.outcome->description = v.toString();
    });
    return selector;
}

QWidget *medProceduresTab(const Discharge &note)
{
    QWidget *page = nullptr;
    QVBoxLayout *col = n908Column(page);
    const QList<MedProcedure> procedures = note.medProcedures.value_or(QList<MedProcedure>());
    if (procedures.isEmpty()) {
        // Together with the stretch at the end, this centres the message vertically.
        col->addStretch(1);
        col->addWidget(new QLabel(QStringLiteral("Δεν έχουν καταχωρηθεί")), 0, Qt::AlignCenter);
    }
    for (const MedProcedure &m : procedures) {
        auto *row = new QLabel(n908Text(m.name));
        // QLabel would otherwise guess the format and render a name that looks like markup instead
        // of showing it literally.
        row->setTextFormat(Qt::PlainText);
        row->setWordWrap(true);
        row->setContentsMargins(8, 10, 8, 10);
        col->addWidget(row);
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        col->addWidget(line);
    }
    col->addStretch(1);
    return page;
}

QWidget *textTab(std::optional<QString> &field)
{
    auto *area = new OVTextArea(n908Text(field));
    // Unlike the patient fields, an absent text is created by the first report. Emptying the area
    // later leaves an empty text, not an absent one.
    n908Catch(area, [&field](const QVariant &v) { field = v.toString(); });
    return area;
}

void updateChoices(QWidget *root, const QList<Enum> &genders, const QList<Enum> &attendingDoctors, const QList<Enum> &doctors)
{
    for (OVSelect *select : root->findChildren<OVSelect *>()) {
        const QVariant list = select->property(kN908ChoicesProperty);
        // A drop-down without the tag keeps its items. Validity is tested rather than the number,
        // because genders is stored as 0.
        if (!list.isValid())
            continue;
        switch (N908Choices(list.toInt())) {
        case N908Choices::genders: select->setItems(genders); break;
        case N908Choices::attendingDoctors: select->setItems(attendingDoctors); break;
        case N908Choices::doctors: select->setItems(doctors); break;
        }
    }
}

void removeDiagnosis(Discharge &note, const QString &code)
{
    if (!note.mdiagnosis)
        return;
    // A diagnosis without a pk is compared as an empty text, so a non-empty code leaves it in
    // place.
    note.mdiagnosis->removeIf([&code](const MDiagnosis &d) { return d.pk.value_or(QString()) == code; });
}

} // namespace n908
