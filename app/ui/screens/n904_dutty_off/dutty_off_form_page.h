#pragma once

#include "models/enums/enum.h"
#include "ui/screens/form_page/form_page.h"
#include "utils/json.h"

#include <QStringList>
#include <qcorotask.h>

class QToolButton;
class TextController;

// The reference data of the leave request: staff names and the three
// enumerations of the form.
struct DuttyOffModel {
    QStringList staff;
    EnumMap enums;

    static DuttyOffModel fromJson(const Json &entity);
};

// "N904" "Αίτηση αδείας": a leave application sent to the chosen approver. The
// approvers are the installation's own list, not the backend's. A success
// closes the page and tells the page beneath.
class DuttyOffFormPage : public FormPage {
    Q_OBJECT
public:
    explicit DuttyOffFormPage(QWidget *parent = nullptr);

    TextController *startController() const { return _start; }
    TextController *endController() const { return _end; }
    TextController *typeController() const { return _type; }
    TextController *reasonController() const { return _reason; }
    TextController *severityController() const { return _severity; }
    TextController *substituteController() const { return _substitute; }
    TextController *alternateController() const { return _alternate; }
    TextController *approverController() const { return _approver; }
    TextController *requestController() const { return _request; }
    QToolButton *saveButton() const { return _save; }

    QCoro::Task<> save();

    static const QString kDefaultRequest;
    static const QString kSaved;
    // The end field's error when the leave would end before it starts.
    static const QString kEndBeforeStart;

private:
    void buildForm(const DuttyOffModel &model);
    // The 13 keys in the backend's order; dates as yyyy-MM-dd.
    Json body(const QString &timestamp) const;

    TextController *_start, *_end, *_type, *_reason, *_severity, *_substitute, *_alternate, *_approver, *_request;
    QToolButton *_save = nullptr;
};
