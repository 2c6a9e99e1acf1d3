/*
 * Sets up the register of doctors for the shared data set screens. n201Card builds a title tile,
 * with name and specialty on the left and the active state on the right, above a row of three
 * contact buttons. The texts come from the row through the short names in kN201Fields, and
 * n201Defaults hides deleted records for whoever is signed in. n201Screen bundles the parts into
 * one entry for the static route object at the end.
 */
#include "ui/screens/n201/n201_screen.h"

#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/widgets/common_actions.h"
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

// Mobile and surgery numbers are separate columns, and each feeds its own button on the card.
const RowFieldTable kN201Fields{
    {"doctor", "Doctor", nullptr, RowKind::Key},
    {"doctorName", "Ονοματεπώνυμο ιατρού"},
    {"doctorMobile", "Κινητό τηλέφωνο"},
    {"doctorEmail", "eMail"},
    {"doctorSpecialty", "Ειδικότητα ιατρού"},
    {"doctorActive", "Ενεργός ιατρός"},
    {"doctorPhone", "Σταθερό τηλέφωνο ιατρείου"},
};

// The register's own deletion column is Greek.
QList<DataSetFilter> n201Defaults(const QString &)
{
    // The column has to be named here; the other screens call notDeletedGroup without an argument
    // and get its default column.
    return notDeletedGroup("Διεγραμμένο");
}

QLabel *n201Text(const QString &text, int pixelSize, bool bold)
{
    return ovTextLabel(text, pixelSize, bold ? QFont::Bold : QFont::Normal);
}

QWidget *n201Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    auto *tile = new QWidget;
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    QLabel *name = n201Text(row.text("doctorName"), 14, true);
    name->setObjectName(QStringLiteral("N201Title"));
    titles->addWidget(name);
    // A doctor without a specialty gets no second label, so the tile shrinks to the name instead
    // of keeping a blank line.
    if (const QString specialty = row.text("doctorSpecialty"); !specialty.isEmpty()) {
        QLabel *sub = n201Text(specialty, 13, false);
        sub->setObjectName(QStringLiteral("N201Subtitle"));
        titles->addWidget(sub);
    }
    // The stretch gives the titles the spare width and so pushes the active state to the right
    // edge.
    tileRow->addLayout(titles, 1);
    QLabel *active = n201Text(row.text("doctorActive"), 13, false);
    active->setObjectName(QStringLiteral("N201Active"));
    tileRow->addWidget(active);
    lines->addWidget(tile);

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Numbers are copied and shown; a missing one is said.
    OVContactButton::Look look = OVContactButton::kMobile;
    // Changes a local copy of the preset, so just this button gets the other icon for a missing
    // number.
    look.emptyIcon = QStringLiteral("link_off");
    auto *mobile = new OVContactButton(row.text("doctorMobile"), look);
    mobile->setObjectName(QStringLiteral("N201MobileButton"));
    // The three buttons share the row in equal thirds, each centred in its own.
    buttonRow->addWidget(mobile, 1, Qt::AlignCenter);
    auto *phone = new OVContactButton(row.text("doctorPhone"), OVContactButton::kDoctorPhone);
    phone->setObjectName(QStringLiteral("N201PhoneButton"));
    buttonRow->addWidget(phone, 1, Qt::AlignCenter);
    auto *email = new OVActionEmail(row.text("doctorEmail"));
    email->setObjectName(QStringLiteral("N201EmailButton"));
    buttonRow->addWidget(email, 1, Qt::AlignCenter);
    lines->addWidget(buttons);
    return card;
}

} // namespace

const DataSetScreenEntry &n201Screen()
{
    // The entry keeps a pointer to kN201Fields, which is valid because both live until the program
    // ends.
    static const DataSetScreenEntry entry{
        .route = "n201",
        .listDataSet = "N201List",
        .detailDataSet = "N201Detail",
        .fields = &kN201Fields,
        .keyColumn = FilterColumn("Doctor"),
        .defaultFilters = n201Defaults,
        .card = n201Card,
    };
    return entry;
}

static const DataSetRoutes n201Routes(n201Screen);

} // namespace legacy
