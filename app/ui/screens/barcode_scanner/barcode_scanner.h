#pragma once

#include "models/enums/enum.h"
#include "ui/screens/form_page/form_page.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <qcorotask.h>

class ImagePickField;
class QToolButton;
class TextController;
namespace widgets {
class OVSelect;
class OVText;
}

// One extra field of a barcode page, as the page describes it.
struct BarcodeFieldDescriptor {
    enum class Type { Select, DateTime, Unknown };
    QString label;
    Type type = Type::Unknown;
    bool required = false;
    bool readOnly = false;
    // Select: a text ("CURRENT_USER" is the signed-in staffRealName; empty: none).
    QString defaultText;
    // Date-time: its default, and the range offered.
    QDateTime defaultDateTime;
    QDateTime firstDate;
    QDateTime lastDate;
    // Select: an enumeration of the reference data, or else a relation.
    QString enums;
    QString items;
    // The key under which the field's text is sent.
    QString requestEntity;
};

// Files a scanned document with the backend, which reads its barcode; when it
// cannot, the page asks for the code to be typed. N901 and N902 are variants.
class BarcodeScanner : public FormPage {
    Q_OBJECT
public:
    BarcodeScanner(const QString &category, const QString &code, const QString &title, QWidget *parent = nullptr);

    virtual QString getTitle() const { return _title; }
    virtual QString getId() const { return _code; }
    virtual QString getDataEnums() const { return {}; }
    virtual QString getDataRelations() const { return {}; }
    // Made anew on every call: "now" is taken then.
    virtual QList<BarcodeFieldDescriptor> getAdditionalWidgets() const { return {}; }

    QString category() const { return _categoryName; }
    bool isManualBarcode() const { return _manual; }
    TextController *barcodeController() const { return _barcode; }
    TextController *categoryController() const { return _category; }
    TextController *notesController() const { return _notes; }
    // The extra field's holder by label, or null.
    TextController *fieldController(const QString &label) const { return _fieldControllers.value(label); }
    widgets::OVText *barcodeField() const { return _barcodeField; }
    ImagePickField *imageField() const { return _image; }
    QToolButton *saveButton() const { return _save; }
    QToolButton *clearButton() const { return _clear; }

    QCoro::Task<> save();
    void clear();

    // <path>?enums=…&relations=…&staffEmail=…, each part only when it has names.
    QString referencePath() const;

    static const QString kUnreadable;
    static const QString kNoConnection;

protected:
    // Starts the reference load; each variant calls it once it is made.
    void start();

private:
    void buildForm();
    QWidget *buildField(const BarcodeFieldDescriptor &d);
    void applyDefaults();
    void setManual(bool on);
    Json entity() const;

    QString _categoryName, _code, _title;
    bool _manual = false;
    EnumMap _enums;
    QHash<QString, QStringList> _relations;
    TextController *_barcode;
    TextController *_category;
    TextController *_notes;
    QList<QString> _fieldOrder; // labels in the order their holders were made
    QHash<QString, TextController *> _fieldControllers;
    QHash<QString, QString> _fieldKeys; // label → requestEntity
    QHash<QString, widgets::OVSelect *> _fieldSelects;
    widgets::OVSelect *_categorySelect = nullptr;
    widgets::OVText *_barcodeField = nullptr;
    ImagePickField *_image = nullptr;
    QToolButton *_save = nullptr;
    QToolButton *_clear = nullptr;
};

// N901 "Ταυτοποίηση Εγγράφων ΤΕΠ": ER documents, with four fields of the visit.
class TepBarcodeScanner : public BarcodeScanner {
    Q_OBJECT
public:
    explicit TepBarcodeScanner(QWidget *parent = nullptr);
    QString getDataEnums() const override { return QStringLiteral("EROutcome"); }
    QString getDataRelations() const override { return QStringLiteral("Doctor,Staff"); }
    QList<BarcodeFieldDescriptor> getAdditionalWidgets() const override;
};

// N902 "Ταυτοποίηση Χρεωστικών Εγγράφων": debit documents, nothing more.
class XreostikaBarcodeScanner : public BarcodeScanner {
    Q_OBJECT
public:
    explicit XreostikaBarcodeScanner(QWidget *parent = nullptr);
};
