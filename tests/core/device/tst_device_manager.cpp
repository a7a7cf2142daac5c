// The discovery service against the simulated robot controller on loopback.
//
// The service is given an interface list of its own (addresses in 127.0.0.0/8
// on an interface not marked loopback), so its probes go to 127.0.N.255 and
// never to a real interface. The simulator listens on that broadcast address
// and answers from robot addresses 127.0.N.x. The clock is held still by the
// test and moved by hand, so ages are exact.

#include "core/clock.h"
#include "core/device/device_manager.h"
#include "discovery_test_support.h"
#include "support/free_port.h"
#include "support/test_main.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUdpSocket>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace DiscoveryTest;

namespace {

std::atomic<qint64> fakeNow{0};

QString hostOf(int network, int host)
{
    return u"127.0.%1.%2"_s.arg(network).arg(host);
}

// Records every notification with the list as the listener saw it.
struct ChangeLog
{
    struct Entry
    {
        DeviceListChange change;
        QStringList ips;
    };
    QList<Entry> entries;

    void attach(DeviceManager &manager)
    {
        QObject::connect(&manager, &DeviceManager::changed, &manager, [this, &manager](const DeviceListChange &c) {
            QStringList ips;
            for (const RobotDevice &d : manager.devices())
                ips.append(d.ip());
            entries.append({c, ips});
        });
    }
    int count(DeviceListChange::Kind kind) const
    {
        return int(std::count_if(entries.cbegin(), entries.cend(),
                                 [kind](const Entry &e) { return e.change.kind == kind; }));
    }
};

const QRegularExpression timestampPattern(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{6}$"_s);

} // namespace

class TestDeviceManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void replyRules_data();
    void replyRules();
    void listRules();
    void changingNameIsThrottledInTheLog();
    void listenersAreCalledInOrderAfterTheChange();
    void ageOutAfterFiveWholeSeconds();
    void robotBackAfterAgeOutIsFoundAnew();
    void stopEmptiesWithoutNotifyingAndRestartAgesOut();
    void startAndStopWhenAlreadyThere();
    void sortOrders();
    void broadcastAddress_data();
    void broadcastAddress();
    void probeTargetsSkipLoopbackLinkLocalAndIpv6();
    void probeTargetsAddTheSubnetBroadcast_data();
    void probeTargetsAddTheSubnetBroadcast();
    void twoProbesPerTickForTwoAddresses();
    void interfacesReadAnewOnEveryTick();
    void bindGivesUpAfterTwelveAttempts();
    void stopDuringRetryWaitLeavesNothingBehind();
    void restartsNeverLeaveTwoSocketsOrTimers();
    void listeningErrorResyncsListenersAndBacksOff();
    void burstLargerThanOneWakeUpIsFullyRead();

private:
    DiscoveryOptions options(const QList<QHostAddress> &interfaceAddresses) const;
    std::unique_ptr<RobotSim> startSim(int network, const QStringList &arguments);
    std::unique_ptr<RobotSim> startSimWithConfig(int network, const QByteArray &json);
    static int liveSockets(DeviceManager &manager);
    static int activeTimers(DeviceManager &manager);

    quint16 m_port = 0;
    QList<std::shared_ptr<QTemporaryFile>> m_configs;
};

void TestDeviceManager::initTestCase()
{
    QVERIFY2(!robotSimPath().isEmpty(), "KESTROVA_ROBOT_SIM is not set (run through ctest)");
    fakeNow = QDateTime::currentMSecsSinceEpoch();
    Clock::setSourceForTesting([] { return fakeNow.load(); });
}

void TestDeviceManager::cleanupTestCase()
{
    Clock::setSourceForTesting({});
}

void TestDeviceManager::init()
{
    m_port = FreePort::udp();
    QVERIFY(m_port != 0);
}

DiscoveryOptions TestDeviceManager::options(const QList<QHostAddress> &interfaceAddresses) const
{
    DiscoveryOptions o;
    o.interfaces = [interfaceAddresses] {
        return std::optional<QList<NetworkInterfaceInfo>>(
            QList<NetworkInterfaceInfo>{{u"test0"_s, false, interfaceAddresses}});
    };
    o.bindAddress = QHostAddress::LocalHost;
    o.probePort = m_port;
    o.probeInterval = std::chrono::milliseconds(40);
    o.cleanupInterval = std::chrono::milliseconds(40);
    return o;
}

std::unique_ptr<RobotSim> TestDeviceManager::startSim(int network, const QStringList &arguments)
{
    auto sim = std::make_unique<RobotSim>(
        QStringList{u"--listen"_s, hostOf(network, 255), u"--port"_s, QString::number(m_port), u"--verbose"_s}
        + arguments);
    QString why;
    if (!sim->waitUntilReady(&why))
        qWarning("%s", qPrintable(why));
    return sim;
}

std::unique_ptr<RobotSim> TestDeviceManager::startSimWithConfig(int network, const QByteArray &json)
{
    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open())
        return nullptr;
    file->write(json);
    file->flush();
    m_configs.append(file);
    return startSim(network, {u"--config"_s, file->fileName()});
}

int TestDeviceManager::liveSockets(DeviceManager &manager)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(manager.findChildren<QUdpSocket *>().size());
}

