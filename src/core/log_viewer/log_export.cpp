#include "core/log_viewer/log_export.h"

#include "core/log_viewer/log_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace LogExport {

namespace {

struct ArchiveCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// A path as libzip takes it: UTF-8 on Windows (libzip converts it to the
// wide-character API there), the file-system encoding elsewhere.
QByteArray zipPath(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString archiveError(zip_t *archive)
{
    return QString::fromLocal8Bit(zip_strerror(archive));
}

// Adds `source` under `name` (UTF-8), replacing an entry of that name in its
// place, with Deflate level 1 and the export's time. Takes the source.
bool addEntry(zip_t *archive, const QString &name, zip_source_t *source, time_t time, QString *error)
{
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = zip_name_locate(archive, utf8.constData(), ZIP_FL_ENC_UTF_8);
    if (index >= 0) {
        if (zip_file_replace(archive, zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            *error = archiveError(archive);
            return false;
        }
    } else {
        index = zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            *error = archiveError(archive);
            return false;
        }
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0
        || zip_file_set_mtime(archive, zip_uint64_t(index), time, 0) < 0) {
        *error = archiveError(archive);
        return false;
    }
    return true;
}

} // namespace

QString fileName(const QDate &date)
{
    return QStringLiteral("logs.") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip");
}

Result writeArchive(const QString &target, const QStringList &files, const QByteArray &manifest,
                    const QDateTime &time)
{
    Result result;
    // ZIP_TRUNCATE: the earlier file is not read. libzip writes the archive
    // into a temporary file in the target's folder when it is closed and
    // renames it over the target only when everything was written.
    int openError = 0;
    const QByteArray nativeTarget = zipPath(target);
    Archive archive(zip_open(nativeTarget.constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        result.error = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return result;
    }
    const time_t mtime = time_t(time.toSecsSinceEpoch());
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (!info.isFile()) {
            result.error = QStringLiteral("File not found: %1").arg(path);
            return result;
        }
        // Read up to the size the file has now, although the day's file
        // keeps growing while the archive is written.
        const qint64 size = info.size();
        zip_source_t *source = size > 0
                                   ? zip_source_file(archive.get(), zipPath(path).constData(), 0, size)
                                   : zip_source_buffer(archive.get(), nullptr, 0, 0);
        if (!source) {
            result.error = QStringLiteral("%1: %2").arg(path, archiveError(archive.get()));
            return result;
        }
        if (!addEntry(archive.get(), LogFiles::baseName(path), source, mtime, &result.error))
            return result;
    }
    // libzip reads the buffer when the archive is closed; `manifest` lives
    // until then.
    zip_source_t *manifestSource = zip_source_buffer(archive.get(), manifest.constData(),
                                                     zip_uint64_t(manifest.size()), 0);
    if (!manifestSource) {
        result.error = archiveError(archive.get());
        return result;
    }
    if (!addEntry(archive.get(), QStringLiteral("manifest.json"), manifestSource, mtime, &result.error))
        return result;
    if (zip_close(archive.get()) < 0) {
        result.error = archiveError(archive.get());
        return result;  // the archive is discarded; the earlier file stays
    }
    archive.release();  // closed: nothing left to discard
    result.path = QDir::toNativeSeparators(target);
    return result;
}

Result exportLogs(const QStringList &files, const QByteArray &manifest, const QString &documentsFolder,
                  const QDateTime &time)
{
    if (documentsFolder.isEmpty())
        return {QString(), QStringLiteral("The documents folder is not available")};
    QStringList logs;
    for (const QString &path : files) {
        if (path.endsWith(QLatin1String(".log")))
            logs.append(path);
    }
    // A documents folder the system names but has not made yet is made.
    const QString folder = QDir::fromNativeSeparators(documentsFolder);
    if (!QDir().mkpath(folder))
        return {QString(), QStringLiteral("Cannot create the folder %1").arg(documentsFolder)};
    const QString target = folder + QLatin1Char('/') + fileName(time.date());
    return writeArchive(target, logs, manifest, time);
}

} // namespace LogExport
