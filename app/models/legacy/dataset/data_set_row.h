#pragma once

// One row of a dataset page, read through a screen's field table. Rows arrive
// as objects keyed by the list dataset's column headers; a screen names each
// field it keeps, the header it is read from (and a second key used when the
// first is absent or null), its kind and its default.
//
//   const legacy::RowFieldTable kN7Fields{
//       {"mdiagnosispk", "MDiagnosis", nullptr, legacy::RowKind::Key},
//       {"icd10", "ICD10*", nullptr, legacy::RowKind::Text, "", true},
//   };
//   legacy::DataSetRow row = legacy::DataSetRow::read(kN7Fields, object);
//   row.text("icd10");

#include "utils/json.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

namespace legacy {

enum class RowKind {
    Key,     // a JSON integer, always required: the row's key
    Text,    // a text; a JSON number as its digits; other kinds fail
    Integer, // an integer, or a text of decimal digits; anything else is the default
    Count,   // a whole number (an integer, a real without fraction, or a text of
             // decimal digits); anything else fails
    Real,    // a number (an integer literal too); other kinds fail
    AnyText, // any value in its text form
    Digits,  // a text of decimal digits or a non-negative JSON integer, read
             // as the whole number it writes ("00123" is 123); anything else,
             // or one past 64 bits, fails
};

struct RowField {
    const char *name;
    const char *key;
    const char *secondKey = nullptr;
    RowKind kind = RowKind::Text;
    const char *defaultText = "";
    // Missing or null fails the row (and with it the page).
    bool required = false;
};

class RowFieldTable {
public:
    RowFieldTable(std::initializer_list<RowField> fields);
    const std::vector<RowField> &fields() const { return _fields; }
    // The index of a field name; -1 when the table has none.
    int indexOf(const QString &name) const;
    // The index of the first Key field; -1 without one.
    int keyIndex() const { return _keyIndex; }

private:
    std::vector<RowField> _fields;
    QList<QString> _names;
    int _keyIndex = -1;
};

class DataSetRow {
public:
    using Value = std::variant<QString, qint64, double>;

    DataSetRow() = default;
    // Fails (a format failure) when a key or required field is missing, null
    // or of the wrong kind.
    static DataSetRow read(const RowFieldTable &table, const Json &object);
    // The same, for rows parsed without their keys' order (a page's rows).
    static DataSetRow read(const RowFieldTable &table, const nlohmann::json &object);

    // A field's text: texts as read, numbers in decimal; "" for an unknown name.
    QString text(const QString &name) const;
    qint64 integer(const QString &name) const;
    double real(const QString &name) const;
    // The row's key (its first Key field), or 0.
    qint64 key() const;
    // Replaces a field's value by a text (a remark the user added); an unknown
    // name changes nothing.
    void setText(const QString &name, const QString &text);

private:
    template <typename J>
    static DataSetRow readFrom(const RowFieldTable &table, const J &object);

    const RowFieldTable *_table = nullptr;
    std::vector<Value> _values;
};

} // namespace legacy
