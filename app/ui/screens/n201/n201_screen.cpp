#include "ui/screens/n201/n201_screen.h"

#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "utils/snackbar_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace legacy {

namespace {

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
    return notDeletedGroup("Διεγραμμένο");
}

// A number button, always enabled: with a number it copies it and shows it,
// without one it says so.
QToolButton *n201NumberButton(const QString &number, const char *icon, const char *emptyIcon, const char *emptyText,
                              const char *name)
{
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    const bool has = !number.isEmpty();
    const QString iconName = QString::fromLatin1(has ? icon : emptyIcon);
    b->setIcon(OVIcons::icon(iconName, QColor::fromRgba(has ? 0xFF388E3C : 0xFF9E9E9E), 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("ovIcon", iconName);
    const QString missing = QString::fromUtf8(emptyText);
    QObject::connect(b, &QToolButton::clicked, b, [number, missing] {
        if (number.isEmpty()) {
            SnackbarService::show(missing);
            return;
        }
        QGuiApplication::clipboard()->setText(number);
        SnackbarService::show(number);
    });
    return b;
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
    if (const QString specialty = row.text("doctorSpecialty"); !specialty.isEmpty()) {
        QLabel *sub = n201Text(specialty, 13, false);
        sub->setObjectName(QStringLiteral("N201Subtitle"));
        titles->addWidget(sub);
    }
    tileRow->addLayout(titles, 1);
    QLabel *active = n201Text(row.text("doctorActive"), 13, false);
    active->setObjectName(QStringLiteral("N201Active"));
    tileRow->addWidget(active);
    lines->addWidget(tile);

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(n201NumberButton(row.text("doctorMobile"), "smartphone", "link_off", "Δεν έχει καταχωρηθεί κινητό τηλέφωνο",
                                          "N201MobileButton"),
                         1, Qt::AlignCenter);
    buttonRow->addWidget(n201NumberButton(row.text("doctorPhone"), "phone", "phone_disabled", "Δεν έχει καταχωρηθεί τηλέφωνο ιατρίου",
                                          "N201PhoneButton"),
                         1, Qt::AlignCenter);
    auto *email = new OVActionEmail(row.text("doctorEmail"));
    email->setObjectName(QStringLiteral("N201EmailButton"));
    buttonRow->addWidget(email, 1, Qt::AlignCenter);
    lines->addWidget(buttons);
    return card;
}

} // namespace

const DataSetScreenEntry &n201Screen()
{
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
