#pragma once

#include "services/core/multipart.h"

#include <QImage>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

class QLabel;
class QToolButton;
struct PictureRefusal;

// "Επιλογή εικόνας από:" with a folder button, and the picked image under it.
// The file is read once, at the pick: those bytes are what the preview shows
// and what the page sends, whatever is written to the file afterwards (a
// scanner that writes each scan under one name). The preview is decoded at
// the width the page has, in device pixels, and again when the field grows
// past it. A file is refused (with a snack bar) when an upload would not take
// it (its size is said, and what to do), when it is no picture, a picture in
// a format the client does not read, or a damaged one (bytes that cannot
// hold the picture they claim among them); a picture too costly to preview
// is kept without one, and a note says what it would take: the page sends
// the file itself, without decoding it. There is no camera and no
// compression.
class ImagePickField : public QWidget {
    Q_OBJECT
public:
    explicit ImagePickField(QWidget *parent = nullptr);

    // The picked file as it was read at the pick.
    const std::optional<service::UploadFile> &pickedFile() const { return _file; }
    // Drops the picked image.
    void clear();
    // Opens the picker as the folder button does; a cancel changes nothing.
    QCoro::Task<> pick();
    // Reads the file at path and keeps it when it holds a picture; true when it did.
    bool setPicked(const QString &path);

    QToolButton *folderButton() const { return _button; }
    QLabel *preview() const { return _preview; }
    // What stands where a preview was left out.
    QLabel *previewNote() const { return _note; }

    static const QString kNotAnImage;
    // What a save says when no image is picked.
    static const QString kNoImage;
    // The note of a picture kept without a preview, refused it for its cost.
    static QString noPreviewText(const PictureRefusal &refusal);

Q_SIGNALS:
    // A new image was kept.
    void picked(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width the picture may take: logical, and in device pixels.
    int room() const;
    int deviceRoom() const;
    // The picked bytes decoded for the room there is; null when not decoded,
    // and refusal (when given) says why.
    QImage decodeFor(const QByteArray &bytes, PictureRefusal *refusal = nullptr) const;
    // Shows what was decoded, at the room there is.
    void showDecoded();

    std::optional<service::UploadFile> _file;
    QImage _decoded;
    int _wholeWidth = 0;
    QToolButton *_button;
    QLabel *_preview;
    QLabel *_note;
};
