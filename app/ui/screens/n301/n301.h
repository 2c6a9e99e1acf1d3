#pragma once

#include "models/enums/enum.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/token_form.h"
#include "utils/json.h"

#include <QStringList>
#include <qcorotask.h>

class TextController;
namespace widgets {
class OVSelect;
}

// The reference data of the room-assignment form.
struct N301Data {
    QStringList clinics;
    forms::PatientList patients;
    EnumMap enums;

    static N301Data fromJson(const Json &entity);
};

// "Ν301" "Εισαγωγή/Αλλαγή θαλάμου νοσηλευόμενου ασθενή": puts a hospitalised
// patient in a room and bed, filed with the access token. A fresh form (and
// one after a success) holds today, the time now, the seventh clinic and the
// building "1".
class N301 : public TokenFormPage {
    Q_OBJECT
public:
    explicit N301(QWidget *parent = nullptr);

    TextController *roomController() const { return _room; }
    TextController *bedController() const { return _bed; }
    TextController *floorController() const { return _floor; }
    TextController *billingController() const { return _billing; }
    TextController *commentsController() const { return _comments; }
    TextController *dateController() const { return _date; }
    TextController *timeController() const { return _time; }
    TextController *buildingController() const { return _building; }
    TextController *clinicController() const { return _clinic; }
    widgets::OVSelect *buildingSelect() const { return _buildingSelect; }
    widgets::OVSelect *clinicSelect() const { return _clinicSelect; }

    static const QString kDuplicate;
    // The building's text when the backend offers no buildings.
    static const QString kDefaultBuilding;

private:
    void buildForm();
    void applyPresets();
    void clearAll() override;
    Json body() const override;

    N301Data _data;
    TextController *_room, *_bed, *_floor, *_billing, *_comments, *_date, *_time, *_building, *_clinic;
    widgets::OVSelect *_buildingSelect = nullptr;
    widgets::OVSelect *_clinicSelect = nullptr;
};
