#pragma once

#include "models/discharge/discharge.h"
#include "models/enums/enum.h"

#include <QList>
#include <QWidget>

#include <functional>

// The eight tabs of the discharge editor. Each is built from the note and
// writes every reported change straight into it (the note lives in the
// app-wide view model, which outlives the tab); a tab is rebuilt only when
// the note is replaced, so text fields keep their caret and undo.
namespace n908 {

QWidget *patientDetailsTab(Discharge &note, const QList<Enum> &genders);
QWidget *hospDetailsTab(Discharge &note, const QList<Enum> &attendingDoctors, const QList<Enum> &doctors);
QWidget *outcomeTab(Discharge &note);
QWidget *medProceduresTab(const Discharge &note);
// History, exit instructions or follow-ups: one text area over that field.
QWidget *textTab(std::optional<QString> &field);
// The pk that a chosen "Θεράπων στο ΝΠΣ" entry stands for: an entry without
// a value counts as 0, a value that is no whole number as none.
std::optional<qint64> attendingPkOf(const Enum &entry);
// Gives the drop-downs under root the lookup lists as they are now. The
// lists arrive whenever their loads end, and updating in place keeps the
// caret of a field being typed in and a pick the ICD-10 tab still awaits.
void updateChoices(QWidget *root, const QList<Enum> &genders, const QList<Enum> &attendingDoctors, const QList<Enum> &doctors);
// Removes every diagnosis with code from the note.
void removeDiagnosis(Discharge &note, const QString &code);

} // namespace n908
