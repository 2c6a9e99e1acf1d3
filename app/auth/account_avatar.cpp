#include "auth/account_avatar.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/round_photo.h"
#include "utils/http_client.h"

#include <QImage>
#include <QNetworkReply>
#include <QPointer>

AccountAvatar::AccountAvatar(const QString &photoUrl, int diameter, QWidget *parent)
    : QLabel(parent), _diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setPixmap(OVIcons::pixmap(QStringLiteral("account_circle"), OVColors::primary(), diameter));
    const QUrl url(photoUrl);
    if (photoUrl.isEmpty() || !round_photo::isFetchable(url))
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = round_photo::fetch(request);
    QPointer<AccountAvatar> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        if (!self)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            emit self->photoSettled();
            return;
        }
        round_photo::decodeFor(self, self->_decode, OVHttpClient::takeBody(reply), self->_diameter, [self](const QImage &image) {
            if (!image.isNull())
                self->setPhoto(image);
            emit self->photoSettled();
        });
    });
}

void AccountAvatar::setPhoto(const QImage &image)
{
    setPixmap(round_photo::circle(image, _diameter, devicePixelRatioF()));
    _hasPhoto = true;
    emit photoLoaded();
}

#include "moc_account_avatar.cpp"