int TestDeviceManager::activeTimers(DeviceManager &manager)
{
    const QList<QTimer *> timers = manager.findChildren<QTimer *>();
    return int(std::count_if(timers.cbegin(), timers.cend(), [](QTimer *t) { return t->isActive(); }));
}

void TestDeviceManager::replyRules_data()
{
    QTest::addColumn<QString>("payload");   // a robot-sim raw payload
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<RobotStatus>("status");
    QTest::addColumn<QString>("warning");   // pattern of the error text after "解析消息失败: "

    const QString none;
    auto row = [](const char *tag, const QString &payload, const QString &name, const QString &version,
                  RobotStatus status) {
        QTest::newRow(tag) << payload << true << name << version << status << QString();
    };
    auto bad = [&none](const char *tag, const QString &payload, const QString &warning) {
        QTest::newRow(tag) << payload << false << none << none << RobotStatus::unavailable << warning;
    };
    row("full reply", uR"(text:{"name":"Arm 1","version":"7.6.0","status":"connectable"})"_s, u"Arm 1"_s,
        u"7.6.0"_s, RobotStatus::connectable);
    row("status beats linked", uR"(text:{"name":"R1","status":"occupied","linked":false})"_s, u"R1"_s,
        u"v0.0.0.0"_s, RobotStatus::occupied);
    row("linked alone", uR"(text:{"linked":true})"_s, u"Unknown"_s, u"v0.0.0.0"_s, RobotStatus::occupied);
    row("status case-sensitive", uR"(text:{"status":"Connectable"})"_s, u"Unknown"_s, u"v0.0.0.0"_s,
        RobotStatus::unavailable);
    row("null status, linked false", uR"(text:{"status":null,"linked":false})"_s, u"Unknown"_s, u"v0.0.0.0"_s,
        RobotStatus::connectable);
    row("empty object", u"text:{}"_s, u"Unknown"_s, u"v0.0.0.0"_s, RobotStatus::unavailable);
    row("UTF-8 name", uR"(text:{"name":"机械臂 7"})"_s, u"机械臂 7"_s, u"v0.0.0.0"_s, RobotStatus::unavailable);
    row("blanks around the object", u"text: \n{}\t "_s, u"Unknown"_s, u"v0.0.0.0"_s, RobotStatus::unavailable);
    // Anyone on the network decides what a reply holds: the table and the
    // log show at most 64 characters of a name and 32 of a version.
    row("long name and version",
        u"text:{\"name\":\"%1\",\"version\":\"%2\"}"_s.arg(QString(300, u'N'), QString(100, u'7')),
        QString(64, u'N') + u'…', QString(32, u'7') + u'…', RobotStatus::unavailable);

    bad("array", u"text:[{\"name\":\"R1\"}]"_s, u"not a JSON object"_s);
    bad("number as name", uR"(text:{"name":5})"_s, u"member \"name\""_s);
    bad("text as linked", uR"(text:{"linked":"yes"})"_s, u"member \"linked\""_s);
    // Qt's parser refuses a bare value outright; either way it is dropped.
    bad("scalar", u"text:\"R1\""_s, u"invalid JSON|not a JSON object"_s);
    bad("not JSON", u"text:hello"_s, u"invalid JSON"_s);
    bad("trailing garbage", u"text:{} x"_s, u"invalid JSON"_s);
    // {"name":"<bytes>"} with bytes that are not UTF-8.
    bad("invalid byte", u"hex:7b226e616d65223a22ff227d"_s, u"invalid UTF-8"_s);
    bad("overlong slash", u"hex:7b226e616d65223a22c0af227d"_s, u"invalid UTF-8"_s);
    bad("encoded surrogate", u"hex:7b226e616d65223a22eda080227d"_s, u"invalid UTF-8"_s);
    bad("beyond U+10FFFF", u"hex:7b226e616d65223a22f4908080227d"_s, u"invalid UTF-8"_s);
    bad("cut-off sequence", u"hex:7b7d e69c"_s, u"invalid UTF-8"_s);
    // An empty datagram: ignored without a word.
    QTest::newRow("empty datagram") << u"fill:0"_s << false << none << none << RobotStatus::unavailable << none;
}

