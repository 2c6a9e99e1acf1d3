/*
 * Converts the image query, the image save and their replies between structs and JSON. Three
 * static tables pair each JSON key with a struct member, and the conversions run over them, so a
 * new field needs its member and a table line. Replies go through readEnvelope, which reads the
 * outer fields and hands each row of "Data" to a reader given by the caller. Both kinds of row
 * share MedImageRow; the query's row also works out a type code.
 */
#include "models/medImage/get_med_image_request.h"
#include "models/medImage/get_med_image_response.h"
#include "models/medImage/set_med_image_request.h"
#include "models/medImage/set_med_image_response.h"
#include "models/text_table.h"

#include <QStringList>

namespace {

// The filter's keys are not always those of the rows: it sends "PatientName" and "HospNpsCode",
// while a row carries "MedImagePatientName" and "MedImageHospNpsCode". Keep the tables apart.
const wire::TextTable<GetMedImageFilter> &medImageFilterTable()
{
    using F = GetMedImageFilter;
    static const wire::TextTable<F> t{
        {"MedImage", &F::medImage},
        {"MedImageNPSOnCreation", &F::npsOnCreation},
        {"MedImageUserDefinedCategory", &F::userDefinedCategory},
        {"MedImageSender", &F::sender},
        {"MedImageWriter", &F::writer},
        {"MedImageType", &F::type},
        {"MedImageFileCategory", &F::fileCategory},
        {"Hosp", &F::hosp},
        {"HospNpsCode", &F::hospNpsCode},
        {"PatientName", &F::patientName},
        {"MedImageEmailSubject", &F::emailSubject},
        {"DateFrom", &F::dateFrom},
        {"DateTo", &F::dateTo},
    };
    return t;
}

// A save sends the type under "MedImageType", whereas the row that comes back has
// "MedImageTypeDescription".
const wire::TextTable<SetMedImageRequest> &setTable()
{
    using R = SetMedImageRequest;
    static const wire::TextTable<R> t{
        {"MedImage", &R::medImage},
        {"MedImageNPSOnCreation", &R::npsOnCreation},
        {"MedImageSender", &R::sender},
        {"MedImageLink", &R::link},
        {"MedImageClinic", &R::clinic},
        {"MedImageType", &R::type},
        {"MedImageFileCategory", &R::fileCategory},
        {"MedImageUserDefinedCategory", &R::userDefinedCategory},
        {"MedImageComments", &R::comments},
        {"Deleted", &R::deleted},
    };
    return t;
}

// The second template argument gives the member type, as the row holds plain QString members where
// the request structs hold optional ones.
const wire::TextTable<MedImageRow, QString> &medImageRowTable()
{
    using D = MedImageRow;
    static const wire::TextTable<D, QString> t{
        {"MedImage", &D::medImage},
        {"MedImageNPSOnCreation", &D::npsOnCreation},
        {"MedImageUserDefinedCategory", &D::userDefinedCategory},
        {"MedImageWriterName", &D::writer},
        {"MedImageSendTimeStamp", &D::sendTimeStamp},
        {"MedImageSenderName", &D::sender},
        {"MedImageLink", &D::link},
        {"MedImageSenderEmail", &D::senderEmail},
        {"MedImageEmailBody", &D::emailBody},
        {"MedImagePDFFileName", &D::pdfFileName},
        {"MedImageEmailSubject", &D::emailSubject},
        {"MedImagePoints", &D::points},
        {"MedImageER", &D::er},
        {"MedImageComments", &D::comments},
        {"MedImageTypeDescription", &D::typeDescription},
        {"MedImageFileCategoryDescription", &D::fileCategoryDescription},
        {"Hosp", &D::hosp},
        {"MedImagePatientName", &D::patientName},
        {"MedImageHospNpsCode", &D::hospNpsCode},
        {"MedImageClinicName", &D::clinic},
        {"MedPDFLinkString", &D::pdfLinkString},
        {"MedImageMedPDFLink", &D::medPdfLink},
        {"MedPDFLinkModified", &D::pdfLinkModified},
        {"Deleted", &D::deleted},
    };
    return t;
}

// Row is deduced from the envelope base of the reply passed as out, so a whole response can be
// handed in. The row reader is a parameter because the query's rows need the list of types and the
// save's do not.
template <typename Row, typename Read>
void readEnvelope(const Json &obj, MedImageEnvelope<Row> &out, Read readRow)
{
    json::expectObject(obj);
    out.ok = json::text(obj, "Ok");
    out.entity = json::text(obj, "Entity");
    out.data = wire::objectList<Row>(obj, "Data", readRow);
    out.warnings = json::text(obj, "Warnings");
    out.error = json::text(obj, "Error");
}

template <typename Row>
QString describeEnvelope(const char *name, const MedImageEnvelope<Row> &e)
{
    QStringList rows;
    for (const Row &r : e.data)
        rows << r.toString();
    // All values go into one arg call, so a "%1" inside a row's text is left as it is; chained
    // calls would replace it.
    return QStringLiteral("%1(ok: %2, entity: %3, data: [%4], warnings: %5, error: %6)")
        .arg(QString::fromUtf8(name), e.ok, e.entity, rows.join(QStringLiteral(", ")), e.warnings, e.error);
}

} // namespace

