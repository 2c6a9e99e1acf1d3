#include "ui/w300_hosp/widgets/w300_hosp_detail.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/ui/ov_section_heading.h"

#include "registry.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_editor_date_field.h"
#include "ui/core/widgets/ov_editor_time_field.h"
#include "ui/core/widgets/ov_link_field.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w300_hosp/widgets/detail/w300_detail_toolbar.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kW300DetailColumns = 3;

// Opens a link of the record; a page closed meanwhile is not touched again.
QCoro::Task<> w300OpenLink(QPointer<QWidget> page, QString link)
{
    if (!page)
        co_return;
    co_await Utils::openRecordLink(page.data(), link);
}

} // namespace

W300HospDetail::W300HospDetail(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _toolbar = new w300::detail::Toolbar(_vm, body);
    col->addWidget(_toolbar);
    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("w300HospForm"));
    auto *formCol = new QVBoxLayout(_form);
    formCol->setContentsMargins(16, 8, 16, 16);
    formCol->setSpacing(6);
    const std::pair<const char *, QColor> cards[] = {
        {"Αποτυχία φόρτωσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις", OVColors::tertiaryContainer()},
        {"Αποτυχία ενημέρωσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις ενημέρωσης", OVColors::tertiaryContainer()},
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

    connect(_toolbar, &w300::detail::Toolbar::saveRequested, this, &W300HospDetail::save);
    connect(_vm.get(), &W300HospDetailViewModel::changed, this, &W300HospDetail::refresh);
    connect(_vm->loadHosp, &CommandBase::changed, this, &W300HospDetail::refresh);
    connect(_vm->updateHosp, &CommandBase::changed, this, &W300HospDetail::refresh);
    _formVeil = new OVFormVeil(_scroll, {_vm->loadHosp, _vm->updateHosp});
    refresh();
}

W300HospDetail::~W300HospDetail() = default;

QWidget *W300HospDetail::veil() const { return _formVeil->veil(); }

void W300HospDetail::save()
{
    if (OVForm::validate(_form))
        _vm->updateHosp->execute();
}

QWidget *W300HospDetail::makeField(const W300HospField &field)
{
    const QString key = QString::fromLatin1(field.key);
    const QString label = QString::fromUtf8(field.label);
    switch (field.kind) {
    case W300FieldKind::Display:
        return new OVDisplayField(label, QString());
    case W300FieldKind::Text: {
        auto *text = new OVTextFormField(label);
        connect(text, &OVTextFormField::changed, this, [this, key](const QString &t) { _vm->updateField(key, t); });
        return text;
    }
    case W300FieldKind::Date: {
        auto *date = new OVEditorDateField(label, QDate(2100, 1, 1));
        connect(date, &OVEditorDateField::picked, this, [this, key](const QString &t) { _vm->updateField(key, t); });
        return date;
    }
    case W300FieldKind::Time: {
        auto *time = new OVEditorTimeField(label);
        connect(time, &OVEditorTimeField::picked, this, [this, key](const QString &t) { _vm->updateField(key, t); });
        return time;
    }
    case W300FieldKind::Select: {
        auto *select = new ui::OVSelect(label, {});
        connect(select, &ui::OVSelect::changed, this, [this, key](const std::optional<Enum> &item) {
            _vm->updateField(key, item ? std::optional<QString>(item->valueText()) : std::nullopt);
        });
        _selectLists.insert(key, QString::fromLatin1(field.refKey));
        return select;
    }
    case W300FieldKind::Link: {
        auto *link = new OVLinkField(label);
        connect(link, &OVLinkField::openRequested, this, [this](const QString &l) { w300OpenLink(this, l); });
        return link;
    }
    }
    return nullptr;
}

void W300HospDetail::buildSections(QWidget *form)
{
    auto *formCol = static_cast<QVBoxLayout *>(form->layout());
    QGridLayout *grid = nullptr;
    int index = 0;
    for (const W300HospField &field : W300HospDetailViewModel::fields()) {
        if (field.section) {
            formCol->addWidget(ovSectionHeading(QString::fromUtf8(field.section), form));
            auto *section = new QWidget(form);
            grid = new QGridLayout(section);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(24);
            for (int c = 0; c < kW300DetailColumns; ++c)
                grid->setColumnStretch(c, 1);
            formCol->addWidget(section);
            index = 0;
        }
        QWidget *w = makeField(field);
        const QString key = QString::fromLatin1(field.key);
        w->setObjectName(QStringLiteral("field_") + key);
        _widgets.insert(key, w);
        grid->addWidget(w, index / kW300DetailColumns, index % kW300DetailColumns, Qt::AlignTop);
        ++index;
    }
}

void W300HospDetail::refresh()
{
    const QString loadError = _vm->lastError() ? OVError::userText(*_vm->lastError()) : QString();
    _cards.value(QStringLiteral("Αποτυχία φόρτωσης"))->setLines(loadError.isEmpty() ? QStringList() : QStringList{loadError});
    _cards.value(QStringLiteral("Προειδοποιήσεις"))->setLines(_vm->loadWarnings());
    _cards.value(QStringLiteral("Αποτυχία ενημέρωσης"))->setLines(_vm->saveErrors());
    _cards.value(QStringLiteral("Προειδοποιήσεις ενημέρωσης"))->setLines(_vm->saveWarnings());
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
        } else if (auto *date = qobject_cast<OVEditorDateField *>(w)) {
            date->setValue(value);
        } else if (auto *time = qobject_cast<OVEditorTimeField *>(w)) {
            time->setValue(value);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QString list = _selectLists.value(it.key());
            if (newItems)
                select->setItems(_vm->getItems(list));
            select->setSelectedItem(_vm->getItemForValue(list, value));
        } else if (auto *link = qobject_cast<OVLinkField *>(w)) {
            link->setValue(value);
        }
    }
}

std::shared_ptr<W300HospDetailViewModel> newW300HospDetailViewModel()
{
    Registry &r = registry();
    return std::make_shared<W300HospDetailViewModel>(r.get<ClinicRepository>(), r.get<DoctorRepository>(),
                                                     r.get<EnumsRepository>(), r.get<HospRepository>(),
                                                     r.get<InsuranceRepository>(), r.get<InsurerRepository>(),
                                                     r.get<StaffRepository>());
}

namespace {

W300HospDetail *w300NewDetail(const QString &hospId)
{
    auto vm = newW300HospDetailViewModel();
    vm->hospId = hospId;
    vm->loadHosp->execute();
    return new W300HospDetail(vm);
}

} // namespace

QCoro::Task<> openW300HospDetail(QWidget *context, QString hospId, std::function<void()> onClosed)
{
    W300HospDetail *page = w300NewDetail(hospId);
    co_await ovOpenEditor(context, page, onClosed);
}

void openW300HospForCase(QWidget *context, const QString &hospId) { ovPushEditor(context, w300NewDetail(hospId)); }

#include "moc_w300_hosp_detail.cpp"
