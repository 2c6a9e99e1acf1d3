#pragma once

#include "services/core/multipart.h"

#include <QString>

// A picture file the user picked to send (an image form's, an admission
// document's), looked at before any of it is read: past what an upload takes
// it is refused with its size and what to do about it, a scan at a lower
// resolution or a photo saved as JPEG.
void checkPickedPictureSize(qint64 size, const QString &fileName);
// The picked file read once, whole, once its size was looked at.
service::UploadFile readPickedPicture(const QString &path);
