#pragma once

#include "services/core/multipart.h"
#include "utils/picture_work.h"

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
// past it. The file is read and decoded off the window's thread: until that
// lands, a note says the picture is opening, nothing is there to send, and
// what was picked before stays on show, kept should the new one be refused
// (a newer pick drops an older one still opening). A file is refused (with a
// snack bar) when an upload would not take it (its size is said, and what to
// do), when it is no picture (a PDF is told to be scanned again as JPEG or
// PNG), a picture in a format the client does not read, or a damaged one
// (bytes that cannot hold the picture they claim among them); a picture too
// costly to preview (its memory, or a decode stopped at its time) is kept
// without one, and a note says what it would take: the page sends the file
// itself, without decoding it. There is no camera and no compression.
class ImagePickField : public QWidget {
    Q_OBJECT
public:
    explicit ImagePickField(QWidget *parent = nullptr);

    // The picked file as it was read at the pick; nothing while another pick
    // opens (what is sent is what the page shows once it opened).
    const std::optional<service::UploadFile> &pickedFile() const;
    // Drops the picked image.
    void clear();
    // Opens the picker as the folder button does; a cancel changes nothing.
    QCoro::Task<> pick();
    // Reads the file at path and keeps it when it holds a picture; true when
    // it did, false when it was refused or another pick came first.
    QCoro::Task<bool> setPicked(QString path);
    // Whether a picked file is still being read and decoded; and whether
    // that or a decode for a wider field is on its way.
    bool opening() const { return _opening.waiting(); }
    bool decoding() const { return _opening.waiting() || _growing.waiting(); }

    QToolButton *folderButton() const { return _button; }
    QLabel *preview() const { return _preview; }
    // What stands where a preview was left out.
    QLabel *previewNote() const { return _note; }

    static const QString kNotAnImage;
    // What a save says when no image is picked.
    static const QString kNoImage;
    // The note of a picture kept without a preview, refused it for its cost.
    static QString noPreviewText(const PictureRefusal &refusal);

    // What the note says while a picked file opens.
    static const QString kOpening;

Q_SIGNALS:
    // A new image was kept.
    void picked(const QString &path);
    // A pick landed, kept or refused.
    void pickSettled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width the picture may take: logical, and in device pixels.
    int room() const;
    int deviceRoom() const;
    // The room there is, as a bound to decode in.
    QSize decodeBound() const;
    // What a pick landed with.
    struct Opened;
    bool takeOpened(const QString &path, Opened opened);
    // The picture kept, or the note that stands for its preview.
    void showKept();
    // Shows what was decoded, at the room there is.
    void showDecoded();

    std::optional<service::UploadFile> _file;
    QImage _decoded;
    int _wholeWidth = 0;
    QString _keptNote; // what stands for a preview left out
    PictureWait _opening; // a pick
    PictureWait _growing; // the picked bytes again, for a wider field
    QToolButton *_button;
    QLabel *_preview;
    QLabel *_note;
};
