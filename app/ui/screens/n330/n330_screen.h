#pragma once

#include "ui/screens/data_set_screen.h"

// N330 "Θάλαμοι νοσηλείας ασθενών": the rooms and beds held by in-patients,
// by default the reservations still open.
namespace legacy {
const DataSetScreenEntry &n330Screen();
// The charge type's abbreviation: its first three characters.
QString getConcatType(const QString &bedType);
// The reservation code in six digits, padded with zeros.
QString n330ReservationCode(qint64 code);
} // namespace legacy
