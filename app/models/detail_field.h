#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One row of an older-generation detail form: which record key it edits and how.
class DetailField {
public:
    enum class Kind { Text, Select, Date };

    virtual ~DetailField() = default;
    virtual Kind kind() const = 0;

    QString label;
    QString key;
    // Shown as a display field, never edited.
    bool readOnly = false;
    // Marked as required and checked before a save.
    bool required = false;
    // The server check run on the entered value ("fnAMKA"), if any.
    std::optional<QString> fn;

protected:
    DetailField(QString label, QString key, bool readOnly, bool required, std::optional<QString> fn)
        : label(std::move(label)), key(std::move(key)), readOnly(readOnly), required(required), fn(std::move(fn)) {}
};

using DetailFieldList = QList<std::shared_ptr<DetailField>>;

class TextDetailField : public DetailField {
public:
    TextDetailField(QString label, QString key, bool readOnly = false, bool required = false,
                    std::optional<QString> fn = std::nullopt)
        : DetailField(std::move(label), std::move(key), readOnly, required, std::move(fn)) {}
    Kind kind() const override { return Kind::Text; }
};

// A choice from the reference list named by refDataKey.
class SelectDetailField : public DetailField {
public:
    SelectDetailField(QString label, QString key, QString refDataKey, bool readOnly = false, bool required = false)
        : DetailField(std::move(label), std::move(key), readOnly, required, std::nullopt), refDataKey(std::move(refDataKey)) {}
    Kind kind() const override { return Kind::Select; }

    QString refDataKey;
};

class DateDetailField : public DetailField {
public:
    DateDetailField(QString label, QString key, bool readOnly = false, bool required = false)
        : DetailField(std::move(label), std::move(key), readOnly, required, std::nullopt) {}
    Kind kind() const override { return Kind::Date; }
};
