/*
 * Describes the register's filter lines as data and hands them to the generic map panel, which
 * does the work. Each line ties a label to the keys it uses in the filter map and, where there is
 * one, to a reference list of the view model. The keys and list names are plain strings, so they
 * must match what the view model stores and what the server expects.
 */
#include "ui/w4_mednotes/widgets/w4_mednote_filter_panel.h"

#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"

namespace {

// Called while the base class is still being constructed, so it may use only its arguments and the
// static tables, never a member of the panel.
OVMapFilterPanelOptions w4PanelOptions(bool initiallyExpanded, std::function<void(bool)> onExpandedChanged, bool fill)
{
    OVMapFilterPanelOptions options;
    options.elementKey = QStringLiteral("w4");
    options.rows = W4MednoteFilterPanel::rows();
    options.likeKeys = W4MednoteFilterPanel::likeKeys();
    options.fill = fill;
    options.initiallyExpanded = initiallyExpanded;
    options.onExpandedChanged = std::move(onExpandedChanged);
    return options;
}

} // namespace

W4MednoteFilterPanel::W4MednoteFilterPanel(W4MednoteListViewModel *viewModel, bool initiallyExpanded,
                                           std::function<void(bool)> onExpandedChanged, bool fill, QWidget *parent)
    : OVMapFilterPanel(viewModel, w4PanelOptions(initiallyExpanded, std::move(onExpandedChanged), fill), parent)
{
}

// A line with a list carries two filter keys, one for typed text and one for the chosen code. For
// the status these are "mednoteStatusDescription" and "mednoteStatus", with the codes looked up in
// "MednoteStatus". Lines without a list leave the code key and the list empty, and the deleted
// line has a code key but no text key. Four lines share the "Staff" list.
const QList<OVMapFilterRow> &W4MednoteFilterPanel::rows()
{
    using K = OVMapFilterRow::Kind;
    // The list names must be spelled as _loadRefData stores them, and createdFrom, createdTo and
    // deletedMode as getDefaultFilter writes them; otherwise a line finds no items or does not
    // show the default.
    static const QList<OVMapFilterRow> table{
        {"mednote", "Mednote", "mednote", {}, {}, K::Text, false},
        {"patientName", "Ασθενής", "patientName", {}, {}, K::Text, true},
        {"hospNpsCode", "Hosp NPS Code", "hospNpsCode", {}, {}, K::Text, true},
        {"mednoteStatus", "Κατάσταση", "mednoteStatusDescription", "mednoteStatus", "MednoteStatus", K::Text, true},
        {"mednotePhysicalFileLocation", "Φυσικό αρχείο", "mednotePhysicalFileLocationDescription",
         "mednotePhysicalFileLocation", "MednotePhysicalFileLocation", K::Text, true},
        {"medNotePriority", "Προτεραιότητα", "medNotePriorityDescription", "medNotePriority", "MedNotePriority", K::Text,
         true},
        {"mednoteClinic", "Κλινική", "clinicName", "mednoteClinic", "Clinics", K::Text, true},
        {"mednoteWriter", "Υπόχρεος συγγραφής ενημερωτικού", "mednoteWriterName", "mednoteWriter", "Staff", K::Text, true},
        {"mednoteEditor", "Ελεγκτής ενημερωτικού", "mednoteEditorName", "mednoteEditor", "Staff", K::Text, true},
        {"mednoteEditSupervisor", "Επιθεωρητής ενημερωτικού", "mednoteEditSupervisorName", "mednoteEditSupervisor", "Staff",
         K::Text, true},
        {"mednoteDraftOperator", "Γραμματεία ενημερωτικού", "mednoteDraftOperatorName", "mednoteDraftOperator", "Staff",
         K::Text, true},
        {"mednoteComments", "Σχόλια", "mednoteComments", {}, {}, K::Text, true},
        {"createdFrom", "Δημιουργία Από", "createdFrom", {}, {}, K::Date, false},
        {"createdTo", "Δημιουργία Έως", "createdTo", {}, {}, K::Date, false},
        {"mednoteSendDateFrom", "Αποστολή Από", "mednoteSendDateFrom", {}, {}, K::Date, false},
        {"mednoteSendDateTo", "Αποστολή Έως", "mednoteSendDateTo", {}, {}, K::Date, false},
        {"deletedMode", "Deleted", {}, "deletedMode", "DeletedMode", K::Text, false},
    };
    return table;
}

// The entries are the text keys, not the code keys: "clinicName" is here, "mednoteClinic" is not.
// They are exactly the text keys of the rows whose last value is true, so a change to one table
// needs the same change in the other.
const QSet<QString> &W4MednoteFilterPanel::likeKeys()
{
    static const QSet<QString> keys{"patientName",
                                    "hospNpsCode",
                                    "mednoteStatusDescription",
                                    "mednotePhysicalFileLocationDescription",
                                    "medNotePriorityDescription",
                                    "mednoteWriterName",
                                    "mednoteEditorName",
                                    "mednoteEditSupervisorName",
                                    "mednoteDraftOperatorName",
                                    "clinicName",
                                    "mednoteComments"};
    return keys;
}

#include "moc_w4_mednote_filter_panel.cpp"
