/*
 * Answers "openFile" calls by running a file dialog and returning the chosen path, or null when
 * the user cancels or the choice is refused. The dialog runs inside the handler, so the call is
 * answered only once it closes. The folder of the last accepted file is shared by all calls in the
 * process and decides where the next dialog starts.
 */
#include "file_selection.h"

#include "method_channel.h"

#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QJsonObject>

namespace orv::file_selection {

// Goes by the last suffix alone, in any case: photo.JPG passes, photo.png.txt does not.
bool isImageFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("png");
}

QString nameFilter(bool imagesOnly)
{
    // An empty filter leaves the dialog unrestricted.
    return imagesOnly ? QStringLiteral("Images (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)") : QString();
}

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString startFolder()
{
    // The remembered folder may have been removed since, so it is checked again on each use.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

std::optional<QString> openFile(const QString &title, bool imagesOnly)
{
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startFolder(),
                                                      nameFilter(imagesOnly));
    if (path.isEmpty())
        return std::nullopt;
    // The dialog lets a user type any name: the request's restriction holds anyway.
    if (imagesOnly && !isImageFile(path))
        return std::nullopt;
    // Reached only by an accepted file: a cancelled or refused choice leaves the start folder
    // unchanged.
    lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

} // namespace orv::file_selection

extern "C" void OrvFileSelectionPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    auto *channel = orv::plugin::openChannel(registrar, QStringLiteral("orvanta/file_selection"));
    if (!channel)
        return;
    channel->setHandler([](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
        if (call.method != QLatin1String("openFile")) {
            result->notImplemented();
            return;
        }
        const QJsonObject args = call.args.toObject();
        const auto path = orv::file_selection::openFile(args.value(QStringLiteral("title")).toString(),
                                                        args.value(QStringLiteral("imagesOnly")).toBool());
        result->success(path ? QJsonValue(*path) : QJsonValue(QJsonValue::Null));
    });
}
