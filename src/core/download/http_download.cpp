#include "core/download/http_download.h"

#include "core/logger/logger_manager.h"
#include "core/download/download_exception.h"
#include "core/download/download_file_name.h"
#include "core/download/file_utils.h"
#include "core/download/write_all.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

using namespace Qt::StringLiterals;

HttpDownload::HttpDownload(QNetworkAccessManager *network, const QString &url, const QString &filename,
                           const DownloadPromise &promise, QObject *parent)
    : QObject(parent), m_network(network), m_url(url), m_filename(filename), m_promise(promise)
{
}

HttpDownload::~HttpDownload() = default;

void HttpDownload::start()
{
    LoggerManager().info(u"从 URL 下载: "_s + m_url);
    const QUrl url(m_url);
    const QString scheme = url.scheme();
    // Only the web: no local files or resources through this door.
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) {
        fail(u"Unsupported address: "_s + m_url);
        return;
    }
    QNetworkRequest request(url);
    // A plain GET: no cookies sent, none kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A robot that stops sending ends the download with an error after a
    // minute of silence instead of leaving it pending for ever.
    request.setTransferTimeout(stalledTransferTimeoutMs);
    m_reply = m_network->get(request);
    m_reply->setParent(this);
    m_reply->setReadBufferSize(readBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::onFinished);
}

void HttpDownload::onReadyRead()
{
    if (m_ended || (!m_target && !acceptResponse()))
        return;
    writeAvailable();
}

void HttpDownload::onFinished()
{
    if (m_ended)
        return;
    if (!m_target) {
        // No answer at all (refused, unreachable, broken): the network's word.
        if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            fail(m_reply->errorString());
            return;
        }
        if (!acceptResponse())
            return;
    }
    if (!writeAvailable())
        return;
    // The body ended early (reset, closed before its announced length, ...).
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    QString error;
    if (!m_target->commit(&error)) {
        fail(error);
        return;
    }
    m_promise.succeed(m_target->path());
    end();
}

bool HttpDownload::acceptResponse()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        const QString text = u"下载失败，状态码: "_s + QString::number(status);
        LoggerManager().error(text);
        fail(DownloadException(status, text).toString());
        return false;
    }
    QString name = m_filename;
    if (name.isEmpty()) {
        const QString path = QUrl(m_url).path(QUrl::FullyEncoded);
        name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
        if (name.isEmpty()) {
            fail(u"The address names no file: "_s + m_url);
            return false;
        }
    }
    m_target.emplace(DownloadFileName::forSaving(name, FileUtils::defaultFileName()));
    QString error;
    if (!m_target->open(&error)) {
        fail(error);
        return false;
    }
    return true;
}

bool HttpDownload::writeAvailable()
{
    QIODevice &file = m_target->device();
    // Copied through one small buffer that stays in the processor's cache.
    char buffer[64 * 1024];
    qint64 n = 0;
    qint64 written = 0;
    while ((n = m_reply->read(buffer, sizeof buffer)) > 0) {
        QString error;
        if (!writeAll(file, QByteArrayView(buffer, n), &error)) {
            fail(error + u": "_s + m_target->path());
            return false;
        }
        written += n;
    }
    if (written > 0) {
        m_received += written;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_promise.progress(m_received, length.isValid() ? length.toLongLong() : -1);
    }
    return true;
}

void HttpDownload::fail(const QString &text)
{
    m_promise.fail(text);
    end();
}

void HttpDownload::end()
{
    m_ended = true;
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
    }
    // An uncommitted temporary file is removed here.
    m_target.reset();
    deleteLater();
}
