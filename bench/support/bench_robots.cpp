#include "bench_robots.h"

#include "support/netns_run.h"

#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace Bench {

QStringList robotAddresses(int count, const QString &benchName)
{
    const QStringList addresses = NetnsRun::robotAddresses();
    if (NetnsRun::robotsNamespace().isEmpty() || addresses.size() < count) {
        say(u"%1: run inside scripts/netns.sh with at least %2 robot addresses"_s.arg(benchName).arg(count));
        return {};
    }
    return addresses.mid(0, count);
}

bool startRobots(QProcess &sim, const QString &simPath, const QStringList &addresses, const QStringList &replyOptions)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.setStandardOutputFile(QProcess::nullDevice());
    // In a file: 20,000 addresses are more than one argument may hold. It
    // lives as long as the process object.
    auto *list = new QTemporaryFile(&sim);
    if (!list->open() || list->write(addresses.join(u'\n').toLatin1()) < 0 || !list->flush()) {
        say(u"cannot write the robots' addresses: "_s + list->errorString());
        return false;
    }
    sim.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, NetnsRun::robotsNamespace(), simPath,
                                   u"--addresses-file"_s, list->fileName(), u"--no-web"_s}
                           + replyOptions);
    if (!sim.waitForStarted()) {
        say(u"robot-sim did not start"_s);
        return false;
    }
    return true;
}

} // namespace Bench
