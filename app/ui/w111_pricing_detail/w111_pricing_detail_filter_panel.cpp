/*
 * Describes the register's filter panel as data and leaves the widgets and editing to the map
 * panel base class. The constructor packs the line table, the pattern keys and the open state into
 * one options object and passes it on with the view model as filter source. The line table and the
 * set of pattern keys are static, built on first use and shared by all panels. They name the same
 * fields twice and must be changed together.
 */
#include "ui/w111_pricing_detail/w111_pricing_detail_filter_panel.h"

#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"

namespace {

// Collects the settings in a function because they have to be complete before the base class
// constructor runs.
OVMapFilterPanelOptions w111PanelOptions(bool initiallyExpanded, std::function<void(bool)> onExpandedChanged)
{
    OVMapFilterPanelOptions options;
    options.elementKey = QStringLiteral("w111");
    options.rows = W111PricingDetailFilterPanel::filterRows();
    options.likeKeys = W111PricingDetailFilterPanel::likeKeys();
    options.labelWidth = 240;
    // Fill and open state start from the same flag, so a panel that starts closed does not claim
    // the page body. Later changes are reported through onExpandedChanged.
    options.fill = initiallyExpanded;
    options.initiallyExpanded = initiallyExpanded;
    options.onExpandedChanged = std::move(onExpandedChanged);
    return options;
}

} // namespace

// The view model's full header is included above because the pointer is converted to its filter
// source base, which needs the complete class. It is a raw pointer: whoever creates the panel
// keeps the view model alive.
W111PricingDetailFilterPanel::W111PricingDetailFilterPanel(W111PricingDetailListViewModel *viewModel,
                                                           bool initiallyExpanded,
                                                           std::function<void(bool expanded)> onExpandedChanged,
                                                           QWidget *parent)
    : OVMapFilterPanel(viewModel, w111PanelOptions(initiallyExpanded, std::move(onExpandedChanged)), parent)
{
}

