#include "utils/image_decode.h"

#include "utils/decode_deadline.h"
#include "utils/image_shrink.h"
#include "utils/picture_readers.h"
#include "utils/picture_structure.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageIOHandler>
#include <QMutex>
#include <QTransform>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace {

// A header's numbers can be any: what is counted from them stops here, far
// past every bound, where sums of it still fit in a qint64.
constexpr qint64 kCountedAtMost = qint64(1) << 40;

// What a picture of size takes at bits a pixel, its rows aligned as QImage keeps them.
qint64 imageBytes(QSize size, int bits)
{
    const qint64 row = pictureRowBytes(size.width(), bits);
    if (size.height() > 0 && row > kCountedAtMost / size.height())
        return kCountedAtMost;
    return row * size.height();
}

const char *formatNameOf(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Bmp: return "BMP";
    default: return "";
    }
}

// The picture libjpeg builds at eighths/8 of stored.
QSize jpegSizeAt(QSize stored, int eighths)
{
    return QSize(int((qint64(stored.width()) * eighths + 7) / 8), int((qint64(stored.height()) * eighths + 7) / 8));
}

// The least eighths that keep the picture libjpeg builds at least as large as target.
int jpegEighthsFor(QSize stored, QSize target)
{
    for (int eighths = 1; eighths < 8; ++eighths) {
        const QSize built = jpegSizeAt(stored, eighths);
        if (built.width() >= target.width() && built.height() >= target.height())
            return eighths;
    }
    return 8;
}

struct DecodePlan {
    QSize built;     // the picture the reader builds (a JPEG at its DCT scale)
    int eighths = 8; // a JPEG's scale
    qint64 cost = 0; // what the decode holds at its peak
};

// How the picture s describes is decoded at target (both as stored), and
// what that holds at its peak.
DecodePlan planDecode(const PictureStructure &s, QSize target, bool turned)
{
    const QSize stored = s.stored;
    const bool shrinking = target != stored;
    DecodePlan plan;
    plan.built = stored;
    if (s.format == PictureFormat::Jpeg && shrinking) {
        plan.eighths = jpegEighthsFor(stored, target);
        plan.built = jpegSizeAt(stored, plan.eighths);
    }
    plan.cost = s.working + s.coefficients;
    if (s.whole) {
        // Built whole at its own depth, then shrunk a band at a time.
        plan.cost += imageBytes(stored, s.bits) +
                     (shrinking ? imageBytes(target, 32) + kShrinkRowBytes * stored.width() : (s.bits == 32 ? 0 : imageBytes(target, 32)));
    } else if (plan.built != target) {
        // Its rows shrunk as they come: the picture shown, a row and the sums.
        plan.cost += imageBytes(target, 32) + imageBytes(QSize(plan.built.width(), 1), 32) + RowShrinker::sumBytes(target.width());
    } else {
        // As it is, made 32 bits a pixel where it is shown.
        plan.cost += imageBytes(target, s.bits) + (s.bits == 32 ? 0 : imageBytes(target, 32));
    }
    // The orientation is applied to a copy.
    if (turned)
        plan.cost += imageBytes(target, 32);
    return plan;
}

// The memory bound is shared by every decode of the process: decodes run side
// by side only while what their plans hold together stays within it; the
// next waits, in the order they came, until enough was given back. A plan is
// never more than the bound, so each one runs once those before it are done.
class DecodeMemory {
public:
    static DecodeMemory &shared()
    {
        static DecodeMemory memory;
        return memory;
    }

    // Waits for bytes; false when nobody wants the decode any more.
    bool take(qint64 bytes, const DecodeWanted &wanted)
    {
        QMutexLocker lock(&_mutex);
        const quint64 ticket = _nextTicket++;
        _waiting.push_back(ticket);
        while (_waiting.front() != ticket || _held + bytes > kDecodeBytes) {
            if (wanted && !wanted->load()) {
                _waiting.erase(std::find(_waiting.begin(), _waiting.end(), ticket));
                _changed.wakeAll();
                return false;
            }
            // Looked at again now and then: a dropped decode wakes nobody.
            _changed.wait(&_mutex, QDeadlineTimer(50));
        }
        _waiting.pop_front();
        _held += bytes;
        _changed.wakeAll();
        return true;
    }

    void give(qint64 bytes)
    {
        QMutexLocker lock(&_mutex);
        _held -= bytes;
        _changed.wakeAll();
    }

private:
    QMutex _mutex;
    QWaitCondition _changed;
    std::deque<quint64> _waiting;
    quint64 _nextTicket = 0;
    qint64 _held = 0;
};

