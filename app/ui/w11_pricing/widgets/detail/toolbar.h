#pragma once

#include <QWidget>

class QPushButton;

namespace w11::detail {

// The pricing editor's toolbar, always usable: save and reload.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QPushButton *saveButton() const { return _save; }
    QPushButton *reloadButton() const { return _reload; }

Q_SIGNALS:
    void saveRequested();
    void reloadRequested();

private:
    QPushButton *_save;
    QPushButton *_reload;
};

} // namespace w11::detail
