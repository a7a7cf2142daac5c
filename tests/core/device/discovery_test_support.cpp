#include "discovery_test_support.h"

#include "core/logger/logger_manager.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace DiscoveryTest {

LogReader::LogReader()
{
    m_seen = readAll().size();
}

QList<LogMessage> LogReader::take()
{
    const QList<LogMessage> all = readAll();
    const QList<LogMessage> fresh = all.mid(m_seen);
    m_seen = all.size();
    return fresh;
}

int LogReader::count(const QList<LogMessage> &list, const QString &prefix, const QString &level)
{
    int n = 0;
    for (const LogMessage &m : list) {
        if (m.text.startsWith(prefix) && (level.isEmpty() || m.level == level))
            ++n;
    }
    return n;
}

QStringList LogReader::texts(const QList<LogMessage> &list)
{
    QStringList result;
    for (const LogMessage &m : list)
        result.append(m.level + u": "_s + m.text);
    return result;
}

QList<LogMessage> LogReader::readAll() const
{
    LoggerManager().flush();
    const QString folder = LoggerManager().getLogDirectoryPath().result();
    QList<LogMessage> result;
    const QStringList files = QDir(folder).entryList({u"*.log"_s}, QDir::Files, QDir::Name);
    static const QList<std::pair<QString, QString>> marks = {
        {QString::fromUtf8("\xF0\x9F\x92\xA1 "), u"info"_s},
        {QString::fromUtf8("\xE2\x9A\xA0\xEF\xB8\x8F "), u"warning"_s},
        {QString::fromUtf8("\xE2\x9B\x94 "), u"error"_s},
    };
    for (const QString &name : files) {
        QFile file(folder + u"/"_s + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString &line : lines) {
            for (const auto &[mark, level] : marks) {
                if (line.startsWith(mark)) {
                    result.append({level, line.mid(mark.size())});
                    break;
                }
            }
        }
    }
    return result;
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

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
