// The start-up baseline: a bare Qt program that shows one empty window and
// signals readiness (NOTIFY_SOCKET) once that window has been painted.
#include "ready_notify.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (!_painted) {
            _painted = true;
            // After this paint has reached the window.
            QTimer::singleShot(0, this, &orv::host::notifyReady);
        }
    }

private:
    bool _painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("Orvanta App"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    orv::host::closeOnTermination(&window);
    return application.exec();
}
