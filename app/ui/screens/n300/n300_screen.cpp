/*
 * Sets up the list of hospital cases for the shared data set screens, limited at first to current
 * cases in which the signed-in user has a part. The staff e-mail is used twice: n300Defaults
 * matches it against the role columns, and n300Card uses it to name the user's role in the case.
 * The card's code line and its two buttons share one case code, and the detail page gets its own
 * buttons from n300DetailButtons. n300Screen ties the callbacks together for the route object at
 * the end.
 */
#include "ui/screens/n300/n300_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

namespace {

// The card prints none of the six mail fields itself; it passes the whole row to caseRoleOf
// together with the user's address.
const RowFieldTable kN300Fields{
    {"hospPk", "Hosp", nullptr, RowKind::Key},
    {"npsCode", "Κωδικός ΝΠΣ*", nullptr, RowKind::Text, "", true},
    {"entranceDate", "Ημερομηνία εισαγωγής*"},
    {"exitDate", "Ημερομηνία εξόδου"},
    {"familyDoctor", "Οικογενειακός παιδίατρος*"},
    {"patient", "Ονοματεπώνυμο ασθενή*"},
    {"curator", "Υπεύθυνος επιμελητής*"},
    {"attendingDoctorEmail", "Θεράπων mail*"},
    {"curatorDoctorEmail", "Υπεύθυνος επιμελητής mail*"},
    {"supervisorDoctorEmail", "Επιθεωρητής mail*"},
    {"communicationDoctorEmail", "Υπ.επικοινωνίας οικ.παιδιάτρου mail"},
    {"cooperationDoctorEmail", "Συνεργάτης οικ.παιδιάτρου mail"},
    {"admitionDoctorEmail", "Ιατρός εισαγωγής mail*"},
};

// Not deleted, the user in one of seven role columns, admitted from five days
// ago to the end of tomorrow or still without an exit date.
QList<DataSetFilter> n300Defaults(const QString &me)
{
    // The tokens read: not deleted AND (a role column = me) AND (admitted >= start AND admitted <=
    // end OR exit is null). The two date tests need no brackets of their own, as AND before OR and
    // plain left to right give the same result. With today the 10th, admissions from the start of
    // the 5th to the end of the 11th match; one from the 2nd matches just while its exit date is
    // null.
    return notDeletedGroup() + QList{filterAnd()}
           + anyColumnIsGroup({"Συνεργάτης οικ.παιδιάτρου mail", "Θεράπων mail*", "Υπόχρεος συγγραφής ενημερωτικού mail*",
                               "Υπ.επικοινωνίας οικ.παιδιάτρου mail", "Ιατρός εισαγωγής mail*", "Υπεύθυνος επιμελητής mail*",
                               "Επιθεωρητής mail*"},
                              me)
           + QList{filterAnd(), filterOpen(),
                   DataSetFilter::dateExpression("Ημερομηνία εισαγωγής*", Comparison::AtLeast, DataSetDateExpression::GreekDayStartMinus5),
                   filterAnd(),
                   DataSetFilter::dateExpression("Ημερομηνία εισαγωγής*", Comparison::AtMost, DataSetDateExpression::GreekDayEndPlus1),
                   filterOr(), DataSetFilter::isNull("Ημερομηνία εξόδου"), filterClose()};
}

// One half of the dates line: an icon beside a text.
QWidget *n300DateHalf(const char *icon, const QColor &colour, const QString &text)
{
    auto *half = new QWidget;
    auto *row = new QHBoxLayout(half);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(OVIcons::label(QString::fromLatin1(icon), colour, 18));
    auto *label = new QLabel(text);
    // Keeps QLabel from treating a value that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    return half;
}

// Takes the user's address besides the row, which is why the entry sets it as identityCard and
// leaves card unset.
QWidget *n300Card(const DataSetRow &row, const QString &me)
{
    const auto [card, lines] = cardColumn();
    const QString code = row.text("npsCode");
    lines->addWidget(new CardLine(QString(), QStringLiteral("Κωδικός ΝΠΣ: ") + code, true));
    auto *dates = new QWidget;
    auto *datesRow = new QHBoxLayout(dates);
    datesRow->setContentsMargins(0, 0, 0, 0);
    // Equal stretch keeps both dates in halves of the same width, whatever the length of their
    // texts.
    datesRow->addWidget(n300DateHalf("event_available", QColor(0xFF388E3C), row.text("entranceDate")), 1);
    datesRow->addWidget(n300DateHalf("event_busy", QColor(0xFFD32F2F), n300ExitStatus(row.text("exitDate"))), 1);
    lines->addWidget(dates);
    lines->addWidget(new CardLine(QString(), QStringLiteral("Οικ.Παιδίατρος: ") + row.text("familyDoctor")));
    lines->addWidget(new CardLine(QString(), QStringLiteral("Ασθενής: ") + row.text("patient")));
    lines->addWidget(new CardLine(QString(), QStringLiteral("Επιμελητής: ") + row.text("curator")));
    auto *role = new QLabel(QStringLiteral("Είμαι: ") + caseRoleOf(row, me));
    role->setObjectName(QStringLiteral("CaseRole"));
    role->setTextFormat(Qt::PlainText);
    lines->addWidget(role);
    lines->addWidget(cardButtonColumn({caseDischargeButton(code), caseDebitNoteButton(code)}));
    return card;
}

// Fixes the second argument of caseDetailButtons, so that the function fits a callback that takes
// just the row.
QList<QWidget *> n300DetailButtons(const Json &row)
{
    return caseDetailButtons(row, false);
}

// The second text names the patient column as kN300Fields spells it, asterisk included.
DatasetListTexts n300Texts()
{
    return {QStringLiteral("n300_detail"), QStringLiteral("Ονοματεπώνυμο ασθενή*"), QStringLiteral("Ασθενής"), QStringLiteral("N300"),
            QStringLiteral("Περιστατικά νοσηλείας")};
}

} // namespace

// Defined outside the unnamed namespace because the header declares it; the card above can call it
// for the same reason. An empty text gives the "still in hospital" wording, and other text comes
// back unchanged, without a check that it is a date.
QString n300ExitStatus(const QString &exitDate)
{
    return exitDate.isEmpty() ? QStringLiteral("Νοσηλεύεται") : exitDate;
}

const DataSetScreenEntry &n300Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n300",
        .listDataSet = "N300List",
        .detailDataSet = "N300Detail",
        .fields = &kN300Fields,
        .keyColumn = FilterColumn("Hosp"),
        .identity = ScreenIdentity::StaffEmail,
        .defaultFilters = n300Defaults,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"filter_alt", "Με φίλτρο"}},
        .additionalWidgets = n300DetailButtons,
        .identityCard = n300Card,
        .ownTexts = n300Texts,
    };
    return entry;
}

static const DataSetRoutes n300Routes(n300Screen);

} // namespace legacy
