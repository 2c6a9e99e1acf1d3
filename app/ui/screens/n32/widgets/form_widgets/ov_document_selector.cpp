/*
 * Draws the card of one document slot: a title with a folder button, a coloured status line and a
 * picture preview. setState is the way in: it passes the status on, lets kindFor choose what the
 * preview shows and hands over the matching bytes. The preview starts a decode only for a
 * different buffer or a larger box, and the result arrives later through a callback. showDecoded
 * then settles which of picture, spinner, note and icon is seen, and paintEvent draws the picture
 * or the grey ground.
 */
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/screens/n32/view_model/n32_picked_image.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kN32PreviewGrey300 = QColor::fromRgba(0xFFE0E0E0);
const QColor kN32PreviewGrey700 = QColor::fromRgba(0xFF616161);

} // namespace

OVStatus::OVStatus(QWidget *parent) : QLabel(parent)
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    setFont(f);
    setStatus(OVStatusValue::unknown);
}

QString OVStatus::textOf(OVStatusValue value)
{
    switch (value) {
    case OVStatusValue::processing:
        return QStringLiteral("Υπό Επεξεργασία...");
    case OVStatusValue::accepted:
        return QStringLiteral("Αποδεκτό");
    case OVStatusValue::warning:
        return QStringLiteral("Χωρίς Αυτόματη Αναγνώριση");
    case OVStatusValue::unknown:
        break;
    }
    // An unknown status has no words, so the line is blank.
    return {};
}

QColor OVStatus::colourOf(OVStatusValue value)
{
    switch (value) {
    case OVStatusValue::processing:
        return OVColors::grey();
    // A warning has the same green as an accepted document; only the words tell them apart.
    case OVStatusValue::accepted:
    case OVStatusValue::warning:
        return OVColors::green700();
    case OVStatusValue::unknown:
        break;
    }
    return OVColors::blue();
}

void OVStatus::setStatus(OVStatusValue value)
{
    _value = value;
    setText(textOf(value));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colourOf(value));
    setPalette(p);
}

N32DocumentPreview::N32DocumentPreview(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *centre = new QVBoxLayout(this);
    _spinner = new OVLoadingIndicator(this);
    _icon = new QLabel(this);
    _icon->setTextFormat(Qt::PlainText);
    _icon->setPixmap(OVIcons::icon(QStringLiteral("description"), kN32PreviewGrey700, 50).pixmap(50, 50));
    _note = new QLabel(this);
    _note->setObjectName(QStringLiteral("n32PreviewNote"));
    _note->setTextFormat(Qt::PlainText);
    _note->setWordWrap(true);
    _note->setAlignment(Qt::AlignCenter);
    QFont small = _note->font();
    small.setPixelSize(12);
    _note->setFont(small);
    QPalette ink = _note->palette();
    ink.setColor(QPalette::WindowText, kN32PreviewGrey700);
    _note->setPalette(ink);
    centre->addWidget(_spinner, 0, Qt::AlignCenter);
    centre->addWidget(_icon, 0, Qt::AlignCenter);
    centre->addWidget(_note);
    // Sets the visibility of the three children at once, so a card that has had no state yet shows
    // the grey box with the icon alone.
    display(N32PreviewKind::placeholder, {});
}

// Processing outranks both pictures, and a picked file outranks the stored one. An accepted slot
// holding both gives picked; once the pick is gone the same slot gives stored, and with neither it
// gives placeholder.
N32PreviewKind N32DocumentPreview::kindFor(OVStatusValue status, const std::optional<QByteArray> &stored,
                                           const std::optional<N32PickedFile> &picked)
{
    if (status != OVStatusValue::processing && stored && !picked)
        return N32PreviewKind::stored;
    if (status != OVStatusValue::processing && picked)
        return N32PreviewKind::picked;
    return status == OVStatusValue::processing ? N32PreviewKind::spinner : N32PreviewKind::placeholder;
}

// Pictures are compared by buffer address and size, not by content, so a refresh with an unchanged
// slot costs nothing however large the scan is. _bytes shares the buffer and keeps it alive, so
// its address cannot be reused for another picture meanwhile. Equal bytes in a different buffer
// are decoded again.
void N32DocumentPreview::display(N32PreviewKind kind, const QByteArray &bytes)
{
    _kind = kind;
    const bool image = kind == N32PreviewKind::stored || kind == N32PreviewKind::picked;
    if (!image) {
        _wait.drop();
        _pixmap = QPixmap();
        // Forgetting the bytes makes the same picture count as new when it returns after a
        // spinner, so it is decoded again.
        _bytes = QByteArray();
        _decodedFor = QSize();
        _note->clear();
    } else if (bytes.constData() != _bytes.constData() || bytes.size() != _bytes.size()) {
        // Another picture: the one before goes at once.
        _pixmap = QPixmap();
        _note->clear();
        _bytes = bytes;
        decode();
    }
    showDecoded();
}

