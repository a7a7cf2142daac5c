#pragma once

#include <QString>

// Why a download failed, kept apart from its wording. The log lines and
// DownloadException's message keep the failure's own text (`text`: the
// network's or the system's words, or a fixed English phrase, after the
// fixed Chinese prefixes); the message bar says what failed and why in the
// language shown (describe()).
//
// A plain value; copies are independent.
class DownloadFailure
{
public:
    enum class Reason {
        // Only `text` says why.
        other,
        // The robot did not deliver the file. `detail`: the status, or for
        // networkOther the network's words.
        httpStatus,
        connectionRefused,
        connectionClosed,
        hostNotFound,
        noAnswer,
        // `detail`: the minutes of silence.
        robotSilent,
        networkOther,
        // The robot (or a proxy) asked for a password; none is ever sent.
        passwordRequested,
        // The robot sent the download on to another scheme. `detail`: that
        // scheme.
        redirectRefused,
        // The file could not be saved. `detail`: the folder, or for
        // writeOther the system's words.
        diskFull,
        noPermission,
        readOnly,
        folderNotCreated,
        noFolder,
        writeOther,
        // What the page handed over cannot be read.
        notBase64,
        notDataUri,
        // The page's address cannot be downloaded. `detail`: the address.
        noFileName,
        unsupportedAddress,
        // The storage permission was not granted. `detail`: for
        // storageUnknown, the answer's name.
        storageDenied,
        storagePermanentlyDenied,
        storageUnknown,
        // A download the engine saves itself. `detail`: the engine's words.
        cancelled,
        engineOther,
        // The page did not hand over a blob it offered.
        pageReaderFailed,
    };

    DownloadFailure() = default;
    DownloadFailure(Reason reason, const QString &text, const QString &detail = QString());

    // Writing into `folder` failed with the system's words `systemText`:
    // a full disk (`resourceError`: the system said so while writing), a
    // read-only disk, a folder without write permission, or else the
    // system's words. Looks at the folder's disk: call it where blocking on
    // the file system is allowed, right after the failure.
    static DownloadFailure ofWrite(const QString &folder, const QString &systemText, const QString &text,
                                   bool resourceError = false);

    Reason reason = Reason::other;
    QString text;
    QString detail;

    // What failed and why, in the language shown: the argument of the
    // message bar's `fileDownloadFailed`.
    QString describe() const;
};