Json GetMedImageFilter::toJson() const { return medImageFilterTable().write(*this); }

Json GetMedImageOptions::toJson() const
{
    Json out = Json::object();
    out["IncludeDeleted"] = json::fromOptText(includeDeleted);
    return out;
}

Json GetMedImageRequest::toJson() const
{
    Json out = Json::object();
    out["Filter"] = filter.toJson();
    // The request has no paging member, so this key is constant.
    out["Paging"] = nullptr;
    out["Options"] = options ? options->toJson() : Json(nullptr);
    return out;
}

Json SetMedImageRequest::toJson() const { return setTable().write(*this); }

void MedImageRow::read(const Json &obj, MedImageRow &row) { medImageRowTable().read(obj, row); }

QString MedImageRow::describe(const char *name, const QString &extra) const
{
    QString text = medImageRowTable().describe(*this, name);
    // Puts extra before the last character, which must be the closing bracket: "Row(a: 1)" with
    // "type: 5" becomes "Row(a: 1, type: 5)".
    if (!extra.isEmpty())
        text.insert(text.size() - 1, QStringLiteral(", ") + extra);
    return text;
}

GetMedImageResponseData GetMedImageResponseData::fromJson(const Json &obj, const QList<Enum> &types)
{
    GetMedImageResponseData row;
    // The row is read first because the search below needs its typeDescription.
    MedImageRow::read(obj, row);
    for (const Enum &e : types) {
        // The match is exact, case included: with an entry of description "CT" and value 5, a row
        // saying "CT" gets that value's text and one saying "ct" stays unset. Entries without a
        // description are passed over.
        if (e.description && *e.description == row.typeDescription) {
            if (e.value && !e.value->is_null())
                row.type = e.valueText();
            // The first match settles it, even when its value is missing or null; a later entry
            // with the same description is not tried.
            break;
        }
    }
    return row;
}

QString GetMedImageResponseData::toString() const
{
    return describe("GetMedImageResponseData", QStringLiteral("type: ") + type.value_or(QStringLiteral("null")));
}

GetMedImageResponse GetMedImageResponse::fromJson(const Json &obj, const QList<Enum> &types)
{
    GetMedImageResponse r;
    // types is captured by reference, which holds because the rows are read before fromJson
    // returns.
    readEnvelope(obj, r, [&types](const Json &row) { return GetMedImageResponseData::fromJson(row, types); });
    return r;
}

QString GetMedImageResponse::toString() const { return describeEnvelope("GetMedImageResponse", *this); }

SetMedImageResponseData SetMedImageResponseData::fromJson(const Json &obj)
{
    SetMedImageResponseData row;
    MedImageRow::read(obj, row);
    return row;
}

QString SetMedImageResponseData::toString() const { return describe("SetMedImageResponseData"); }

SetMedImageResponse SetMedImageResponse::fromJson(const Json &obj)
{
    SetMedImageResponse r;
    readEnvelope(obj, r, [](const Json &row) { return SetMedImageResponseData::fromJson(row); });
    return r;
}

QString SetMedImageResponse::toString() const { return describeEnvelope("SetMedImageResponse", *this); }
