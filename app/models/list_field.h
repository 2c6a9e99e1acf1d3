#pragma once

#include <QString>

// One column of a records grid: its heading, the row key it shows and the key
// sent when the user sorts by it (the row key unless given).
struct ListField {
    QString title;
    QString field;
    QString sortField;

    ListField(const QString &title, const QString &field, const QString &sortField = {})
        : title(title), field(field), sortField(sortField.isEmpty() ? field : sortField) {}
};
