#pragma once

#include "utils/json.h"

#include <QString>

// The message items of the ER replies: one field, under the lower-case key
// "code". Each kind keeps its own name because callers show the text form.
template <typename Kind>
struct ERMessage {
    QString code;

    static ERMessage fromJson(const Json &obj)
    {
        ERMessage m;
        m.code = json::text(obj, "code");
        return m;
    }

    QString toString() const
    {
        return QString::fromUtf8(Kind::name) + QStringLiteral("(\n      code: ") + code + QStringLiteral(",\n    )");
    }
};

namespace er_kind {
struct GetError { static constexpr const char *name = "GetERResponseError"; };
struct GetWarning { static constexpr const char *name = "GetERResponseWarning"; };
struct GetInfo { static constexpr const char *name = "GetERResponseInfo"; };
struct SetError { static constexpr const char *name = "SetERResponseError"; };
struct SetWarning { static constexpr const char *name = "SetERResponseWarning"; };
struct SetInfo { static constexpr const char *name = "SetERResponseInfo"; };
} // namespace er_kind

using GetERResponseError = ERMessage<er_kind::GetError>;
using GetERResponseWarning = ERMessage<er_kind::GetWarning>;
using GetERResponseInfo = ERMessage<er_kind::GetInfo>;
using SetERResponseError = ERMessage<er_kind::SetError>;
using SetERResponseWarning = ERMessage<er_kind::SetWarning>;
using SetERResponseInfo = ERMessage<er_kind::SetInfo>;
