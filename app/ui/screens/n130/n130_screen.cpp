/*
 * Sets up the list of doctor communications for the shared data set screens, with a starting
 * filter that depends on who is signed in. The entry asks for the staff e-mail as identity, and
 * n130Defaults compares that address with three mail columns. n130Card then builds the text lines
 * and two contact buttons from one row, reading it by the short names in kN130Fields. The static
 * route object at the end receives n130Screen, which creates the entry on first use.
 */
#include "ui/screens/n130/n130_screen.h"

#include "ui/core/widgets/common_actions.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "utils/url_launcher.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace legacy {

namespace {

// The second string is the column name in the data set, asterisk included; the first is the name
// n130Card passes to row.text, so renaming a field means changing both places.
const RowFieldTable kN130Fields{
    {"communicationPk", "Communication", nullptr, RowKind::Key},
    {"incidentDate", "Ημερομηνία περιστατικού*"},
    {"doctorName", "Ονομα ιατρού*"},
    {"patient", "Ονοματεπώνυμο ασθενή*"},
    {"communicationStatus", "Εκτέλεση Επικοινωνίας*"},
    {"doctorPhone", "Κινητό τηλέφωνο"},
    {"doctorEmail", "eMail"},
};

// Not deleted, and the signed-in e-mail is the responsible person's, the
// inspector's or the responsible curator's.
QList<DataSetFilter> n130Defaults(const QString &email)
{
    // The groups are flat token lists, so the joining AND has to be added by hand. The result
    // reads: not deleted AND (first mail = email OR second = email OR third = email).
    return notDeletedGroup() + QList{filterAnd()}
           + anyColumnIsGroup({"Υπόχρεος επικοινωνίας mail*", "Επιθεωρητής mail*", "Υ.Ε. mail"}, email);
}

QWidget *n130Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    const QColor grey = QColor::fromRgba(0xFF607D8B);
    lines->addWidget(cardIconText(QStringLiteral("calendar_today"), grey, 20,
                                  QStringLiteral("Ημερομηνία Ενημέρωσης: ") + row.text("incidentDate"), 14, 1, true));
    lines->addWidget(cardIconText(QStringLiteral("medical_services"), grey, 20, QStringLiteral("Οικ. Παιδίατρος: ") + row.text("doctorName"), 14));
    lines->addWidget(cardIconText(QStringLiteral("boy"), grey, 20, QStringLiteral("Ασθενής: ") + row.text("patient"), 14));
    lines->addWidget(cardIconText(QStringLiteral("comment"), grey, 20, QStringLiteral("Status: ") + row.text("communicationStatus"), 14));
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // With a value a tap copies it and opens its link; without one the
    // button is grey and disabled.
    OVContactButton::Look dial = OVContactButton::kPhone, mail = OVContactButton::kEmail;
    // Both looks are local copies, so these changes leave the kPhone and kEmail presets as they
    // are for other screens.
    dial.link = &UrlLauncher::tel;
    dial.missing.clear();
    mail.missing.clear();
    auto *phone = new OVContactButton(row.text("doctorPhone"), dial);
    phone->setObjectName(QStringLiteral("N130PhoneButton"));
    // Equal stretch gives both buttons half of the row, and the alignment centres each one in its
    // half instead of widening it.
    buttonRow->addWidget(phone, 1, Qt::AlignCenter);
    auto *email = new OVContactButton(row.text("doctorEmail"), mail);
    email->setObjectName(QStringLiteral("N130EmailButton"));
    buttonRow->addWidget(email, 1, Qt::AlignCenter);
    lines->addWidget(buttons);
    return card;
}

} // namespace

const DataSetScreenEntry &n130Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n130",
        .listDataSet = "N130List",
        .detailDataSet = "N130Detail",
        .fields = &kN130Fields,
        .keyColumn = FilterColumn("Communication"),
        .identity = ScreenIdentity::StaffEmail,
        .defaultFilters = n130Defaults,
        .card = n130Card,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"filter_alt", "Με φίλτρο"}},
    };
    return entry;
}

static const DataSetRoutes n130Routes(n130Screen);

} // namespace legacy
