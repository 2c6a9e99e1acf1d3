#include "ui/switch_env/switch_env.h"

#include "ui/core/widgets/ov_scaffold.h"
#include "utils/config.h"

#include <QButtonGroup>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <qcorosignal.h>

SwitchEnv::SwitchEnv(QWidget *parent) : QWidget(parent), _selected(Config::_mapHostToEnv())
{
    setObjectName(QStringLiteral("SwitchEnv"));
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 16, 16, 16);

    auto *options = new QWidget(body);
    auto *optionsCol = new QVBoxLayout(options);
    optionsCol->setContentsMargins(0, 0, 0, 0);
    _group = new QButtonGroup(this);
    _group->setExclusive(false); // "none marked" must be possible
    const auto addOption = [&](const QString &label, const QString &value) {
        auto *b = new QRadioButton(label, options);
        b->setProperty("envName", value);
        b->setAutoExclusive(false);
        _group->addButton(b);
        optionsCol->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this, value] { choose(value); });
        return b;
    };
    _local = addOption(QStringLiteral("Local"), QStringLiteral("local"));
    _dev = addOption(QStringLiteral("Dev"), QStringLiteral("dev"));
    _prod = addOption(QStringLiteral("Prod"), QStringLiteral("prod"));
    optionsCol->addStretch(1);
    col->addWidget(options, 1);

    _reset = new QPushButton(QStringLiteral("Επαναφορά"), body);
    _reset->setObjectName(QStringLiteral("ovFilledButton"));
    _reset->setMinimumHeight(40);
    connect(_reset, &QPushButton::clicked, this, &SwitchEnv::reset);
    col->addWidget(_reset);

    auto *scaffold = new OVScaffold(QStringLiteral("Αλλαγή περιβάλλοντος"), body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
    mark(_selected);
}

QRadioButton *SwitchEnv::option(const QString &name) const
{
    if (name == QLatin1String("local"))
        return _local;
    if (name == QLatin1String("dev"))
        return _dev;
    if (name == QLatin1String("prod"))
        return _prod;
    return nullptr;
}

void SwitchEnv::mark(const std::optional<QString> &name)
{
    _selected = name;
    for (QAbstractButton *b : _group->buttons())
        b->setChecked(name && b->property("envName").toString() == *name);
}

void SwitchEnv::choose(const QString &name)
{
    mark(name);
    ++_pending;
    QPointer<SwitchEnv> self(this);
    [](QPointer<SwitchEnv> page, QString value) -> QCoro::Task<> {
        bool stored = false;
        try {
            stored = co_await Config::setEnvironment(value);
        } catch (...) {
        }
        if (!page)
            co_return;
        --page->_pending;
        // A choice the store refused did not happen: the host stayed where it was.
        if (!stored && page->_selected == value)
            page->mark(Config::_mapHostToEnv());
        emit page->choiceSettled();
    }(self, name);
}

void SwitchEnv::reset()
{
    ++_pending;
    QPointer<SwitchEnv> self(this);
    [](QPointer<SwitchEnv> page) -> QCoro::Task<> {
        try {
            co_await Config::clearOverride();
        } catch (...) {
        }
        if (!page)
            co_return;
        --page->_pending;
        emit page->choiceSettled();
    }(self);
    // The host went back to production before the store was touched.
    mark(Config::_mapHostToEnv());
}

QCoro::Task<> SwitchEnv::settled()
{
    QPointer<SwitchEnv> self(this);
    while (self && _pending > 0)
        co_await qCoro(this, &SwitchEnv::choiceSettled);
}

#include "moc_switch_env.cpp"
