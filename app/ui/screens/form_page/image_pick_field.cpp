#include "ui/screens/form_page/image_pick_field.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/file_picker.h"
#include "utils/image_decode.h"
#include "utils/snackbar_service.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

const QString ImagePickField::kNotAnImage = QStringLiteral("Το αρχείο δεν είναι έγκυρη εικόνα.");
const QString ImagePickField::kNoImage = QStringLiteral("Δεν έχετε επιλέξει εικόνα.");

ImagePickField::ImagePickField(QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Επιλογή εικόνας από:"), this);
    caption->setTextFormat(Qt::PlainText);
    row->addWidget(caption);
    _button = ovIconButton(QStringLiteral("folder"), OVColors::kitBlue(), 32, this);
    _button->setToolTip(QStringLiteral("Αρχείο"));
    _button->setFocusPolicy(Qt::TabFocus);
    row->addWidget(_button);
    row->addStretch(1);
    col->addLayout(row);
    _preview = new QLabel(this);
    _preview->setTextFormat(Qt::PlainText);
    _preview->setObjectName(QStringLiteral("pickedImage"));
    _preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The picture never makes the form wider than its view.
    _preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _preview->hide();
    col->addWidget(_preview);
    connect(_button, &QToolButton::clicked, this, [this] { pick(); });
}

void ImagePickField::clear()
{
    _path.reset();
    _decoded = QImage();
    _preview->clear();
    _preview->hide();
}

QCoro::Task<> ImagePickField::pick()
{
    QPointer<ImagePickField> self(this);
    const std::optional<QString> path = co_await FilePicker::pickImage(QStringLiteral("Επιλογή εικόνας"));
    if (!self || !path)
        co_return;
    setPicked(*path);
}

bool ImagePickField::setPicked(const QString &path)
{
    int wholeWidth = 0;
    QSize tooLarge;
    const QImage image = decodeFor(path, &wholeWidth, &tooLarge);
    if (image.isNull()) {
        SnackbarService::show(tooLarge.isValid() ? imageTooLargeText(tooLarge) : kNotAnImage);
        return false;
    }
    _path = path;
    _decoded = image;
    _wholeWidth = wholeWidth;
    showDecoded();
    _preview->show();
    Q_EMIT picked(path);
    return true;
}

int ImagePickField::room() const
{
    // The field's own width, less a vertical scroll bar, which the picture
    // is likely to bring.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return qMax(120, width() - bar);
}

int ImagePickField::deviceRoom() const
{
    return qRound(room() * devicePixelRatioF());
}

QImage ImagePickField::decodeFor(const QString &path, int *wholeWidth, QSize *tooLarge) const
{
    QImageReader reader(path);
    const QSize full = imageSizeOf(reader);
    if (!reader.canRead() || !full.isValid() || full.isEmpty())
        return QImage();
    *wholeWidth = full.width();
    return decodeImageAtSize(reader, QSize(deviceRoom(), QWIDGETSIZE_MAX), Qt::KeepAspectRatio, tooLarge);
}

void ImagePickField::showDecoded()
{
    // As wide as the room, or the picture's own pixels when they are fewer,
    // drawn with every device pixel the picture has. Narrower room: the
    // picture decoded for a wider one, scaled down.
    const int width = qMin(room(), _wholeWidth);
    const int pixels = qMin(deviceRoom(), _wholeWidth);
    QImage shown = _decoded.width() > pixels ? _decoded.scaledToWidth(pixels, Qt::SmoothTransformation) : _decoded;
    const qreal ratio = qreal(shown.width()) / qMax(1, width);
    shown.setDevicePixelRatio(ratio);
    _preview->setPixmap(QPixmap::fromImage(shown));
    _preview->setFixedHeight(qCeil(shown.height() / ratio));
}

void ImagePickField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!_path)
        return;
    // Grown past what was decoded of a wider picture: decoded again.
    if (deviceRoom() > _decoded.width() && _decoded.width() < _wholeWidth) {
        int wholeWidth = 0;
        const QImage again = decodeFor(*_path, &wholeWidth);
        if (again.width() > _decoded.width()) {
            _decoded = again;
            _wholeWidth = wholeWidth;
        }
    }
    showDecoded();
}

#include "moc_image_pick_field.cpp"
