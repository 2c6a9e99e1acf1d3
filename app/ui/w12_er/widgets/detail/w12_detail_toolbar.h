#pragma once

#include <QWidget>

class QPushButton;

namespace w12::detail {

// The editor's toolbar, always enabled: "Αποθήκευση" and "Επαναφόρτωση".
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QPushButton *saveButton() const { return _save; }
    QPushButton *reloadButton() const { return _reload; }

private:
    QPushButton *_save;
    QPushButton *_reload;
};

} // namespace w12::detail
