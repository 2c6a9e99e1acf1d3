#pragma once

#include <QWidget>
#include <qcorotask.h>

#include <optional>

class QButtonGroup;
class QPushButton;
class QRadioButton;

// The page that switches the backend environment at run time, or returns to
// production. Nothing is reloaded and nobody is signed out.
class SwitchEnv : public QWidget {
    Q_OBJECT
public:
    explicit SwitchEnv(QWidget *parent = nullptr);

    // The marked environment's name, or nothing.
    std::optional<QString> selected() const { return _selected; }
    QRadioButton *option(const QString &name) const;
    QPushButton *resetButton() const { return _reset; }

    // Completes when the last choice has been stored (or refused).
    QCoro::Task<> settled();

Q_SIGNALS:
    void choiceSettled();

private:
    void choose(const QString &name);
    void reset();
    void mark(const std::optional<QString> &name);

    std::optional<QString> _selected;
    QButtonGroup *_group = nullptr;
    QRadioButton *_local = nullptr;
    QRadioButton *_dev = nullptr;
    QRadioButton *_prod = nullptr;
    QPushButton *_reset = nullptr;
    int _pending = 0;
};
