#include "core/download/file_utils.h"

#include "core/download/robot_data_files.h"

#include "core/clock.h"
#include "core/logger/logger_manager.h"
#include "core/download/mime_type_extension.h"
#include "core/download/base64_content.h"
#include "core/download/data_uri.h"
#include "core/download/download_file_name.h"
#include "core/download/download_promise.h"
#include "core/download/download_target.h"
#include "core/download/download_worker.h"
#include "core/download/http_download.h"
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
    using Reason = DownloadFailure::Reason;
    DownloadFailure failure;
    switch (answer) {
    case Status::granted:
        return true;
    case Status::denied:
        failure = {Reason::storageDenied, u"用户拒绝了存储权限请求"_s};
        break;
    case Status::permanentlyDenied:
        failure = {Reason::storagePermanentlyDenied, u"用户永久拒绝了存储权限请求"_s};
        break;
    default: {
        const QString state = Platform::permissionStatusName(answer);
        failure = {Reason::storageUnknown, u"存储权限请求状态未知: "_s + state, state};
        break;
    }
    }
    LoggerManager().error(failure.text);
    promise.refuse(-2, failure.text, failure);
    return false;
}

// Writes decoded content under `name` (or `fallbackName` when nothing of it
// is usable) and finishes the promise.
void save(const DownloadPromise &promise, const QString &name, const QString &fallbackName,
          const std::function<bool(QIODevice &, QString *)> &writeContent)
{
    DownloadTarget target(DownloadFileName::forSaving(name, fallbackName));
    DownloadFailure failure;
    if (!target.open(&failure)) {
        promise.fail(failure);
        return;
    }
    QString error;
    if (!writeContent(target.device(), &error)) {
        promise.fail(target.writeFailure(error, error));
        return;
    }
    // Cancelled meanwhile: nothing under the final name (the temporary file
    // goes with the target).
    if (promise.isCanceled())
        return;
    if (!target.commit(&failure)) {
        promise.fail(failure);
        return;
    }
    promise.succeed(target.path());
}

void saveBase64(const DownloadPromise &promise, const QString &content, const QString &filename)
{
    LoggerManager().info(u"处理 base64 数据"_s);
    if (!Base64Content::isValid(content)) {
        promise.fail({DownloadFailure::Reason::notBase64, u"Invalid Base64 data"_s});
        return;
    }
    // Progress counts the bytes written (see DownloadPromise::progress).
    const qint64 total = Base64Content::decodedSize(content);
    save(promise, filename, FileUtils::defaultFileName(), [&content, &promise, total](QIODevice &out, QString *error) {
        return Base64Content::writeDecoded(content, out, error,
                                           [&promise, total](qint64 written) { promise.progress(written, total); });
    });
}

void saveDataUri(const DownloadPromise &promise, const QString &url, const QString &filename)
{
    LoggerManager().info(u"处理 data URI"_s);
    QString error;
    const std::optional<DataUri> uri = DataUri::parse(url, &error);
    if (!uri) {
        promise.fail({DownloadFailure::Reason::notDataUri, error});
        return;
    }
    const QString generated =
        FileUtils::defaultFileName(MimeTypeExtension::instance().mimeTypeToExtension(uri->mimeType()));
    QString name = filename;
    if (name.isEmpty()) {
        name = generated;
        LoggerManager().info(u"未提供文件名，根据 MIME 类型 "_s + uri->mimeType() + u" 生成文件名: "_s + name);
    }
    const qint64 total = uri->contentSize();
    save(promise, name, generated, [&uri, &promise, total](QIODevice &out, QString *error) {
        return uri->writeContent(out, error, [&promise, total](qint64 written) { promise.progress(written, total); });
    });
}

} // namespace

QFuture<QString> FileUtils::downloadFile(const QString &url, const QString &filename, bool isBase64, int silenceMs,
                                         std::shared_ptr<DownloadProgress> progress)
{
    const DownloadPromise promise(std::move(progress));
    DownloadWorker &worker = DownloadWorker::instance();
    worker.run([&worker, promise, url, filename, isBase64, silenceMs] {
        if (promise.isCanceled())
            return;
        if (!hasStoragePermission(promise))
            return;
        if (isBase64) {
            saveBase64(promise, url, filename);
        } else if (url.startsWith(u"data:"_s, Qt::CaseInsensitive)) {
            saveDataUri(promise, url, filename);
        } else {
            worker.runWithNetwork([promise, url, filename, silenceMs](QNetworkAccessManager *network) {
                if (promise.isCanceled())
                    return;
                (new HttpDownload(network, url, filename, promise, silenceMs, network->parent()))->start();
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
    return RobotDataFiles::isBackup(fileName) ? u"BrontaviBackup"_s : u"BrontaviDownload"_s;
}
