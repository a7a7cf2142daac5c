#include "discovery_test_support.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace DiscoveryTest {

QString robotSimPath()
{
    return qEnvironmentVariable("KESTROVA_ROBOT_SIM");
}

RobotSim::RobotSim(const QStringList &arguments, const QString &networkNamespace)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    if (networkNamespace.isEmpty())
        m_process->start(robotSimPath(), arguments);
    else
        m_process->start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, networkNamespace, robotSimPath()} + arguments);
}

RobotSim::~RobotSim()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool RobotSim::waitUntilReady(QString *why)
{
    if (!m_process->waitForStarted(5000)) {
        *why = u"robot-sim did not start: "_s + m_process->errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        if (output().contains(u"answering discovery"_s))
            return true;
        if (m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(100);
    }
    *why = u"robot-sim is not answering: "_s + output();
    return false;
}

QString RobotSim::output() const
{
    m_output += m_process->readAll();
    return QString::fromUtf8(m_output);
}

} // namespace DiscoveryTest