class MemoryClaim {
public:
    MemoryClaim(qint64 bytes, const DecodeWanted &wanted) : _bytes(bytes), _taken(DecodeMemory::shared().take(bytes, wanted)) {}
    ~MemoryClaim()
    {
        if (_taken)
            DecodeMemory::shared().give(_bytes);
    }
    MemoryClaim(const MemoryClaim &) = delete;
    MemoryClaim &operator=(const MemoryClaim &) = delete;
    explicit operator bool() const { return _taken; }

private:
    qint64 _bytes;
    bool _taken;
};

// The file's bytes in memory: a buffer's own, a file mapped, or read whole.
class PictureData {
public:
    explicit PictureData(QIODevice *device)
    {
        if (auto *buffer = qobject_cast<QBuffer *>(device)) {
            _bytes = buffer->data();
        } else if (auto *file = qobject_cast<QFile *>(device); file && file->size() > 0 && (_mapped = file->map(0, file->size()))) {
            _file = file;
            _data = _mapped;
            _size = file->size();
            return;
        } else if (device) {
            const qint64 at = device->pos();
            device->seek(0);
            _bytes = device->readAll();
            device->seek(at);
        }
        _data = reinterpret_cast<const uchar *>(_bytes.constData());
        _size = _bytes.size();
    }
    ~PictureData()
    {
        if (_mapped)
            _file->unmap(_mapped);
    }
    PictureData(const PictureData &) = delete;
    PictureData &operator=(const PictureData &) = delete;

    const uchar *data() const { return _data; }
    qint64 size() const { return _size; }

private:
    QByteArray _bytes;
    QFile *_file = nullptr;
    uchar *_mapped = nullptr;
    const uchar *_data = nullptr;
    qint64 _size = 0;
};

// A scan states a scanner's resolution and a page's size at it; a camera
// states 72 dpi, or nothing.
bool isScan(const PictureStructure &s, QSize full)
{
    return s.dpi >= 150 && qMax(full.width(), full.height()) <= s.dpi * 18;
}

QString pictureSizeText(QSize size) { return QStringLiteral("%1 × %2 pixel").arg(size.width()).arg(size.height()); }

// The refusal of a picture too costly to show: its size, and advice that
// fits why. shrink: what each side would have to be shrunk by to fit.
PictureRefusal tooCostly(const PictureStructure &s, QSize full, PictureRefusal::Cost cost, double shrink)
{
    PictureRefusal refusal{PictureRefusal::Why::TooCostly, cost, full, {}};
    const bool slow = cost == PictureRefusal::Cost::Time;
    // A JPEG that its scans or its coding make slow, not its size: smaller
    // dimensions would not help, an ordinary JPEG would.
    if (slow && s.format == PictureFormat::Jpeg && (s.coefficients > 0 || s.arithmetic)) {
        const QString stored = s.coefficients > 0 ? QStringLiteral("αποθηκευμένο σε %1 διαδοχικές σαρώσεις (progressive)").arg(s.scans)
                                                  : QStringLiteral("με αριθμητική κωδικοποίηση");
        refusal.text = QStringLiteral("Η εικόνα (%1) θα αργούσε πολύ να ανοίξει: είναι JPEG %2. Αποθηκεύστε τη ξανά ως "
                                      "απλό JPEG από ένα πρόγραμμα εικόνων.")
                           .arg(pictureSizeText(full), stored);
        return refusal;
    }
    const QString opening = slow ? QStringLiteral("Η εικόνα θα αργούσε πολύ να ανοίξει") : QStringLiteral("Η εικόνα είναι πολύ μεγάλη για να ανοίξει");
    if (isScan(s, full)) {
        int dpi = 75;
        for (int step : {400, 300, 200, 150, 100})
            if (step <= s.dpi * shrink) {
                dpi = step;
                break;
            }
        refusal.text = QStringLiteral("%1: %2, σάρωση στα %3 dpi. Σαρώστε τη σε μικρότερη ανάλυση (π.χ. στα %4 dpi).")
                           .arg(opening, pictureSizeText(full))
                           .arg(s.dpi)
                           .arg(dpi);
        return refusal;
    }
    const auto side = [shrink](int pixels) { return qMax(100, int(pixels * shrink) / 100 * 100); };
    refusal.text = QStringLiteral("%1: %2. Αποθηκεύστε τη σε μικρότερες διαστάσεις (π.χ. %3).")
                       .arg(opening, pictureSizeText(full), pictureSizeText(QSize(side(full.width()), side(full.height()))));
    return refusal;
}

