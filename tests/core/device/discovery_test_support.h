#pragma once

// Helpers shared by the discovery tests: running the simulated robot
// controller (tools/robot-sim) as a real peer.

#include "support/log_reader.h"

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace DiscoveryTest {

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
