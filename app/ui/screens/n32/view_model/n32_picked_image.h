#pragma once

#include "ui/screens/n32/models/n32_records.h"
#include "utils/image_decode.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace n32 {

// Wider images are taken at this width, their height in proportion.
constexpr int kPickedImageMaxWidth = 1024;

// A picked image file read into what its slot keeps (on the decoders'
// threads: utils/picture_work.h): decoded with its
// orientation applied; wider than the limit, decoded at the limit's width
// and re-encoded (a ".png" name stays PNG, anything else becomes JPEG at
// quality 90); otherwise the file's own bytes, read once, the same that were
// decoded. Nothing when it is no picture; a file that cannot be read, or
// whose bytes to be sent are more than an upload takes, throws an OVFailure
// that names it (and, for its size, says what to do), and a picture that is
// not decoded (its format, its cost, a damaged file) one that says why, with
// its size. A large file of a wide
// picture is taken: only its re-encoding is sent.
// wanted cleared stops the decode: nothing is taken.
std::optional<N32PickedFile> readPickedImage(const QString &path, const DecodeWanted &wanted = {});
std::optional<N32PickedFile> preparePickedImage(const QByteArray &bytes, const QString &fileName, const DecodeWanted &wanted = {});

} // namespace n32
