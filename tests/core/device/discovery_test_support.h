#pragma once

// Helpers shared by the discovery tests: reading back the log, and running
// the simulated robot controller (tools/robot-sim) as a real peer.

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace DiscoveryTest {

// One message of the log: its level ("info", "warning", "error") and text.
struct LogMessage
{
    QString level;
    QString text;
};

// Reads the messages the program logged since the reader was created (or
// since the last take()), from the day's log files.
class LogReader
{
public:
    LogReader();
    // Every message logged since the last call.
    QList<LogMessage> take();
    // How many messages of `list` start with `prefix` (at `level` when given).
    static int count(const QList<LogMessage> &list, const QString &prefix, const QString &level = {});
    static QStringList texts(const QList<LogMessage> &list);

private:
    QList<LogMessage> readAll() const;
    qsizetype m_seen = 0;
};

// A free UDP port on the loopback interface.
quint16 freeUdpPort();

// The simulated controller, started with `arguments` and stopped (by its
// process id) when the object goes. With a namespace name, it runs inside
// that network namespace (`ip netns exec`).
class RobotSim
{
public:
    explicit RobotSim(const QStringList &arguments, const QString &networkNamespace = {});
    ~RobotSim();
    // False with the simulator's output in `why` when it did not start.
    bool waitUntilReady(QString *why);
    QString output() const;

private:
    std::unique_ptr<QProcess> m_process;
    mutable QByteArray m_output;
};

// The robot-sim executable (set by the build in KESTROVA_ROBOT_SIM).
QString robotSimPath();

} // namespace DiscoveryTest
