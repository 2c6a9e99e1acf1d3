#pragma once

#include <QImage>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

class QLabel;
class QToolButton;

// "Επιλογή εικόνας από:" with a folder button, and the picked image under it.
// The file is only read to show it: decoded at the width the page has, in
// device pixels, and again when the field grows past it; refused (with a snack
// bar) when it is not an image, or is one too large to decode (the bar says
// its size). There is no camera and no compression: the page sends the file
// itself.
class ImagePickField : public QWidget {
    Q_OBJECT
public:
    explicit ImagePickField(QWidget *parent = nullptr);

    std::optional<QString> pickedPath() const { return _path; }
    // Drops the picked image.
    void clear();
    // Opens the picker as the folder button does; a cancel changes nothing.
    QCoro::Task<> pick();
    // Keeps path when it holds an image; true when it did.
    bool setPicked(const QString &path);

    QToolButton *folderButton() const { return _button; }
    QLabel *preview() const { return _preview; }

    static const QString kNotAnImage;
    // What a save says when no image is picked.
    static const QString kNoImage;

Q_SIGNALS:
    // A new image was kept.
    void picked(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width the picture may take: logical, and in device pixels.
    int room() const;
    int deviceRoom() const;
    // The picture of path decoded for the room there is, and its whole width;
    // null when it does not decode (tooLarge, when given, then holds its size
    // if that is why).
    QImage decodeFor(const QString &path, int *wholeWidth, QSize *tooLarge = nullptr) const;
    // Shows what was decoded, at the room there is.
    void showDecoded();

    std::optional<QString> _path;
    QImage _decoded;
    int _wholeWidth = 0;
    QToolButton *_button;
    QLabel *_preview;
};
