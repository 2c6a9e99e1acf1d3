#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <span>

// How a number the clinic's users type reads. Greek writing: a comma before
// the decimals and dots grouping the thousands ("12,50", "1.500", "1.500,00",
// "1.500.000"); a dot alone also stands for the decimal point, as many type it
// ("12.50", "1.5", "0.500"). An optional minus in front, blanks around ignored.
// One dot followed by exactly three digits, with nothing else to tell ("1.500",
// "-12.345"), is a thousands dot to some and a decimal point to others: it is
// refused with the two forms to type, never read as one of them. Anything else
// ("δύο", "12,5ευρώ", "1,2,3", "1e5", "1.50,00") is not a number.
struct TypedNumberReading {
    enum class Kind { Blank, Number, Ambiguous, NotANumber };
    Kind kind = Kind::Blank;
    // Number: the value with a dot for the decimal point and no grouping
    // ("1500.00", "-3,2" gives "-3.2").
    QString plain;
    // Number: the text trimmed, its thousands dots dropped and its decimal
    // mark as typed ("1.500,00" gives "1500,00", "12,50" stays "12,50").
    QString ungrouped;
    // Ambiguous: what to type instead, in Greek ("γράψτε 1500 ή 1,5").
    QString hint;
};
TypedNumberReading readTypedNumber(const QString &text);

// The field error of a numeric field whose text is not a number.
inline const QString kNotATypedNumber = QStringLiteral("Μη έγκυρος αριθμός");

// What a numeric field says under itself: "" for a blank text or a number,
// kNotATypedNumber, or for an ambiguous text the two forms to type.
QString typedNumberError(const QString &text);

// The text of a number field as a text body sends it: without its thousands
// dots when it reads as a number, as typed otherwise.
QString typedNumberAsSent(const QString &text);

// Whose text a number field holds. What the backend wrote there (a stored
// record, a lookup's answer) is the backend's to read: it is sent as written
// and judged by no typing rule, since a guess at its grouping would send
// another number ("1.500" is 1500 to one backend and 1.5 to another). Once
// the user edits the field the text is the user's, read by the rules above:
// judged before a save (the field is a number field, setNumeric) and sent
// without its thousands dots. An empty field is typed into: the user's.
class NumberFieldOrigin {
public:
    // The backend's text was put in the field.
    void backendWrote() { _typed = false; }
    // The user changed the field's text.
    void userEdited() { _typed = true; }
    bool isTyped() const { return _typed; }
    // The field's text as a body sends it.
    QString asSent(const QString &text) const;
    // The field's text for a save's check (typedNumberRefusal): nothing while
    // it is the backend's.
    std::optional<QString> toCheck(const QString &text) const;

private:
    bool _typed = true;
};

// A field the user types a number into: its record key, and its label as the
// user reads it on the page.
struct TypedNumberField {
    const char *key;
    const char *label;
};

// Whether key is one of fields.
bool isTypedNumberKey(std::span<const TypedNumberField> fields, const QString &key);

// Why a save is refused: the first of fields whose text (text(key); nothing
// for a field the save does not send, or whose text is the backend's) is
// neither blank nor a number, named by its label (with the forms to type when
// it is ambiguous). Nothing when there is none.
std::optional<QString> typedNumberRefusal(std::span<const TypedNumberField> fields,
                                          const std::function<std::optional<QString>(const QString &key)> &text);