void N32DocumentPreview::showDecoded()
{
    // Bytes that do not decode show the grey box, with why where there is a
    // picture in them.
    _spinner->setVisible(_kind == N32PreviewKind::spinner || (_pixmap.isNull() && decoding()));
    // The icon's line below reads the state just given to the spinner and the note, so it has to
    // come last. It asks isVisibleTo and isHidden because isVisible would be false for all of them
    // until the window is shown.
    _note->setVisible(!_bytes.isEmpty() && _pixmap.isNull() && !_note->text().isEmpty());
    _icon->setVisible(!_spinner->isVisibleTo(this) && _pixmap.isNull() && _note->isHidden());
    update();
}

QSize N32DocumentPreview::box() const
{
    // The widget before its first layout is no guide: a card is seldom
    // narrower than this.
    const QSize shown(qMax(width(), 320), height());
    return shown * devicePixelRatioF();
}

void N32DocumentPreview::decode()
{
    // Noted before the work starts, so a resize during the decode starts another one only if the
    // box has outgrown this size.
    _decodedFor = box();
    picture_work::deliver(this, _wait, picture_work::decodeShown(_bytes, _decodedFor, Qt::KeepAspectRatioByExpanding, _wait.renew()),
                          [this](const picture_work::Shown &shown) {
                              // A picture that is too costly gets a text about being left out, and
                              // bytes that are no picture get none, which lets the icon show
                              // instead. Other refusals show their own text. When there is an
                              // image the note stays hidden, because showDecoded wants a null
                              // pixmap for it.
                              const PictureRefusal &refusal = shown.refusal;
                              _pixmap = QPixmap::fromImage(shown.image);
                              // The document stays as it is stored: only its preview is left out.
                              _note->setText(refusal.why == PictureRefusal::Why::TooCostly ? previewLeftOutText(refusal)
                                             : refusal.why == PictureRefusal::Why::NotAPicture ? QString()
                                                                                                : refusal.text);
                              showDecoded();
                              Q_EMIT decodeSettled();
                          });
}

void N32DocumentPreview::resizeEvent(QResizeEvent *)
{
    // Grown past what was decoded: decoded again at the new size.
    const QSize wanted = box();
    // Decoded for 400 x 200, a box of 500 x 200 decodes again, while one of 350 x 200 keeps the
    // picture and scales it down when painting. The old picture stays on screen meanwhile, since
    // _pixmap is not cleared here.
    if (!_bytes.isEmpty() && (wanted.width() > _decodedFor.width() || wanted.height() > _decodedFor.height())) {
        decode();
        showDecoded();
    }
}

void N32DocumentPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (_pixmap.isNull()) {
        p.fillRect(rect(), kN32PreviewGrey300);
        return;
    }
    // Cover: scale to fill both sides and centre the overflow.
    const QSize fill = _pixmap.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // A 400 x 400 picture in a 300 x 200 widget is scaled to 300 x 300 and drawn from (0, -50), so
    // 50 pixels are cut off at the top and at the bottom.
    const QRect target(QPoint((width() - fill.width()) / 2, (height() - fill.height()) / 2), fill);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.drawPixmap(target, _pixmap);
}

OVDocumentSelector::OVDocumentSelector(const QString &title, std::function<void()> pick, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("n32DocumentCard"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The sheet
    // selects by object name, so the children do not take on the white, rounded look.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#n32DocumentCard { background: white; border-radius: 12px; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 8, 12, 12);
    auto *row = new QHBoxLayout;
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    QFont f = _title->font();
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    _title->setFont(f);
    _folder = ovIconButton(QStringLiteral("folder_open"), OVColors::primary(), 24, this);
    // The card keeps the callback inside this connection. It is tested first because calling an
    // empty std::function throws.
    connect(_folder, &QToolButton::clicked, this, [pick = std::move(pick)] {
        if (pick)
            pick();
    });
    row->addWidget(_title, 1);
    row->addWidget(_folder);
    col->addLayout(row);
    _status = new OVStatus(this);
    col->addWidget(_status);
    _preview = new N32DocumentPreview(this);
    col->addWidget(_preview);
}

void OVDocumentSelector::setState(bool enabled, const std::optional<QByteArray> &stored,
                                  const std::optional<N32PickedFile> &picked, OVStatusValue status)
{
    _folder->setEnabled(enabled);
    _status->setStatus(status);
    const N32PreviewKind kind = N32DocumentPreview::kindFor(status, stored, picked);
    // Each optional is dereferenced only for the kind that kindFor returns when that optional is
    // filled.
    _preview->display(kind, kind == N32PreviewKind::stored ? *stored : kind == N32PreviewKind::picked ? picked->bytes : QByteArray());
}

#include "moc_ov_document_selector.cpp"
