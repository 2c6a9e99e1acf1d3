/*
 * Describes the body of an image query: a filter of optional texts and an optional set of options,
 * each part turning itself into JSON for the request that encloses it.
 */
#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// Every key is written, an unset one as null.
struct GetMedImageFilter {
    std::optional<QString> medImage;
    std::optional<QString> npsOnCreation;
    std::optional<QString> userDefinedCategory;
    std::optional<QString> sender;
    std::optional<QString> writer;
    std::optional<QString> type;
    std::optional<QString> fileCategory;
    std::optional<QString> hosp;
    std::optional<QString> hospNpsCode;
    std::optional<QString> patientName;
    std::optional<QString> emailSubject;
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;

    Json toJson() const;
};

struct GetMedImageOptions {
    // A text, not a boolean; unset it is sent as null.
    std::optional<QString> includeDeleted;

    Json toJson() const;
};

// {"Filter", "Paging": null, "Options": the options or null}
struct GetMedImageRequest {
    GetMedImageFilter filter;
    // Unset, it sends "Options" as null; set but blank, it sends an object whose "IncludeDeleted"
    // is null.
    std::optional<GetMedImageOptions> options;

    Json toJson() const;
};
