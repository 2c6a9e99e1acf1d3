#pragma once

#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

// The page that switches the backend environment at run time, or returns to
// production. A choice is kept (for this run and the next start) only once
// the chosen backend has accepted the signed-in account; while it is asked
// the page is veiled, and a choice it did not accept leaves everything as it
// was and says why on the page. Nobody is signed out.
class SwitchEnv : public QWidget {
    Q_OBJECT
public:
    explicit SwitchEnv(QWidget *parent = nullptr);

    // The marked environment's name, or nothing.
    std::optional<QString> selected() const { return _selected; }
    QRadioButton *option(const QString &name) const;
    QPushButton *resetButton() const { return _reset; }
    // Why the last choice did not happen; hidden when it did.
    QLabel *messageLabel() const { return _message; }

    // Completes when the last choice has been stored (or refused).
    QCoro::Task<> settled();

Q_SIGNALS:
    void choiceSettled();

private:
    void choose(const QString &name);
    void reset();
    void mark(const std::optional<QString> &name);
    // Asks for the switch to host, applied by commit, and settles the page.
    void switchTo(const QString &host, std::optional<QString> name, std::function<QCoro::Task<bool>()> commit);

    std::optional<QString> _selected;
    QButtonGroup *_group = nullptr;
    QRadioButton *_local = nullptr;
    QRadioButton *_dev = nullptr;
    QRadioButton *_prod = nullptr;
    QPushButton *_reset = nullptr;
    QLabel *_message = nullptr;
    int _pending = 0;
};
