#include "core/download/download_failure.h"

#include "core/generated/l10n.h"

#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace {
// Less free space than this after a failed write counts as a full disk:
// the failed write's own partial file is still there, so a disk that filled
// up has next to nothing left.
constexpr qint64 nearlyFullBytes = 64 * 1024;
} // namespace

DownloadFailure::DownloadFailure(Reason reason, const QString &text, const QString &detail)
    : reason(reason), text(text), detail(detail)
{
}

DownloadFailure DownloadFailure::ofWrite(const QString &folder, const QString &systemText, const QString &text,
                                         bool resourceError)
{
    if (resourceError)
        return {Reason::diskFull, text};
    // The folder may not exist (it could not be made): judge by the
    // nearest one that does.
    QString existing = folder;
    while (!existing.isEmpty() && !QFileInfo(existing).isDir()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    const QStorageInfo disk(existing);
    if (disk.isValid() && disk.isReady()) {
        if (disk.isReadOnly())
            return {Reason::readOnly, text};
        if (disk.bytesAvailable() < nearlyFullBytes)
            return {Reason::diskFull, text};
    }
    const QFileInfo place(existing);
    if (place.isDir() && !place.isWritable())
        return {Reason::noPermission, text};
    return {Reason::writeOther, text, systemText};
}

QString DownloadFailure::describe() const
{
    const S &s = S::current();
    switch (reason) {
    case Reason::other:
        return text.isEmpty() ? s.downloadUnknownError() : text;
    case Reason::httpStatus:
        return s.downloadFetchFailed(s.downloadHttpStatus(detail));
    case Reason::connectionRefused:
        return s.downloadFetchFailed(s.downloadConnectionRefused());
    case Reason::connectionClosed:
        return s.downloadFetchFailed(s.downloadConnectionClosed());
    case Reason::hostNotFound:
        return s.downloadFetchFailed(s.downloadHostNotFound());
    case Reason::noAnswer:
        return s.downloadFetchFailed(s.downloadNoAnswer());
    case Reason::robotSilent:
        return s.downloadFetchFailed(s.downloadRobotSilent(detail));
    case Reason::networkOther:
        return s.downloadFetchFailed(detail);
    case Reason::passwordRequested:
        return s.downloadPasswordRequested();
    case Reason::redirectRefused:
        return s.downloadFetchFailed(s.downloadRedirectRefused(detail));
    case Reason::diskFull:
        return s.downloadWriteFailed(s.downloadDiskFull());
    case Reason::noPermission:
        return s.downloadWriteFailed(s.downloadNoPermission());
    case Reason::readOnly:
        return s.downloadWriteFailed(s.downloadReadOnly());
    case Reason::folderNotCreated:
        return s.downloadWriteFailed(s.downloadFolderNotCreated(detail));
    case Reason::noFolder:
        return s.downloadWriteFailed(s.downloadNoFolder());
    case Reason::writeOther:
        return s.downloadWriteFailed(detail);
    case Reason::notBase64:
        return s.downloadContentInvalid(s.downloadNotBase64());
    case Reason::notDataUri:
        return s.downloadContentInvalid(s.downloadNotDataUri());
    case Reason::noFileName:
    case Reason::unsupportedAddress:
        return s.downloadAddressInvalid(detail);
    case Reason::storageDenied:
        return s.storagePermissionDenied();
    case Reason::storagePermanentlyDenied:
        return s.storagePermissionPermanentlyDenied();
    case Reason::storageUnknown:
        return s.storagePermissionUnknown(detail);
    case Reason::cancelled:
        return s.downloadCancelled();
    case Reason::engineOther:
        return s.downloadEngineStopped(detail);
    case Reason::pageReaderFailed:
        return s.downloadPageReaderFailed();
    }
    return text;
}
