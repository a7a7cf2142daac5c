// The discovery service as the program runs it (system interfaces, real
// clock, 2-second periods, port 5688) against robot-sim, each in a network
// namespace of its own made by scripts/netns.sh (ctest runs this test through
// it). The client side has two networks on one interface; robots A and B are
// in the first, C and D in the second. C falls silent after a while; D only
// ever sends malformed replies.

#include "core/device/device_manager.h"
#include "discovery_test_support.h"
#include "core/logger/logger_manager.h"
#include "support/netns_run.h"
#include "support/stdout_capture.h"
#include "support/test_main.h"

#include <QTemporaryFile>

using namespace Qt::StringLiterals;
using namespace DiscoveryTest;

class TestDiscoveryNamespaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void findsRobotsDropsTheSilentOneAndSurvivesGarbage();
    void hostileNamesCannotSteerTheLog();

private:
    QStringList m_robotAddresses;
    QStringList m_clientAddresses;
    QString m_robotsNamespace;
};

void TestDiscoveryNamespaces::initTestCase()
{
    KESTROVA_SKIP_OUTSIDE_NAMESPACES();
    m_robotsNamespace = NetnsRun::robotsNamespace();
    m_robotAddresses = NetnsRun::robotAddresses();
    m_clientAddresses = NetnsRun::clientAddresses();
    QCOMPARE(m_clientAddresses.size(), 2);
    QCOMPARE(m_robotAddresses.size(), 4);
    QVERIFY2(!robotSimPath().isEmpty(), "KESTROVA_ROBOT_SIM is not set");
}

void TestDiscoveryNamespaces::findsRobotsDropsTheSilentOneAndSurvivesGarbage()
{
    const QString a = m_robotAddresses.at(0), b = m_robotAddresses.at(1);
    const QString c = m_robotAddresses.at(2), d = m_robotAddresses.at(3);
    QTemporaryFile config;
    QVERIFY(config.open());
    config.write(uR"({"robots": [
        {"address": "%1", "name": "Cell A", "version": "7.6.0", "status": "connectable"},
        {"address": "%2", "name": "Cell B", "version": "7.4.2", "linked": true},
        {"address": "%3", "name": "Cell C", "version": "v8.1.0.3", "status": "unavailable",
         "stopAfterSeconds": 5},
        {"address": "%4", "replies": ["hex:7b226e616d65223a22ff227d", "text:[1,2,3]", {"name": 5},
                                      "fill:61440", {"linked": "yes"}, "text:not json"]}]})"_s
                     .arg(a, b, c, d)
                     .toUtf8());
    config.flush();

    RobotSim sim({u"--config"_s, config.fileName(), u"--verbose"_s}, m_robotsNamespace);
    QString why;
    QVERIFY2(sim.waitUntilReady(&why), qPrintable(why));

    LogReader log;
    DeviceManager manager;  // everything as the program has it
    QList<DeviceListChange> changes;
    connect(&manager, &DeviceManager::changed, this, [&](const DeviceListChange &c) { changes.append(c); });
    manager.startDiscovery();

    // The first probe goes out 2 s after the start.
    QTRY_VERIFY_WITH_TIMEOUT(manager.devices().size() == 3, 8000);
    auto find = [&manager](const QString &ip) -> std::optional<RobotDevice> {
        for (const RobotDevice &device : manager.devices()) {
            if (device.ip() == ip)
                return device;
        }
        return std::nullopt;
    };
    const std::optional<RobotDevice> robotA = find(a), robotB = find(b), robotC = find(c);
    QVERIFY(robotA && robotB && robotC);
    QCOMPARE(robotA->name(), u"Cell A"_s);
    QCOMPARE(robotA->version(), u"7.6.0"_s);
    QCOMPARE(robotA->status(), RobotStatus::connectable);
    QCOMPARE(robotB->name(), u"Cell B"_s);
    QCOMPARE(robotB->version(), u"7.4.2"_s);
    QCOMPARE(robotB->status(), RobotStatus::occupied);
    QCOMPARE(robotC->name(), u"Cell C"_s);
    QCOMPARE(robotC->version(), u"v8.1.0.3"_s);
    QCOMPARE(robotC->status(), RobotStatus::unavailable);
    QVERIFY(!find(d));

    // C stops answering 5 s after the simulator started and is gone 5 to 7 s later.
    QTRY_VERIFY_WITH_TIMEOUT(!find(c), 12000);
    QCOMPARE(manager.devices().size(), 2);

    // A and B stay listed through several more rounds of probes and garbage.
    const qsizetype before = changes.size();
    QTest::qWait(5000);
    QCOMPARE(manager.devices().size(), 2);
    QVERIFY(find(a) && find(b));
    for (qsizetype i = before; i < changes.size(); ++i)
        QCOMPARE(changes.at(i).kind, DeviceListChange::Kind::unchanged);
    QVERIFY(changes.size() - before >= 4);

    manager.stopDiscovery();
    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"发现设备: Cell A ("_s + a + u")"_s, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, u"发现设备: Cell B ("_s + b + u")"_s, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, u"发现设备: Cell C ("_s + c + u")"_s, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, u"设备离线: "_s), 1);
    QCOMPARE(LogReader::count(messages, u"设备离线: "_s + c, u"info"_s), 1);
    // Every kind of garbage D sends was met and dropped with a warning.
    for (const QString &error : {u"invalid UTF-8"_s, u"not a JSON object"_s, u"member \"name\""_s,
                                 u"invalid JSON"_s, u"member \"linked\""_s}) {
        QVERIFY2(LogReader::count(messages, u"解析消息失败: "_s + error, u"warning"_s) >= 1, qPrintable(error));
    }
    QCOMPARE(LogReader::count(messages, u"发现设备: "_s), 3);

    // Both networks of the client's one interface were probed on each tick.
    const QString output = sim.output();
    for (const QString &client : m_clientAddresses) {
        const QString broadcast = client.section(u'.', 0, 2) + u".255"_s;
        QVERIFY2(output.contains(u"to "_s + broadcast + u" reaches 2 robot(s)"_s), qPrintable(output.left(2000)));
    }
}

