#include "ui/w12_er/widgets/w12_er_detail.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/ui/ov_section_heading.h"

#include "registry.h"
#include "repositories/w12_repository.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_editor_time_field.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/w12_er/widgets/detail/w12_detail_toolbar.h"
#include "ui/w12_er/widgets/detail/w12_multiline_field.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

enum class W12FieldKind { Display, Text, Amka, Date, Time, Select, Lines3, Lines4 };

struct W12FieldRow {
    const char *section; // non-null opens a new section
    const char *label;
    const char *key;
    W12FieldKind kind;
    const char *list = nullptr;
};

const QList<W12FieldRow> &w12DetailFields()
{
    using K = W12FieldKind;
    static const QList<W12FieldRow> table{
        {"Ταυτότητα", "ER", "ER", K::Display},
        {nullptr, "Κατάσταση ταυτοποίησης", "ERMatchStatusDescription", K::Display},
        {nullptr, "Βαθμός", "ERGradeDescription", K::Display},
        {nullptr, "Τελευταία αλλαγή", "ERModified", K::Display},
        {"Ασθενής", "Ονοματεπώνυμο ασθενούς", "ERPatientName", K::Text},
        {nullptr, "AMKA", "ERAMKA", K::Amka},
        {nullptr, "Ημερομηνία γέννησης", "ERPatientDOB", K::Date},
        {nullptr, "Κινητό τηλέφωνο", "ERMobilePhone", K::Text},
        {nullptr, "Αριθμός ταυτότητας", "ERIdentityNumber", K::Text},
        {nullptr, "Αριθμός διαβατηρίου", "ERPassportNumber", K::Text},
        {"Περιστατικό", "Ημερομηνία περιστατικού", "ERDate", K::Date},
        {nullptr, "Ώρα εξέτασης", "ERExaminationTime", K::Time},
        {nullptr, "Κλινική", "ERClinic", K::Select, "ERClinic"},
        {nullptr, "Όνομα κλινικής", "ClinicName", K::Display},
        {nullptr, "Ιατρός", "ERDoctor", K::Select, "ERDoctor"},
        {nullptr, "Όνομα ιατρού", "DoctorName", K::Display},
        {nullptr, "Οικ. παιδίατρος", "ERFamilyDoctor", K::Select, "ERFamilyDoctor"},
        {nullptr, "Όνομα οικ. παιδιάτρου", "FamilyDoctorName", K::Display},
        {nullptr, "Ασφάλιση", "ERInsurance", K::Select, "ERInsurance"},
        {nullptr, "Όνομα ασφάλισης", "InsuranceName", K::Display},
        {nullptr, "Hosp", "ERHosp", K::Select, "ERHosp"},
        {nullptr, "Κωδικός Hosp NPS", "HospNpsCode", K::Display},
        {nullptr, "Έκβαση", "EROutcome", K::Select, "EROutcome"},
        {nullptr, "Περιγραφή έκβασης", "EROutcomeDescription", K::Display},
        {nullptr, "Τύπος υπηρεσίας", "ERTypeOfService", K::Text},
        {"NPS και αναγνωριστικά", "ER Instance Code NPS", "ERInstanceCodeNPS", K::Text},
        {nullptr, "ER Performing NPS", "ERPerformingNPS", K::Text},
        {nullptr, "ER Referral NPS", "ERRefferalNPS", K::Text},
        {nullptr, "ER Attending NPS", "ERDAttendingNPS", K::Text},
        {nullptr, "ER Curator NPS", "ERCuractorNPS", K::Text},
        {nullptr, "ER Print NPS", "ERPrintNPS", K::Text},
        {nullptr, "ER Order NPS", "EROrderNPS", K::Text},
        {nullptr, "ER Request NPS", "ERRequestNPS", K::Text},
        {nullptr, "ER Patient Name NPS", "ERPatientNameNPS", K::Text},
        {nullptr, "ER Address NPS", "ERAdressNPS", K::Text},
        {"Περιεχόμενο", "Report", "ERReport", K::Lines3},
        {nullptr, "Comments", "ERComments", K::Lines3},
        {nullptr, "Link", "ERLink", K::Text},
        {nullptr, "Medical Info Link", "ERMedicalInfoLink", K::Text},
        {nullptr, "OCR Text", "EROCRText", K::Lines4},
        {"Σημαίες", "Scanned OCR", "ERScannedOCR", K::Select, "YesNo"},
        {nullptr, "Remake Photo", "ERRemakePhoto", K::Select, "YesNo"},
        {nullptr, "Deleted", "Deleted", K::Select, "Deleted"},
    };
    return table;
}

} // namespace

