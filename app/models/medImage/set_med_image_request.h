#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The body of an image save and of a delete. Every key is written, an unset
// one as null.
struct SetMedImageRequest {
    std::optional<QString> medImage;
    std::optional<QString> npsOnCreation;
    std::optional<QString> sender;
    std::optional<QString> link;
    std::optional<QString> clinic;
    std::optional<QString> type;
    std::optional<QString> fileCategory;
    std::optional<QString> userDefinedCategory;
    std::optional<QString> comments;
    std::optional<QString> deleted;

    Json toJson() const;
};
