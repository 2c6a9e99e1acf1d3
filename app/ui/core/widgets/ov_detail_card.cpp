#include "ui/core/widgets/ov_detail_card.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QFrame *ovMessageStrip(const QColor &background, const QColor &foreground, const QString &icon, const QString &text,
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
    label->setTextFormat(Qt::PlainText);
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

OVDetailCard::OVDetailCard(const QString &title, const QString &formName, QWidget *toolbar, DetailFieldList fields,
                           OVDetailCardSource source, QWidget *parent)
    : QWidget(parent), _fields(std::move(fields)), _source(std::move(source))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(toolbar);
    _messages = new QWidget(body);
    auto *messages = new QVBoxLayout(_messages);
    messages->setContentsMargins(8, 0, 8, 0);
    messages->setSpacing(4);
    col->addWidget(_messages);

    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    _form->setObjectName(formName);
    auto *grid = new QGridLayout(_form);
    grid->setContentsMargins(16, 8, 16, 16);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(4);
    constexpr int kColumns = 3;
    for (int c = 0; c < kColumns; ++c)
        grid->setColumnStretch(c, 1);
    for (int i = 0; i < _fields.size(); ++i) {
        QWidget *w = makeField(_fields[i]);
        w->setObjectName(QStringLiteral("field_") + _fields[i]->key);
        _widgets.insert(_fields[i]->key, w);
        grid->addWidget(w, i / kColumns, i % kColumns, Qt::AlignTop);
    }
    grid->setRowStretch((int(_fields.size()) + kColumns - 1) / kColumns, 1);
    _scroll->setWidget(_form);
    // The form lies on the page's card: neither it nor the scroll area paints
    // the window colour over the card's.
    _scroll->viewport()->setAutoFillBackground(false);
    _form->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);

    outer->addWidget(new OVScaffold(title, body));
}

QWidget *OVDetailCard::makeField(const std::shared_ptr<DetailField> &f)
{
    const QString key = f->key;
    if (f->readOnly)
        return new OVDisplayField(f->label, QString());
    if (f->kind() == DetailField::Kind::Date) {
        auto *picker = new ui::OVDatePicker(f->label, QString(), f->required);
        connect(picker, &ui::OVDatePicker::changed, this, [this, key](const QString &text) {
            _source.update(key, json::fromText(text));
        });
        return picker;
    }
    if (f->kind() == DetailField::Kind::Select) {
        auto *select = new ui::OVSelect(f->label, {}, std::nullopt, f->required);
        connect(select, &ui::OVSelect::changed, this, [this, key](const std::optional<Enum> &item) {
            _source.update(key, item && item->value ? *item->value : Json(nullptr));
        });
        return select;
    }
    auto *text = new OVTextFormField(f->label, QString(), f->required);
    connect(text, &OVTextFormField::changed, this, [this, key](const QString &t) { _source.update(key, json::fromText(t)); });
    return text;
}

void OVDetailCard::refreshFields()
{
    for (const auto &f : std::as_const(_fields)) {
        QWidget *w = _widgets.value(f->key);
        const QString text = _source.valueText(f->key);
        if (auto *display = qobject_cast<OVDisplayField *>(w)) {
            display->setValue(text);
        } else if (auto *picker = qobject_cast<ui::OVDatePicker *>(w)) {
            if (picker->value() != text)
                picker->setValue(text);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QString list = std::static_pointer_cast<SelectDetailField>(f)->refDataKey;
            const QList<Enum> items = _source.items(list);
            if (_widgetItems.value(f->key) != items) {
                _widgetItems.insert(f->key, items);
                select->setItems(items);
            }
            select->setSelectedItem(_source.itemForValue(list, text));
        } else if (auto *edit = qobject_cast<OVTextFormField *>(w)) {
            edit->setValue(text);
        }
    }
}

QWidget *OVDetailCard::veil() const { return _veil ? _veil->veil() : nullptr; }

void OVDetailCard::setBusyCommands(const QList<CommandBase *> &commands)
{
    delete _veil;
    _veil = new OVFormVeil(_scroll, commands);
}

QString OVDetailCard::bannerText() const
{
    if (!_banner)
        return QString();
    auto *label = _banner->findChild<QLabel *>(QStringLiteral("stripText"));
    return label ? label->text() : QString();
}

void OVDetailCard::showBanner(const QString &text, bool failure)
{
    hideBanner();
    _banner = ovMessageStrip(failure ? OVColors::error() : OVColors::primary(), Qt::white, QStringLiteral("warning"), text,
                             QStringLiteral("Κατάλαβα"), [this] { hideBanner(); }, _messages);
    static_cast<QVBoxLayout *>(_messages->layout())->insertWidget(0, _banner);
}

void OVDetailCard::hideBanner()
{
    if (!_banner)
        return;
    _banner->hide();
    _banner->deleteLater();
    _banner = nullptr;
}

void OVDetailCard::setLoadFailure(const std::optional<Error> &error, const QString &lead, std::function<void()> retry)
{
    if (error && !_loadFailure) {
        const QString why = OVError::isUpgradeRequired(*error) ? Utils::kUpgradeText : OVError::userText(*error);
        _loadFailure = ovMessageStrip(OVColors::error(), OVColors::onError(), QStringLiteral("error_outline"),
                                      lead + QLatin1Char('\n') + why, QStringLiteral("Δοκιμάστε ξανά"), std::move(retry),
                                      _messages);
        _messages->layout()->addWidget(_loadFailure);
        // A layout shows a new child of a shown page only on a later turn of
        // the event loop; the note belongs to this one.
        _loadFailure->show();
    } else if (!error && _loadFailure) {
        _loadFailure->hide();
        _loadFailure->deleteLater();
    }
}

#include "moc_ov_detail_card.cpp"
