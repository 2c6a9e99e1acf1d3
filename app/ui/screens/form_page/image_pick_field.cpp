#include "ui/screens/form_page/image_pick_field.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/view_model/ov_picked_picture.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/file_picker.h"
#include "utils/image_decode.h"
#include "utils/snackbar_service.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

const QString ImagePickField::kNotAnImage = QStringLiteral("Το αρχείο δεν είναι έγκυρη εικόνα.");
const QString ImagePickField::kNoImage = QStringLiteral("Δεν έχετε επιλέξει εικόνα.");

QString ImagePickField::noPreviewText(const PictureRefusal &refusal)
{
    return previewLeftOutText(refusal) + QStringLiteral(" Θα σταλεί όπως είναι.");
}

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
    _note = new QLabel(this);
    _note->setTextFormat(Qt::PlainText);
    _note->setObjectName(QStringLiteral("pickedImageNote"));
    _note->setWordWrap(true);
    _note->hide();
    col->addWidget(_note);
    connect(_button, &QToolButton::clicked, this, [this] { pick(); });
}

void ImagePickField::clear()
{
    _file.reset();
    _decoded = QImage();
    _preview->clear();
    _preview->hide();
    _note->hide();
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
    // Its size is looked at before any of it is read: a file an upload would
    // refuse is refused here, where it was picked.
    service::UploadFile file;
    try {
        file = readPickedPicture(path);
    } catch (const OVFailure &failure) {
        SnackbarService::show(failure.message());
        return false;
    }
    PictureRefusal refusal;
    const QImage image = decodeFor(file.bytes, &refusal);
    // The page sends the file without decoding it: only its preview is too costly.
    const bool withoutPreview = refusal.why == PictureRefusal::Why::TooCostly;
    if (image.isNull() && !withoutPreview) {
        SnackbarService::show(refusal.why == PictureRefusal::Why::NotAPicture ? kNotAnImage : refusal.text);
        return false;
    }
    _file = std::move(file);
    _decoded = image;
    // The bytes stay as picked: their whole width is measured once.
    _wholeWidth = imageSizeOf(_file->bytes).width();
    _note->setVisible(withoutPreview);
    _preview->setVisible(!withoutPreview);
    if (withoutPreview) {
        _preview->clear();
        _note->setText(noPreviewText(refusal));
    } else {
        showDecoded();
    }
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

QImage ImagePickField::decodeFor(const QByteArray &bytes, PictureRefusal *refusal) const
{
    return decodeImageAtSize(bytes, QSize(deviceRoom(), QWIDGETSIZE_MAX), Qt::KeepAspectRatio, refusal);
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
    if (!_file || _decoded.isNull())
        return;
    // Grown past what was decoded of a wider picture: decoded again.
    if (deviceRoom() > _decoded.width() && _decoded.width() < _wholeWidth) {
        const QImage again = decodeFor(_file->bytes);
        if (again.width() > _decoded.width())
            _decoded = again;
    }
    showDecoded();
}

#include "moc_image_pick_field.cpp"
