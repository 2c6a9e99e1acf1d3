#pragma once

// The save of the forms that file one picked image with their fields (the
// document identification, the image store).

#include "ui/screens/form_page/form_submit.h"

#include <functional>

class FormPage;
class ImagePickField;

namespace forms {

// Nothing is sent while the form is not ready to save or no image is picked
// (a snack bar for a second says so). Otherwise entity() and the file, as
// it was read at the pick, go as one multipart POST to <encodedPath>?currentUser=… under the busy veil, done
// on the status done (sendUpload).
// Gives the reply, the veil ended, for the page to decide. Gives nothing when
// nothing was sent, when the page was closed meanwhile, or when the request
// itself failed: then, without a connection, noConnectionText in a snack bar
// where the page has one, otherwise the failure dialog.
QCoro::Task<std::optional<FormReply>> uploadPickedImage(FormPage *page, ImagePickField *image, QString encodedPath, SuccessStatus done,
                                                        std::function<Json()> entity, QString noConnectionText = {});

} // namespace forms
