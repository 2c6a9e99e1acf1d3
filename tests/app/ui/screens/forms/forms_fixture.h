#pragma once

// The form pages on the loopback fixture: a window with a navigator, the
// signed-in staff, a picker that answers with a test file, a fixed clock, and
// the reference replies of the pages.

#include "auth/auth_service.h"
#include "support/loopback_backend.h"
#include "support/scripted_auth.h"
#include "support/test_support.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "utils/clock.h"
#include "utils/file_picker.h"

#include "../../core/kit_test_util.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

struct FormsBackend : LoopbackBackend {
    TestWindow win{QSize(900, 1100)};
    QTemporaryDir files;
    // What the next pick answers; nothing is a cancel.
    std::optional<QString> nextPick;

    static inline const QDateTime kNow = QDateTime(QDate(2026, 3, 5), QTime(14, 30, 0));

    static legacy::Staff formsStaff()
    {
        legacy::Staff s;
        s.staffName = QStringLiteral("gpapadopoulos");
        s.staffRealName = QStringLiteral("Γεώργιος Παπαδόπουλος");
        s.staffeMail = QStringLiteral("g.papadopoulos@orvanta.test");
        return s;
    }

    FormsBackend() : LoopbackBackend(formsStaff())
    {
        Clock::setOverride([] { return kNow; });
        FilePicker::setOverride([this] { return nextPick; });
        win.window->show();
    }
    ~FormsBackend()
    {
        FilePicker::setOverride({});
        Clock::setOverride({});
        StaffManager::instance().clear();
    }

    void signInWithEmail(const QString &email)
    {
        legacy::Staff s = *StaffManager::instance().staff();
        s.staffeMail = email;
        StaffManager::instance().setStaff(s);
    }

    // Clicks field's folder button for the next pick and waits until the
    // file picked opened, kept or refused (off the window's thread).
    static bool pickThrough(ImagePickField *field)
    {
        QSignalSpy settled(field, &ImagePickField::pickSettled);
        QTest::mouseClick(field->folderButton(), Qt::LeftButton);
        return !settled.isEmpty() || settled.wait(60000);
    }

    // A file in the temporary folder.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    template <typename Page>
    Page *open()
    {
        auto *page = new Page;
        win.nav->push(page);
        return page;
    }

    // Waits until the page has left the loading state.
    static bool loaded(FormPage *page)
    {
        return QTest::qWaitFor([page] { return page->state() != FormPage::State::Loading; }, 5000);
    }

    // Waits for the submission's reply to have been handled.
    static bool idle(FormPage *page)
    {
        return QTest::qWaitFor([page] { return !page->isBusy() && page->state() != FormPage::State::Working; }, 5000);
    }

    QString snackText() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
    void clearSnack() const
    {
        if (Messenger *m = win.host->messenger())
            m->clearSnackBars();
    }

    // The text of the page's dialog on screen ("Σφάλμα", or the one of a save
    // that may have been stored), or nothing.
    std::optional<QString> dialogText() const
    {
        if (const std::optional<QPair<QString, QString>> d = dialog())
            return d->second;
        return std::nullopt;
    }
    // Its title and text.
    std::optional<QPair<QString, QString>> dialog() const
    {
        for (OVModal *m : OVModal::shownIn(win.window.get()))
            if (auto *title = m->findChild<QLabel *>(QStringLiteral("ovDialogTitle"));
                title && (title->text() == FormPage::kFailureTitle || title->text() == OVError::kOutcomeUnknownTitle))
                if (auto *text = m->findChild<QPlainTextEdit *>(QStringLiteral("ovDialogText")))
                    return QPair<QString, QString>(title->text(), text->toPlainText());
        return std::nullopt;
    }
    void closeDialogs() const
    {
        for (OVModal *m : OVModal::shownIn(win.window.get()))
            m->close();
        QCoreApplication::processEvents();
    }


