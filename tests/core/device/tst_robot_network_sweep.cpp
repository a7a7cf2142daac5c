// Robot networks asked directly, on loopback: the sweep spreads its unicast
// probes over the period at an even rate and asks every address once per
// sweep; the discovery service lists what answers exactly as it lists
// broadcast replies, one row per robot however it is heard, takes changed
// networks at once and ages the robots of a removed network out.
//
// The robots are robot-sim, listening on 0.0.0.0 at a free port and
// answering from loopback addresses (127.0.0.0/8 is local on Linux): a
// probe to one of its robot addresses is answered by that robot, a probe to
// 127.0.N.255 by the robots of 127.0.N.0/24. Nothing leaves the machine.

#include "core/clock.h"
#include "core/device/device_manager.h"
#include "core/device/robot_network_sweep.h"
#include "discovery_test_support.h"
#include "support/free_port.h"
#include "support/test_main.h"

#include <QNetworkDatagram>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace DiscoveryTest;

namespace {

std::atomic<qint64> fakeNow{0};

RobotNetwork network(const QString &text)
{
    return std::get<RobotNetwork>(RobotNetworks::parse(text));
}

std::optional<RobotDevice> find(const DeviceManager &manager, const QString &ip)
{
    for (const RobotDevice &device : manager.devices()) {
        if (device.ip() == ip)
            return device;
    }
    return std::nullopt;
}

} // namespace

class TestRobotNetworkSweep : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sweepAsksEveryAddressOnceSpreadOverThePeriod();
    void aLateEventLoopCatchesUpWithoutABurst();
    void newNetworksRestartTheSweep();
    void robotsOfTheNetworksAreListedLikeBroadcastOnes();
    void aRobotHeardBothWaysIsOneRow();
    void aRemovedNetworksRobotsAgeOut();
    void stopClosesTheSweep();

private:
    DiscoveryOptions options(int network) const;
    std::unique_ptr<RobotSim> startSim(const QByteArray &json);

    quint16 m_port = 0;
    QList<std::shared_ptr<QTemporaryFile>> m_configs;
};

void TestRobotNetworkSweep::initTestCase()
{
    QVERIFY2(!robotSimPath().isEmpty(), "KESTROVA_ROBOT_SIM is not set (run through ctest)");
}

void TestRobotNetworkSweep::cleanupTestCase()
{
    Clock::setSourceForTesting({});
}

void TestRobotNetworkSweep::init()
{
    Clock::setSourceForTesting({});
    restartLog();
    m_port = FreePort::udp();
    QVERIFY(m_port != 0);
}

// A service whose broadcast probe goes to 127.0.`network`.255 only.
DiscoveryOptions TestRobotNetworkSweep::options(int network) const
{
    DiscoveryOptions o;
    const QHostAddress own(u"127.0.%1.1"_s.arg(network));
    o.interfaces = [own] {
        return std::optional<QList<NetworkInterfaceInfo>>(QList<NetworkInterfaceInfo>{{u"test0"_s, false, {own}, {}}});
    };
    o.bindAddress = QHostAddress::LocalHost;
    o.probePort = m_port;
    o.probeInterval = std::chrono::milliseconds(100);
    o.cleanupInterval = std::chrono::milliseconds(100);
    return o;
}

std::unique_ptr<RobotSim> TestRobotNetworkSweep::startSim(const QByteArray &json)
{
    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open())
        return nullptr;
    file->write(json);
    file->flush();
    m_configs.append(file);
    auto sim = std::make_unique<RobotSim>(QStringList{u"--listen"_s, u"0.0.0.0"_s, u"--port"_s,
                                                      QString::number(m_port), u"--no-web"_s, u"--verbose"_s,
                                                      u"--config"_s, file->fileName()});
    QString why;
    if (!sim->waitUntilReady(&why))
        qWarning("%s", qPrintable(why));
    return sim;
}

