/*
 * Lays out the day and the version in one row and sets the clock's date once, at construction; a
 * later day appears only through another showDay() call.
 */
#include "ui/core/widgets/ov_date_strip.h"

#include "utils/clock.h"
#include "utils/config.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

OVDateStrip::OVDateStrip(QWidget *parent)
    : QWidget(parent), _date(new QLabel(this)), _version(new QLabel(Config::version(), this))
{
    setObjectName(QStringLiteral("dateStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    QFont df = _date->font();
    df.setPixelSize(18);
    _date->setFont(df);
    row->addWidget(_date);
    // Takes up the spare width, which keeps the two labels at opposite ends.
    row->addStretch(1);
    row->addWidget(_version);
    showDay(Clock::now().date());
}

void OVDateStrip::showDay(const QDate &day) { _date->setText(format(day)); }

QString OVDateStrip::format(const QDate &day)
{
    static const QLocale greek(QLocale::Greek, QLocale::Greece);
    return greek.toString(day, QStringLiteral("ddd dd MMM yyyy"));
}

#include "moc_ov_date_strip.cpp"
