/*
 * Runs a form that uploads a picked image together with a few typed or chosen values. A variant's
 * constructor calls start(), which loads the reference data; only when that arrives does buildForm
 * create the fields, so the field pointers are null until then. The variant's descriptors drive
 * both the building and the defaults, and maps keyed by label tie each field to its text holder,
 * its request key and its drop-down. Saving either prepares the form for the next document, opens
 * the barcode field for typing, or shows the failure.
 */
#include "ui/screens/barcode_scanner/barcode_scanner.h"

#include "models/legacy/navigation.h"
#include "services/core/service_core.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/image_form.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "utils/clock.h"
#include "utils/snackbar_service.h"

#include <QLocale>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the picker and applyDefaults, so that a default text has the form the picker works
// with. 5 March 2024 at 09:07 becomes "05 Mar 2024 09:07:00".
const QString kBarcodeDateFormat = QStringLiteral("dd MMM yyyy HH:mm:ss");

// A required extra field, sent under key.
BarcodeFieldDescriptor barcodeRequired(BarcodeFieldDescriptor::Type type, const QString &label, const QString &key)
{
    BarcodeFieldDescriptor d;
    d.label = label;
    d.type = type;
    d.required = true;
    d.requestEntity = key;
    return d;
}

} // namespace

const QString BarcodeScanner::kUnreadable = QStringLiteral("Δεν αναγνωρίστηκε το barcode. Συμπληρώστε με το χέρι.");
const QString BarcodeScanner::kNoConnection = QStringLiteral("Δεν υπάρχει σύνδεση με το διαδίκτυο. Προσπαθήστε ξανά.");

// The buttons exist before the form does, so their handlers can run while the reference data is
// still loading. The load is not started here, because virtual calls made in this constructor
// would reach the base class answers and not those of the variant.
BarcodeScanner::BarcodeScanner(const QString &category, const QString &code, const QString &title, QWidget *parent)
    : FormPage(code, title, parent), _categoryName(category), _code(code), _title(title),
      _barcode(new TextController(this)), _category(new TextController(this)), _notes(new TextController(this))
{
    _clear = addFloatingButton(QStringLiteral("cleaning_services"), QStringLiteral("Καθαρισμός"), true);
    _save = addSaveButton([this] { save(); });
    connect(_clear, &QToolButton::clicked, this, &BarcodeScanner::clear);
}

void BarcodeScanner::start()
{
    // The enumerations and relations must be stored before buildForm, which copies them into the
    // drop-downs.
    loadReference(referencePath(), [this](const Json &entity) {
        _enums = forms::readEnumMap(entity);
        _relations = forms::readRelations(entity);
        buildForm();
    });
}

QString BarcodeScanner::referencePath() const
{
    QStringList query;
    if (!getDataEnums().isEmpty())
        query.append(QStringLiteral("enums=") + service::queryValue(getDataEnums()));
    if (!getDataRelations().isEmpty())
        query.append(QStringLiteral("relations=") + service::queryValue(getDataRelations()));
    // Added in every case, so a variant that names no enumerations and no relations still gets a
    // valid query with this one part.
    query.append(QStringLiteral("staffEmail=") + service::queryValue(forms::staffEmail()));
    return QStringLiteral("/screen/barcodeScanner/data?") + query.join(QLatin1Char('&'));
}

void BarcodeScanner::buildForm()
{
    widgets::OVSelectOptions categoryOptions;
    categoryOptions.enums = _enums.value(QStringLiteral("BarcodeScannerTypes"));
    categoryOptions.required = true;
    // The category is fixed by the variant. It is not among the extra fields either, so clear()
    // leaves it alone.
    categoryOptions.readOnly = true;
    _categorySelect = new widgets::OVSelect(_category, QStringLiteral("Κατηγορία"), categoryOptions, formContent());
    _categorySelect->setSelectedItem(_categoryName);
    formLayout()->addWidget(_categorySelect);

    _barcodeField = new widgets::OVText(_barcode, QStringLiteral("Barcode"), false, true, 1, 1, formContent());
    // Stays hidden until setManual(true), which save() calls when the code could not be read.
    _barcodeField->hide();
    formLayout()->addWidget(_barcodeField);

    // Labels must be unique within a page: they key the maps, so a second field with the same
    // label would replace the holder of the first.
    for (const BarcodeFieldDescriptor &d : getAdditionalWidgets())
        if (QWidget *field = buildField(d))
            formLayout()->addWidget(field);

    formLayout()->addWidget(new widgets::OVText(_notes, QStringLiteral("Παρατηρήσεις"), false, false, 4, 8, formContent()));
    _image = new ImagePickField(formContent());
    formLayout()->addWidget(_image);
    formLayout()->addStretch(1);
    // A new image is a new document: the code typed for the last one must not
    // travel with it.
    connect(_image, &ImagePickField::picked, this, [this] {
        setManual(false);
        _barcode->clear();
    });
    // Comes last because it writes through the holders and drop-downs made above.
    applyDefaults();
}

