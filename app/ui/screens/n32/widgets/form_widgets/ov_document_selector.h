#pragma once

#include "ui/screens/n32/models/n32_records.h"
#include "utils/picture_work.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QStackedLayout;

// A document slot's status line: its text in the small label style and the
// status's colour; nothing for unknown.
class OVStatus : public QLabel {
    Q_OBJECT
public:
    explicit OVStatus(QWidget *parent = nullptr);
    void setStatus(OVStatusValue value);
    OVStatusValue status() const { return _value; }

    static QString textOf(OVStatusValue value);
    static QColor colourOf(OVStatusValue value);

private:
    OVStatusValue _value = OVStatusValue::unknown;
};

// What a slot's preview shows: the stored image, the picked one, or a grey
// box (with a spinner while the slot is processed or its picture is being
// decoded, a document icon otherwise, or why a picture is not shown: too
// costly, said with what it would take, or damaged).
enum class N32PreviewKind { stored, picked, spinner, placeholder };

// The preview, 200 pixels high and as wide as the card; an image covers it
// (scaled to fill, the overflow cut off).
class N32DocumentPreview : public QWidget {
    Q_OBJECT
public:
    explicit N32DocumentPreview(QWidget *parent = nullptr);
    void display(N32PreviewKind kind, const QByteArray &bytes);
    N32PreviewKind kind() const { return _kind; }
    // The decoded image on show; null for the grey box.
    const QPixmap &pixmap() const { return _pixmap; }
    // Whether a decode of its picture is on its way (off the window's thread).
    bool decoding() const { return _wait.waiting(); }

    static N32PreviewKind kindFor(OVStatusValue status, const std::optional<QByteArray> &stored,
                                  const std::optional<N32PickedFile> &picked);

Q_SIGNALS:
    // A decode landed: the picture, or why it is not shown.
    void decodeSettled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The device pixels the picture has to cover now.
    QSize box() const;
    // A scan is decoded at the size it is shown at, not its own, off the
    // window's thread; what was shown stays until it lands.
    void decode();
    // The picture, or the grey box with what stands on it.
    void showDecoded();

    N32PreviewKind _kind = N32PreviewKind::placeholder;
    QPixmap _pixmap;
    // The bytes on show, so an unchanged slot is not decoded again, and the
    // box they were decoded for.
    QByteArray _bytes;
    QSize _decodedFor;
    PictureWait _wait;
    QWidget *_spinner;
    QLabel *_icon;
    QLabel *_note;
};

// The card of one document slot: the title with a folder button at its right,
// the status line, then the preview. The button runs `pick` and is enabled
// only while the card is.
class OVDocumentSelector : public QWidget {
    Q_OBJECT
public:
    OVDocumentSelector(const QString &title, std::function<void()> pick, QWidget *parent = nullptr);

    void setState(bool enabled, const std::optional<QByteArray> &stored, const std::optional<N32PickedFile> &picked,
                  OVStatusValue status);

    QToolButton *folderButton() const { return _folder; }
    OVStatus *statusLine() const { return _status; }
    N32DocumentPreview *preview() const { return _preview; }
    QString title() const { return _title->text(); }

private:
    QLabel *_title;
    QToolButton *_folder;
    OVStatus *_status;
    N32DocumentPreview *_preview;
};