// 254 addresses in 400 ms: every one exactly once, from the start of the
// period to its end, never much more at once than the even rate gives.
void TestRobotNetworkSweep::sweepAsksEveryAddressOnceSpreadOverThePeriod()
{
    QUdpSocket robots;  // every loopback address at the probe port
    QVERIFY(robots.bind(QHostAddress::AnyIPv4, m_port));
    QList<QHostAddress> asked;
    connect(&robots, &QUdpSocket::readyRead, this, [&] {
        while (robots.hasPendingDatagrams()) {
            const QNetworkDatagram probe = robots.receiveDatagram();
            QCOMPARE(probe.data(), DeviceManager::probePayload());
            asked.append(probe.destinationAddress());
        }
    });

    RobotNetworkSweep sweep({{QHostAddress::LocalHost, m_port}, std::chrono::milliseconds(400)}, {});
    sweep.setNetworks({network(u"127.3.0.0/24"_s)});
    QCOMPARE(sweep.addressCount(), 254);

    // The sends, sampled every millisecond on the same event loop.
    QList<std::pair<qint64, quint64>> samples;
    QElapsedTimer clock;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    connect(&sampler, &QTimer::timeout, this, [&] { samples.append({clock.elapsed(), sweep.probesSent()}); });
    clock.start();
    sampler.start(1);
    sweep.sweep();
    QVERIFY(sweep.isSweeping());
    QTRY_VERIFY_WITH_TIMEOUT(!sweep.isSweeping(), 3000);
    sampler.stop();
    QCOMPARE(sweep.probesSent(), quint64(254));

    QTRY_COMPARE(asked.size(), 254);
    QSet<quint32> distinct;
    for (const QHostAddress &address : asked)
        distinct.insert(address.toIPv4Address());
    QCOMPARE(distinct.size(), 254);
    QVERIFY(!distinct.contains(QHostAddress(u"127.3.0.0"_s).toIPv4Address()));
    QVERIFY(!distinct.contains(QHostAddress(u"127.3.0.255"_s).toIPv4Address()));

    // Spread: the last probe leaves most of a period after the first; the
    // sweep is never ahead of the even rate (254 addresses over 400 ms, the
    // addresses of the slice begun counted as due); and between two samples
    // it sends no more than a slice's share (254 * 10 / 400 = 6.35, so 7)
    // for each tick the gap can hold. A timer that fired late is due again
    // almost at once, so on a loaded machine two ticks may fall between two
    // samples a millisecond apart: that is the rate resumed, not a burst
    // (the burst rule has its own test below).
    qint64 firstAt = -1, lastAt = -1, previousAt = 0;
    quint64 previous = 0;
    for (const auto &[at, sent] : samples) {
        if (sent > 0 && firstAt < 0)
            firstAt = at;
        if (sent > previous)
            lastAt = at;
        // (`at` is in whole milliseconds, rounded down: one more.)
        const quint64 allowedByNow = quint64(std::ceil(254.0 * double(at + 1 + 10) / 400.0));
        QVERIFY2(sent <= allowedByNow, qPrintable(u"%1 sent by %2 ms"_s.arg(sent).arg(at)));
        const quint64 ticks = quint64((at - previousAt) / 10 + 2);
        QVERIFY2(sent - previous <= 7 * ticks,
                 qPrintable(u"%1 sent in %2 ms"_s.arg(sent - previous).arg(at - previousAt)));
        previous = sent;
        previousAt = at;
    }
    QVERIFY2(lastAt - firstAt >= 300, qPrintable(u"%1 ms"_s.arg(lastAt - firstAt)));
}

// The event loop held for 200 ms in the middle of a sweep: the sweep goes
// on at its rate, without catching up in a burst, and still asks every
// address.
void TestRobotNetworkSweep::aLateEventLoopCatchesUpWithoutABurst()
{
    RobotNetworkSweep sweep({{QHostAddress::LocalHost, m_port}, std::chrono::milliseconds(400)}, {});
    sweep.setNetworks({network(u"127.3.0.0/24"_s)});
    sweep.sweep();
    QTest::qWait(100);
    const quint64 before = sweep.probesSent();
    QThread::msleep(200);  // a long event on the GUI thread
    QTest::qWait(0);
    // One slice at most, however much time the loop lost.
    QVERIFY2(sweep.probesSent() - before <= 7, qPrintable(QString::number(sweep.probesSent() - before)));
    QTRY_VERIFY_WITH_TIMEOUT(!sweep.isSweeping(), 3000);
    QCOMPARE(sweep.probesSent(), quint64(254));

    // Asked for while a sweep runs, the next one starts when it ends.
    sweep.sweep();
    sweep.sweep();
    QTest::qWait(50);
    QVERIFY(sweep.isSweeping());
    QTRY_VERIFY_WITH_TIMEOUT(!sweep.isSweeping(), 3000);
    QCOMPARE(sweep.probesSent(), quint64(3 * 254));
}

