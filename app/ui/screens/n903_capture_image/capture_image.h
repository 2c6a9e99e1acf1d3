#pragma once

#include "ui/screens/form_page/form_page.h"
#include "utils/json.h"

#include <qcorotask.h>

class ImagePickField;
class PatientPicker;
class QToolButton;
class TextController;
namespace widgets {
class OVSelect;
}

// N903 "Αποθήκευση Εικόνων": files an image with a hospitalised patient's
// record (NPS code or name, category, notes) by a multipart upload.
class CaptureImage : public FormPage {
    Q_OBJECT
public:
    explicit CaptureImage(QWidget *parent = nullptr);

    PatientPicker *patientPicker() const { return _patients; }
    TextController *categoryController() const { return _category; }
    TextController *notesController() const { return _notes; }
    ImagePickField *imageField() const { return _image; }
    QToolButton *saveButton() const { return _save; }
    QToolButton *clearButton() const { return _clear; }

    // The save button's work: validate, check the image, upload.
    QCoro::Task<> save();
    void clear();

private:
    void buildForm(const Json &entity);
    // What goes with the file.
    Json entity() const;

    TextController *_category;
    TextController *_notes;
    PatientPicker *_patients = nullptr;
    widgets::OVSelect *_categorySelect = nullptr;
    ImagePickField *_image = nullptr;
    QToolButton *_save = nullptr;
    QToolButton *_clear = nullptr;
};
