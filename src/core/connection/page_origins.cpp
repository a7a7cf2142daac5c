#include "core/connection/page_origins.h"

using namespace Qt::StringLiterals;

QString PageOrigins::originOf(const QUrl &address)
{
    QUrl url = address;
    // A blob: address is the origin of its document followed by an identifier.
    if (url.scheme() == u"blob")
        url = QUrl(url.path());
    const QString scheme = url.scheme();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return QString();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme + u"://"_s + url.host() + u':' + QString::number(url.port(defaultPort));
}

void PageOrigins::add(const QUrl &address)
{
    const QString origin = originOf(address);
    if (origin.isEmpty())
        return;
    m_origins.removeOne(origin);
    m_origins.append(origin);
    if (m_origins.size() > capacity)
        m_origins.removeFirst();
}

bool PageOrigins::contains(const QUrl &address) const
{
    const QString origin = originOf(address);
    return !origin.isEmpty() && m_origins.contains(origin);
}
