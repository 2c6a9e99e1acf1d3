#include "ui/screens/form_page/token_form.h"

#include "ui/core/ui/navigator.h"
#include "ui/core/view_model/ov_field_lookups.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/form_page/patient_picker.h"
#include "utils/snackbar_service.h"

#include <QPointer>
#include <QToolButton>

namespace forms {

namespace {

bool tokenFormReady(FormPage *page, PatientPicker *patients)
{
    if (!patients || !page->readyToSave())
        return false;
    if (patients->matchedName().isEmpty()) {
        SnackbarService::show(PatientPicker::kNoMatchedPatient, 1000);
        return false;
    }
    return true;
}

} // namespace

QCoro::Task<bool> saveWithToken(FormPage *page, PatientPicker *patients, TokenSubmission submission,
                                std::function<Json()> body)
{
    // A save under way (or waiting for its lookups) is the one save.
    if (page->isBusy())
        co_return false;
    QPointer<FormPage> self(page);
    // The press's session: the save may wait for a lookup, and a token.
    const SessionScope session;
    // What a running lookup is about to fill (a price, an insurer) is sent
    // as it answers, not as it stood at the press; and a field it is about
    // to fill is not refused as empty meanwhile.
    if (page->lookups()->running() && !co_await page->settleLookups())
        co_return false;
    if (!tokenFormReady(page, patients))
        co_return false;
    Json payload = body();
    page->setBusy(true);
    try {
        const QUrl url = addressWithUser(session, submission.path, "currentUser");
        const FormReply reply = co_await sendJson(session, submission.method, url, std::move(payload), submission.successStatus, true);
        if (!self || !Navigator::isMounted(page))
            co_return false;
        page->setBusy(false);
        if (reply.done) {
            SnackbarService::show(QStringLiteral("Αποθηκεύτηκε"));
            co_return true;
        }
        const bool duplicate = reply.errorCode == QLatin1String(kDuplicateRecordCode);
        const QString text = duplicate ? submission.duplicateText : failureText(reply, false);
        FormPage::showFailureDialog(page, text);
    } catch (...) {
        const Error error = Error::fromCurrentException();
        // Each save files a new entry from a form emptied after the last one,
        // by PUT as by POST: sent again, it would be filed twice.
        if (self && Navigator::isMounted(page))
            page->showRequestFailure(error, FormPage::Write::Insert);
    }
    co_return false;
}

} // namespace forms

TokenFormPage::TokenFormPage(const QString &code, const QString &title, forms::TokenSubmission submission, QWidget *parent)
    : FormPage(code, title, parent), _submission(std::move(submission))
{
    // A double-click is one save: the second would find the form cleared. A
    // later press on the emptied form is checked as any save is, so it marks
    // the fields the next entry needs.
    _save = addSaveButton([this] { save(); });
}

QCoro::Task<> TokenFormPage::save()
{
    if (co_await forms::saveWithToken(this, _patients, _submission, [this] { return body(); }))
        clearAll();
}

#include "moc_token_form.cpp"
