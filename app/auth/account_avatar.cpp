/*
 * Shows the account symbol at once, then replaces it with the round photo if the address can be
 * fetched and the picture decodes. With an empty or unfetchable address the symbol stays and
 * neither signal is emitted.
 */
#include "auth/account_avatar.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/round_photo.h"

#include <QImage>
#include <QNetworkRequest>

AccountAvatar::AccountAvatar(const QString &photoUrl, int diameter, QWidget *parent)
    : QLabel(parent), _diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setPixmap(OVIcons::pixmap(QStringLiteral("account_circle"), OVColors::primary(), diameter));
    const QUrl url(photoUrl);
    if (photoUrl.isEmpty() || !round_photo::isFetchable(url))
        return;
    QNetworkRequest request(url);
    // In milliseconds: a transfer that stalls for 30 seconds is aborted instead of staying open.
    request.setTransferTimeout(30000);
    round_photo::load(this, _decode, request, diameter, [this](const QImage &image) {
        if (!image.isNull())
            setPhoto(image);
        // Comes after photoLoaded when there is a picture, and alone when the image is null.
        emit photoSettled();
    });
}

void AccountAvatar::setPhoto(const QImage &image)
{
    setPixmap(round_photo::circle(image, _diameter, devicePixelRatioF()));
    // Set before the signal, so a slot that asks hasPhoto() gets true.
    _hasPhoto = true;
    emit photoLoaded();
}

#include "moc_account_avatar.cpp"