QWidget *BarcodeScanner::buildField(const BarcodeFieldDescriptor &d)
{
    // Returns before anything is registered, so such a field is neither shown, given a default nor
    // sent.
    if (d.type == BarcodeFieldDescriptor::Type::Unknown)
        return nullptr;
    // The holder belongs to the page and outlives the single widget; entity() reads the text from
    // here, not from the widget.
    auto *holder = new TextController(this);
    _fieldOrder.append(d.label);
    _fieldControllers.insert(d.label, holder);
    _fieldKeys.insert(d.label, d.requestEntity);
    if (d.type == BarcodeFieldDescriptor::Type::DateTime) {
        OVDateTimePickerOptions options;
        options.dateFormat = kBarcodeDateFormat;
        options.lastDate = d.lastDate.date();
        options.readOnly = d.readOnly;
        options.required = d.required;
        // The range follows "now": the descriptors are made anew when the
        // picker opens, so a form left open past midnight still offers today.
        options.range = [this, label = d.label]() -> std::pair<QDateTime, QDateTime> {
            for (const BarcodeFieldDescriptor &current : getAdditionalWidgets())
                if (current.label == label)
                    return {current.firstDate, current.lastDate};
            return {};
        };
        return new OVDateTimePicker(holder, d.firstDate.date(), d.label, options, formContent());
    }
    widgets::OVSelectOptions options;
    // An enumeration wins over a relation when both are named. A name the reference data lacks
    // gives an empty list.
    if (!d.enums.isEmpty())
        options.enums = _enums.value(d.enums);
    else
        options.items = _relations.value(d.items);
    options.required = d.required;
    options.readOnly = d.readOnly;
    auto *select = new widgets::OVSelect(holder, d.label, options, formContent());
    _fieldSelects.insert(d.label, select);
    return select;
}

void BarcodeScanner::applyDefaults()
{
    // The descriptors are made anew, so a date default is the time of this call and not of the
    // form's creation. A drop-down without a default keeps its present pick.
    for (const BarcodeFieldDescriptor &d : getAdditionalWidgets()) {
        TextController *holder = _fieldControllers.value(d.label);
        if (!holder)
            continue;
        if (d.type == BarcodeFieldDescriptor::Type::DateTime) {
            // The C locale keeps the month names in English whatever the language of the system.
            holder->setText(QLocale::c().toString(d.defaultDateTime, kBarcodeDateFormat));
        } else if (!d.defaultText.isEmpty()) {
            // The marker stands for the name of the signed-in user, which is looked up at the time
            // of the call.
            const QString text = d.defaultText == QLatin1String("CURRENT_USER") ? forms::staffRealName() : d.defaultText;
            if (widgets::OVSelect *select = _fieldSelects.value(d.label))
                select->setSelectedItem(text);
        }
    }
}

// Changes only the mode and the visibility, not the text. Callers that leave manual mode also
// clear the barcode, as entity() sends its text even while the field is hidden.
void BarcodeScanner::setManual(bool on)
{
    _manual = on;
    if (_barcodeField)
        _barcodeField->setVisible(on);
}

Json BarcodeScanner::entity() const
{
    Json out = Json::object();
    out["barcode"] = json::str(_barcode->text());
    out["category"] = json::str(_category->text());
    out["notes"] = json::str(_notes->text());
    // The extra keys are written after the three fixed ones, so a descriptor that reused
    // "barcode", "category" or "notes" would overwrite that value.
    for (const QString &label : _fieldOrder)
        out[json::str(_fieldKeys.value(label))] = json::str(_fieldControllers.value(label)->text());
    return out;
}

