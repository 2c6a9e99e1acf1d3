/*
 * Carries one image submission from the press to its reply: the form and the pick are checked
 * first, then the veil stays up until a reply or a failure ends it.
 */
#include "ui/screens/form_page/image_form.h"

#include "ui/core/ui/navigator.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "utils/snackbar_service.h"

#include <QPointer>

namespace forms {

QCoro::Task<std::optional<FormReply>> uploadPickedImage(FormPage *page, ImagePickField *image, QString encodedPath, SuccessStatus done,
                                                        std::function<Json()> entity, QString noConnectionText)
{
    if (!image || !page->readyToSave())
        co_return std::nullopt;
    // The bytes read at the pick, which the page showed; none while a pick
    // still opens.
    const std::optional<service::UploadFile> file = image->pickedFile();
    if (!file) {
        SnackbarService::show(image->opening() ? ImagePickField::kOpening : ImagePickField::kNoImage, 1000);
        co_return std::nullopt;
    }
    // Turns null if the page is destroyed during the upload, so it is tested before the raw
    // pointer is used again.
    QPointer<FormPage> self(page);
    const SessionScope session;
    page->setBusy(true);
    try {
        const QUrl url = addressWithUser(session, encodedPath, "currentUser");
        // entity() reads the form before the upload is awaited; if it throws, the catch below
        // handles that as a failed request.
        const FormReply reply = co_await sendUpload(session, url, entity(), *file, done);
        if (!self || !Navigator::isMounted(page))
            co_return std::nullopt;
        page->setBusy(false);
        co_return reply;
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (!self || !Navigator::isMounted(page))
            co_return std::nullopt;
        if (error.isNoConnection() && !noConnectionText.isEmpty()) {
            page->setBusy(false);
            SnackbarService::show(noConnectionText);
        } else {
            // This ends the veil itself. Insert applies even when done is Ok, so an unknown
            // outcome locks further sends.
            page->showRequestFailure(error, FormPage::Write::Insert);
        }
    }
    co_return std::nullopt;
}

} // namespace forms
