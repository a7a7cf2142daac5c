#include "core/connection/open_robots.h"

#include "core/connection/connection_url.h"

#include <QUrl>

using namespace Qt::StringLiterals;

OpenRobots::OpenRobots(int limit)
    : m_limit(limit)
{
}

QString OpenRobots::keyOf(const QString &address)
{
    const QUrl url(ConnectionUrl::base(address.trimmed()));
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    return url.host().toLower() + u':' + QString::number(url.port(ConnectionUrl::webInterfacePort));
}

OpenRobots::Outcome OpenRobots::open(const QString &address, const QString &name, int *index)
{
    const QString key = keyOf(address);
    const int existing = indexOf(key);
    if (existing >= 0) {
        if (index)
            *index = existing;
        return Outcome::switched;
    }
    if (isFull())
        return Outcome::full;
    const QString title = name.trimmed().isEmpty() ? address.trimmed() : name.trimmed();
    m_robots.append(Robot{key, QUrl(u"http://"_s + key).host(), title});
    if (index)
        *index = count() - 1;
    return Outcome::opened;
}

bool OpenRobots::close(const QString &key)
{
    const int index = indexOf(key);
    if (index < 0)
        return false;
    m_robots.removeAt(index);
    return true;
}

int OpenRobots::indexOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (m_robots.at(i).key == key)
            return i;
    }
    return -1;
}

std::optional<int> OpenRobots::indexForDigit(int digit, int openCount)
{
    const int index = digit - 2;
    if (digit < 2 || digit > 9 || index >= openCount)
        return std::nullopt;
    return index;
}
