#pragma once

#include <QString>

#include <stdexcept>

// The refusal of the admission check: the patient already has an open
// hospitalization. Its text is the message alone.
class AdmissionNotAllowedException : public std::runtime_error {
public:
    explicit AdmissionNotAllowedException(const QString &message = defaultMessage())
        : std::runtime_error(message.toStdString()), _message(message) {}

    const QString &message() const { return _message; }
    QString toString() const { return _message; }

    static QString defaultMessage() { return QStringLiteral("Υπάρχει ενεργή νοσηλεία για τον ασθενή."); }

private:
    QString _message;
};
