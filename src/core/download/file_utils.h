#pragma once

#include "core/download/download_progress.h"

#include <QFuture>
#include <QString>

#include <memory>

// Saving files that a robot's web interface offers: into the user's
// downloads folder, sub-folder "BrontaviBackup" for names ending in
// ".brontavi_data" or ".brontavi_image" (case-sensitive), "BrontaviDownload"
// for everything else.
//
// Every operation returns at once; the storage-permission check, the HTTP
// request, Base64 / data: decoding and all disk work run off the calling
// thread. Continue on the GUI thread with a context object that outlives
// the work (QFuture::then(context, ...) must not see its context destroyed
// while the work runs; see core/when_finished.h for one that may be):
//
//     FileUtils::downloadFile(url, name)
//         .then(qApp, [](const QString &path) { ... })
//         .onFailed(qApp, [](const DownloadException &e) { ... e.message ... })
//         .onFailed(qApp, [] { ... });
//
// Callable from any thread once a QCoreApplication exists; several downloads
// may run at once. FileUtils keeps no state between calls. A download still
// under way when the application object is destroyed is abandoned: its
// future is cancelled and nothing is written under its final name.
class FileUtils
{
public:
    FileUtils() = delete;

    // Saves one file and gives its full path, or fails with a DownloadException.
    //
    // `url` is one of:
    //  - an http(s) address: fetched with one plain GET (no cookies, no extra
    //    headers). Status 200 is required; the body streams to disk. Without
    //    `filename` the name is the address's last path segment, percent-decoded.
    //  - a data: address (RFC 2397, Base64 or percent-encoded; "text/plain"
    //    when it names no type). Without `filename` the name is
    //    defaultFileName() + the extension MimeTypeExtension gives for the type.
    //  - with `isBase64`, the Base64 content itself (RFC 4648, standard
    //    alphabet, padding required; anything malformed fails). Without
    //    `filename` the name is defaultFileName().
    // An empty `filename` counts as none.
    //
    // The name is reduced to its last component (after the last "/" or "\",
    // without a drive prefix) and cleaned so that every system can hold it
    // and it cannot leave the sub-folder: characters < > : " | ? * and control
    // characters become "_", trailing dots and blanks are dropped, reserved
    // device names (CON, NUL, COM1, ...) get a "_" in front, and a name left
    // empty becomes defaultFileName() (with the data: extension where there
    // is one).
    //
    // The file is written to a temporary file in the target folder and renamed
    // over "<base>/<sub-folder>/<name>" only when complete: an existing file of
    // that name is replaced by a complete download and left untouched by a
    // failed one. The returned path has forward slashes in the base part
    // (getDefaultDestinationDirectory()) and the native separator before the
    // sub-folder and the name.
    //
    // Failures: code -2 with "用户拒绝了存储权限请求", "用户永久拒绝了存储权限请求"
    // or "存储权限请求状态未知: <state>" when the storage permission is refused;
    // otherwise code -1 with "下载过程中发生错误: " + the failure's text (for a
    // bad status that text is
    // "DownloadException(code: <status>, message: 下载失败，状态码: <status>)").
    // Either way the exception's `failure` says what failed and why, for the
    // message bar in the language shown.
    //
    // An HTTP(S) download waits for the robot's answer without limit, and
    // fails once the robot has sent nothing for `silenceMs` after it (see
    // HttpDownload). Cancelling the returned future ends the download, and
    // nothing is saved under the final name.
    // `progress`, when given, is told how many bytes have come of how many.
    static QFuture<QString> downloadFile(const QString &url, const QString &filename = QString(),
                                         bool isBase64 = false, int silenceMs = defaultSilenceMs,
                                         std::shared_ptr<DownloadProgress> progress = nullptr);
    static constexpr int defaultSilenceMs = 10 * 60 * 1000;

    // The folder under which the sub-folders are made, with forward slashes:
    // the platform's downloads folder; without one, HOMEPATH's "Downloads"
    // when that folder exists, else HOMEPATH itself (on Linux the home folder).
    // Empty only when the system knows neither. Resolved off the calling thread.
    static QFuture<QString> getDefaultDestinationDirectory();

    // "download_" + the current time in milliseconds since the epoch
    // (Clock::nowMsecs()) + `extension` (with its dot, or empty). The name a
    // download gets when nobody names it.
    static QString defaultFileName(const QString &extension = QString());

    // The sub-folder for a file name: "BrontaviBackup" or "BrontaviDownload".
    static QString subFolderFor(const QString &fileName);
};
