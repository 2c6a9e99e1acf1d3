#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

// The row that the query and the save replies share.
struct MedImageRow {
    QString medImage;
    QString npsOnCreation;
    QString userDefinedCategory;
    QString writer;
    QString sendTimeStamp;
    QString sender;
    QString link;
    QString senderEmail;
    QString emailBody;
    QString pdfFileName;
    QString emailSubject;
    QString points;
    QString er;
    QString comments;
    QString typeDescription;
    QString fileCategoryDescription;
    QString hosp;
    QString patientName;
    QString hospNpsCode;
    QString clinic;
    QString pdfLinkString;
    QString medPdfLink;
    QString pdfLinkModified;
    QString deleted;

    // Reads the 24 keys strictly (a text, missing or null).
    static void read(const Json &obj, MedImageRow &row);
    QString describe(const char *name, const QString &extra = {}) const;
};

// The envelope that both replies share: {"Ok", "Entity", "Data", "Warnings", "Error"}.
template <typename Row>
struct MedImageEnvelope {
    QString ok;
    QString entity;
    QList<Row> data;
    QString warnings;
    QString error;
};
