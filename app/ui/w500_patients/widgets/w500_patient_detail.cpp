#include "ui/w500_patients/widgets/w500_patient_detail.h"

#include "registry.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/detail/toolbar.h"
#include "utils/utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A coloured strip with an icon, a text of one or more lines and one button.
QFrame *makeStrip(const QColor &background, const QColor &foreground, const QString &icon, const QString &text,
                  const QString &buttonText, std::function<void()> onButton, QWidget *parent)
{
    auto *strip = new QFrame(parent);
    strip->setAutoFillBackground(true);
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground);
    p.setColor(QPalette::ButtonText, foreground);
    strip->setPalette(p);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(OVIcons::label(icon, foreground, 24, strip), 0, Qt::AlignTop);
    auto *label = new QLabel(text, strip);
    label->setObjectName(QStringLiteral("stripText"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label, 1);
    auto *button = new QPushButton(buttonText, strip);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 6px 12px; }").arg(foreground.name()));
    QObject::connect(button, &QPushButton::clicked, strip, std::move(onButton));
    row->addWidget(button, 0, Qt::AlignVCenter);
    return strip;
}

} // namespace

W500PatientDetail::W500PatientDetail(std::shared_ptr<W500PatientViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel)), _fields(W500PatientViewModel::fields())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _toolbar = new w500::detail::Toolbar(body);
    col->addWidget(_toolbar);
    _messages = new QWidget(body);
    auto *messages = new QVBoxLayout(_messages);
    messages->setContentsMargins(8, 0, 8, 0);
    messages->setSpacing(4);
    col->addWidget(_messages);

    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("w500PatientForm"));
    auto *grid = new QGridLayout(_form);
    grid->setContentsMargins(16, 8, 16, 16);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(4);
    constexpr int kColumns = 3;
    for (int c = 0; c < kColumns; ++c)
        grid->setColumnStretch(c, 1);

    const std::weak_ptr<W500PatientViewModel> weak = _vm;
    for (int i = 0; i < _fields.size(); ++i) {
        const auto &f = _fields[i];
        QWidget *w = nullptr;
        const QString key = f->key;
        if (f->readOnly) {
            w = new OVDisplayField(f->label, QString());
        } else if (f->kind() == DetailField::Kind::Date) {
            auto *picker = new ui::OVDatePicker(f->label, QString(), f->required);
            connect(picker, &ui::OVDatePicker::changed, this, [this, key](const QString &text) {
                _vm->updateField(key, json::fromText(text));
            });
            w = picker;
        } else if (f->kind() == DetailField::Kind::Select) {
            auto *select = new ui::OVSelect(f->label, {}, std::nullopt, f->required);
            connect(select, &ui::OVSelect::changed, this, [this, key](const std::optional<Enum> &item) {
                _vm->updateField(key, item && item->value ? *item->value : Json(nullptr));
            });
            w = select;
        } else {
            auto *text = new OVTextFormField(f->label, QString(), f->required);
            connect(text, &OVTextFormField::changed, this, [this, key](const QString &t) {
                _vm->updateField(key, json::fromText(t));
            });
            if (f->fn) {
                const std::optional<QString> fn = f->fn;
                const QPointer<OVTextFormField> field(text);
                text->setSanitizer([weak, fn, field](QString value) -> QCoro::Task<std::optional<QString>> {
                    const auto vm = weak.lock();
                    if (!vm)
                        co_return std::nullopt;
                    const W500PatientViewModel::FieldCheck check = co_await vm->checkField(fn, value);
                    // A refused text stays in the field, with the backend's answer under it.
                    if (field)
                        field->setCheckMessage(check.refusal);
                    co_return check.replacement;
                });
            }
            w = text;
        }
        w->setObjectName(QStringLiteral("field_") + key);
        _widgets.insert(key, w);
        grid->addWidget(w, i / kColumns, i % kColumns, Qt::AlignTop);
    }
    grid->setRowStretch((int(_fields.size()) + kColumns - 1) / kColumns, 1);
    _scroll->setWidget(_form);
    // The form lies on the page's card: neither it nor the scroll area paints
    // the window colour over the card's.
    _scroll->viewport()->setAutoFillBackground(false);
    _form->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);

    outer->addWidget(new OVScaffold(kTitle, body));

    connect(_toolbar, &w500::detail::Toolbar::newFormRequested, this, &W500PatientDetail::newForm);
    connect(_toolbar, &w500::detail::Toolbar::saveRequested, this, &W500PatientDetail::save);
    connect(_toolbar, &w500::detail::Toolbar::updateRequested, this, &W500PatientDetail::update);

    connect(_vm.get(), &W500PatientViewModel::changed, this, &W500PatientDetail::refreshFields);
    connect(_vm->loadPatient, &CommandBase::changed, this, &W500PatientDetail::clearValidationOnReload);
    for (CommandBase *command : {static_cast<CommandBase *>(_vm->loadPatient), static_cast<CommandBase *>(_vm->storePatient)})
        connect(command, &CommandBase::changed, this, [this] {
            refreshState();
            refreshFields();
            // As the page's other messages, the banner follows the frame being drawn.
            QTimer::singleShot(0, this, &W500PatientDetail::showBanner);
        });
    _formVeil = new OVFormVeil(_scroll, {_vm->loadPatient, _vm->storePatient});
    refreshFields();
    refreshState();
}

