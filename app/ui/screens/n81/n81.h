#pragma once

#include "models/enums/enum.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/token_form.h"
#include "utils/json.h"
#include "utils/typed_number.h"

#include <QStringList>
#include <qcorotask.h>

class TextController;
namespace widgets {
class OVSelect;
class OVText;
}

// The reference data of the medical-act form.
struct N81Data {
    QStringList insurance; // insurers; a lookup answers a position in this list
    QStringList staff;
    forms::PatientList patients;
    EnumMap enums;

    static N81Data fromJson(const Json &entity);
};

// "Ν81" "Εισαγωγή ιατρικής πράξης": one medical act on a hospitalised patient.
// A chosen patient brings the insurer from the backend, and the act with the
// insurer brings the price; the act is filed with the access token.
//
// The insurer is never carried from one patient to the next: a new code
// empties it before its own lookup, and only the latest lookup and the latest
// price reply apply, and only to a field the user has not set meanwhile. An
// insurer picked by hand is the one priced: its position becomes the code and
// the price is asked again. A save waits for both lookups. A price the lookup
// filled in is sent as the backend wrote it ("140,00 €", "1.500"); once the
// user edits the field, what it holds is read as a typed number.
class N81 : public TokenFormPage {
    Q_OBJECT
public:
    explicit N81(QWidget *parent = nullptr);

    TextController *dateController() const { return _date; }
    TextController *actionController() const { return _action; }
    TextController *priceController() const { return _price; }
    TextController *outcomeController() const { return _outcome; }
    TextController *performingController() const { return _performing; }
    TextController *assignedController() const { return _assigned; }
    TextController *insuranceController() const { return _insurance; }
    TextController *commentsController() const { return _comments; }
    widgets::OVSelect *insuranceSelect() const { return _insuranceSelect; }
    widgets::OVSelect *actionSelect() const { return _actionSelect; }
    // The position of the insurer the act is priced for: the patient's, as
    // the last lookup found it, or the one picked by hand since.
    QString insuranceCode() const { return _insuranceCode; }

    static const QString kDuplicate;

private:
    void buildForm();
    void applyPresets();
    void onPatientSettled(const QString &code);
    QCoro::Task<> lookUpInsurance(QString code);
    QCoro::Task<> updatePrice();
    void insurerPicked(const QString &name);
    // Sets the price as the lookup answered it, not as typed.
    void fillPrice(const QString &price);
    void priceChanged();
    // Sets the insurer as the form's own lookups do, not as a pick.
    void fillInsurer(const QString &code, const QString &name);
    void clearAll() override;
    Json body() const override;

    N81Data _data;
    QString _staffName;
    QString _insuranceCode;
    bool _fillingInsurer = false;
    bool _fillingPrice = false;
    // Whose text the price holds: the lookup's, untouched, or the user's.
    NumberFieldOrigin _priceOrigin;
    TextController *_date, *_action, *_price, *_outcome, *_performing, *_assigned, *_insurance, *_comments;
    widgets::OVSelect *_actionSelect = nullptr;
    widgets::OVSelect *_outcomeSelect = nullptr;
    widgets::OVSelect *_performingSelect = nullptr;
    widgets::OVSelect *_assignedSelect = nullptr;
    widgets::OVSelect *_insuranceSelect = nullptr;
    widgets::OVText *_priceField = nullptr;
};
