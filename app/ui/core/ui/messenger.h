#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// Shows snack bars at the bottom of one window, one at a time.
class Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QWidget *window);

    // Shows text (its head, shownHead) for durationMs, replacing whatever is shown.
    void showSnackBar(const QString &text, int durationMs);
    void clearSnackBars();

    // The bar on screen, or null.
    QWidget *currentSnackBar() const { return _bar; }
    QString currentText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *_window;
    QPointer<QWidget> _bar;
    QPointer<QLabel> _label;
};
