/*
 * Asks the platform's file-selection channel for one image and suspends until it replies, unless a
 * process-wide override is set, which then answers without touching the channel.
 */
#include "utils/file_picker.h"

#include "platform_channel.h"

#include <QJsonObject>

namespace {

FilePicker::Override &filePickerOverride()
{
    static FilePicker::Override pick;
    return pick;
}

} // namespace

void FilePicker::setOverride(Override pick) { filePickerOverride() = std::move(pick); }

QCoro::Task<std::optional<QString>> FilePicker::pickImage(QString title)
{
    if (filePickerOverride())
        co_return filePickerOverride()();
    const QJsonObject args{{QStringLiteral("title"), title}, {QStringLiteral("imagesOnly"), true}};
    const platform_channel::Reply reply =
        co_await platform_channel::call(QStringLiteral("orvanta/file_selection"), QStringLiteral("openFile"), args);
    // A failed call, a non-string result and an empty path all end as no file.
    if (!reply.ok() || !reply.result.isString() || reply.result.toString().isEmpty())
        co_return std::nullopt;
    co_return reply.result.toString();
}
