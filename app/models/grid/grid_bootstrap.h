#pragma once

// What a grid screen loads once to fill its drop-downs and filters: the
// enumerations and lookup lists of its module.

#include "models/enums/enum.h"
#include "models/staff/staff.h"
#include "utils/json.h"

#include <QList>
#include <QString>

// {pk, name} of a grid bootstrap, both as text: absent or null gives "", any
// other value its text form (a numeric id becomes its digits).
struct GridLookup {
    QString pk;
    QString name;

    static GridLookup read(const Json &obj);
};

template <typename Derived>
struct GridLookupOf : GridLookup {
    static Derived fromJson(const Json &obj)
    {
        Derived d;
        static_cast<GridLookup &>(d) = read(obj);
        return d;
    }
};

struct W12Lookup : GridLookupOf<W12Lookup> {};
struct W4Lookup : GridLookupOf<W4Lookup> {};
struct PricingLookup : GridLookupOf<PricingLookup> {};
struct PricingDetailLookup : GridLookupOf<PricingDetailLookup> {};

// ER visits.
struct W12Data {
    QList<Enum> erOutcome;     // "EROutcome"
    QList<Enum> erMatchStatus; // "ERMatchStatus"
    QList<Enum> yesNo;         // "YesNo"
    QList<W12Lookup> clinics;
    QList<W12Lookup> staff;
    QList<W12Lookup> familyDoctors;
    QList<W12Lookup> insurances;
    QList<W12Lookup> hosps;

    // Reads "responseEntity", or the whole reply when that is absent or null.
    static W12Data fromJson(const Json &reply);
};

// Medical notes: the open hospitalizations a new note can belong to.
struct W4Data {
    QList<W4Lookup> activeHospCases;

    // "responseEntity" must be an object.
    static W4Data fromJson(const Json &reply);
};

// Mail log.
struct W57Data {
    QList<Enum> yesNo;             // "YesNo"
    QList<Enum> mailerType;        // "MailerType"
    QList<Enum> mailerSendSuccess; // "MailerSendSuccess"
    QList<Staff> staff;

    static W57Data fromJson(const Json &reply);
};

// Pricing records.
struct W11Data {
    QList<Enum> pricingStatus; // "PricingStatus"
    QList<Enum> yesNo;         // "YesNo"
    QList<PricingLookup> staff;
    QList<PricingLookup> mailers;

    static W11Data fromJson(const Json &reply);
};

// Pricing lines: every enumeration of the reply, by name.
struct W111Data {
    EnumMap enums;
    QList<PricingDetailLookup> clinics;
    QList<PricingDetailLookup> staff;
    QList<PricingDetailLookup> doctors;
    QList<PricingDetailLookup> insurances;
    QList<PricingDetailLookup> mailers;

    static W111Data fromJson(const Json &reply);
};
