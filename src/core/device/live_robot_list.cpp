#include "core/device/live_robot_list.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

LiveRobotList::LiveRobotList(NowMsecs now)
    : m_now(std::move(now))
{
}

int LiveRobotList::indexOf(const QString &ip) const
{
    const auto it = m_index.constFind(ip);
    if (it == m_index.constEnd())
        return -1;
    const int index = int(*it + m_indexBase);
    Q_ASSERT(index >= 0 && index < m_devices.size() && m_devices.at(index).ip() == ip);
    return index;
}

DeviceListChange LiveRobotList::put(const RobotDevice &device)
{
    const QString &ip = device.ip();
    const int index = indexOf(ip);
    DeviceListChange change;
    if (index < 0) {
        m_devices.prepend(device);
        ++m_indexBase;
        m_index.insert(ip, -m_indexBase);
        change = {DeviceListChange::Kind::inserted, 0};
    } else if (m_devices.at(index).isEqual(device)) {
        change = {DeviceListChange::Kind::unchanged, index};
    } else {
        m_devices[index] = device;
        change = {DeviceListChange::Kind::replaced, index};
    }
    markSeen(ip);
    return change;
}

void LiveRobotList::markSeen(const QString &ip)
{
    auto seen = m_lastSeen.find(ip);
    if (seen == m_lastSeen.end())
        seen = m_lastSeen.insert(ip, LastSeen{0, m_nextSeenOrder++});
    seen->msecs = m_now();
}

QStringList LiveRobotList::agedOut() const
{
    const qint64 now = m_now();
    QList<std::pair<quint64, QString>> expired;
    for (auto it = m_lastSeen.cbegin(); it != m_lastSeen.cend(); ++it) {
        if ((now - it->msecs) / 1000 >= maxAgeSeconds)
            expired.append({it->order, it.key()});
    }
    std::sort(expired.begin(), expired.end());
    QStringList ips;
    ips.reserve(expired.size());
    for (const auto &[order, ip] : std::as_const(expired))
        ips.append(ip);
    return ips;
}

DeviceListChange LiveRobotList::remove(const QString &ip)
{
    const int index = indexOf(ip);
    m_lastSeen.remove(ip);
    if (index < 0)
        return {DeviceListChange::Kind::unchanged, -1};
    m_devices.removeAt(index);
    m_index.remove(ip);
    // Everything behind the removed entry moved one place forward.
    for (qsizetype i = index; i < m_devices.size(); ++i)
        --m_index[m_devices.at(i).ip()];
    return {DeviceListChange::Kind::removed, index};
}

void LiveRobotList::clear()
{
    m_devices.clear();
    m_index.clear();
    m_indexBase = 0;
}

void LiveRobotList::sort(const QString &key, bool ascending)
{
    std::function<bool(const RobotDevice &, const RobotDevice &)> less;
    if (key == u"ip"_s)
        less = [](const RobotDevice &a, const RobotDevice &b) { return a.ip() < b.ip(); };
    else if (key == u"name"_s)
        less = [](const RobotDevice &a, const RobotDevice &b) { return a.name() < b.name(); };
    else if (key == u"status"_s)
        less = [](const RobotDevice &a, const RobotDevice &b) { return int(a.status()) < int(b.status()); };
    if (!less)
        return;
    if (ascending)
        std::stable_sort(m_devices.begin(), m_devices.end(), less);
    else
        std::stable_sort(m_devices.begin(), m_devices.end(),
                         [&less](const RobotDevice &a, const RobotDevice &b) { return less(b, a); });
    rebuildIndex();
}

void LiveRobotList::rebuildIndex()
{
    m_index.clear();
    m_indexBase = 0;
    m_index.reserve(m_devices.size());
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        m_index.insert(m_devices.at(i).ip(), i);
}