PictureRefusal unreadable(const PictureStructure &s, QSize full)
{
    const QString format = QString::fromLatin1(formatNameOf(s.format));
    if (!full.isValid())
        return {PictureRefusal::Why::Unreadable, PictureRefusal::Cost::None, full,
                QStringLiteral("Το αρχείο είναι εικόνα %1 που δεν διαβάζεται: είναι κατεστραμμένο ή δεν είναι "
                               "ολόκληρο.")
                    .arg(format)};
    return {PictureRefusal::Why::Unreadable, PictureRefusal::Cost::None, full,
            QStringLiteral("Η εικόνα (%1, %2) δεν διαβάστηκε: το αρχείο είναι κατεστραμμένο ή δεν είναι ολόκληρο.")
                .arg(pictureSizeText(full), format)};
}

// How Qt turns a picture for each EXIF orientation.
QImageIOHandler::Transformations turnOf(int orientation)
{
    switch (orientation) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

// The picture on device as the client would read it, before any reader has
// read it: its structure, its turn and its size as shown; a refusal when it
// is not to be read at all.
struct Inspected {
    PictureStructure s;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    QSize full;
    PictureRefusal refusal;
};

Inspected inspect(QIODevice *device)
{
    Inspected in;
    in.s = readPictureStructure(device);
    const PictureStructure &s = in.s;
    if (s.format == PictureFormat::None) {
        in.refusal = {PictureRefusal::Why::NotAPicture, PictureRefusal::Cost::None, {}, {}};
        return in;
    }
    if (s.format == PictureFormat::Other && s.otherName == QLatin1String("PDF")) {
        // A scanner's other usual format: no picture, but said what to do.
        in.refusal = {PictureRefusal::Why::NotAPicture, PictureRefusal::Cost::None, {},
                      QStringLiteral("Το αρχείο είναι PDF, όχι εικόνα. Σαρώστε το έγγραφο ξανά ως JPEG ή PNG.")};
        return in;
    }
    if (s.format == PictureFormat::Other) {
        in.refusal = {PictureRefusal::Why::OtherFormat, PictureRefusal::Cost::None, {},
                      QStringLiteral("Το αρχείο είναι εικόνα %1, μορφή που δεν ανοίγει εδώ. Αποθηκεύστε τη ως PNG ή "
                                     "JPEG.")
                          .arg(s.otherName)};
        return in;
    }
    in.full = s.stored;
    // Bytes that cannot be the picture they describe go to no reader.
    if (s.damaged || !s.stored.isValid() || s.stored.isEmpty()) {
        in.refusal = unreadable(s, s.stored.isValid() && !s.stored.isEmpty() ? s.stored : QSize());
        return in;
    }
    in.turn = turnOf(s.orientation);
    if (in.turn.testFlag(QImageIOHandler::TransformationRotate90))
        in.full = in.full.transposed();
    return in;
}

// image turned as the reader's orientation says, in the order Qt applies it.
QImage turnedAs(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn.testFlag(QImageIOHandler::TransformationMirror) || turn.testFlag(QImageIOHandler::TransformationFlip))
        image = image.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                               turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The size that shows a picture of full in bound; full when it is smaller.
QSize shownIn(QSize full, QSize bound, Qt::AspectRatioMode mode)
{
    if (!full.isValid() || full.isEmpty() || !bound.isValid() || bound.isEmpty())
        return full;
    const QSize scaled = full.scaled(bound, mode).expandedTo(QSize(1, 1));
    return qint64(scaled.width()) * scaled.height() < qint64(full.width()) * full.height() ? scaled : full;
}

// How a picture that does not fit the bound at target (as stored) fits it
// decoded smaller: a JPEG at the largest DCT scale below the one target
// takes that does, the picture as libjpeg builds it there; any other at the
// largest eighth of target that does. Nothing when none does.
std::optional<std::pair<QSize, DecodePlan>> smallerWithinBound(const PictureStructure &s, QSize target, bool turned)
{
    const bool jpeg = s.format == PictureFormat::Jpeg;
    for (int eighths = jpeg ? jpegEighthsFor(s.stored, target) - 1 : 7; eighths >= 1; --eighths) {
        const QSize smaller = jpeg ? jpegSizeAt(s.stored, eighths)
                                   : QSize(qMax(1, target.width() * eighths / 8), qMax(1, target.height() * eighths / 8));
        const DecodePlan plan = planDecode(s, smaller, turned);
        if (plan.cost <= kDecodeBytes)
            return std::make_pair(smaller, plan);
    }
    return std::nullopt;
}

ReadEnd readRows(const PictureStructure &s, const PictureData &data, const DecodePlan &plan, PictureRows &rows)
{
    switch (s.format) {
    case PictureFormat::Png: return readPngRows(data.data(), data.size(), rows);
    case PictureFormat::Jpeg: return readJpegRows(data.data(), data.size(), plan.eighths, plan.cost, rows);
    case PictureFormat::Gif: return readGifRows(data.data(), data.size(), rows);
    case PictureFormat::Bmp: return readBmpRows(data.data(), data.size(), rows);
    default: return ReadEnd::Damaged;
    }
}

// The inspected picture decoded at size (see readImageSizedBy); one too costly
// there decoded smaller when smallerWithin is set.
QImage decodeInspected(const Inspected &in, QIODevice *device, QSize size, PictureRefusal *refusal, bool smallerWithin,
                       const DecodeWanted &wanted)
{
    PictureRefusal ignored;
    PictureRefusal &why = refusal ? *refusal : ignored;
    why = in.refusal;
    if (why)
        return QImage();
    const QSize full = in.full;
    why.size = full;
    const bool smaller = size.isValid() && !size.isEmpty() && size != full && size.width() <= full.width() &&
                         size.height() <= full.height();
    const QSize shown = smaller ? size : full;
    // The reader works on the picture as stored, before it is turned.
    const bool across = in.turn.testFlag(QImageIOHandler::TransformationRotate90);
    const bool turned = in.turn != QImageIOHandler::TransformationNone;
    QSize target = across ? shown.transposed() : shown;
    DecodePlan plan = planDecode(in.s, target, turned);
    if (plan.cost > kDecodeBytes && smallerWithin) {
        if (const auto fits = smallerWithinBound(in.s, target, turned)) {
            target = fits->first;
            plan = fits->second;
        }
    }
    // A header that already shows the decode cannot fit is refused at once.
    if (plan.cost > kDecodeBytes) {
        why = tooCostly(in.s, full, PictureRefusal::Cost::Memory, std::sqrt(0.9 * double(kDecodeBytes) / double(plan.cost)));
        return QImage();
    }
    const PictureRefusal dropped{PictureRefusal::Why::Dropped, PictureRefusal::Cost::None, full, {}};
    const MemoryClaim claim(plan.cost, wanted);
    if (!claim) {
        why = dropped;
        return QImage();
    }
    const PictureData data(device);
    DecodeDeadline deadline(decodeTimeBound(), wanted);
    PictureRows rows(target, plan.cost, deadline);
    const ReadEnd end = readRows(in.s, data, plan, rows);
    QImage image = end == ReadEnd::Read ? rows.finish() : QImage();
    if (deadline.stopped() == DecodeDeadline::Stop::Dropped) {
        why = dropped;
        return QImage();
    }
    if (deadline.stopped() == DecodeDeadline::Stop::Time) {
        // What was done in its time tells what would fit in it.
        why = tooCostly(in.s, full, PictureRefusal::Cost::Time, std::sqrt(0.9 * qBound(0.02, deadline.done(), 1.0)));
        return QImage();
    }
    if (end == ReadEnd::TooLarge || rows.refused()) {
        why = tooCostly(in.s, full, PictureRefusal::Cost::Memory, 0.7);
        return QImage();
    }
    if (image.isNull()) {
        why = unreadable(in.s, full);
        return image;
    }
    return turnedAs(std::move(image), in.turn);
}

} // namespace