W500PatientDetail::~W500PatientDetail() = default;

QWidget *W500PatientDetail::veil() const { return _formVeil->veil(); }

QString W500PatientDetail::bannerText() const
{
    if (!_banner)
        return QString();
    auto *label = _banner->findChild<QLabel *>(QStringLiteral("stripText"));
    return label ? label->text() : QString();
}

void W500PatientDetail::refreshFields()
{
    for (const auto &f : std::as_const(_fields)) {
        QWidget *w = _widgets.value(f->key);
        const QString text = json::textFormOf(_vm->record, f->key.toStdString());
        if (auto *display = qobject_cast<OVDisplayField *>(w)) {
            display->setValue(text);
        } else if (auto *picker = qobject_cast<ui::OVDatePicker *>(w)) {
            if (picker->value() != text)
                picker->setValue(text);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QString list = std::static_pointer_cast<SelectDetailField>(f)->refDataKey;
            const QList<Enum> items = _vm->getItems(list);
            if (_widgetItems.value(f->key) != items) {
                _widgetItems.insert(f->key, items);
                select->setItems(items);
            }
            select->setSelectedItem(_vm->getItemForValue(list, text));
        } else if (auto *edit = qobject_cast<OVTextFormField *>(w)) {
            edit->setValue(text);
        }
    }
}

void W500PatientDetail::refreshState()
{
    // A card whose load failed never turns into an empty new-patient form:
    // it says so, offers a retry, and cannot be saved.
    const bool loaded = _vm->isLoaded();
    _form->setEnabled(loaded);
    _toolbar->saveButton()->setEnabled(loaded);
    _toolbar->saveButton()->setToolTip(loaded ? QString() : W500PatientViewModel::kNotLoadedText);

    const bool failed = !_vm->loadPatient->running() && _vm->loadError();
    if (failed && !_loadFailure) {
        const Error &e = *_vm->loadError();
        const QString why = OVError::isUpgradeRequired(e) ? Utils::kUpgradeText : e.toString();
        _loadFailure = makeStrip(OVColors::error(), OVColors::onError(), QStringLiteral("error_outline"),
                                 kLoadFailedText + QLatin1Char('\n') + why, QStringLiteral("Δοκιμάστε ξανά"),
                                 [this] { update(); }, _messages);
        _messages->layout()->addWidget(_loadFailure);
        // A layout shows a new child of a shown page only on a later turn of
        // the event loop; the note belongs to this one.
        _loadFailure->show();
    } else if (!failed && _loadFailure) {
        _loadFailure->hide();
        _loadFailure->deleteLater();
    }
}

void W500PatientDetail::clearValidationOnReload()
{
    // A reload brings the record's values anew: what validation (or a check)
    // said about the old ones no longer holds.
    const bool loading = _vm->loadPatient->running();
    if (loading && !_loading)
        OVForm::clearValidation(_form);
    _loading = loading;
}

void W500PatientDetail::showBanner()
{
    if (_vm->storePatient->running())
        return;
    QString text;
    QColor background = OVColors::primary();
    if (!_vm->storeMessages.isEmpty()) {
        text = _vm->storeMessages.join(QLatin1Char('\n'));
    } else if (_vm->storeFailure) {
        text = *_vm->storeFailure;
        background = OVColors::error();
    } else {
        return;
    }
    hideBanner();
    _banner = makeStrip(background, Qt::white, QStringLiteral("warning"), text, QStringLiteral("Κατάλαβα"),
                        [this] { hideBanner(); }, _messages);
    static_cast<QVBoxLayout *>(_messages->layout())->insertWidget(0, _banner);
}

void W500PatientDetail::hideBanner()
{
    if (!_banner)
        return;
    _banner->hide();
    _banner->deleteLater();
    _banner = nullptr;
}

void W500PatientDetail::newForm()
{
    OVForm::clearValidation(_form);
    hideBanner();
    _vm->storeMessages.clear();
    _vm->storeFailure.reset();
    _vm->clear();
}

void W500PatientDetail::save()
{
    if (!OVForm::validate(_form))
        return;
    _vm->storePatient->execute();
}

void W500PatientDetail::update() { _vm->refresh(); }

namespace {

// A card over a new view model with the registry's repositories, its load started.
W500PatientDetail *w500NewCard(std::optional<qint64> patientId)
{
    auto vm = W500PatientViewModel::fromRegistry(registry());
    vm->patientId = patientId;
    vm->loadPatient->execute();
    return new W500PatientDetail(vm);
}

} // namespace

W500PatientDetail *openPatientCard(QWidget *context, std::optional<qint64> patientId)
{
    if (!Navigator::of(context))
        return nullptr;
    return static_cast<W500PatientDetail *>(ovPushEditor(context, w500NewCard(patientId)));
}

QCoro::Task<> openPatientCardAndReload(QWidget *context, std::shared_ptr<W500PatientsViewModel> list,
                                       std::optional<qint64> patientId)
{
    if (!Navigator::of(context))
        co_return;
    const std::function<void()> reload = [list] {
        if (list)
            list->refreshList();
    };
    co_await ovOpenEditor(context, w500NewCard(patientId), reload);
}

#include "moc_w500_patient_detail.cpp"
