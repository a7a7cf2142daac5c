#include "core/device/robot_network_sweep.h"

#include "core/logger/logger_manager.h"

#include <QHostAddress>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

RobotNetworkSweep::RobotNetworkSweep(Options options, RobotProbe::ReplyReader reader, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_probe(options.probe, this)
    , m_sliceTimer(this)
{
    m_probe.setReplyReader(std::move(reader));
    connect(&m_sliceTimer, &QTimer::timeout, this, &RobotNetworkSweep::sendDue);
}

void RobotNetworkSweep::setNetworks(const QList<RobotNetwork> &networks)
{
    if (networks == m_networks)
        return;
    m_networks = networks;
    m_starts.clear();
    m_total = 0;
    for (const RobotNetwork &network : m_networks) {
        m_starts.append(m_total);
        m_total += network.probedCount();
    }
    // A network that keeps failing is not reported again for the change.
    QSet<QString> present;
    for (const RobotNetwork &network : m_networks)
        present.insert(network.text());
    m_failing.intersect(present);
    m_failing.unite(m_failedThisSweep.intersect(present));
    m_failedThisSweep.clear();
    if (!isSweeping())
        return;
    // The new networks at once: the running sweep starts again with them.
    m_pending = false;
    if (m_total == 0)
        m_sliceTimer.stop();
    else
        begin();
}

void RobotNetworkSweep::sweep()
{
    if (m_total == 0)
        return;
    if (isSweeping()) {
        m_pending = true;
        return;
    }
    begin();
}

void RobotNetworkSweep::stop()
{
    m_sliceTimer.stop();
    m_pending = false;
    m_sent = 0;
    m_failing.clear();
    m_failedThisSweep.clear();
    m_probe.close();
}

void RobotNetworkSweep::begin()
{
    m_sent = 0;
    m_failedThisSweep.clear();
    m_started.start();
    // Few addresses: the timer wakes only when the next one is due.
    const qint64 spacing = m_options.spread.count() / std::max(1, m_total);
    m_sliceTimer.start(int(std::max<qint64>(m_options.slice.count(), spacing)));
    sendDue();
}

int RobotNetworkSweep::networkAt(int position) const
{
    const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), position);
    return int(after - m_starts.cbegin()) - 1;
}

quint32 RobotNetworkSweep::addressAt(int position) const
{
    const int network = networkAt(position);
    return m_networks.at(network).firstProbed() + quint32(position - m_starts.at(network));
}

void RobotNetworkSweep::sendDue()
{
    const double spread = double(std::max<qint64>(1, m_options.spread.count()));
    const double slice = double(m_options.slice.count());
    const double elapsed = double(m_started.nsecsElapsed()) / 1e6;
    // Due: the addresses whose time has come by the end of the slice begun
    // now. Never more than one slice's share at once: after a late event
    // loop the sweep goes on at its rate and ends that much later (the
    // period leaves it room) instead of catching up in a burst.
    const double share = double(m_total) * slice / spread;
    const int due = std::min(m_total, int(std::ceil(double(m_total) * (elapsed + slice) / spread)));
    const int count = std::min(due - m_sent, std::max(1, int(std::ceil(share))));

    if (count > 0) {
        QList<QHostAddress> targets;
        targets.reserve(count);
        for (int position = m_sent; position < m_sent + count; ++position)
            targets.append(QHostAddress(addressAt(position)));
        m_sent += count;
        m_probesSent += quint64(count);
        const QList<QHostAddress> failed = m_probe.send(targets);
        for (const QHostAddress &target : failed) {
            const quint32 address = target.toIPv4Address();
            int network = 0;
            while (network < m_networks.size()
                   && (address < m_networks.at(network).firstProbed() || address > m_networks.at(network).lastProbed()))
                ++network;
            if (network == m_networks.size())
                continue;
            const QString text = m_networks.at(network).text();
            if (m_failedThisSweep.contains(text))
                continue;
            m_failedThisSweep.insert(text);
            // Said when the network starts failing, not at every sweep.
            if (!m_failing.contains(text))
                LoggerManager().warning(u"发送搜索请求失败: "_s + text + u" "_s + m_probe.errorString());
        }
    }

    if (m_sent < m_total)
        return;
    m_sliceTimer.stop();
    m_failing = m_failedThisSweep;
    if (m_pending) {
        m_pending = false;
        begin();
    }
}
