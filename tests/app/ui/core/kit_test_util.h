#pragma once

#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// Saves a picture of w for looking at it, when ORV_GALLERY_DIR names a folder.
inline void saveForGallery(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ORV_GALLERY_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Layouts and repaints still queued first, so the picture shows the settled page.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Presses the yes or the no button of the one question (OVConfirmDialog)
// shown over window; false, pressing nothing, unless exactly one is shown.
inline bool answerQuestion(QWidget *window, bool yes)
{
    const QList<OVModal *> shown = OVModal::shownIn(window);
    if (shown.size() != 1)
        return false;
    auto *button = shown.first()->findChild<QPushButton *>(yes ? QStringLiteral("ovConfirmYes") : QStringLiteral("ovConfirmNo"));
    if (!button)
        return false;
    button->click();
    return true;
}

// The button under root that shows this text, or null.
inline QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// A window with a navigator, installed as the process's UI host for the
// lifetime of the object. In the application the root page (the host's
// window, which snack bars are asked of) sits inside the engine's view, and
// the modal layers, sheets and veils go on that top-level view: rootInView,
// the default, builds that shape; rootIsWindow makes the root the top-level.
struct TestWindow {
    enum class Shape { rootIsWindow, rootInView };

    // The top-level window: modal layers and veils are its children.
    std::unique_ptr<QWidget> window{new QWidget};
    // The UI host's window: window itself, or a page inside it.
    QWidget *root;
    QStackedWidget *stack;
    Navigator *nav;
    std::unique_ptr<UiHost> host;

    explicit TestWindow(QSize size = QSize(1000, 700), Shape shape = Shape::rootInView)
    {
        root = window.get();
        if (shape == Shape::rootInView) {
            auto *outer = new QVBoxLayout(window.get());
            outer->setContentsMargins(0, 0, 0, 0);
            root = new QWidget(window.get());
            outer->addWidget(root);
        }
        auto *lay = new QVBoxLayout(root);
        lay->setContentsMargins(0, 0, 0, 0);
        stack = new QStackedWidget(root);
        lay->addWidget(stack);
        nav = new Navigator(stack);
        host = std::make_unique<UiHost>(root, nav);
        UiHost::install(host.get());
        window->resize(size);
    }
    ~TestWindow() { UiHost::install(nullptr); }

    // Opens page on the navigator and shows the window; hands page back.
    template <typename Page>
    Page *open(Page *page)
    {
        nav->push(page);
        window->show();
        return page;
    }

    // Whether the snack bar on screen is what the user sees at its middle:
    // nothing laid over the window (a sheet, a dialog, a veil) covers it.
    bool snackBarOnTop()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QWidget *bar = host->messenger() ? host->messenger()->currentSnackBar() : nullptr;
        if (!bar || !bar->isVisible())
            return false;
        QWidget *seen = window->childAt(bar->mapTo(window.get(), bar->rect().center()));
        return seen && (seen == bar || bar->isAncestorOf(seen));
    }
};

// A real PDF of `pages` pages, made with Qt's PDF writer.
inline QByteArray makePdf(int pages = 2)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buf);
        w.setPageSize(QPageSize(QPageSize::A5));
        QPainter p(&w);
        for (int i = 0; i < pages; ++i) {
            if (i)
                w.newPage();
            QFont f = p.font();
            f.setPointSize(28);
            p.setFont(f);
            p.drawText(QRect(0, 0, w.width(), w.height() / 2), Qt::AlignCenter,
                       QStringLiteral("Σελίδα %1").arg(i + 1));
            p.drawRect(QRect(200, 200, w.width() - 400, w.height() - 400));
        }
    }
    return bytes;
}

inline QByteArray makePng(QSize size = QSize(320, 200), QColor ground = QColor(0x1B, 0x5B, 0xBB))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(ground);
    QPainter p(&img);
    p.fillRect(QRect(20, 20, size.width() / 2, size.height() / 2), Qt::yellow);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The dialog of type D that a pick opened in window, once it shows.
template <typename D>
D *openDialog(QWidget *window)
{
    // Waits for the dialog; null when none shows (the caller's checks then fail).
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        // One that an earlier step closed may linger until deleted.
        for (D *d : window->findChildren<D *>())
            if (d->isVisible())
                return d;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    qWarning("no dialog");
    return nullptr;
}
