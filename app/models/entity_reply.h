#pragma once

#include <QList>

// The replies of the ER and hospitalization families: {"Data", "Errors",
// "Warnings", "Info", "Metrics"}. Data is a list of rows, or one record where
// the backend sends one object; wire::readReply reads them all one way.
template <typename Data, typename Error, typename Warning, typename Info, typename Metrics>
struct EntityReply {
    Data data;
    QList<Error> errors;
    QList<Warning> warnings;
    QList<Info> info;
    Metrics metrics;
};
