// The start-up baseline: a bare Qt program that shows one window and signals
// readiness (NOTIFY_SOCKET) once that window has been painted. The window is
// empty, or with --sign-in-page holds what the client's first page shows (a
// title, a wrapped line of text and a button, in plain Qt widgets), so that
// the client is held against a program doing the same font and text work.
#include "ready_notify.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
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

void addSignInTexts(QWidget *window)
{
    auto *outer = new QVBoxLayout(window);
    outer->addStretch(1);
    auto *card = new QWidget(window);
    card->setFixedWidth(400);
    auto *col = new QVBoxLayout(card);
    auto *title = new QLabel(QStringLiteral("Ορβάντα"), card);
    QFont titleFont = title->font();
    titleFont.setPixelSize(32);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Συνδεθείτε με τον λογαριασμό σας για να συνεχίσετε."), card);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    col->addWidget(subtitle);
    auto *button = new QPushButton(QStringLiteral("Σύνδεση με Google"), card);
    button->setMinimumHeight(44);
    col->addWidget(button);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(card);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Window window;
    if (argc > 1 && QByteArray(argv[1]) == "--sign-in-page")
        addSignInTexts(&window);
    window.setWindowTitle(QStringLiteral("Orvanta App"));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    orv::host::closeOnTermination(&window);
    return application.exec();
}