void TestRobotNetworkSweep::newNetworksRestartTheSweep()
{
    RobotNetworkSweep sweep({{QHostAddress::LocalHost, m_port}, std::chrono::milliseconds(400)}, {});
    sweep.sweep();  // no networks: nothing to do
    QVERIFY(!sweep.isSweeping());
    sweep.setNetworks({network(u"127.3.0.0/24"_s)});
    QVERIFY(!sweep.isSweeping());  // not sweeping before: the next sweep() starts it
    sweep.sweep();
    QTest::qWait(100);
    const quint64 first = sweep.probesSent();
    QVERIFY(first > 0 && first < 254);

    // The running sweep starts again with the new networks.
    sweep.setNetworks({network(u"127.3.0.10-127.3.0.19"_s), network(u"127.4.0.1"_s)});
    QCOMPARE(sweep.addressCount(), 11);
    QVERIFY(sweep.isSweeping());
    QTRY_VERIFY_WITH_TIMEOUT(!sweep.isSweeping(), 3000);
    QCOMPARE(sweep.probesSent(), first + 11);

    sweep.sweep();
    sweep.setNetworks({});
    QVERIFY(!sweep.isSweeping());
}

// Robots that no broadcast reaches, listed from their replies with their
// own records, from the first sweep after the networks were set.
void TestRobotNetworkSweep::robotsOfTheNetworksAreListedLikeBroadcastOnes()
{
    auto sim = startSim(R"({"robots": [
        {"address": "127.5.0.10", "name": "Routed A", "version": "7.6.0", "status": "occupied"},
        {"address": "127.5.0.11", "name": "Routed B", "version": "7.4.2", "linked": false},
        {"address": "127.5.1.20", "name": "Routed C", "status": "unavailable"},
        {"address": "127.5.0.99", "replies": ["text:[1]"]}]})");
    QVERIFY(sim);
    DeviceManager manager(options(61));
    manager.startDiscovery();
    QTest::qWait(400);  // four periods of broadcasts that reach nobody
    QVERIFY(manager.devices().isEmpty());

    QElapsedTimer sinceSet;
    sinceSet.start();
    manager.setRobotNetworks({network(u"127.5.0.0/24"_s), network(u"127.5.1.20"_s)});
    QCOMPARE(manager.robotNetworks().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(manager.devices().size(), 3, 2000);
    // At once, not at the next tick: within one sweep.
    QVERIFY2(sinceSet.elapsed() < 1000, qPrintable(QString::number(sinceSet.elapsed())));

    const std::optional<RobotDevice> a = find(manager, u"127.5.0.10"_s);
    const std::optional<RobotDevice> b = find(manager, u"127.5.0.11"_s);
    const std::optional<RobotDevice> c = find(manager, u"127.5.1.20"_s);
    QVERIFY(a && b && c);
    QVERIFY(a->isEqual(RobotDevice(u"Routed A"_s, u"127.5.0.10"_s, u"7.6.0"_s, RobotStatus::occupied)));
    QVERIFY(b->isEqual(RobotDevice(u"Routed B"_s, u"127.5.0.11"_s, u"7.4.2"_s, RobotStatus::connectable)));
    QVERIFY(c->isEqual(RobotDevice(u"Routed C"_s, u"127.5.1.20"_s, u"v0.0.0.0"_s, RobotStatus::unavailable)));
    QCOMPARE(logged(u"发现设备: Routed A (127.5.0.10)"_s, u"info"_s), 1);
    // A reply that is no robot is refused as a broadcast reply would be.
    QTRY_VERIFY(logged(u"解析消息失败: not a JSON object"_s, u"warning"_s) >= 1);

    // They stay listed through many periods (replies keep coming).
    QTest::qWait(1500);
    QCOMPARE(manager.devices().size(), 3);
    QCOMPARE(logged(u"设备离线: "_s), 0);
    QVERIFY(manager.networkProbesSent() >= 5 * 255);
    manager.stopDiscovery();
}

