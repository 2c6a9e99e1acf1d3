#pragma once

#include "utils/json.h"

#include <QString>

// The message items of the hospitalization replies: {"Code", "Field", "Message"}.
struct HospMessage {
    QString code;
    QString field;
    QString message;

    static HospMessage fromJson(const Json &obj);
    // "message (code / field)": how a failed save is reported.
    QString displayError() const;
    QString toString() const;
};
