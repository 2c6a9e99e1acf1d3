/*
 * Looks at a picked file's size before reading it, and rethrows a size refusal as a Plain failure
 * with advice added.
 */
#include "ui/core/view_model/ov_picked_picture.h"

#include "utils/result.h"

#include <QFileInfo>

void checkPickedPictureSize(qint64 size, const QString &fileName)
{
    try {
        service::checkUploadSize(size, fileName);
    } catch (const OVFailure &failure) {
        throw OVFailure(FailureKind::Plain,
                        failure.message() + QStringLiteral(" Σαρώστε το σε μικρότερη ανάλυση ή αποθηκεύστε το ως JPEG."));
    }
}

service::UploadFile readPickedPicture(const QString &path)
{
    const QFileInfo file(path);
    // A path with no file skips the check and goes straight to readUploadFile().
    if (file.exists())
        checkPickedPictureSize(file.size(), file.fileName());
    return service::readUploadFile(path);
}