void TestRobotNetworkSweep::aRobotHeardBothWaysIsOneRow()
{
    auto sim = startSim(R"({"robots": [
        {"address": "127.0.62.7", "name": "Both Ways", "version": "7.6.0", "status": "connectable"}]})");
    QVERIFY(sim);
    DeviceManager manager(options(62));
    QList<DeviceListChange> changes;
    connect(&manager, &DeviceManager::changed, this, [&](const DeviceListChange &c) { changes.append(c); });
    manager.setRobotNetworks({network(u"127.0.62.0/24"_s)});
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 1);
    QTest::qWait(800);

    const QString output = sim->output();
    QVERIFY2(output.contains(u"to 127.0.62.255 reaches 1 robot(s)"_s), qPrintable(output.left(1000)));
    QVERIFY2(output.contains(u"to 127.0.62.7 reaches 1 robot(s)"_s), qPrintable(output.left(1000)));
    QCOMPARE(manager.devices().size(), 1);
    QCOMPARE(manager.devices().first().ip(), u"127.0.62.7"_s);
    QCOMPARE(logged(u"发现设备: "_s), 1);
    const qsizetype inserted = std::count_if(changes.cbegin(), changes.cend(), [](const DeviceListChange &c) {
        return c.kind == DeviceListChange::Kind::inserted;
    });
    QCOMPARE(inserted, 1);
    // Each period's two replies both count as signs of life.
    QVERIFY(changes.size() >= 10);
    manager.stopDiscovery();
}

void TestRobotNetworkSweep::aRemovedNetworksRobotsAgeOut()
{
    fakeNow = QDateTime::currentMSecsSinceEpoch();
    Clock::setSourceForTesting([] { return fakeNow.load(); });
    auto sim = startSim(R"({"robots": [
        {"address": "127.6.0.10", "name": "Stays"},
        {"address": "127.6.1.10", "name": "Goes"}]})");
    QVERIFY(sim);
    DeviceManager manager(options(63));
    manager.setRobotNetworks({network(u"127.6.0.0/24"_s), network(u"127.6.1.0/24"_s)});
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 2);

    manager.setRobotNetworks({network(u"127.6.0.0/24"_s)});
    QTest::qWait(300);  // sweeps of the remaining network only
    const QString probed = sim->output();
    fakeNow += 4000;
    QTest::qWait(300);
    QCOMPARE(manager.devices().size(), 2);  // 4 s: not yet
    fakeNow += 1000;
    QTRY_COMPARE(manager.devices().size(), 1);
    QVERIFY(find(manager, u"127.6.0.10"_s));
    QCOMPARE(logged(u"设备离线: 127.6.1.10"_s, u"info"_s), 1);
    // No probe went to the removed network since the last change.
    const QString later = sim->output().mid(probed.size());
    QVERIFY2(!later.contains(u"to 127.6.1."_s), qPrintable(later.left(1000)));
    QVERIFY(later.contains(u"to 127.6.0.10 "_s));
    manager.stopDiscovery();
}

void TestRobotNetworkSweep::stopClosesTheSweep()
{
    DeviceManager manager(options(64));
    manager.setRobotNetworks({network(u"127.7.0.0/24"_s)});
    manager.startDiscovery();
    QTRY_VERIFY(manager.networkProbesSent() > 0);
    manager.stopDiscovery();
    const quint64 sent = manager.networkProbesSent();
    QTest::qWait(300);
    QCOMPARE(manager.networkProbesSent(), sent);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(manager.findChildren<QUdpSocket *>().size(), 0);
    const QList<QTimer *> timers = manager.findChildren<QTimer *>();
    QVERIFY(std::none_of(timers.cbegin(), timers.cend(), [](const QTimer *t) { return t->isActive(); }));

    // Started again, it asks the networks again.
    manager.startDiscovery();
    QTRY_VERIFY(manager.networkProbesSent() > sent);
    manager.stopDiscovery();
}

KESTROVA_TEST_MAIN(TestRobotNetworkSweep, QCoreApplication)
#include "tst_robot_network_sweep.moc"
