#include "core/connection/robot_connection.h"

#include "core/connection/connection_health.h"
#include "core/connection/connection_page_rules.h"
#include "core/connection/page_downloads.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/presence/connection_presence.h"

#include <QHostAddress>
#include <QUrl>

using namespace Qt::StringLiterals;

RobotConnection::RobotConnection(Robot robot, Parts parts, QObject *parent)
    : QObject(parent)
    , robot(std::move(robot))
    , m_rules(new ConnectionPageRules(parts.timings, this))
    , m_downloads(new PageDownloads(parts.timings, this))
    , m_presence(parts.presence)
    , m_health(new ConnectionHealth(parts.monitor, parts.presence, this))
{
    m_rules->setDownloads(m_downloads);
    connect(m_rules, &ConnectionPageRules::closeRequested, this, &RobotConnection::leaveRequested);
    // Set at once, so that no refusal can arrive before it is.
    if (m_presence) {
        m_presence->setParent(this);
        m_presence->onConnectRejected = [this](const QString &) { refused(); };
    }
}

RobotConnection::~RobotConnection()
{
    close();
}

RobotConnection *RobotConnection::make(Robot robot, const Options &options, QObject *parent)
{
    Parts parts;
    parts.timings = options.timings;
    // The presence channel first: the broker is answering while the page
    // and its web view are being made.
    if (options.presence)
        parts.presence = ConnectionPresence::start(options.presence, robot.url);
    // A page reached by a host name is not judged by the probe.
    const QHostAddress address(QUrl(robot.url).host());
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const QString name = robot.name.isEmpty() ? address.toString() : robot.name;
        parts.monitor = new RobotHealthMonitor(address, name, options.healthProbe, options.healthTimings);
    }
    return new RobotConnection(std::move(robot), parts, parent);
}

QString RobotConnection::robotName() const
{
    return robot.name.isEmpty() ? QUrl(robot.url).host() : robot.name;
}

void RobotConnection::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    m_health->start();
}

void RobotConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_health->stop();
    m_rules->close();
    m_downloads->close();
    // Announces the departure and closes the presence channel.
    if (m_presence)
        m_presence->disconnect();
}

void RobotConnection::refused()
{
    // Before the page is shown the rules have nothing to leave; after it has
    // left, nothing is left to leave.
    if (!m_started || m_closed)
        return;
    LoggerManager().info(u"收到 ConnectRejected 消息，退出当前界面"_s);
    m_rules->requestLeave(S::current().connectionRefusedByRobot());
}