QCoro::Task<> BarcodeScanner::save()
{
    // The body is passed as a function over entity(), so the upload can ask for the field values
    // when it needs them.
    const std::optional<forms::FormReply> reply = co_await forms::uploadPickedImage(
        this, _image, QStringLiteral("/screen/barcodeScanner/create"), forms::SuccessStatus::Created, [this] { return entity(); }, kNoConnection);
    // A reply means the page is still there.
    if (!reply)
        co_return;
    // The notes, and picks without a default, stay for the next document; clear() is what empties
    // them.
    if (reply->done) {
        setManual(false);
        _image->clear();
        _barcode->clear();
        applyDefaults();
        SnackbarService::show(QStringLiteral("Αποθηκεύτηκε."));
    } else if (reply->status == 599 || reply->errorCode == QStringLiteral("-920001")) {
        setManual(true);
        SnackbarService::show(kUnreadable);
    } else {
        showFailureDialog(this, forms::failureText(*reply, true));
    }
}

void BarcodeScanner::clear()
{
    // Nothing to clear before the reference data has arrived and the form is built.
    if (!_image)
        return;
    setManual(false);
    _image->clear();
    _barcode->clear();
    _notes->clear();
    for (const QString &label : _fieldOrder) {
        // A drop-down is cleared through its widget, as its selection is also set there; a date
        // field has only its holder.
        if (widgets::OVSelect *select = _fieldSelects.value(label))
            select->clear();
        else
            _fieldControllers.value(label)->clear();
    }
    OVForm::clearValidation(formContent());
    // Runs after the emptying, so the fields that have a default end up filled again.
    applyDefaults();
}

TepBarcodeScanner::TepBarcodeScanner(QWidget *parent)
    : BarcodeScanner(QStringLiteral("TEP"), QStringLiteral("N901"), QStringLiteral("Ταυτοποίηση Εγγράφων ΤΕΠ"), parent)
{
    // Here the virtual calls already reach this class, so the reference path includes its
    // enumerations and relations.
    start();
}

QList<BarcodeFieldDescriptor> TepBarcodeScanner::getAdditionalWidgets() const
{
    // One reading serves both the default and the end of the range; with two readings the default
    // could fall after the last date.
    const QDateTime now = Clock::now();
    BarcodeFieldDescriptor date = barcodeRequired(BarcodeFieldDescriptor::Type::DateTime,
                                                  QStringLiteral("Ημερομηνία περιστατικού"), QStringLiteral("date"));
    date.defaultDateTime = now;
    // 31536000 seconds are 365 days, not a calendar year: from 1 February 2025 the range starts on
    // 2 February 2024.
    date.firstDate = now.addSecs(-31536000);
    date.lastDate = now;
    BarcodeFieldDescriptor doctor = barcodeRequired(BarcodeFieldDescriptor::Type::Select,
                                                    QStringLiteral("Εκτελέσας ιατρός"), QStringLiteral("doctor"));
    doctor.defaultText = QStringLiteral("CURRENT_USER");
    // The names in items and enums must also be listed in getDataRelations and getDataEnums, or
    // they are not requested and the drop-down has nothing to offer.
    doctor.items = QStringLiteral("Staff");
    BarcodeFieldDescriptor family = barcodeRequired(BarcodeFieldDescriptor::Type::Select,
                                                    QStringLiteral("Συστήσας παιδίατρος"), QStringLiteral("familyDoctor"));
    family.items = QStringLiteral("Doctor");
    BarcodeFieldDescriptor outcome =
        barcodeRequired(BarcodeFieldDescriptor::Type::Select, QStringLiteral("Έκβαση"), QStringLiteral("outcome"));
    outcome.enums = QStringLiteral("EROutcome");
    return {date, doctor, family, outcome};
}

XreostikaBarcodeScanner::XreostikaBarcodeScanner(QWidget *parent)
    : BarcodeScanner(QStringLiteral("Xreostika"), QStringLiteral("N902"), QStringLiteral("Ταυτοποίηση Χρεωστικών Εγγράφων"),
                     parent)
{
    start();
}

// Both routes ignore the optional number they are given and make a new page on each call.
static const ScreenRoute barcodeTepRoute(QStringLiteral("barcode_scanner_tep"),
                                         [](std::optional<qint64>) -> QWidget * { return new TepBarcodeScanner; });
static const ScreenRoute barcodeXreostikaRoute(QStringLiteral("barcode_scanner_xreostika"),
                                               [](std::optional<qint64>) -> QWidget * { return new XreostikaBarcodeScanner; });

#include "moc_barcode_scanner.cpp"
