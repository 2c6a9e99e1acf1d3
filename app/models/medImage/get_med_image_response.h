#pragma once

#include "models/enums/enum.h"
#include "models/medImage/med_image_row.h"

#include <optional>

struct GetMedImageResponseData : MedImageRow {
    // The code of the row's type, found by its description in the caller's
    // list of image types; unset when none matches.
    std::optional<QString> type;

    static GetMedImageResponseData fromJson(const Json &obj, const QList<Enum> &types);
    QString toString() const;
};

struct GetMedImageResponse : MedImageEnvelope<GetMedImageResponseData> {
    static GetMedImageResponse fromJson(const Json &obj, const QList<Enum> &types);
    QString toString() const;
};