void TestDeviceManager::replyRules()
{
    QFETCH(QString, payload);
    QFETCH(bool, listed);
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(RobotStatus, status);
    QFETCH(QString, warning);

    auto sim = startSim(2, {u"--address"_s, hostOf(2, 7), u"--raw"_s, payload});
    LogReader log;
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    ChangeLog changes;
    changes.attach(manager);
    manager.startDiscovery();

    if (listed) {
        QTRY_COMPARE(manager.devices().size(), 1);
        const RobotDevice &device = manager.devices().first();
        QCOMPARE(device.ip(), hostOf(2, 7));
        QCOMPARE(device.name(), name);
        QCOMPARE(device.version(), version);
        QCOMPARE(device.status(), status);
        const QList<LogMessage> messages = log.take();
        QCOMPARE(LogReader::count(messages, u"发现设备: "_s + name + u" ("_s + hostOf(2, 7) + u")"_s, u"info"_s), 1);
        QCOMPARE(LogReader::count(messages, u"解析消息失败: "_s), 0);
        return;
    }

    // Let several replies arrive, then nothing may be listed.
    QTRY_VERIFY(sim->output().count(u"answered"_s) >= 3);
    QTest::qWait(50);
    QCOMPARE(manager.devices().size(), 0);
    QCOMPARE(changes.entries.size(), 0);
    const QList<LogMessage> messages = log.take();
    if (warning.isEmpty()) {
        // Only the start line: no warning, no discovery.
        QCOMPARE(LogReader::texts(messages).size(), 1);
        QVERIFY(messages.first().text.startsWith(u"开始搜索设备: "_s));
    } else {
        const QRegularExpression expected(u"^解析消息失败: (%1)"_s.arg(warning));
        const auto matching = std::count_if(messages.cbegin(), messages.cend(), [&](const LogMessage &m) {
            return m.level == u"warning"_s && expected.match(m.text).hasMatch();
        });
        QVERIFY2(matching >= 3, qPrintable(LogReader::texts(messages).join(u'\n')));
        QCOMPARE(LogReader::count(messages, u"发现设备: "_s), 0);
    }
}

void TestDeviceManager::listRules()
{
    // Robot .7 changes its name every 600 ms; robot .8 appears after 300 ms.
    auto sim = startSimWithConfig(2, R"({"robots": [
        {"address": "127.0.2.7", "switchEverySeconds": 0.6,
         "replies": [{"name": "Before", "status": "connectable"}, {"name": "After", "status": "connectable"}]},
        {"address": "127.0.2.8", "name": "Late", "linked": true, "startAfterSeconds": 0.3}]})"_ba);
    LogReader log;
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    ChangeLog changes;
    changes.attach(manager);
    manager.startDiscovery();

    QTRY_COMPARE(manager.devices().size(), 1);
    QCOMPARE(changes.entries.first().change.kind, DeviceListChange::Kind::inserted);
    QCOMPARE(changes.entries.first().change.index, 0);
    QCOMPARE(manager.devices().first().name(), u"Before"_s);

    // The same reply again: the list stays, listeners still hear of it.
    QTRY_VERIFY(changes.count(DeviceListChange::Kind::unchanged) >= 2);

    // The newcomer goes to the front.
    QTRY_COMPARE(manager.devices().size(), 2);
    QCOMPARE(manager.devices().at(0).ip(), hostOf(2, 8));
    QCOMPARE(manager.devices().at(1).ip(), hostOf(2, 7));
    const auto inserted = std::find_if(changes.entries.cbegin(), changes.entries.cend(), [](const auto &e) {
        return e.change.kind == DeviceListChange::Kind::inserted && e.ips.size() == 2;
    });
    QVERIFY(inserted != changes.entries.cend());
    QCOMPARE(inserted->change.index, 0);

    // A changed reply replaces the entry where it stands.
    QTRY_COMPARE(manager.devices().at(1).name(), u"After"_s);
    QCOMPARE(manager.devices().size(), 2);
    QCOMPARE(manager.devices().at(1).ip(), hostOf(2, 7));
    const auto replaced = std::find_if(changes.entries.cbegin(), changes.entries.cend(), [](const auto &e) {
        return e.change.kind == DeviceListChange::Kind::replaced;
    });
    QVERIFY(replaced != changes.entries.cend());
    QCOMPARE(replaced->change.index, 1);
    for (const auto &e : changes.entries) {
        if (e.change.kind == DeviceListChange::Kind::unchanged)
            QVERIFY(e.change.index >= 0 && e.change.index < e.ips.size());
    }

    manager.stopDiscovery();
    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"发现设备: Before (127.0.2.7)"_s, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, u"发现设备: Late (127.0.2.8)"_s, u"info"_s), 1);
    QVERIFY(LogReader::count(messages, u"更新设备: After (127.0.2.7)"_s, u"info"_s) >= 1);
    // Repeats are logged at debug level only, which is never written.
    QCOMPARE(LogReader::count(messages, u"设备未更新"_s), 0);
}

