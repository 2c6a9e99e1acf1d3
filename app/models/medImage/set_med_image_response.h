/*
 * Models the reply to an image save: the shared row in the shared envelope, without a type code.
 */
#pragma once

#include "models/medImage/med_image_row.h"

struct SetMedImageResponseData : MedImageRow {
    static SetMedImageResponseData fromJson(const Json &obj);
    QString toString() const;
};

struct SetMedImageResponse : MedImageEnvelope<SetMedImageResponseData> {
    static SetMedImageResponse fromJson(const Json &obj);
    QString toString() const;
};
