// The discovery service on a network that is not a /24, in network
// namespaces made by scripts/netns.sh (ctest runs this test twice through it:
// a /16 whose robots sit outside the client's own /24, and a /25 whose ".255"
// address lies outside the network). The robots are found only through the
// probe to the interface's real subnet broadcast address.

#include "core/device/device_manager.h"
#include "discovery_test_support.h"
#include "support/netns_run.h"
#include "support/test_main.h"

#include <QNetworkInterface>

using namespace Qt::StringLiterals;
using namespace DiscoveryTest;

class TestDiscoverySubnets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsRobotsThroughTheSubnetBroadcast();
};

void TestDiscoverySubnets::findsRobotsThroughTheSubnetBroadcast()
{
    KESTROVA_SKIP_OUTSIDE_NAMESPACES();
    const QString robotsNamespace = NetnsRun::robotsNamespace();
    const QStringList robots = NetnsRun::robotAddresses();
    const QString client = qEnvironmentVariable("KESTROVA_NETNS_CLIENT_ADDRESSES");
    QCOMPARE(robots.size(), 2);
    QVERIFY2(!robotSimPath().isEmpty(), "KESTROVA_ROBOT_SIM is not set");

    // The subnet's broadcast address, as the system has it for the client.
    QHostAddress subnetBroadcast;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().toString() == client)
                subnetBroadcast = entry.broadcast();
        }
    }
    const QString lastOctet = client.section(u'.', 0, 2) + u".255"_s;
    QVERIFY(!subnetBroadcast.isNull());
    QVERIFY2(subnetBroadcast.toString() != lastOctet, qPrintable(subnetBroadcast.toString()));

    RobotSim sim({u"--addresses"_s, robots.join(u' '), u"--verbose"_s}, robotsNamespace);
    QString why;
    QVERIFY2(sim.waitUntilReady(&why), qPrintable(why));

    LogReader log;
    DeviceManager manager;  // as the program has it: system interfaces, port 5688
    manager.startDiscovery();
    QTRY_VERIFY_WITH_TIMEOUT(manager.devices().size() == 2, 8000);
    QStringList found;
    for (const RobotDevice &device : manager.devices())
        found.append(device.ip());
    found.sort();
    QCOMPARE(found, robots);
    manager.stopDiscovery();

    const QString output = sim.output();
    QVERIFY2(output.contains(u"to "_s + subnetBroadcast.toString() + u" reaches 2 robot(s)"_s),
             qPrintable(output.left(2000)));
    // The ".255" probe still goes out where it can: on the /16 it is an
    // address inside the network that no robot has; on the /25 there is no
    // route to it, which is said once, not every 2 seconds.
    const QList<LogMessage> messages = log.take();
    if (subnetBroadcast.toIPv4Address() < QHostAddress(lastOctet).toIPv4Address())
        QCOMPARE(LogReader::count(messages, u"发送搜索请求失败: "_s + lastOctet, u"warning"_s), 1);
    QCOMPARE(LogReader::count(messages, u"发现设备: "_s), 2);
}

KESTROVA_TEST_MAIN(TestDiscoverySubnets, QCoreApplication)
#include "tst_discovery_subnets.moc"