// A robot that answers every probe with another name: each answer changes
// its entry, but the log keeps 3 of those lines per address and minute and
// counts the rest; another robot's lines are not held back by it.
void TestDeviceManager::changingNameIsThrottledInTheLog()
{
    QStringList names;
    for (int i = 0; i < 20; ++i)
        names.append(uR"({"name": "Name %1", "status": "connectable"})"_s.arg(i));
    auto sim = startSimWithConfig(2, uR"({"robots": [
        {"address": "127.0.2.7", "replies": [%1]},
        {"address": "127.0.2.8", "switchEverySeconds": 1,
         "replies": [{"name": "Calm A"}, {"name": "Calm B"}]}]})"_s.arg(names.join(u", "_s)).toUtf8());
    LogReader log;
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    ChangeLog changes;
    changes.attach(manager);
    manager.startDiscovery();

    const auto calmName = [&manager] {
        for (const RobotDevice &device : manager.devices()) {
            if (device.ip() == u"127.0.2.8"_s)
                return device.name();
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(changes.count(DeviceListChange::Kind::replaced) >= 15 && calmName() == u"Calm B"_s,
                             10000);
    const QList<LogMessage> running = log.take();
    QCOMPARE(LogReader::count(running, u"更新设备: Name "_s), 3);
    QVERIFY(LogReader::count(running, u"更新设备: Calm B (127.0.2.8)"_s, u"info"_s) >= 1);
    QCOMPARE(LogReader::count(running, u"更新设备过多"_s), 0);

    // The count comes with the stop (or after the minute, at an age-out tick).
    manager.stopDiscovery();
    const int fast = int(std::count_if(changes.entries.cbegin(), changes.entries.cend(), [](const auto &e) {
        return e.change.kind == DeviceListChange::Kind::replaced && e.ips.value(e.change.index) == u"127.0.2.7"_s;
    }));
    const QList<LogMessage> stopped = log.take();
    QCOMPARE(LogReader::count(stopped, u"更新设备过多，未记录: %1 (127.0.2.7)"_s.arg(fast - 3), u"info"_s), 1);
}

void TestDeviceManager::listenersAreCalledInOrderAfterTheChange()
{
    auto sim = startSim(2, {u"--address"_s, hostOf(2, 7)});
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    QStringList calls;
    connect(&manager, &DeviceManager::changed, this, [&](const DeviceListChange &) {
        calls.append(u"first:%1"_s.arg(manager.devices().size()));
    });
    connect(&manager, &DeviceManager::changed, this, [&](const DeviceListChange &) {
        calls.append(u"second:%1"_s.arg(manager.devices().size()));
    });
    manager.startDiscovery();
    QTRY_VERIFY(calls.size() >= 2);
    manager.stopDiscovery();
    QCOMPARE(calls.at(0), u"first:1"_s);
    QCOMPARE(calls.at(1), u"second:1"_s);
}

void TestDeviceManager::ageOutAfterFiveWholeSeconds()
{
    // Three robots; the middle one of the list falls silent after 300 ms.
    auto sim = startSimWithConfig(2, R"({"robots": [
        {"address": "127.0.2.7", "name": "A"},
        {"address": "127.0.2.8", "name": "B", "stopAfterSeconds": 0.3},
        {"address": "127.0.2.9", "name": "C"}]})"_ba);
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    ChangeLog changes;
    changes.attach(manager);
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 3);
    QCOMPARE(manager.devices().at(1).ip(), hostOf(2, 8));
    const qint64 silentSince = fakeNow;  // the clock stands still: B's last reply was seen now
    QTest::qWait(400);

    // The others keep answering and are seen at each new time.
    LogReader log;
    fakeNow = silentSince + 2500;
    QTest::qWait(200);
    fakeNow = silentSince + 4999;
    QTest::qWait(200);
    QCOMPARE(manager.devices().size(), 3);
    QCOMPARE(changes.count(DeviceListChange::Kind::removed), 0);

    fakeNow = silentSince + 5000;
    QTRY_COMPARE(manager.devices().size(), 2);
    QCOMPARE(changes.count(DeviceListChange::Kind::removed), 1);
    const qsizetype removedAt = std::find_if(changes.entries.cbegin(), changes.entries.cend(), [](const auto &e) {
                                    return e.change.kind == DeviceListChange::Kind::removed;
                                }) - changes.entries.cbegin();
    QCOMPARE(changes.entries.at(removedAt).change.index, 1);
    QCOMPARE(changes.entries.at(removedAt).ips, (QStringList{hostOf(2, 9), hostOf(2, 7)}));

    // The robot behind the removed one is still found where it now stands.
    QTest::qWait(200);
    QCOMPARE(manager.devices().size(), 2);
    QCOMPARE(changes.count(DeviceListChange::Kind::removed), 1);
    QCOMPARE(changes.count(DeviceListChange::Kind::inserted), 3);
    bool sawA = false;
    for (qsizetype i = removedAt + 1; i < changes.entries.size(); ++i) {
        QCOMPARE(changes.entries.at(i).change.kind, DeviceListChange::Kind::unchanged);
        sawA = sawA || changes.entries.at(i).change.index == 1;
    }
    QVERIFY(sawA);
    manager.stopDiscovery();

    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"设备离线: "_s, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, u"设备离线: 127.0.2.8"_s, u"info"_s), 1);
}

void TestDeviceManager::robotBackAfterAgeOutIsFoundAnew()
{
    // The very same reply before and after the robot was aged out: the
    // second time it is a robot found again, not a repeated reply.
    const QStringList robot{u"--address"_s, hostOf(2, 7), u"--name"_s, u"R"_s};
    auto sim = startSim(2, robot);
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    ChangeLog changes;
    changes.attach(manager);
    LogReader log;
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 1);

    // Replies already on their way may still be read: the clock moves on
    // until the robot has been silent for five seconds.
    sim.reset();
    const auto agedOut = [&] {
        fakeNow += 250;
        return manager.devices().isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(agedOut(), 10000);
    sim = startSim(2, robot);
    QTRY_COMPARE(manager.devices().size(), 1);
    QCOMPARE(manager.devices().first().name(), u"R"_s);
    QCOMPARE(changes.count(DeviceListChange::Kind::inserted), 2);
    QCOMPARE(changes.count(DeviceListChange::Kind::removed), 1);
    manager.stopDiscovery();
    QCOMPARE(LogReader::count(log.take(), u"发现设备: R (127.0.2.7)"_s, u"info"_s), 2);
}

