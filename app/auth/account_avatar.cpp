#include "auth/account_avatar.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

QNetworkAccessManager &photoNetwork()
{
    static QNetworkAccessManager *nam = new QNetworkAccessManager;
    return *nam;
}

} // namespace

AccountAvatar::AccountAvatar(const QString &photoUrl, int diameter, QWidget *parent)
    : QLabel(parent), _diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setPixmap(OVIcons::pixmap(QStringLiteral("account_circle"), OVColors::primary(), diameter));
    const QUrl url(photoUrl);
    if (photoUrl.isEmpty() || !url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = photoNetwork().get(request);
    QPointer<AccountAvatar> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        if (!self || reply->error() != QNetworkReply::NoError)
            return;
        QImage image;
        if (image.loadFromData(reply->readAll()))
            self->setPhoto(image);
    });
}

void AccountAvatar::setPhoto(const QImage &image)
{
    const qreal dpr = devicePixelRatioF();
    const int side = int(_diameter * dpr);
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(0, 0, side, side);
    p.setClipPath(circle);
    p.drawImage(QRect(0, 0, side, side),
                image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    p.end();
    out.setDevicePixelRatio(dpr);
    setPixmap(out);
    _hasPhoto = true;
    emit photoLoaded();
}
