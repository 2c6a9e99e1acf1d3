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
    QImageReader reader(path);
    const QSize full = imageSizeOf(reader);
    if (!reader.canRead() || !full.isValid() || full.isEmpty()) {
        SnackbarService::show(kNotAnImage);
        return false;
    }
    // Decoded once, at the width there is room for: the field's own, less a
    // vertical scroll bar, which the picture is likely to bring.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int width = qMax(120, this->width() - bar);
    const QImage image = decodeImageAtSize(reader, QSize(width, QWIDGETSIZE_MAX));
    if (image.isNull()) {
        SnackbarService::show(kNotAnImage);
        return false;
    }
    _path = path;
    _preview->setPixmap(QPixmap::fromImage(image));
    _preview->setFixedHeight(image.height());
    _preview->show();
    Q_EMIT picked(path);
    return true;
}

#include "moc_image_pick_field.cpp"