void TestDeviceManager::stopEmptiesWithoutNotifyingAndRestartAgesOut()
{
    auto sim = startSim(2, {u"--address"_s, hostOf(2, 7)});
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    ChangeLog changes;
    changes.attach(manager);
    LogReader log;
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 1);

    const qsizetype notified = changes.entries.size();
    manager.stopDiscovery();
    QCOMPARE(manager.devices().size(), 0);
    QCOMPARE(changes.entries.size(), notified);
    QVERIFY(!manager.isDiscovering());

    // The robot goes away while the service is stopped.
    sim.reset();
    fakeNow += 6000;
    manager.startDiscovery();
    QTRY_COMPARE(changes.entries.size(), notified + 1);
    // The address left from before is aged out; nothing was listed for it.
    QCOMPARE(changes.entries.last().change.kind, DeviceListChange::Kind::unchanged);
    QCOMPARE(changes.entries.last().change.index, -1);
    QTest::qWait(200);
    QCOMPARE(changes.entries.size(), notified + 1);
    manager.stopDiscovery();

    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"设备离线: 127.0.2.7"_s, u"info"_s), 1);
    QStringList starts, stops;
    for (const LogMessage &m : messages) {
        if (m.text.startsWith(u"开始搜索设备: "_s))
            starts.append(m.text.mid(QStringView(u"开始搜索设备: ").size()));
        if (m.text.startsWith(u"停止搜索设备...: "_s))
            stops.append(m.text.mid(QStringView(u"停止搜索设备...: ").size()));
    }
    QCOMPARE(starts.size(), 2);
    QCOMPARE(stops.size(), 2);
    for (const QString &stamp : starts + stops)
        QVERIFY2(timestampPattern.match(stamp).hasMatch(), qPrintable(stamp));
    QCOMPARE(stops.first(), QDateTime::fromMSecsSinceEpoch(fakeNow - 6000).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)
                                + u"000"_s);
}

void TestDeviceManager::startAndStopWhenAlreadyThere()
{
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    LogReader log;
    manager.stopDiscovery();  // while idle: empties and logs
    manager.startDiscovery();
    manager.startDiscovery();  // already discovering: nothing
    QVERIFY(manager.isDiscovering());
    QCOMPARE(liveSockets(manager), 1);
    manager.stopDiscovery();
    const QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"开始搜索设备: "_s, u"info"_s), 1);
    QCOMPARE(LogReader::count(messages, u"停止搜索设备...: "_s, u"info"_s), 2);
    QCOMPARE(messages.size(), 3);
}

void TestDeviceManager::sortOrders()
{
    auto sim = startSimWithConfig(2, R"({"robots": [
        {"address": "127.0.2.9", "name": "b", "status": "occupied"},
        {"address": "127.0.2.10", "name": "B", "linked": false},
        {"address": "127.0.2.100", "name": "a", "status": "occupied"},
        {"address": "127.0.2.11", "name": "c"},
        {"address": "127.0.2.12", "name": "late", "startAfterSeconds": 1.0}]})"_ba);
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    ChangeLog changes;
    changes.attach(manager);
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 4);

    auto ips = [&manager] {
        QStringList result;
        for (const RobotDevice &d : manager.devices())
            result.append(d.ip().section(u'.', 3));
        return result.join(u' ');
    };
    manager.sort(u"ip"_s, true);  // as text: "10" < "100" < "11" < "9"
    QCOMPARE(ips(), u"10 100 11 9"_s);
    QCOMPARE(changes.entries.last().change.kind, DeviceListChange::Kind::reordered);
    manager.sort(u"ip"_s, false);
    QCOMPARE(ips(), u"9 11 100 10"_s);
    manager.sort(u"name"_s, true);  // code units: "B" < "a" < "b" < "c"
    QCOMPARE(ips(), u"10 100 9 11"_s);
    manager.sort(u"status"_s, true);  // unavailable, connectable, occupied; ties keep their order
    QCOMPARE(ips(), u"11 10 100 9"_s);
    manager.sort(u"status"_s, false);
    QCOMPARE(ips(), u"100 9 10 11"_s);
    const qsizetype before = changes.entries.size();
    manager.sort(u"colour"_s, true);  // not a key: order kept, listeners told
    QCOMPARE(ips(), u"100 9 10 11"_s);
    QCOMPARE(changes.entries.size(), before + 1);

    // A newcomer still goes to the front, whatever the order.
    QTRY_COMPARE(manager.devices().size(), 5);
    QCOMPARE(ips(), u"12 100 9 10 11"_s);
    // Replies keep finding their entries after all this moving.
    QTRY_VERIFY(changes.count(DeviceListChange::Kind::unchanged) > 10);
    QCOMPARE(manager.devices().size(), 5);
    QCOMPARE(changes.count(DeviceListChange::Kind::replaced), 0);
    manager.stopDiscovery();
}

