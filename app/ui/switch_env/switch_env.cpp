/*
 * Builds a page of three environment options and a reset button, and runs each switch as a
 * coroutine. A click reaches choose() or reset(), which mark the option first and then give
 * switchTo() a host, a name and a commit function. switchTo() veils the page, awaits
 * AuthGate::switchBackend, shows any refusal and emits choiceSettled. _selected holds what is
 * marked, and _pending counts the switches still running, which settled() waits on.
 */
#include "ui/switch_env/switch_env.h"

#include "auth_gate.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/config.h"

#include <QButtonGroup>
#include <QLabel>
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
    const auto addOption = [&](const QString &value) {
        auto *b = new QRadioButton(Config::environmentLabel(value), options);
        b->setProperty("envName", value);
        // Radio buttons under one parent exclude each other by default; with this off, mark()
        // alone decides which are checked.
        b->setAutoExclusive(false);
        _group->addButton(b);
        optionsCol->addWidget(b);
        // clicked, unlike toggled, is not emitted by setChecked(), so mark() can change the
        // buttons without starting a switch. The value is captured by copy because the lambda
        // outlives the constructor.
        connect(b, &QRadioButton::clicked, this, [this, value] { choose(value); });
        return b;
    };
    _local = addOption(QStringLiteral("local"));
    _dev = addOption(QStringLiteral("dev"));
    _prod = addOption(QStringLiteral("prod"));
    _message = new QLabel(options);
    _message->setObjectName(QStringLiteral("switchEnvMessage"));
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->hide();
    optionsCol->addSpacing(8);
    optionsCol->addWidget(_message);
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
    // In a non-exclusive group a click on the checked option unchecks it; marking it again
    // restores the check.
    mark(name);
    switchTo(Config::hostForEnvironment(name), name, [name] { return Config::setEnvironment(name); });
}

void SwitchEnv::reset()
{
    // Production is marked at once, as the choice of any other option is.
    mark(QStringLiteral("prod"));
    switchTo(Config::prodHost(), QStringLiteral("prod"), [] { return Config::clearOverride(); });
}

void SwitchEnv::switchTo(const QString &host, std::optional<QString> name, std::function<QCoro::Task<bool>()> commit)
{
    _message->hide();
    ++_pending;
    // While the new backend is asked, nothing under the page is pressed and
    // nothing opens from it.
    QPointer<QWidget> veil = OVBusyOpacity::cover(this, 0.45);
    (new QVBoxLayout(veil))->addWidget(new OVLoadingIndicator(veil), 0, Qt::AlignCenter);
    // The state travels as parameters, not captures: parameters are copied into the coroutine's
    // frame, while captures would die with this temporary lambda at the first suspension.
    [](QPointer<SwitchEnv> page, QPointer<QWidget> veil, QString host, std::optional<QString> name,
       std::function<QCoro::Task<bool>()> commit) -> QCoro::Task<> {
        std::optional<QString> why;
        try {
            why = co_await AuthGate::switchBackend(host, std::move(commit));
        } catch (...) {
            why = QStringLiteral("Το περιβάλλον εργασίας δεν άλλαξε: ") + OVError::userText(Error::fromCurrentException());
        }
        // Deleted before the page is tested, so the veil goes on every path; if the page already
        // took it along, the QPointer is null and the delete does nothing.
        delete veil.data();
        if (!page)
            co_return;
        // Lowered before choiceSettled is emitted, because settled() reads the count again when
        // the signal wakes it.
        --page->_pending;
        if (why) {
            // A choice that did not happen leaves the mark where the client is,
            // unless a newer choice has been marked since.
            if (page->_selected == name && Config::host() != host)
                page->mark(Config::_mapHostToEnv());
            page->_message->setText(*why);
            page->_message->show();
        }
        emit page->choiceSettled();
    }(QPointer<SwitchEnv>(this), veil, host, std::move(name), std::move(commit));
}

QCoro::Task<> SwitchEnv::settled()
{
    QPointer<SwitchEnv> self(this);
    // One signal ends one switch: with two pending, the first leaves the count at 1 and the loop
    // waits again. With none pending it returns without waiting.
    while (self && _pending > 0)
        co_await qCoro(this, &SwitchEnv::choiceSettled);
}

#include "moc_switch_env.cpp"
