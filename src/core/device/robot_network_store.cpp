#include "core/device/robot_network_store.h"

#include "core/logger/logger_manager.h"
#include "core/settings/preferences.h"

#include <QFuture>

using namespace Qt::StringLiterals;

const QString RobotNetworkStore::storageKey = u"robotNetworks"_s;

RobotNetworkStore::RobotNetworkStore(QObject *parent)
    : QObject(parent)
    , m_lastWrite(QtFuture::makeReadyFuture())
{
}

void RobotNetworkStore::load()
{
    bool found = false;
    const QStringList stored = Preferences::instance().getStringList(storageKey, &found);
    QList<RobotNetwork> networks;
    if (found) {
        // An empty list is never stored (the key is removed instead): a
        // value that reads as one was not a list of texts.
        const RobotNetworks::Loaded loaded = stored.isEmpty()
                                                 ? RobotNetworks::Loaded{{}, u"not a list of networks"_s}
                                                 : RobotNetworks::fromStored(stored);
        if (loaded.error.isEmpty())
            networks = loaded.networks;
        else
            LoggerManager().warning(u"读取机器人网络失败: "_s + loaded.error);
        for (const QString &problem : loaded.problems)
            LoggerManager().warning(u"读取机器人网络失败: "_s + problem);
    }
    if (networks == m_networks)
        return;
    m_networks = networks;
    Q_EMIT changed(m_networks);
}

std::optional<RobotNetworks::Problem> RobotNetworkStore::add(const QString &text)
{
    return replace(-1, text);
}

std::optional<RobotNetworks::Problem> RobotNetworkStore::replace(int index, const QString &text)
{
    const bool replaces = index >= 0 && index < m_networks.size();
    const auto checked = RobotNetworks::check(m_networks, text, replaces ? index : -1);
    if (const auto *problem = std::get_if<RobotNetworks::Problem>(&checked))
        return *problem;
    const RobotNetwork &network = std::get<RobotNetwork>(checked);
    if (replaces) {
        if (m_networks.at(index) == network)
            return std::nullopt;
        m_networks[index] = network;
    } else {
        m_networks.append(network);
    }
    store();
    return std::nullopt;
}

void RobotNetworkStore::remove(int index)
{
    if (index < 0 || index >= m_networks.size())
        return;
    m_networks.removeAt(index);
    store();
}

void RobotNetworkStore::store()
{
    const QStringList stored = RobotNetworks::toStored(m_networks);
    LoggerManager().info(u"保存机器人网络: "_s + stored.join(u", "_s));
    // Not waited for: the store writes in the background, in call order.
    m_lastWrite = stored.isEmpty() ? Preferences::instance().remove(storageKey)
                                   : Preferences::instance().setStringList(storageKey, stored);
    Q_EMIT changed(m_networks);
}