W12ERDetail::W12ERDetail(std::shared_ptr<W12ERDetailViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _toolbar = new w12::detail::Toolbar(body);
    col->addWidget(_toolbar);
    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("w12ERForm"));
    auto *formCol = new QVBoxLayout(_form);
    formCol->setContentsMargins(16, 8, 16, 16);
    formCol->setSpacing(6);
    const std::pair<const char *, QColor> cards[] = {
        {"Αποτυχία φόρτωσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις φόρτωσης", OVColors::tertiaryContainer()},
        {"Αποτυχία αποθήκευσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις αποθήκευσης", OVColors::tertiaryContainer()},
        {"Επιτυχία", OVColors::secondaryContainer()},
    };
    for (const auto &[title, colour] : cards) {
        auto *card = new OVMessageCard(QString::fromUtf8(title), colour, _form);
        _cards.insert(card->title(), card);
        formCol->addWidget(card);
    }
    buildSections(_form);
    formCol->addStretch(1);
    _scroll->setWidget(_form);
    _scroll->viewport()->setAutoFillBackground(false);
    _form->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);
    outer->addWidget(new OVScaffold(kTitle, body));

    connect(_toolbar->saveButton(), &QPushButton::clicked, this, [this] { _vm->storeER->execute(); });
    connect(_toolbar->reloadButton(), &QPushButton::clicked, this, [this] { _vm->loadER->execute(); });
    connect(_vm.get(), &W12ERDetailViewModel::changed, this, &W12ERDetail::refresh);
    connect(_vm->loadER, &CommandBase::changed, this, &W12ERDetail::refresh);
    connect(_vm->storeER, &CommandBase::changed, this, &W12ERDetail::refresh);
    _formVeil = new OVFormVeil(_scroll, {_vm->loadER, _vm->storeER});
    refresh();
}

W12ERDetail::~W12ERDetail() = default;

QWidget *W12ERDetail::veil() const { return _formVeil->veil(); }

QString W12ERDetail::toUiDate(const QString &text)
{
    if (text.size() < 10 || !text.contains(QLatin1Char('-')))
        return text;
    return Utils::toUIDate(text.left(10));
}

void W12ERDetail::buildSections(QWidget *form)
{
    auto *formCol = static_cast<QVBoxLayout *>(form->layout());
    QGridLayout *grid = nullptr;
    int index = 0;
    constexpr int kW12Columns = 3;
    for (const W12FieldRow &row : w12DetailFields()) {
        if (row.section) {
            formCol->addWidget(ovSectionHeading(QString::fromUtf8(row.section), form));
            auto *section = new QWidget(form);
            grid = new QGridLayout(section);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(24);
            for (int c = 0; c < kW12Columns; ++c)
                grid->setColumnStretch(c, 1);
            formCol->addWidget(section);
            index = 0;
        }
        const QString key = QString::fromLatin1(row.key);
        const QString label = QString::fromUtf8(row.label);
        QWidget *w = nullptr;
        int span = 1;
        switch (row.kind) {
        case W12FieldKind::Display:
            w = new OVDisplayField(label, QString());
            break;
        case W12FieldKind::Text:
        case W12FieldKind::Amka: {
            auto *text = new OVTextFormField(label);
            if (row.kind == W12FieldKind::Amka) {
                text->setInputFilter(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), text));
                text->setMaxLength(11);
            }
            connect(text, &OVTextFormField::changed, this, [this, key](const QString &t) { _vm->updateField(key, t); });
            w = text;
            break;
        }
        case W12FieldKind::Date: {
            auto *picker = new ui::OVDatePicker(label, QString());
            connect(picker, &ui::OVDatePicker::changed, this, [this, key](const QString &t) {
                // The field reports "dd/MM/yyyy"; the record keeps "yyyy-MM-dd".
                try {
                    _vm->updateField(key, Utils::formatStringDate(t));
                } catch (const OVFailure &) {
                }
            });
            w = picker;
            break;
        }
        case W12FieldKind::Time: {
            auto *time = new OVEditorTimeField(label);
            connect(time, &OVEditorTimeField::picked, this, [this, key](const QString &t) { _vm->updateField(key, t); });
            w = time;
            break;
        }
        case W12FieldKind::Select: {
            auto *select = new ui::OVSelect(label, {});
            connect(select, &ui::OVSelect::changed, this, [this, key](const std::optional<Enum> &item) {
                _vm->updateField(key, item ? std::optional<QString>(item->valueText()) : std::nullopt);
            });
            _selectLists.insert(key, QString::fromLatin1(row.list));
            w = select;
            break;
        }
        case W12FieldKind::Lines3:
        case W12FieldKind::Lines4: {
            auto *lines = new w12::detail::MultilineTextField(label, row.kind == W12FieldKind::Lines3 ? 3 : 4);
            connect(lines, &w12::detail::MultilineTextField::changed, this,
                    [this, key](const QString &t) { _vm->updateField(key, t); });
            w = lines;
            span = kW12Columns;
            break;
        }
        }
        w->setObjectName(QStringLiteral("field_") + key);
        _widgets.insert(key, w);
        if (span > 1 && index % kW12Columns)
            index += kW12Columns - index % kW12Columns;
        grid->addWidget(w, index / kW12Columns, index % kW12Columns, 1, span, Qt::AlignTop);
        index += span;
    }
}

