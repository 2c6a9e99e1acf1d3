#pragma once

#include <QPixmap>

class QByteArray;
class QImage;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

namespace round_photo {

// Account photos come from other hosts: a manager of their own, never the
// backend's client, so that nothing of the signed-in identity travels with
// them; its replies are held to the bounds of every reply (see
// OVHttpClient::boundedNetwork).
QNetworkAccessManager &network();

// Asks for a photo: read its bytes with OVHttpClient::takeBody.
QNetworkReply *fetch(const QNetworkRequest &request);

// Only a web address is fetched.
bool isFetchable(const QUrl &url);

// The photo in bytes decoded at what a circle of diameter logical pixels
// shows of it, at the given ratio; null when it does not decode.
QImage decode(const QByteArray &bytes, int diameter, qreal devicePixelRatio);

// The image cropped to a circle of diameter logical pixels, at the given ratio.
QPixmap circle(const QImage &image, int diameter, qreal devicePixelRatio);

} // namespace round_photo