    // How far below a widget of the form the form's shown area goes on: what
    // is left empty under it.
    static int roomBelow(FormPage *page, QWidget *w)
    {
        QWidget *view = page->formScroll()->viewport();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return view->height() - (w->mapTo(view, QPoint(0, 0)).y() + w->height());
    }
    // Whether a widget of the form lies clear of a floating button.
    static bool clearOf(QWidget *w, QWidget *button)
    {
        QWidget *window = w->window();
        const QRect a(w->mapTo(window, QPoint(0, 0)), w->size());
        const QRect b(button->mapTo(window, QPoint(0, 0)), button->size());
        return !a.intersects(b);
    }

    // Scrolls the page's form from top to bottom and checks at every step
    // that no shown part of a drop-down's arrow lies under the button.
    static bool arrowsFreeOfTheSaveButton(FormPage *page, QWidget *button)
    {
        QWidget *window = page->window();
        QScrollBar *bar = page->formScroll()->verticalScrollBar();
        QWidget *view = page->formScroll()->viewport();
        const auto onWindow = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
        const auto arrows = page->findChildren<OVDropdown *>();
        if (arrows.isEmpty())
            return false;
        for (int at = bar->minimum();; at = qMin(at + 8, bar->maximum())) {
            bar->setValue(at);
            QCoreApplication::processEvents();
            const QRect fab = onWindow(button);
            const QRect shown = onWindow(view);
            for (OVDropdown *d : arrows) {
                if (!d->isVisible())
                    continue;
                const QRect arrow = onWindow(d->arrowButton()) & shown;
                if (arrow.intersects(fab)) {
                    qWarning("the button covers an arrow at scroll position %d", at);
                    return false;
                }
            }
            if (at == bar->maximum())
                return true;
        }
    }

    static QByteArray envelope(const QByteArray &entity)
    {
        return "{\"responseEntity\": " + entity + ", \"error\": null}";
    }
    static QByteArray errorEnvelope(const QByteArray &message)
    {
        return "{\"responseEntity\": null, \"error\": {\"errorMessage\": \"" + message + "\"}}";
    }
};

// A multipart body's parts by field name: (headers, content).
inline QMap<QByteArray, QPair<QByteArray, QByteArray>> multipartParts(const FixtureServer::Request &r)
{
    QMap<QByteArray, QPair<QByteArray, QByteArray>> out;
    const QByteArray type = r.header("Content-Type");
    const int at = type.indexOf("boundary=");
    if (at < 0)
        return out;
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray sep = "--" + boundary;
    qsizetype from = r.body.indexOf(sep);
    while (from >= 0) {
        const qsizetype start = from + sep.size();
        if (r.body.mid(start, 2) == "--")
            break;
        const qsizetype next = r.body.indexOf(sep, start);
        if (next < 0)
            break;
        QByteArray part = r.body.mid(start + 2, next - start - 2 - 2); // after CRLF, before CRLF
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray headers = part.left(split);
        const QByteArray content = part.mid(split + 4);
        const qsizetype n = headers.indexOf("name=\"");
        const QByteArray name = headers.mid(n + 6, headers.indexOf('"', n + 6) - n - 6);
        out.insert(name, {headers, content});
        from = next;
    }
    return out;
}

#include "ui/core/widgets/ov_dropdown.h"

#include <QListView>

// Chooses the row showing text in a drop-down's open list, as a tap does.
inline bool tapDropdownItem(OVDropdown *d, const QString &text)
{
    d->openPopup();
    int row = -1;
    for (int r = 0; r < d->model()->rowCount() && row < 0; ++r)
        if (d->model()->index(r).data().toString() == text)
            row = r;
    if (row < 0)
        return false;
    QListView *v = d->listView();
    const QRect rect = v->visualRect(d->model()->index(row));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

#include "ui/core/widgets/ov_select.h"

// The first entry of every empty required select of page that offers one.
inline void chooseFirstRequiredChoices(QWidget *page)
{
    for (auto *s : page->findChildren<widgets::OVSelect *>())
        if (s->isVisible() && s->isRequired() && !s->validationError().isEmpty() && s->dropdown() &&
            s->dropdown()->isEnabled() && s->dropdown()->model()->rowCount() > 0)
        {
            // As a tap on the first entry: shown and written.
            s->dropdown()->setSelectedIndex(0);
            Q_EMIT s->dropdown()->chosen(0);
        }
}
