#include "core/utils/file_utils.h"

#include "core/clock.h"
#include "core/logger/logger_manager.h"
#include "core/mime_type_extension.h"
#include "core/utils/base64_content.h"
#include "core/utils/data_uri.h"
#include "core/utils/download_file_name.h"
#include "core/utils/download_promise.h"
#include "core/utils/download_target.h"
#include "core/utils/download_worker.h"
#include "core/utils/http_download.h"
#include "platform/platform.h"

#include <QNetworkAccessManager>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Asks for the storage permission when it is not granted yet. False when the
// promise has been refused.
bool hasStoragePermission(const DownloadPromise &promise)
{
    using Status = Platform::PermissionStatus;
    Platform &platform = Platform::instance();
    if (platform.storagePermissionStatus() == Status::granted)
        return true;
    const Status answer = platform.requestStoragePermission();
    QString message;
    switch (answer) {
    case Status::granted:
        return true;
    case Status::denied:
        message = u"用户拒绝了存储权限请求"_s;
        break;
    case Status::permanentlyDenied:
        message = u"用户永久拒绝了存储权限请求"_s;
        break;
    default:
        message = u"存储权限请求状态未知: "_s + Platform::permissionStatusName(answer);
        break;
    }
    LoggerManager().error(message);
    promise.refuse(-2, message);
    return false;
}

// Writes decoded content under `name` (or `fallbackName` when nothing of it
// is usable) and finishes the promise.
void save(const DownloadPromise &promise, const QString &name, const QString &fallbackName,
          const std::function<bool(QIODevice &, QString *)> &writeContent)
{
    DownloadTarget target(DownloadFileName::forSaving(name, fallbackName));
    QString error;
    if (!target.open(&error) || !writeContent(target.device(), &error) || !target.commit(&error)) {
        promise.fail(error);
        return;
    }
    promise.succeed(target.path());
}

void saveBase64(const DownloadPromise &promise, const QString &content, const QString &filename)
{
    LoggerManager().info(u"处理 base64 数据"_s);
    if (!Base64Content::isValid(content)) {
        promise.fail(u"Invalid Base64 data"_s);
        return;
    }
    save(promise, filename, FileUtils::defaultFileName(), [&content](QIODevice &out, QString *error) {
        return Base64Content::writeDecoded(content, out, error);
    });
}

void saveDataUri(const DownloadPromise &promise, const QString &url, const QString &filename)
{
    LoggerManager().info(u"处理 data URI"_s);
    QString error;
    const std::optional<DataUri> uri = DataUri::parse(url, &error);
    if (!uri) {
        promise.fail(error);
        return;
    }
    const QString generated =
        FileUtils::defaultFileName(MimeTypeExtension::instance().mimeTypeToExtension(uri->mimeType()));
    QString name = filename;
    if (name.isEmpty()) {
        name = generated;
        LoggerManager().info(u"未提供文件名，根据 MIME 类型 "_s + uri->mimeType() + u" 生成文件名: "_s + name);
    }
    save(promise, name, generated,
         [&uri](QIODevice &out, QString *error) { return uri->writeContent(out, error); });
}

} // namespace

QFuture<QString> FileUtils::downloadFile(const QString &url, const QString &filename, bool isBase64)
{
    DownloadPromise promise;
    DownloadWorker &worker = DownloadWorker::instance();
    worker.run([&worker, promise, url, filename, isBase64] {
        if (!hasStoragePermission(promise))
            return;
        if (isBase64) {
            saveBase64(promise, url, filename);
        } else if (url.startsWith(u"data:"_s, Qt::CaseInsensitive)) {
            saveDataUri(promise, url, filename);
        } else {
            worker.runWithNetwork([promise, url, filename](QNetworkAccessManager *network) {
                (new HttpDownload(network, url, filename, promise, network->parent()))->start();
            });
        }
    });
    return promise.future();
}

QFuture<QString> FileUtils::getDefaultDestinationDirectory()
{
    return DownloadWorker::instance().run(&DownloadTarget::defaultDestinationDirectory);
}

QString FileUtils::defaultFileName(const QString &extension)
{
    return u"download_"_s + QString::number(Clock::nowMsecs()) + extension;
}

QString FileUtils::subFolderFor(const QString &fileName)
{
    const bool backup = fileName.endsWith(u".brontavi_data"_s) || fileName.endsWith(u".brontavi_image"_s);
    return backup ? u"BrontaviBackup"_s : u"BrontaviDownload"_s;
}
