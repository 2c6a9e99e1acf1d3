/*
 * Fetches a picture over the network and crops it to a circle. load() sends the request through
 * fetch() on one shared manager, checks the reply and hands its body to picture_work to decode at
 * the circle's size; circle() draws such an image. Both turn the logical diameter into device
 * pixels the same way, so the sizes match.
 */
#include "ui/core/ui/round_photo.h"

#include "utils/http_client.h"
#include "utils/picture_work.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace round_photo {

QNetworkAccessManager &network()
{
    // Made on the first call and shared by later ones; release() gives up ownership and nothing
    // here deletes it.
    static QNetworkAccessManager *nam = OVHttpClient::boundedNetwork().release();
    return *nam;
}

QNetworkReply *fetch(const QNetworkRequest &request)
{
    return network().get(request);
}

bool isFetchable(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

void load(QWidget *owner, PictureWait &wait, const QNetworkRequest &request, int diameter, std::function<void(const QImage &)> shown)
{
    QNetworkReply *reply = fetch(request);
    QPointer<QWidget> self(owner);
    QObject::connect(reply, &QNetworkReply::finished, reply, [self, &wait, reply, diameter, shown = std::move(shown)] {
        reply->deleteLater();
        // wait is held by reference and not touched before this check, so it must live as long as
        // owner.
        if (!self)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            shown(QImage());
            return;
        }
        // Device pixels, rounded down: a diameter of 25 at ratio 1.25 gives 31.
        const int side = int(diameter * self->devicePixelRatioF());
        picture_work::deliver(self, wait,
                              picture_work::decodeShown(OVHttpClient::takeBody(reply), QSize(side, side), Qt::KeepAspectRatioByExpanding, wait.renew()),
                              [shown](const picture_work::Shown &decoded) { shown(decoded.image); });
    });
}

QPixmap circle(const QImage &image, int diameter, qreal devicePixelRatio)
{
    const int side = int(diameter * devicePixelRatio);
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addEllipse(0, 0, side, side);
    p.setClipPath(path);
    // The picture's middle square, drawn straight into the circle: a photo
    // that is not square keeps its proportions, and the window's thread
    // spends the circle's pixels, not the picture's.
    const int edge = std::min(image.width(), image.height());
    // A 400 by 300 image has edge 300 and is read from x = 50, y = 0; a null image has edge 0 and
    // leaves the pixmap transparent.
    if (edge > 0)
        p.drawImage(QRect(0, 0, side, side), image, QRect((image.width() - edge) / 2, (image.height() - edge) / 2, edge, edge));
    p.end();
    // Set after painting: set earlier, it would make the painter scale coordinates that are
    // already device pixels.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace round_photo
