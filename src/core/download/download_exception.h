#pragma once

#include "core/download/download_failure.h"

#include <QByteArray>
#include <QException>
#include <QString>

// The one error of FileUtils::downloadFile, carried by its QFuture.
//
// `code` is -2 when the storage permission was not granted and -1 for every
// other failure; `message` is the Chinese text the log keeps. `failure` says
// what failed and why, for the message bar in the language shown. (Inside
// the download a bad HTTP status is first described by an exception whose
// code is the status; that one never reaches a caller.)
//
// Derived from QException so that it travels through QFuture/QPromise and
// arrives in an `.onFailed(context, [](const DownloadException &e) { ... })`
// handler as itself.
class DownloadException : public QException
{
public:
    // Without `failure`, the message is all that is known of it.
    DownloadException(int code, const QString &message, const DownloadFailure &failure);
    DownloadException(int code, const QString &message);

    // "DownloadException(code: <code>, message: <message>)"
    QString toString() const;

    // The text form in UTF-8, as of construction.
    const char *what() const noexcept override;

    void raise() const override;
    DownloadException *clone() const override;

    int code;
    QString message;
    DownloadFailure failure;

private:
    QByteArray m_what;
};