void TestDeviceManager::broadcastAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("broadcast");
    QTest::newRow("a /24") << u"10.1.20.7"_s << u"10.1.20.255"_s;
    QTest::newRow("a /16 network, still .255") << u"172.16.5.9"_s << u"172.16.5.255"_s;
    QTest::newRow("already .255") << u"192.168.1.255"_s << u"192.168.1.255"_s;
    QTest::newRow("zero") << u"192.168.1.0"_s << u"192.168.1.255"_s;
}

void TestDeviceManager::broadcastAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, broadcast);
    QCOMPARE(NetworkInterfaces::getBroadcastAddress(QHostAddress(address)).toString(), broadcast);
}

void TestDeviceManager::probeTargetsSkipLoopbackLinkLocalAndIpv6()
{
    const QList<NetworkInterfaceInfo> interfaces = {
        {u"lo"_s, true, {QHostAddress(u"127.0.0.1"_s), QHostAddress(u"::1"_s)}},
        {u"eth0"_s,
         false,
         {QHostAddress(u"fe80::1"_s), QHostAddress(u"172.16.5.9"_s), QHostAddress(u"169.254.3.4"_s),
          QHostAddress(u"2001:db8::1"_s), QHostAddress(u"10.0.0.7"_s)}},
        {u"eth1"_s, false, {QHostAddress(u"192.168.1.20"_s), QHostAddress(u"192.168.1.30"_s)}},
        {u"wlan0"_s, false, {}},
    };
    QStringList targets;
    for (const QHostAddress &a : NetworkInterfaces::probeTargets(interfaces))
        targets.append(a.toString());
    QCOMPARE(targets, (QStringList{u"172.16.5.255"_s, u"10.0.0.255"_s, u"192.168.1.255"_s, u"192.168.1.255"_s}));
}

void TestDeviceManager::probeTargetsAddTheSubnetBroadcast_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("prefixLength");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("/24: one target") << u"10.1.20.7"_s << 24 << QStringList{u"10.1.20.255"_s};
    QTest::newRow("/16: .255 and the subnet's")
        << u"172.16.5.9"_s << 16 << QStringList{u"172.16.5.255"_s, u"172.16.255.255"_s};
    QTest::newRow("/25 lower half") << u"10.0.0.5"_s << 25 << QStringList{u"10.0.0.255"_s, u"10.0.0.127"_s};
    QTest::newRow("/25 upper half: the same") << u"10.0.0.130"_s << 25 << QStringList{u"10.0.0.255"_s};
    QTest::newRow("/22") << u"192.168.4.20"_s << 22 << QStringList{u"192.168.4.255"_s, u"192.168.7.255"_s};
    QTest::newRow("/30") << u"10.9.9.1"_s << 30 << QStringList{u"10.9.9.255"_s, u"10.9.9.3"_s};
    QTest::newRow("/31 has no broadcast") << u"10.9.9.0"_s << 31 << QStringList{u"10.9.9.255"_s};
    QTest::newRow("/32 has no broadcast") << u"10.9.9.9"_s << 32 << QStringList{u"10.9.9.255"_s};
    QTest::newRow("/8") << u"10.1.2.3"_s << 8 << QStringList{u"10.1.2.255"_s, u"10.255.255.255"_s};
    QTest::newRow("prefix unknown") << u"172.16.5.9"_s << -1 << QStringList{u"172.16.5.255"_s};
}

void TestDeviceManager::probeTargetsAddTheSubnetBroadcast()
{
    QFETCH(QString, address);
    QFETCH(int, prefixLength);
    QFETCH(QStringList, targets);
    const QList<NetworkInterfaceInfo> interfaces = {
        {u"eth0"_s, false, {QHostAddress(address)}, {prefixLength}},
    };
    QStringList probed;
    for (const QHostAddress &a : NetworkInterfaces::probeTargets(interfaces))
        probed.append(a.toString());
    QCOMPARE(probed, targets);
}

void TestDeviceManager::twoProbesPerTickForTwoAddresses()
{
    // Two receivers in place of robots: 127.0.2.255 and 127.0.3.255.
    QUdpSocket network2, network3;
    QVERIFY(network2.bind(QHostAddress(hostOf(2, 255)), m_port));
    QVERIFY(network3.bind(QHostAddress(hostOf(3, 255)), m_port));
    QList<QByteArray> payloads2, payloads3;
    connect(&network2, &QUdpSocket::readyRead, this, [&] {
        while (network2.hasPendingDatagrams())
            payloads2.append(network2.receiveDatagram().data());
    });
    connect(&network3, &QUdpSocket::readyRead, this, [&] {
        while (network3.hasPendingDatagrams())
            payloads3.append(network3.receiveDatagram().data());
    });

    // One interface with three IPv4 addresses, two of them in one /24.
    int ticks = 0;
    DiscoveryOptions o = options({});
    o.interfaces = [&ticks] {
        ++ticks;
        return std::optional<QList<NetworkInterfaceInfo>>(QList<NetworkInterfaceInfo>{
            {u"test0"_s, false, {QHostAddress(hostOf(2, 1)), QHostAddress(hostOf(3, 1)), QHostAddress(hostOf(2, 9))}}});
    };
    o.probeInterval = std::chrono::milliseconds(150);
    DeviceManager manager(o);
    manager.startDiscovery();
    // The first probe goes out one period after the bind, not at once.
    QTest::qWait(60);
    QCOMPARE(ticks, 0);
    QTRY_VERIFY(ticks >= 4);
    manager.stopDiscovery();
    QTest::qWait(50);

    QCOMPARE(payloads3.size(), ticks);
    QCOMPARE(payloads2.size(), 2 * ticks);
    for (const QByteArray &p : payloads2 + payloads3)
        QCOMPARE(p, QByteArray("find_brontavi_cobot"));
}

