#include "core/connection/blob_link_watch.h"

#include "core/logger/logger_manager.h"
#include "core/logger/secret_filter.h"

#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

BlobLinkWatch::BlobLinkWatch(int waitMs, QObject *parent)
    : QObject(parent)
    , m_waitMs(waitMs)
{
}

void BlobLinkWatch::close()
{
    m_open = false;
    m_links.clear();
    m_downloads.clear();
}

void BlobLinkWatch::forgetOldDownloads()
{
    m_downloads.removeIf([](const Reported &download) { return download.until.hasExpired(); });
}

void BlobLinkWatch::linkLeftToEngine(const Link &link)
{
    if (!m_open)
        return;
    forgetOldDownloads();
    for (qsizetype i = 0; i < m_downloads.size(); ++i) {
        if (m_downloads.at(i).address == link.address) {
            // The engine was first.
            m_downloads.removeAt(i);
            return;
        }
    }
    const quint64 id = m_nextId++;
    m_links.append({id, link});
    if (m_links.size() > capacity)
        m_links.removeFirst();
    QTimer::singleShot(m_waitMs, this, [this, id] { expire(id); });
}

void BlobLinkWatch::engineDownloadStarting(const QString &address)
{
    if (!m_open)
        return;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        if (m_links.at(i).link.address == address) {
            m_links.removeAt(i);
            return;
        }
    }
    forgetOldDownloads();
    m_downloads.append({address, QDeadlineTimer(m_waitMs)});
    if (m_downloads.size() > capacity)
        m_downloads.removeFirst();
}

bool BlobLinkWatch::isWaitingFor(const QString &address) const
{
    for (const Waiting &waiting : m_links) {
        if (waiting.link.address == address)
            return true;
    }
    return false;
}

void BlobLinkWatch::expire(quint64 id)
{
    if (!m_open)
        return;
    const qsizetype at = std::find_if(m_links.cbegin(), m_links.cend(),
                                      [id](const Waiting &waiting) { return waiting.id == id; })
                         - m_links.cbegin();
    if (at == m_links.size())
        return;  // matched meanwhile
    const Link link = m_links.takeAt(at).link;
    const LoggerManager logger;
    if (link.sandboxed) {
        logger.warning(u"浏览器引擎拒绝了沙箱框架中的下载（框架未设置 allow-downloads）: "_s + filterAddress(link.address));
        Q_EMIT refusedBySandbox(link.address);
    } else {
        logger.info(u"浏览器引擎未报告此 blob 链接的下载，改用 JavaScript 读取: "_s + filterAddress(link.address));
        Q_EMIT readerNeeded(link.address, link.name);
    }
}
