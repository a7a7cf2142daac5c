#include "presence_brokers.h"

#include "broker_relay.h"
#include "mosquitto_broker.h"
#include "presence_robot.h"

#include <cstdio>

using namespace Qt::StringLiterals;

PresenceBrokers::PresenceBrokers(const SimConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
}

PresenceBrokers::~PresenceBrokers() = default;

bool PresenceBrokers::start(QString *error)
{
    for (const SimRobot &robot : std::as_const(m_config.robots)) {
        const QHostAddress address = robot.address.isNull() ? m_config.listenAddress : robot.address;
        if (std::any_of(m_robots.begin(), m_robots.end(), [&](const Robot &r) { return r.address == address; }))
            continue;
        Robot entry;
        entry.address = address;
        entry.broker = std::make_unique<MosquittoBroker>();
        if (!entry.broker->start(0, error))
            return false;
        if (m_config.verbose) {
            // How each client arrives and goes: "Client <id> disconnected."
            // after its DISCONNECT, "closed its connection" or "disconnecting"
            // when its connection simply ended (the broker then publishes
            // its will).
            connect(entry.broker.get(), &MosquittoBroker::logLine, this, [address](const QString &line) {
                if (line.startsWith(u"New client connected"_s) || line.startsWith(u"Client "_s)
                    || line.contains(u"disconnecting"_s)) {
                    std::printf("robot-sim: %s: broker: %s\n", qPrintable(address.toString()), qPrintable(line));
                    std::fflush(stdout);
                }
            });
        }
        entry.relay = std::make_unique<BrokerRelay>(entry.broker->webSocketPort());
        if (!entry.relay->listen(address, m_config.brokerPort, error))
            return false;
        entry.presence =
            std::make_unique<PresenceRobot>(address.toString(), entry.broker->plainPort(), robot.refuseAfterMs);
        connect(entry.presence.get(), &PresenceRobot::occupiedChanged, this,
                [this, address](bool occupied) { Q_EMIT occupiedChanged(address, occupied); });
        connect(entry.presence.get(), &PresenceRobot::ready, this, [address] {
            std::printf("robot-sim: %s: presence ready\n", qPrintable(address.toString()));
            std::fflush(stdout);
        });
        entry.presence->start();
        std::printf("robot-sim: presence broker on ws://%s:%u/ (mosquitto pid %lld, plain listener 127.0.0.1:%u)\n",
                    qPrintable(address.toString()), unsigned(entry.relay->port()),
                    static_cast<long long>(entry.broker->pid()), unsigned(entry.broker->plainPort()));
        std::fflush(stdout);
        m_robots.push_back(std::move(entry));
    }
    return true;
}