void TestDeviceManager::interfacesReadAnewOnEveryTick()
{
    QUdpSocket network2, network3;
    QVERIFY(network2.bind(QHostAddress(hostOf(2, 255)), m_port));
    QVERIFY(network3.bind(QHostAddress(hostOf(3, 255)), m_port));
    int received2 = 0, received3 = 0;
    connect(&network2, &QUdpSocket::readyRead, this, [&] {
        while (network2.hasPendingDatagrams())
            received2 += network2.receiveDatagram().isValid();
    });
    connect(&network3, &QUdpSocket::readyRead, this, [&] {
        while (network3.hasPendingDatagrams())
            received3 += network3.receiveDatagram().isValid();
    });

    // Listing fails at first; then one interface; later a second one appears.
    int calls = 0;
    bool secondInterface = false;
    DiscoveryOptions o = options({});
    o.interfaces = [&]() -> std::optional<QList<NetworkInterfaceInfo>> {
        if (++calls <= 3)
            return std::nullopt;
        QList<NetworkInterfaceInfo> list{{u"test0"_s, false, {QHostAddress(hostOf(2, 1))}}};
        if (secondInterface)
            list.append({u"test1"_s, false, {QHostAddress(hostOf(3, 1))}});
        return list;
    };
    DeviceManager manager(o);
    manager.startDiscovery();
    QTRY_VERIFY(calls >= 6);
    QTest::qWait(20);
    QCOMPARE(received3, 0);
    QVERIFY(received2 >= 2 && received2 <= calls - 3);

    secondInterface = true;
    QTRY_VERIFY(received3 >= 2);
    QVERIFY(manager.isDiscovering());
    manager.stopDiscovery();
}

void TestDeviceManager::bindGivesUpAfterTwelveAttempts()
{
    DiscoveryOptions o = options({QHostAddress(hostOf(2, 1))});
    o.bindAddress = QHostAddress(u"192.0.2.1"_s);  // not an address of this machine: bind fails
    o.retryDelay = std::chrono::milliseconds(5);
    DeviceManager manager(o);
    LogReader log;

    for (int round = 0; round < 2; ++round) {
        manager.startDiscovery();
        QVERIFY(manager.isDiscovering());
        QTRY_VERIFY(!manager.isDiscovering());
        QTest::qWait(100);  // it does not try again by itself
        const QList<LogMessage> messages = log.take();
        QCOMPARE(LogReader::count(messages, u"开始搜索设备: "_s, u"info"_s), 1);
        QCOMPARE(LogReader::count(messages, u"绑定socket失败: "_s, u"error"_s), 12);
        QCOMPARE(LogReader::count(messages, u"将在10秒后重试..."_s, u"info"_s), 11);
        QCOMPARE(LogReader::count(messages, u"重试次数已达上限: 12"_s, u"error"_s), 1);
        QCOMPARE(messages.last().text, u"重试次数已达上限: 12"_s);
        QCOMPARE(liveSockets(manager), 0);
        QCOMPARE(activeTimers(manager), 0);
    }
}

void TestDeviceManager::stopDuringRetryWaitLeavesNothingBehind()
{
    DiscoveryOptions o = options({QHostAddress(hostOf(2, 1))});
    o.bindAddress = QHostAddress(u"192.0.2.1"_s);
    o.retryDelay = std::chrono::milliseconds(400);
    DeviceManager manager(o);
    LogReader log;

    manager.startDiscovery();          // attempt 1 fails; the retry is due at 400 ms
    QTest::qWait(200);
    manager.stopDiscovery();           // in the wait
    QCOMPARE(liveSockets(manager), 0);
    QCOMPARE(activeTimers(manager), 0);
    manager.startDiscovery();          // attempt 1 again; its retry is due at 600 ms
    QTest::qWait(300);                 // 500 ms: the old retry would have run by now
    QCOMPARE(LogReader::count(log.take(), u"绑定socket失败: "_s), 2);
    int retries = 0;  // the new start's retry, due at 600 ms
    QTRY_VERIFY((retries += LogReader::count(log.take(), u"绑定socket失败: "_s)) >= 1);
    QCOMPARE(retries, 1);
    manager.stopDiscovery();
    QTest::qWait(500);
    QCOMPARE(LogReader::count(log.take(), u"绑定socket失败: "_s), 0);
    QCOMPARE(activeTimers(manager), 0);
}