QString previewLeftOutText(const PictureRefusal &refusal)
{
    const QString picture = refusal.size.isValid() ? QStringLiteral("η εικόνα (%1)").arg(pictureSizeText(refusal.size))
                                                   : QStringLiteral("η εικόνα");
    if (refusal.cost == PictureRefusal::Cost::Time)
        return QStringLiteral("Χωρίς προεπισκόπηση: %1 θα χρειαζόταν πολύ χρόνο για να εμφανιστεί.").arg(picture);
    return QStringLiteral("Χωρίς προεπισκόπηση: %1 χρειάζεται για να εμφανιστεί περισσότερη μνήμη από όση "
                          "διατίθεται.")
        .arg(picture);
}

QSize imageSizeOf(QIODevice *device)
{
    const Inspected in = inspect(device);
    return in.refusal ? QSize() : in.full;
}

QSize imageSizeOf(const QByteArray &bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return imageSizeOf(&source);
}

QImage readImageSizedBy(QIODevice *device, const std::function<QSize(QSize)> &sizeFor, PictureRefusal *refusal,
                        const DecodeWanted &wanted)
{
    const Inspected in = inspect(device);
    return decodeInspected(in, device, in.refusal ? QSize() : sizeFor(in.full), refusal, false, wanted);
}

QImage decodeImageAtSize(QIODevice *device, QSize bound, Qt::AspectRatioMode mode, PictureRefusal *refusal, const DecodeWanted &wanted)
{
    const Inspected in = inspect(device);
    return decodeInspected(in, device, shownIn(in.full, bound, mode), refusal, true, wanted);
}

QImage decodeImageAtSize(const QByteArray &bytes, QSize bound, Qt::AspectRatioMode mode, PictureRefusal *refusal,
                         const DecodeWanted &wanted)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    return decodeImageAtSize(&source, bound, mode, refusal, wanted);
}
