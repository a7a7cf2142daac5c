#include "core/download/http_download.h"

#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"
#include "core/download/download_exception.h"
#include "core/download/download_file_name.h"
#include "core/download/file_utils.h"
#include "core/download/write_all.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFutureWatcher>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

HttpDownload::HttpDownload(QNetworkAccessManager *network, const QString &url, const QString &filename,
                           const DownloadPromise &promise, int silenceMs, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_url(url)
    , m_filename(filename)
    , m_promise(promise)
    , m_silence(new QTimer(this))
    , m_silenceMs(silenceMs)
{
    m_silence->setSingleShot(true);
    m_silence->setInterval(silenceMs);
    connect(m_silence, &QTimer::timeout, this, &HttpDownload::onSilence);
    // Cancelled by its caller: ended at once, on this thread.
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::canceled, this, [this] {
        if (m_ended)
            return;
        LoggerManager().warning(u"下载已取消: "_s + filterAddress(m_url));
        end();
    });
    watcher->setFuture(m_promise.future());
}

HttpDownload::~HttpDownload() = default;

void HttpDownload::start()
{
    const QString shown = filterAddress(m_url);
    LoggerManager().info(u"从 URL 下载: "_s + shown);
    QUrl url(m_url);
    const QString scheme = url.scheme();
    // Only the web: no local files or resources through this door.
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) {
        fail({DownloadFailure::Reason::unsupportedAddress, u"Unsupported address: "_s + shown, shown});
        return;
    }
    // No credentials ever: not the ones an address carries, and none the
    // network layer would find or make up itself (on Windows it answers
    // NTLM and Negotiate with the logged-on user's own): an authentication
    // request of the robot, or of a proxy, ends the download
    // (AuthenticationRequiredError and the like, see acceptResponse()).
    url.setUserInfo(QString());
    m_address = url;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // A plain GET: no cookies sent, none kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Each redirect is looked at (onRedirected()).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // No limit while the robot prepares its answer (see onAnswered()).
    request.setTransferTimeout(0);
    m_reply = m_network->get(request);
    m_reply->setParent(this);
    m_reply->setReadBufferSize(readBufferSize);
    connect(m_reply, &QNetworkReply::redirected, this, &HttpDownload::onRedirected);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpDownload::onAnswered);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::onFinished);
}

void HttpDownload::onAnswered()
{
    if (m_ended || m_answered)
        return;
    m_answered = true;
    m_silence->start();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_promise.progress(0, length.isValid() ? length.toLongLong() : -1);
}

void HttpDownload::onSilence()
{
    if (m_ended)
        return;
    const int minutes = qMax(1, m_silenceMs / 60000);
    fail({DownloadFailure::Reason::robotSilent,
          u"No data from the robot for %1 ms"_s.arg(m_silenceMs), QString::number(minutes)});
}

void HttpDownload::onRedirected(const QUrl &target)
{
    if (m_ended)
        return;
    // Followed only to the same scheme and without credentials of its own:
    // an http: download is not sent on to https:, ftp: or file:, nor the
    // other way round.
    const QUrl resolved = m_address.resolved(target);
    if (resolved.scheme() != m_address.scheme() || !resolved.userInfo().isEmpty()) {
        const QString to = filterAddress(resolved.toString());
        fail({DownloadFailure::Reason::redirectRefused, u"Redirect to another kind of address refused: "_s + to,
              resolved.scheme()});
        return;
    }
    m_address = resolved;
    Q_EMIT m_reply->redirectAllowed();
}

void HttpDownload::onReadyRead()
{
    if (m_ended)
        return;
    onAnswered();
    m_silence->start();
    if (!m_target && !acceptResponse())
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
            failOnNetwork();
            return;
        }
        if (!acceptResponse())
            return;
    }
    if (!writeAvailable())
        return;
    // The body ended early (reset, closed before its announced length, ...).
    if (m_reply->error() != QNetworkReply::NoError) {
        failOnNetwork();
        return;
    }
    if (!writeBlock())
        return;
    DownloadFailure failure;
    if (!m_target->commit(&failure)) {
        fail(failure);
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
        // The robot, or a proxy, asked for a password: none is sent.
        const bool password = status == 401 || status == 407;
        fail({password ? DownloadFailure::Reason::passwordRequested : DownloadFailure::Reason::httpStatus,
              DownloadException(status, text).toString(), QString::number(status)});
        return false;
    }
    QString name = m_filename;
    if (name.isEmpty()) {
        const QString path = QUrl(m_url).path(QUrl::FullyEncoded);
        name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
        if (name.isEmpty()) {
            const QString shown = filterAddress(m_url);
            fail({DownloadFailure::Reason::noFileName, u"The address names no file: "_s + shown, shown});
            return false;
        }
    }
    m_target.emplace(DownloadFileName::forSaving(name, FileUtils::defaultFileName()));
    DownloadFailure failure;
    if (!m_target->open(&failure)) {
        fail(failure);
        return false;
    }
    return true;
}

bool HttpDownload::writeAvailable()
{
    if (!m_block)
        m_block = std::make_unique_for_overwrite<char[]>(writeBlockSize);
    qint64 n = 0;
    qint64 received = 0;
    while ((n = m_reply->read(m_block.get() + m_blockUsed, writeBlockSize - m_blockUsed)) > 0) {
        m_blockUsed += n;
        received += n;
        if (m_blockUsed == writeBlockSize && !writeBlock())
            return false;
    }
    if (received > 0) {
        m_received += received;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_promise.progress(m_received, length.isValid() ? length.toLongLong() : -1);
    }
    return true;
}

bool HttpDownload::writeBlock()
{
    QString error;
    if (m_blockUsed > 0 && !writeAll(m_target->device(), QByteArrayView(m_block.get(), m_blockUsed), &error)) {
        fail(m_target->writeFailure(error, error + u": "_s + m_target->path()));
        return false;
    }
    m_blockUsed = 0;
    return true;
}

void HttpDownload::fail(const DownloadFailure &failure)
{
    m_promise.fail(failure);
    end();
}

void HttpDownload::failOnNetwork()
{
    using Reason = DownloadFailure::Reason;
    const QString words = m_reply->errorString();
    switch (m_reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        fail({Reason::connectionRefused, words});
        break;
    case QNetworkReply::RemoteHostClosedError:
        fail({Reason::connectionClosed, words});
        break;
    case QNetworkReply::HostNotFoundError:
        fail({Reason::hostNotFound, words});
        break;
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        fail({Reason::passwordRequested, words});
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // the transfer timeout ran out
        fail({Reason::noAnswer, words});
        break;
    default:
        fail({Reason::networkOther, words, words});
        break;
    }
}

void HttpDownload::end()
{
    m_ended = true;
    m_silence->stop();
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
    }
    // An uncommitted temporary file is removed here.
    m_target.reset();
    deleteLater();
}