// The order of the table is the order of the returned rows. The list is returned by reference and
// lives until the program ends.
const QList<W111PricingDetailFilterRow> &W111PricingDetailFilterPanel::filterRows()
{
    using Kind = W111PricingDetailFilterRow::Kind;
    // Plain C strings keep the table free of QString objects; they are converted once, when the
    // rows are built.
    struct Line {
        const char *key, *label, *textField, *dropdownField, *lookup;
        Kind kind;
        bool like;
    };
    // A line has up to two filter keys: textField for typed text and dropdownField for a choice
    // from the list named by lookup. Recipient has both, "pricingDetailRecipientName" and
    // "pricingDetailRecipient" with "Staff"; "hosp" has text alone; "deleted" has the choice
    // alone. dropdownField and lookup are filled together or left empty together, and a lookup
    // must be one of the view model's referenceKeys().
    static const Line lines[] = {
        {"pricingDetail", "PricingDetail", "pricingDetail", "", "", Kind::Text, false},
        {"pricingDetailDateFrom", "Ημ/νία Από", "pricingDetailDateFrom", "", "", Kind::Date, false},
        {"pricingDetailDateTo", "Ημ/νία Έως", "pricingDetailDateTo", "", "", Kind::Date, false},
        {"recipient", "Παραλήπτης", "pricingDetailRecipientName", "pricingDetailRecipient", "Staff", Kind::Text, true},
        {"realRecipient", "Πραγματικός παραλήπτης", "pricingDetailRealRecipientName", "pricingDetailRealRecipient", "Staff",
         Kind::Text, true},
        {"service", "Υπηρεσία", "pricingDetailServiceDescription", "", "", Kind::Text, true},
        {"receiptNo", "Απόδειξη", "pricingDetailReceiptNo", "", "", Kind::Text, false},
        {"recipientReceiptNo", "Απόδειξη παραλήπτη", "pricingDetailRecipientReceiptNo", "", "", Kind::Text, false},
        {"status", "Κατάσταση", "pricingDetailStatusDescription", "pricingDetailStatus", "PricingStatus", Kind::Text, true},
        {"notValid", "Μη έγκυρο", "pricingDetailNotValidDescription", "pricingDetailNotValid", "YesNo", Kind::Text, true},
        {"typeOfPay", "Τρόπος πληρωμής", "pricingDetailTypeOfPayDescription", "pricingDetailTypeOfPay", "TypeOfPay",
         Kind::Text, true},
        {"priceCategory", "Κατηγορία τιμής", "pricingDetailPriceCategoryDescription", "pricingDetailPriceCategory",
         "PriceCategory", Kind::Text, true},
        {"collectionDateFrom", "Είσπραξη Από", "pricingDetailCollectionDateFrom", "", "", Kind::Date, false},
        {"collectionDateTo", "Είσπραξη Έως", "pricingDetailCollectionDateTo", "", "", Kind::Date, false},
        {"pricing", "Pricing", "pricing", "", "", Kind::Text, false},
        {"pricingDateFrom", "Pricing Από", "pricingDateFrom", "", "", Kind::Date, false},
        {"pricingDateTo", "Pricing Έως", "pricingDateTo", "", "", Kind::Date, false},
        {"hosp", "Hosp", "hosp", "", "", Kind::Text, false},
        {"hospNpsCode", "Hosp NPS Code", "hospNpsCode", "", "", Kind::Text, false},
        {"patient", "Ασθενής", "hospPatientName", "", "", Kind::Text, true},
        {"insurance", "Ασφάλιση", "hospInsuranceName", "hospInsurance", "Insurances", Kind::Text, true},
        {"attendingDoctor", "Θεράπων", "hospAttendingDoctorName", "hospAttendingDoctor", "Doctors", Kind::Text, true},
        {"secondDoctor", "2ος Θεράπων", "hospSecondAttendingDoctorName", "hospSecondAttendingDoctor", "Doctors", Kind::Text,
         true},
        {"familyDoctor", "Οικογενειακός παιδίατρος", "hospFamilyDoctorName", "hospFamilyDoctor", "Doctors", Kind::Text, true},
        {"clinic", "Κλινική", "pricingClinicName", "pricingClinic", "Clinics", Kind::Text, true},
        {"erPatient", "ER Ασθενής", "pricingErPatientName", "", "", Kind::Text, true},
        {"paymentNotificationDateTimeFrom", "Payment Notification Από", "paymentNotificationDateTimeFrom", "", "",
         Kind::Date, false},
        {"paymentNotificationDateTimeTo", "Payment Notification Έως", "paymentNotificationDateTimeTo", "", "", Kind::Date,
         false},
        {"arbitrationOutcome", "Έκβαση διαιτησίας", "arbitrationOutcomeDescription", "arbitrationOutcome",
         "ArbitrationDetailOutcome", Kind::Text, true},
        {"deleted", "Deleted", "", "deleted", "Deleted", Kind::Text, false},
    };
    // The lambda needs no capture because the table is static. Initialising a function's static
    // runs once, even if several threads arrive together.
    static const QList<W111PricingDetailFilterRow> rows = [] {
        QList<W111PricingDetailFilterRow> out;
        // Labels hold Greek text and must be read as UTF-8; as Latin-1 each Greek letter would
        // turn into two wrong characters. The keys are plain ASCII, where Latin-1 gives the same
        // result.
        for (const Line &l : lines)
            out.append({QString::fromLatin1(l.key), QString::fromUtf8(l.label), QString::fromLatin1(l.textField),
                        QString::fromLatin1(l.dropdownField), QString::fromLatin1(l.lookup), l.kind, l.like});
        return out;
    }();
    return rows;
}

const QSet<QString> &W111PricingDetailFilterPanel::likeKeys()
{
    // These fifteen names are the textField values of the lines whose last entry is true. A new
    // pattern line needs its text field here as well: the patient line, for example, is listed as
    // "hospPatientName", not under its key "patient".
    static const QSet<QString> keys{"pricingDetailRecipientName",
                                    "pricingDetailRealRecipientName",
                                    "pricingDetailServiceDescription",
                                    "pricingDetailStatusDescription",
                                    "pricingDetailNotValidDescription",
                                    "pricingDetailTypeOfPayDescription",
                                    "pricingDetailPriceCategoryDescription",
                                    "hospPatientName",
                                    "hospInsuranceName",
                                    "hospAttendingDoctorName",
                                    "hospSecondAttendingDoctorName",
                                    "hospFamilyDoctorName",
                                    "pricingClinicName",
                                    "pricingErPatientName",
                                    "arbitrationOutcomeDescription"};
    return keys;
}

#include "moc_w111_pricing_detail_filter_panel.cpp"