void TestDeviceManager::listeningErrorResyncsListenersAndBacksOff()
{
    auto sim = startSim(2, {u"--address"_s, hostOf(2, 7)});
    DiscoveryOptions o = options({QHostAddress(hostOf(2, 1))});
    o.listenRetryFirst = std::chrono::milliseconds(100);
    o.listenRetryMax = std::chrono::milliseconds(400);
    DeviceManager manager(o);
    ChangeLog changes;
    changes.attach(manager);
    LogReader log;
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 1);

    // The listening socket reports an error (as the system does, e.g. for a
    // network that went away).
    const auto failListening = [&manager] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QUdpSocket *socket = manager.findChild<QUdpSocket *>();
        QVERIFY(socket);
        Q_EMIT socket->errorOccurred(QAbstractSocket::NetworkError);
    };

    // The first error: at once stopped, listeners told the list is empty,
    // started again, and the robot is listed again.
    const qsizetype before = changes.entries.size();
    failListening();
    QCOMPARE(changes.entries.size(), before + 1);
    QCOMPARE(changes.entries.last().change.kind, DeviceListChange::Kind::reset);
    QVERIFY(changes.entries.last().ips.isEmpty());
    QVERIFY(manager.isDiscovering());
    QCOMPARE(liveSockets(manager), 1);
    QTRY_COMPARE(manager.devices().size(), 1);

    // It keeps coming back: each restart waits, twice as long as the last,
    // up to the maximum; one line per step.
    for (int step = 0; step < 4; ++step) {
        failListening();
        QCOMPARE(changes.entries.last().change.kind, DeviceListChange::Kind::reset);
        QVERIFY(manager.isDiscovering());
        QCOMPARE(liveSockets(manager), 0);  // waiting
        manager.startDiscovery();           // a start meanwhile changes nothing
        QCOMPARE(liveSockets(manager), 0);
        QTRY_COMPARE(liveSockets(manager), 1);
        QTRY_COMPARE(manager.devices().size(), 1);
    }
    QList<LogMessage> messages = log.take();
    QCOMPARE(LogReader::count(messages, u"监听响应失败: "_s, u"error"_s), 5);
    QStringList waits;
    for (const LogMessage &m : messages) {
        if (m.text.startsWith(u"监听响应重复失败，将在"_s))
            waits.append(m.text);
    }
    QCOMPARE(waits, (QStringList{u"监听响应重复失败，将在0.1秒后重新开始搜索"_s, u"监听响应重复失败，将在0.2秒后重新开始搜索"_s,
                                 u"监听响应重复失败，将在0.4秒后重新开始搜索"_s, u"监听响应重复失败，将在0.4秒后重新开始搜索"_s}));

    // A stop during the wait cancels the restart.
    failListening();
    manager.stopDiscovery();
    QTest::qWait(600);
    QVERIFY(!manager.isDiscovering());
    QCOMPARE(liveSockets(manager), 0);
    QCOMPARE(activeTimers(manager), 0);

    // An error a minute after the last one starts the count anew: at once.
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 1);
    log.take();
    fakeNow += 61000;
    failListening();
    QCOMPARE(liveSockets(manager), 1);
    messages = log.take();
    QCOMPARE(LogReader::count(messages, u"监听响应重复失败"_s), 0);
    QCOMPARE(LogReader::count(messages, u"开始搜索设备: "_s), 1);
    manager.stopDiscovery();
}

void TestDeviceManager::restartsNeverLeaveTwoSocketsOrTimers()
{
    DeviceManager manager(options({QHostAddress(hostOf(2, 1))}));
    manager.startDiscovery();
    manager.stopDiscovery();
    manager.startDiscovery();
    manager.startDiscovery();
    QCOMPARE(liveSockets(manager), 1);
    QCOMPARE(activeTimers(manager), 2);  // probe and age-out
    manager.stopDiscovery();
    manager.stopDiscovery();
    QCOMPARE(liveSockets(manager), 0);
    QCOMPARE(activeTimers(manager), 0);
    manager.startDiscovery();
    QTest::qWait(100);
    QCOMPARE(liveSockets(manager), 1);
    QCOMPARE(activeTimers(manager), 2);
    manager.stopDiscovery();
}

void TestDeviceManager::burstLargerThanOneWakeUpIsFullyRead()
{
    // 2 x 254 robots answer each probe within a millisecond or so.
    QStringList addresses2, addresses3;
    for (int host = 1; host <= 254; ++host) {
        addresses2.append(hostOf(2, host));
        addresses3.append(hostOf(3, host));
    }
    auto sim2 = startSim(2, {u"--addresses"_s, addresses2.join(u' '), u"--name"_s, u"R {ip}"_s});
    auto sim3 = startSim(3, {u"--addresses"_s, addresses3.join(u' '), u"--name"_s, u"R {ip}"_s});
    DeviceManager manager(options({QHostAddress(hostOf(2, 1)), QHostAddress(hostOf(3, 1))}));
    LogReader log;
    manager.startDiscovery();
    QTRY_COMPARE(manager.devices().size(), 508);
    QTest::qWait(200);
    QCOMPARE(manager.devices().size(), 508);
    QSet<QString> ips;
    for (const RobotDevice &d : manager.devices()) {
        ips.insert(d.ip());
        QCOMPARE(d.name(), u"R "_s + d.ip());
    }
    QCOMPARE(ips.size(), 508);
    manager.stopDiscovery();
    QCOMPARE(LogReader::count(log.take(), u"解析消息失败: "_s), 0);
}

KESTROVA_TEST_MAIN(TestDeviceManager, QCoreApplication)
#include "tst_device_manager.moc"
