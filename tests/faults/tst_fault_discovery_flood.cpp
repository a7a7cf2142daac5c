// 100,000 datagrams of garbage at the client's discovery socket within a
// few seconds, in network namespaces, while two robots answer its probes
// (the garbage comes from one robot's own address): no garbage changes or
// adds a record, the table ends with exactly the two robots, the event
// loop keeps turning throughout, and the log gets a bounded number of lines
// that still account for every refused datagram.
#include "core/device/device_manager.h"
#include "discovery_test_support.h"
#include "support/log_reader.h"
#include "support/netns_run.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryFile>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace DiscoveryTest;

namespace {

// The local UDP ports bound to 0.0.0.0 in this network namespace, each with
// the number of datagrams the kernel dropped because its buffer was full.
QMap<quint16, qint64> wildcardUdpPorts()
{
    QMap<quint16, qint64> ports;
    QFile table(u"/proc/self/net/udp"_s);
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    table.readLine();  // header
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 1 && fields.at(1).startsWith("00000000:"))
            ports.insert(quint16(fields.at(1).mid(9).toUInt(nullptr, 16)), fields.last().toLongLong());
    }
    return ports;
}

// The number a line "<prefix><number>" ends with.
qint64 trailingNumber(const QString &text, const QString &prefix)
{
    return text.mid(prefix.size()).toLongLong();
}

} // namespace

class TestFaultDiscoveryFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void garbageFlood()
    {
        KESTROVA_SKIP_OUTSIDE_NAMESPACES();
        const QString robotsNamespace = NetnsRun::robotsNamespace();
        const QStringList robots = NetnsRun::robotAddresses();
        const QStringList clients = NetnsRun::clientAddresses();
        QCOMPARE(robots.size(), 2);
        QCOMPARE(clients.size(), 1);
        const QString a = robots.at(0), b = robots.at(1);

        QTemporaryFile config;
        QVERIFY(config.open());
        config.write(uR"({"robots": [
            {"address": "%1", "name": "Cell A", "version": "7.6.0", "status": "connectable"},
            {"address": "%2", "name": "Cell B", "version": "7.4.2", "linked": true}]})"_s.arg(a, b).toUtf8());
        config.flush();
        RobotSim sim({u"--config"_s, config.fileName()}, robotsNamespace);
        QString why;
        QVERIFY2(sim.waitUntilReady(&why), qPrintable(why));

        const QList<quint16> portsBefore = wildcardUdpPorts().keys();
        DeviceManager manager;
        manager.startDiscovery();
        QTRY_VERIFY_WITH_TIMEOUT(manager.devices().size() == 2, 8000);
        const QList<RobotDevice> expected = manager.devices();
        QList<quint16> ports = wildcardUdpPorts().keys();
        for (quint16 port : portsBefore)
            ports.removeAll(port);
        QCOMPARE(ports.size(), 1);
        const qint64 dropsBefore = wildcardUdpPorts().value(ports.first());

        QList<DeviceListChange> changes;
        connect(&manager, &DeviceManager::changed, this, [&](const DeviceListChange &c) { changes.append(c); });
        LogReader log;

        // The event loop's longest pause while the flood lasts.
        QElapsedTimer sinceTick;
        qint64 longestPause = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestPause = qMax(longestPause, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        ticker.start();

        QElapsedTimer floodTime;
        floodTime.start();
        QProcess flood;
        flood.setProcessChannelMode(QProcess::MergedChannels);
        flood.start(u"ip"_s, {u"netns"_s, u"exec"_s, robotsNamespace, QString::fromLocal8Bit(KESTROVA_UDP_FLOOD),
                              clients.first(), QString::number(ports.first()), u"100000"_s});
        QVERIFY(QTest::qWaitFor([&] { return flood.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(flood.exitCode(), 0);
        const QByteArray floodOutput = flood.readAll();
        qInfo("flood sent in %lld ms", floodTime.elapsed());
        QVERIFY2(floodOutput.contains("sent 100000 of 100000"), floodOutput.constData());
        const qint64 emptySent = floodOutput.mid(floodOutput.indexOf(", ") + 2).split(' ').first().toLongLong();
        QVERIFY2(emptySent > 0, floodOutput.constData());
        // What reached the socket is worked off, and probes go on.
        QTest::qWait(4000);
        ticker.stop();
        const qint64 dropped = wildcardUdpPorts().value(ports.first()) - dropsBefore;
        qInfo("longest pause of the event loop: %lld ms; datagrams dropped by the kernel: %lld", longestPause,
              dropped);

        QVERIFY2(longestPause < 2000, qPrintable(u"the event loop stood still for %1 ms"_s.arg(longestPause)));
        QVERIFY(ticks > 50);
        QCOMPARE(manager.devices().size(), 2);
        for (const RobotDevice &device : expected) {
            QVERIFY(std::any_of(manager.devices().cbegin(), manager.devices().cend(),
                                [&](const RobotDevice &d) { return d.isEqual(device); }));
        }
        // No garbage ever changed or added a record. While the socket's
        // buffer is full, real replies are dropped with the garbage: a robot
        // may then age out and come back with the same record.
        int agedOut = 0;
        for (const DeviceListChange &change : changes) {
            QVERIFY(change.kind != DeviceListChange::Kind::replaced);
            agedOut += change.kind == DeviceListChange::Kind::removed;
        }
        if (agedOut > 0)
            qInfo("robots aged out during the flood and came back: %d", agedOut);
        QVERIFY(changes.size() >= 2);  // the robots kept answering
        // The stop logs what the last interval did not.
        const qint64 floodMsecs = floodTime.elapsed();
        manager.stopDiscovery();
        const QList<LogMessage> messages = log.take();

        // Much of the flood is dropped by the kernel when the buffer is full;
        // what got through was read and refused: the first refusals of each
        // interval in full, the others summed up.
        const QString summaryPrefix = u"解析消息失败过多，未记录: "_s;
        const int inFull = LogReader::count(messages, u"解析消息失败: "_s, u"warning"_s);
        int summaries = 0;
        qint64 summedUp = 0;
        for (const LogMessage &message : messages) {
            if (message.text.startsWith(summaryPrefix)) {
                QCOMPARE(message.level, u"warning"_s);
                ++summaries;
                summedUp += trailingNumber(message.text, summaryPrefix);
            }
        }
        const DiscoveryOptions defaults;
        const qint64 intervals = floodMsecs / defaults.refusalLogInterval.count() + 1;
        qInfo("refusals logged in full: %d; summary lines: %d, summing up %lld", inFull, summaries, summedUp);
        QVERIFY(inFull >= defaults.refusalsLoggedPerInterval);
        QVERIFY(inFull <= intervals * defaults.refusalsLoggedPerInterval);
        QVERIFY(summaries >= 1);
        QVERIFY(summaries <= intervals);
        // Every garbage datagram was dropped by the kernel, ignored (empty) or
        // refused. The kernel's count also holds the few real replies it
        // dropped with the garbage: at most one per robot and probe.
        const qint64 refused = inFull + summedUp;
        const qint64 realRepliesBound = 2 * (floodMsecs / 2000 + 2);
        QVERIFY2(refused >= 100000 - dropped - emptySent && refused <= 100000 - dropped + realRepliesBound,
                 qPrintable(u"refused %1, dropped %2, empty %3"_s.arg(refused).arg(dropped).arg(emptySent)));
        QCOMPARE(LogReader::count(messages, u"更新设备: "_s), 0);
        QCOMPARE(LogReader::count(messages, u"发现设备: "_s), agedOut);
        QCOMPARE(LogReader::count(messages, u"设备离线: "_s), agedOut);
        for (const LogMessage &message : messages) {
            if (message.text.startsWith(u"发现设备: "_s))
                QVERIFY(message.text.startsWith(u"发现设备: Cell A ("_s) || message.text.startsWith(u"发现设备: Cell B ("_s));
        }
    }
};

KESTROVA_TEST_MAIN(TestFaultDiscoveryFlood, QCoreApplication)
#include "tst_fault_discovery_flood.moc"
