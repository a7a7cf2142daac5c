#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// The one error of FileUtils::downloadFile, carried by its QFuture.
//
// `code` is -2 when the storage permission was not granted and -1 for every
// other failure; `message` is the Chinese text shown to the user unchanged.
// (Inside the download a bad HTTP status is first described by an exception
// whose code is the status; that one never reaches a caller.)
//
// Derived from QException so that it travels through QFuture/QPromise and
// arrives in an `.onFailed(context, [](const DownloadException &e) { ... })`
// handler as itself.
class DownloadException : public QException
{
public:
    DownloadException(int code, const QString &message);

    // "DownloadException(code: <code>, message: <message>)"
    QString toString() const;

    // The text form in UTF-8, as of construction.
    const char *what() const noexcept override;

    void raise() const override;
    DownloadException *clone() const override;

    int code;
    QString message;

private:
    QByteArray m_what;
};
