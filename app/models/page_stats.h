#pragma once

#include <QtGlobal>

#include <optional>

// Where a server-paged list stands: the page shown (from 1), the page count and
// the number of matches of the last load, and the page size asked of the server.
struct PageStats {
    qint64 currentPage = 1;
    qint64 totalPages = 1;
    qint64 totalRecords = 0;
    qint64 recordsPerPage = 50;

    // A copy in which every value that is given replaces the old one.
    PageStats copyWith(std::optional<qint64> currentPage = std::nullopt, std::optional<qint64> totalPages = std::nullopt,
                       std::optional<qint64> totalRecords = std::nullopt,
                       std::optional<qint64> recordsPerPage = std::nullopt) const
    {
        PageStats p = *this;
        if (currentPage)
            p.currentPage = *currentPage;
        if (totalPages)
            p.totalPages = *totalPages;
        if (totalRecords)
            p.totalRecords = *totalRecords;
        if (recordsPerPage)
            p.recordsPerPage = *recordsPerPage;
        return p;
    }
};
