#pragma once

#include "utils/picture_work.h"

#include <QLabel>

// The signed-in account's photo as a circle, loaded from its address through a
// network manager of its own (no identity headers travel to the photo's host)
// and decoded off the window's thread. Without a photo, or until it arrives
// and is decoded, the account symbol stands in.
class AccountAvatar : public QLabel {
    Q_OBJECT
public:
    explicit AccountAvatar(const QString &photoUrl, int diameter = 36, QWidget *parent = nullptr);

    bool hasPhoto() const { return _hasPhoto; }

Q_SIGNALS:
    void photoLoaded();
    // Its photo's reply was handled: shown, or not a photo to show.
    void photoSettled();

private:
    void setPhoto(const QImage &image);

    int _diameter;
    bool _hasPhoto = false;
    PictureWait _decode;
};
