#pragma once

#include <QPixmap>

#include <functional>

class QByteArray;
class QImage;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;
class PictureWait;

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

// The photo at request fetched, then decoded off the window's thread at what
// a circle of diameter logical pixels shows of it on owner's screen, and
// given to shown on owner's thread: null when no photo came (a failure,
// another status than 200) or it does not decode. Never when owner went
// away, or asked for another through wait first.
void load(QWidget *owner, PictureWait &wait, const QNetworkRequest &request, int diameter, std::function<void(const QImage &)> shown);

// The image cropped to a circle of diameter logical pixels, at the given ratio.
QPixmap circle(const QImage &image, int diameter, qreal devicePixelRatio);

} // namespace round_photo
