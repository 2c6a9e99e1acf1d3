/*
 * Sets up the referral archive for the shared data set screens, limited at first to recent or open
 * referrals that involve the signed-in user. The entry asks for the staff e-mail, which
 * n26Defaults matches against the mail columns before adding the date conditions. n26Card lays out
 * one row in two parts, using n26IconLine for the right-hand lines, and n26Texts supplies the
 * screen's own wording. The field table comes from n26Fields, because another screen uses it too.
 */
#include "ui/screens/n26/n26_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n26/n26_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

namespace {

// Not deleted, the user in one of six mail columns, and invited within five
// days either side of today, or of a case not yet discharged or discharged
// within the same days.
QList<DataSetFilter> n26Defaults(const QString &me)
{
    // The tokens read: not deleted AND (a mail column = me) AND (invitation in window OR
    // (discharge is null OR discharge in window)). Both brackets opened here are closed by the
    // last two tokens, so a condition added inside must keep them balanced. With today the 10th,
    // the window runs from the start of the 5th to the end of the 15th; an invitation on the 1st
    // still matches while the discharge is null.
    return notDeletedGroup() + QList{filterAnd()}
           + anyColumnIsGroup({"Παραγγελία από mail*", "Υπεύθυνος επιμελητής mail", "Ειδικός ιατρός mail*", "Θεράπων mail",
                               "Επιβλέπων επιμελητής mail*", "Επιθεωρητής mail"},
                              me)
           + QList{filterAnd(), filterOpen()}
           + dateWindowGroup("Ημερομηνία πρόσκλησης*", DataSetDateExpression::GreekDayStartMinus5, DataSetDateExpression::GreekDayEndPlus5)
           + QList{filterOr(), filterOpen(), DataSetFilter::isNull("Εξιτήριο"), filterOr()}
           + dateWindowGroup("Εξιτήριο", DataSetDateExpression::GreekDayStartMinus5, DataSetDateExpression::GreekDayEndPlus5)
           + QList{filterClose(), filterClose()};
}

// An icon beside a line cut with an ellipsis.
QWidget *n26IconLine(const char *icon, const QString &text)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    // This QColor constructor ignores the alpha byte of the number and gives an opaque colour.
    row->addWidget(OVIcons::label(QString::fromLatin1(icon), QColor(0xFF1B5BBB), 18));
    row->addWidget(new CardLine(QString(), text), 1);
    return line;
}

// Two parts side by side: the specialist (two fifths), the child and the
// invitation date (three fifths).
QWidget *n26Card(const DataSetRow &row)
{
    auto *card = new QWidget;
    auto *parts = new QHBoxLayout(card);
    parts->setContentsMargins(0, 0, 0, 0);
    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(OVIcons::label(QStringLiteral("medication"), QColor(0xFF388E3C), 24), 0, Qt::AlignHCenter);
    auto *doctor = new QLabel(row.text("specialtyDoctor"));
    doctor->setObjectName(QStringLiteral("N26Specialist"));
    // Without this QLabel would guess the format, and a value that looks like markup would be
    // rendered as rich text.
    doctor->setTextFormat(Qt::PlainText);
    doctor->setAlignment(Qt::AlignCenter);
    doctor->setWordWrap(true);
    // QWidget::font can't be changed in place, so a copy is made bold and set back.
    QFont f = doctor->font();
    f.setBold(true);
    doctor->setFont(f);
    leftColumn->addWidget(doctor);
    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(n26IconLine("child_care", row.text("patient")));
    rightColumn->addWidget(n26IconLine("calendar_today", row.text("invitationDate")));
    // The stretch factors split the width 2 to 3: of 500 free pixels the specialist gets 200 and
    // the other part 300.
    parts->addWidget(left, 2);
    parts->addWidget(right, 3);
    return card;
}

// The second text spells the specialist's column just as n26Fields does, asterisk included.
DatasetListTexts n26Texts()
{
    return {QStringLiteral("n26_detail"), QStringLiteral("Ειδικός ιατρός*"), QStringLiteral("Ιατρός"), QStringLiteral("Ν26"),
            QStringLiteral("Αρχείο παραπομπών σε ειδικούς ιατρούς")};
}

} // namespace


const DataSetScreenEntry &n26Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n26",
        .listDataSet = "N26List",
        .detailDataSet = "N26Detail",
        .fields = &n26Fields(),
        .keyColumn = FilterColumn("Consultation"),
        .identity = ScreenIdentity::StaffEmail,
        .defaultFilters = n26Defaults,
        .card = n26Card,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"filter_alt", "Με φίλτρο"}},
        .ownTexts = n26Texts,
    };
    return entry;
}

static const DataSetRoutes n26Routes(n26Screen);

} // namespace legacy
