#include "core/connection/robot_health_monitor.h"

#include "core/clock.h"
#include "core/logger/logger_manager.h"

using namespace Qt::StringLiterals;

RobotHealthMonitor::RobotHealthMonitor(const QHostAddress &robot, const QString &robotName,
                                       RobotProbe::Options probe, HealthTimings timings, QObject *parent)
    : QObject(parent)
    , m_robot(robot)
    , m_robotName(robotName)
    , m_timings(timings)
    , m_probe(std::move(probe))
{
    m_period.setInterval(m_timings.probePeriod);
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(m_timings.answerWait);
    connect(&m_period, &QTimer::timeout, this, &RobotHealthMonitor::sendProbe);
    connect(&m_answerWait, &QTimer::timeout, this, &RobotHealthMonitor::answerWaitEnded);
    connect(&m_probe, &RobotProbe::replied, this,
            [this](const RobotDevice &robot, const QHostAddress &sender) { onAnswer(sender, robot.status()); });
    connect(&m_probe, &RobotProbe::refused, this,
            [this](const QHostAddress &sender, const QString &) { onAnswer(sender, RobotStatus::unavailable); });
}

void RobotHealthMonitor::start()
{
    if (m_period.isActive())
        return;
    m_period.start();
    sendProbe();
}

void RobotHealthMonitor::stop()
{
    m_period.stop();
    m_answerWait.stop();
    m_probe.close();
}

void RobotHealthMonitor::presenceChanged(bool held)
{
    report(m_health.presenceChanged(held));
}

void RobotHealthMonitor::pageReloaded()
{
    report(m_health.pageReloaded());
}

void RobotHealthMonitor::sendProbe()
{
    // The previous probe's wait has ended by now (it is shorter than the
    // period); a send that fails (no route while a link is down) is an
    // unanswered probe like any other.
    m_sentAt = Clock::now();
    m_answeredSinceSent = false;
    m_probe.send({m_robot});
    m_answerWait.start();
}

void RobotHealthMonitor::answerWaitEnded()
{
    if (!m_answeredSinceSent)
        report(m_health.probeUnanswered(m_sentAt));
}

void RobotHealthMonitor::onAnswer(const QHostAddress &sender, RobotStatus status)
{
    if (!m_period.isActive() || !sender.isEqual(m_robot, QHostAddress::ConvertV4MappedToIPv4))
        return;
    m_answeredSinceSent = true;
    report(m_health.answered(status));
}

void RobotHealthMonitor::report(const std::optional<RobotHealth::State> &change)
{
    if (!change)
        return;
    const LoggerManager logger;
    const QString robot = m_robotName + u" ("_s + m_robot.toString() + u")"_s;
    switch (*change) {
    case RobotHealth::State::notAnswering:
        logger.warning(u"设备未应答，页面内容可能已过期: "_s + robot);
        break;
    case RobotHealth::State::answeringAgain:
        logger.info(u"设备恢复应答: "_s + robot);
        break;
    case RobotHealth::State::occupiedByOther:
        logger.warning(u"设备已被其他客户端占用: "_s + robot);
        break;
    case RobotHealth::State::answering:
        logger.info(u"设备应答正常: "_s + robot);
        break;
    }
    Q_EMIT stateChanged(*change);
}
