#include "core/device/robot_record_query.h"

#include "core/logger/logger_manager.h"

using namespace Qt::StringLiterals;

RobotRecordQuery::RobotRecordQuery(RobotProbe::Options probe, RecordQueryTimings timings, QObject *parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_timings(timings)
{
    m_resend.setInterval(m_timings.resendInterval);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(m_timings.wait);
    m_giveUpNow.setSingleShot(true);
    m_giveUpNow.setInterval(0);
    connect(&m_resend, &QTimer::timeout, this, &RobotRecordQuery::sendProbe);
    connect(&m_deadline, &QTimer::timeout, this, &RobotRecordQuery::giveUp);
    connect(&m_giveUpNow, &QTimer::timeout, this, &RobotRecordQuery::giveUp);
    connect(&m_probe, &RobotProbe::replied, this, &RobotRecordQuery::onReplied);
    connect(&m_probe, &RobotProbe::refused, this, &RobotRecordQuery::onRefused);
}

void RobotRecordQuery::ask(const QHostAddress &address)
{
    cancel();
    m_address = address;
    if (!m_probe.send({address}).isEmpty()) {
        LoggerManager().warning(u"发送查询请求失败: "_s + address.toString() + u" "_s + m_probe.errorString());
        m_giveUpNow.start();
        return;
    }
    m_deadline.start();
    m_resend.start();
}

void RobotRecordQuery::cancel()
{
    m_resend.stop();
    m_deadline.stop();
    m_giveUpNow.stop();
    // Late replies to a dropped question are not read.
    m_probe.close();
}

void RobotRecordQuery::sendProbe()
{
    // A send that fails now may pass at the next interval (a link coming
    // up); the deadline ends the question either way.
    m_probe.send({m_address});
}

void RobotRecordQuery::onReplied(const RobotDevice &robot, const QHostAddress &sender)
{
    if (!m_deadline.isActive() || !sender.isEqual(m_address, QHostAddress::ConvertV4MappedToIPv4))
        return;
    cancel();
    Q_EMIT answered(robot);
}

void RobotRecordQuery::onRefused(const QHostAddress &sender, const QString &reason)
{
    if (m_deadline.isActive() && sender.isEqual(m_address, QHostAddress::ConvertV4MappedToIPv4))
        LoggerManager().warning(u"解析消息失败: "_s + reason);
}

void RobotRecordQuery::giveUp()
{
    cancel();
    Q_EMIT unanswered();
}
