#pragma once

#include "utils/clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One row of a list page's filter strip or panel. The strip writes what the
// user entered into `value` (nothing for an empty entry); the module reads it
// back when the filters are applied.
class Filter {
public:
    enum class Kind { Text, Select, Date, DateTime };

    virtual ~Filter() = default;
    virtual Kind kind() const = 0;

    QString label;
    QString key;
    std::optional<QString> value;

protected:
    Filter(QString key, QString label) : label(std::move(label)), key(std::move(key)) {}
};

using FilterList = QList<std::shared_ptr<Filter>>;

// Free text.
class TextFilter : public Filter {
public:
    TextFilter(QString key, QString label) : Filter(std::move(key), std::move(label)) {}
    Kind kind() const override { return Kind::Text; }
};

// A choice among the descriptions of a reference list ("Gender", "City", ...).
class SelectFilter : public Filter {
public:
    SelectFilter(QString key, QString label, QString refDataKey)
        : Filter(std::move(key), std::move(label)), refDataKey(std::move(refDataKey)) {}
    Kind kind() const override { return Kind::Select; }

    QString refDataKey;
    // Filled by the strip from the view model each time it draws its row.
    std::optional<QStringList> items;
};

// A date shown and entered as "dd/MM/yyyy". The column offers no date after the
// moment the descriptor was made.
class DateFilter : public Filter {
public:
    DateFilter(QString key, QString label, std::optional<QDateTime> defaultValue = std::nullopt)
        : Filter(std::move(key), std::move(label)), lastDate(Clock::now())
    {
        this->defaultValue = defaultValue ? *defaultValue : lastDate;
    }
    Kind kind() const override { return Kind::Date; }

    QDateTime defaultValue;
    QDateTime lastDate;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString monthFormat = QStringLiteral("MMM yyyy");
};

// A date and time, edited as text by the filter strip.
class DateTimeFilter : public Filter {
public:
    DateTimeFilter(QString key, QString label) : Filter(std::move(key), std::move(label)) {}
    Kind kind() const override { return Kind::DateTime; }
};
