#pragma once

#include <QImage>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

class QLabel;
class QToolButton;

// "Επιλογή εικόνας από:" with a folder button, and the picked image under it.
// The file is only read to show it: decoded once at the width the page has,
// and refused (with a snack bar) when it is not an image. There is no camera
// and no compression: the page sends the file itself.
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

private:
    std::optional<QString> _path;
    QToolButton *_button;
    QLabel *_preview;
};
