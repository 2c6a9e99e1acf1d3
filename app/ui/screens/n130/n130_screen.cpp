#include "ui/screens/n130/n130_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "utils/url_launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace legacy {

namespace {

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
    return notDeletedGroup() + QList{filterAnd()}
           + anyColumnIsGroup({"Υπόχρεος επικοινωνίας mail*", "Επιθεωρητής mail*", "Υ.Ε. mail"}, email);
}

// With a value: copies it, then hands the link on (nothing more happens
// without a handler). Without one: grey and disabled.
QToolButton *n130LinkButton(const QString &value, QUrl (*link)(const QString &), const char *icon, QRgb color,
                            const char *emptyIcon, const char *name)
{
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    const bool has = !value.isEmpty();
    const QString iconName = QString::fromLatin1(has ? icon : emptyIcon);
    b->setIcon(OVIcons::icon(iconName, QColor::fromRgba(has ? color : 0xFF9E9E9E), 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setProperty("ovIcon", iconName);
    b->setEnabled(has);
    if (has) {
        b->setCursor(Qt::PointingHandCursor);
        QObject::connect(b, &QToolButton::clicked, b, [value, link] {
            QGuiApplication::clipboard()->setText(value);
            UrlLauncher::launch(link(value));
        });
    }
    return b;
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
    buttonRow->addWidget(n130LinkButton(row.text("doctorPhone"), &UrlLauncher::tel, "phone", 0xFF388E3C, "phone_disabled", "N130PhoneButton"),
                         1, Qt::AlignCenter);
    buttonRow->addWidget(n130LinkButton(row.text("doctorEmail"), &UrlLauncher::mailto, "email", 0xFF2196F3, "unsubscribe", "N130EmailButton"),
                         1, Qt::AlignCenter);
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