// Names chosen to steer whoever reads the log (a terminal's screen cleared,
// a line overwritten, text shown backwards) and to crowd it: the table holds
// them as sent, cut to their bound; the log file and standard output hold
// them escaped, and no byte of them can act.
void TestDiscoveryNamespaces::hostileNamesCannotSteerTheLog()
{
    const QString a = m_robotAddresses.at(0), b = m_robotAddresses.at(1);
    QTemporaryFile config;
    QVERIFY(config.open());
    config.write(uR"({"robots": [
        {"address": "%1", "name": "Evil\u001b[2J\rR1", "version": "7.6.0\u0007", "status": "connectable"},
        {"address": "%2", "name": "report\u202Efdp.exe%3", "status": "connectable"}]})"_s
                     .arg(a, b, QString(300, u'w'))
                     .toUtf8());
    config.flush();
    RobotSim sim({u"--config"_s, config.fileName()}, m_robotsNamespace);
    QString why;
    QVERIFY2(sim.waitUntilReady(&why), qPrintable(why));

    LogReader log;
    DeviceManager manager;
    QByteArray echoed;
    {
        // Standard output while the robots are found (nothing of the test's
        // own is printed meanwhile).
        StdoutCapture echo;
        manager.startDiscovery();
        QTest::qWaitFor([&manager] { return manager.devices().size() == 2; }, 8000);
        LoggerManager().flush();
        echoed = echo.text();
    }
    QCOMPARE(manager.devices().size(), 2);

    QString evil, crowded;
    for (const RobotDevice &device : manager.devices())
        (device.ip() == a ? evil : crowded) = device.name();
    manager.stopDiscovery();
    QCOMPARE(evil, u"Evil\u001b[2J\rR1"_s);
    QCOMPARE(crowded, u"report\u202Efdp.exe"_s + QString(50, u'w') + u'…');
    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"发现设备: Evil\\x1b[2J\\rR1 ("_s + a + u")"_s, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, u"发现设备: report\\u202efdp.exe"_s + QString(50, u'w') + u"… ("_s + b + u")"_s,
                              u"info"_s),
             1);
    // Nothing of them reached the file or standard output unescaped.
    const QByteArray file = writtenLog().toUtf8();
    for (const QByteArray &written : {file, echoed}) {
        QVERIFY(written.contains("Evil\\x1b[2J\\rR1"));
        QVERIFY(!written.contains('\x1b') && !written.contains('\r') && !written.contains('\a'));
    }
}

KESTROVA_TEST_MAIN(TestDiscoveryNamespaces, QCoreApplication)
#include "tst_discovery_namespaces.moc"