void W12ERDetail::refresh()
{
    const QString loadError = _vm->loadError() ? OVError::userText(*_vm->loadError()) : QString();
    _cards.value(QStringLiteral("Αποτυχία φόρτωσης"))->setLines(loadError.isEmpty() ? QStringList() : QStringList{loadError});
    _cards.value(QStringLiteral("Προειδοποιήσεις φόρτωσης"))->setLines(_vm->loadWarnings());
    _cards.value(QStringLiteral("Αποτυχία αποθήκευσης"))->setLines(_vm->saveErrors());
    _cards.value(QStringLiteral("Προειδοποιήσεις αποθήκευσης"))->setLines(_vm->saveWarnings());
    _cards.value(QStringLiteral("Επιτυχία"))->setLines(_vm->saveInfo());
    // Drop-down items are handed over only when the lists have changed.
    const bool newItems = _shownRefRevision != _vm->refDataRevision();
    _shownRefRevision = _vm->refDataRevision();
    for (auto it = _widgets.cbegin(); it != _widgets.cend(); ++it) {
        const QString value = _vm->getValue(it.key());
        QWidget *w = it.value();
        if (auto *display = qobject_cast<OVDisplayField *>(w)) {
            display->setValue(value);
        } else if (auto *text = qobject_cast<OVTextFormField *>(w)) {
            text->setValue(value);
        } else if (auto *picker = qobject_cast<ui::OVDatePicker *>(w)) {
            const QString shown = toUiDate(value);
            if (picker->value() != shown)
                picker->setValue(shown);
        } else if (auto *time = qobject_cast<OVEditorTimeField *>(w)) {
            time->setValue(value);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QString list = _selectLists.value(it.key());
            if (newItems)
                select->setItems(_vm->getItems(list));
            select->setSelectedItem(_vm->getItemForValue(list, value));
        } else if (auto *lines = qobject_cast<w12::detail::MultilineTextField *>(w)) {
            lines->setValue(value);
        }
    }
}

namespace {

W12ERDetail *w12NewDetail(std::shared_ptr<W12Repository> repository, const QString &erId)
{
    auto vm = std::make_shared<W12ERDetailViewModel>(std::move(repository));
    vm->erId = erId;
    vm->loadER->execute();
    return new W12ERDetail(vm);
}

} // namespace

QCoro::Task<> openW12ERDetail(QWidget *context, std::shared_ptr<W12Repository> repository, QString erId,
                              std::function<void()> onClosed)
{
    W12ERDetail *page = w12NewDetail(std::move(repository), erId);
    co_await ovOpenEditor(context, page, onClosed);
}

void openW12ERForCase(QWidget *context, qint64 erId)
{
    ovPushEditor(context, w12NewDetail(registry().get<W12Repository>(), QString::number(erId)));
}

#include "moc_w12_er_detail.cpp"
