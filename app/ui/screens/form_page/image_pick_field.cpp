#include "ui/screens/form_page/image_pick_field.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/view_model/ov_picked_picture.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/file_picker.h"
#include "utils/snackbar_service.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <qcorofuture.h>

const QString ImagePickField::kNotAnImage = QStringLiteral("Το αρχείο δεν είναι έγκυρη εικόνα.");
const QString ImagePickField::kNoImage = QStringLiteral("Δεν έχετε επιλέξει εικόνα.");
const QString ImagePickField::kOpening = QStringLiteral("Η εικόνα ανοίγει…");

struct ImagePickField::Opened {
    std::optional<service::UploadFile> file;
    QString failure; // why the file was not taken at all
    picture_work::Shown shown;
};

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

const std::optional<service::UploadFile> &ImagePickField::pickedFile() const
{
    static const std::optional<service::UploadFile> none;
    return _opening.waiting() ? none : _file;
}

void ImagePickField::clear()
{
    _opening.drop();
    _growing.drop();
    _file.reset();
    _decoded = QImage();
    _keptNote.clear();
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
    co_await setPicked(*path);
}

QCoro::Task<bool> ImagePickField::setPicked(QString path)
{
    QPointer<ImagePickField> self(this);
    const DecodeWanted wanted = _opening.renew();
    _growing.drop();
    _note->setText(kOpening);
    _note->show();
    const QSize bound = decodeBound();
    // A named future, not a temporary, is what is awaited.
    QFuture<Opened> reading = picture_work::run([path, bound, wanted] {
        // Its size is looked at before any of it is read: a file an upload
        // would refuse is refused here, where it was picked.
        Opened got;
        try {
            got.file = readPickedPicture(path);
        } catch (const OVFailure &failure) {
            got.failure = failure.message();
            return got;
        }
        got.shown = picture_work::shownNow(got.file->bytes, bound, Qt::KeepAspectRatio, wanted);
        return got;
    });
    Opened opened = co_await reading;
    if (!self || !self->_opening.isCurrent(wanted))
        co_return false;
    self->_opening.settle();
    const bool kept = self->takeOpened(path, std::move(opened));
    Q_EMIT self->pickSettled();
    co_return kept;
}

bool ImagePickField::takeOpened(const QString &path, Opened opened)
{
    const PictureRefusal &refusal = opened.shown.refusal;
    // The page sends the file without decoding it: only its preview is too costly.
    const bool withoutPreview = refusal.why == PictureRefusal::Why::TooCostly;
    if (!opened.failure.isEmpty() || (opened.shown.image.isNull() && !withoutPreview)) {
        showKept();
        SnackbarService::show(!opened.failure.isEmpty() ? opened.failure
                              : refusal.why == PictureRefusal::Why::NotAPicture && refusal.text.isEmpty() ? kNotAnImage
                                                                                                            : refusal.text);
        return false;
    }
    _file = std::move(opened.file);
    _decoded = opened.shown.image;
    // The bytes stay as picked: their whole width was measured once.
    _wholeWidth = opened.shown.full.width();
    _keptNote = withoutPreview ? noPreviewText(refusal) : QString();
    showKept();
    Q_EMIT picked(path);
    return true;
}

void ImagePickField::showKept()
{
    const bool withoutPreview = _file && _decoded.isNull();
    _note->setText(_keptNote);
    _note->setVisible(withoutPreview);
    _preview->setVisible(_file && !withoutPreview);
    if (withoutPreview)
        _preview->clear();
    else if (_file)
        showDecoded();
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

QSize ImagePickField::decodeBound() const { return QSize(deviceRoom(), QWIDGETSIZE_MAX); }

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
    // Grown past what was decoded of a wider picture: decoded again, the
    // picture there is shown until then.
    if (deviceRoom() > _decoded.width() && _decoded.width() < _wholeWidth) {
        picture_work::deliver(this, _growing, picture_work::decodeShown(_file->bytes, decodeBound(), Qt::KeepAspectRatio, _growing.renew()),
                              [this](const picture_work::Shown &again) {
                                  if (again.image.width() <= _decoded.width())
                                      return;
                                  _decoded = again.image;
                                  showDecoded();
                              });
    }
    showDecoded();
}

#include "moc_image_pick_field.cpp"
