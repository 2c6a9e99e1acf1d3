#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// Shows snack bars at the bottom of one window, one at a time. A bar lies on
// the top-level window that holds it, where the modal layers, sheets and
// veils go, and stays above every one of them, also one opened after it: a
// message said as a sheet or a dialog opens is seen, not drawn under it.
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
    // The widget a bar lies on: the window's top-level, followed when it changes.
    QWidget *host();
    void place();

    QPointer<QWidget> _window;
    QPointer<QWidget> _host;
    QPointer<QWidget> _bar;
    QPointer<QLabel> _label;
};
