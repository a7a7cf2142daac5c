// The live robot list on its own, with a clock the test moves: where replies
// go, how the index follows inserts, removals and sorts, and which addresses
// age out when. How replies reach it over the wire is in tst_device_manager.

#include "core/device/live_robot_list.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

namespace {
RobotDevice robot(const QString &name, const QString &ip, RobotStatus status = RobotStatus::connectable)
{
    return RobotDevice(name, ip, u"7.6.0"_s, status);
}

QStringList ipsOf(const QList<RobotDevice> &devices)
{
    QStringList ips;
    for (const RobotDevice &device : devices)
        ips.append(device.ip());
    return ips;
}
} // namespace

class TestLiveRobotList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void putInsertsReplacesOrLeaves();
    void indexFollowsInsertsAndRemovals();
    void removeOfAnUnlistedAddress();
    void ageOut_data();
    void ageOut();
    void agedOutInFirstHeardOrder();
    void clearKeepsWhenAddressesWereHeard();
    void sort_data();
    void sort();

private:
    qint64 m_now = 1'000'000;
    LiveRobotList::NowMsecs clock()
    {
        return [this] { return m_now; };
    }
};

void TestLiveRobotList::putInsertsReplacesOrLeaves()
{
    LiveRobotList list(clock());
    DeviceListChange change = list.put(robot(u"A"_s, u"10.0.0.1"_s));
    QCOMPARE(change.kind, DeviceListChange::Kind::inserted);
    QCOMPARE(change.index, 0);
    change = list.put(robot(u"B"_s, u"10.0.0.2"_s));
    QCOMPARE(change.kind, DeviceListChange::Kind::inserted);
    QCOMPARE(change.index, 0);
    QCOMPARE(ipsOf(list.devices()), (QStringList{u"10.0.0.2"_s, u"10.0.0.1"_s}));

    change = list.put(robot(u"A"_s, u"10.0.0.1"_s));
    QCOMPARE(change.kind, DeviceListChange::Kind::unchanged);
    QCOMPARE(change.index, 1);

    change = list.put(robot(u"A renamed"_s, u"10.0.0.1"_s, RobotStatus::occupied));
    QCOMPARE(change.kind, DeviceListChange::Kind::replaced);
    QCOMPARE(change.index, 1);
    QCOMPARE(list.devices().at(1).name(), u"A renamed"_s);
    QCOMPARE(list.devices().at(1).status(), RobotStatus::occupied);
    QCOMPARE(list.devices().size(), 2);
}

void TestLiveRobotList::indexFollowsInsertsAndRemovals()
{
    LiveRobotList list(clock());
    for (int i = 1; i <= 6; ++i)
        list.put(robot(u"R%1"_s.arg(i), u"10.0.0.%1"_s.arg(i)));
    // Newest first: 6 5 4 3 2 1.
    QCOMPARE(list.indexOf(u"10.0.0.6"_s), 0);
    QCOMPARE(list.indexOf(u"10.0.0.1"_s), 5);

    const DeviceListChange removed = list.remove(u"10.0.0.4"_s);
    QCOMPARE(removed.kind, DeviceListChange::Kind::removed);
    QCOMPARE(removed.index, 2);
    list.put(robot(u"R7"_s, u"10.0.0.7"_s));
    // 7 6 5 3 2 1: every address is found where it is.
    const QList<RobotDevice> &devices = list.devices();
    QCOMPARE(ipsOf(devices), (QStringList{u"10.0.0.7"_s, u"10.0.0.6"_s, u"10.0.0.5"_s, u"10.0.0.3"_s,
                                          u"10.0.0.2"_s, u"10.0.0.1"_s}));
    for (int i = 0; i < devices.size(); ++i)
        QCOMPARE(list.indexOf(devices.at(i).ip()), i);
    QCOMPARE(list.indexOf(u"10.0.0.4"_s), -1);
}

void TestLiveRobotList::removeOfAnUnlistedAddress()
{
    LiveRobotList list(clock());
    list.put(robot(u"A"_s, u"10.0.0.1"_s));
    const DeviceListChange change = list.remove(u"10.0.0.9"_s);
    QCOMPARE(change.kind, DeviceListChange::Kind::unchanged);
    QCOMPARE(change.index, -1);
    QCOMPARE(list.devices().size(), 1);
}

void TestLiveRobotList::ageOut_data()
{
    QTest::addColumn<qint64>("silentMsecs");
    QTest::addColumn<bool>("aged");
    QTest::newRow("just heard") << qint64(0) << false;
    QTest::newRow("4.999 s") << qint64(4999) << false;
    QTest::newRow("5 whole seconds") << qint64(5000) << true;
    QTest::newRow("long silent") << qint64(60'000) << true;
}

void TestLiveRobotList::ageOut()
{
    QFETCH(qint64, silentMsecs);
    QFETCH(bool, aged);
    LiveRobotList list(clock());
    list.put(robot(u"A"_s, u"10.0.0.1"_s));
    m_now += silentMsecs;
    QCOMPARE(list.agedOut(), aged ? QStringList{u"10.0.0.1"_s} : QStringList());

    // A reply, repeated or new, makes it young again.
    list.markSeen(u"10.0.0.1"_s);
    QCOMPARE(list.agedOut(), QStringList());
}

void TestLiveRobotList::agedOutInFirstHeardOrder()
{
    LiveRobotList list(clock());
    const QStringList heard{u"10.0.0.9"_s, u"10.0.0.1"_s, u"10.0.0.5"_s, u"10.0.0.3"_s};
    for (const QString &ip : heard)
        list.put(robot(ip, ip));
    // The last one is heard again later: only the others are old.
    m_now += 3000;
    list.put(robot(u"10.0.0.3"_s, u"10.0.0.3"_s));
    m_now += 3000;
    QCOMPARE(list.agedOut(), heard.first(3));
    for (const QString &ip : list.agedOut())
        list.remove(ip);
    QCOMPARE(ipsOf(list.devices()), QStringList{u"10.0.0.3"_s});
    QCOMPARE(list.agedOut(), QStringList());
}

void TestLiveRobotList::clearKeepsWhenAddressesWereHeard()
{
    LiveRobotList list(clock());
    list.put(robot(u"A"_s, u"10.0.0.1"_s));
    list.put(robot(u"B"_s, u"10.0.0.2"_s));
    list.clear();
    QVERIFY(list.devices().isEmpty());
    QCOMPARE(list.indexOf(u"10.0.0.1"_s), -1);

    // After a restart, B answers again; A stays silent and ages out.
    list.put(robot(u"B"_s, u"10.0.0.2"_s));
    QCOMPARE(list.indexOf(u"10.0.0.2"_s), 0);
    m_now += 5000;
    list.markSeen(u"10.0.0.2"_s);
    QCOMPARE(list.agedOut(), QStringList{u"10.0.0.1"_s});
    const DeviceListChange change = list.remove(u"10.0.0.1"_s);
    QCOMPARE(change.kind, DeviceListChange::Kind::unchanged);
    QCOMPARE(list.agedOut(), QStringList());
}

void TestLiveRobotList::sort_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("ips");
    // Put in this order: .3 "b" occupied, .1 "c" unavailable, .2 "a"
    // connectable, .4 "a" occupied; listed newest first: .4 .2 .1 .3.
    QTest::newRow("ip ascending") << u"ip"_s << true
                                  << QStringList{u"10.0.0.1"_s, u"10.0.0.2"_s, u"10.0.0.3"_s, u"10.0.0.4"_s};
    QTest::newRow("ip descending") << u"ip"_s << false
                                   << QStringList{u"10.0.0.4"_s, u"10.0.0.3"_s, u"10.0.0.2"_s, u"10.0.0.1"_s};
    QTest::newRow("name, equal names keep their order")
        << u"name"_s << true << QStringList{u"10.0.0.4"_s, u"10.0.0.2"_s, u"10.0.0.3"_s, u"10.0.0.1"_s};
    QTest::newRow("status") << u"status"_s << true
                            << QStringList{u"10.0.0.1"_s, u"10.0.0.2"_s, u"10.0.0.4"_s, u"10.0.0.3"_s};
    QTest::newRow("status descending") << u"status"_s << false
                                       << QStringList{u"10.0.0.4"_s, u"10.0.0.3"_s, u"10.0.0.2"_s, u"10.0.0.1"_s};
    QTest::newRow("another key leaves the order")
        << u"version"_s << true << QStringList{u"10.0.0.4"_s, u"10.0.0.2"_s, u"10.0.0.1"_s, u"10.0.0.3"_s};
}

void TestLiveRobotList::sort()
{
    QFETCH(QString, key);
    QFETCH(bool, ascending);
    QFETCH(QStringList, ips);
    LiveRobotList list(clock());
    list.put(robot(u"b"_s, u"10.0.0.3"_s, RobotStatus::occupied));
    list.put(robot(u"c"_s, u"10.0.0.1"_s, RobotStatus::unavailable));
    list.put(robot(u"a"_s, u"10.0.0.2"_s, RobotStatus::connectable));
    list.put(robot(u"a"_s, u"10.0.0.4"_s, RobotStatus::occupied));
    list.sort(key, ascending);
    QCOMPARE(ipsOf(list.devices()), ips);
    for (int i = 0; i < ips.size(); ++i)
        QCOMPARE(list.indexOf(ips.at(i)), i);
    // A robot heard after the sort goes to the front, the others keep their
    // places one further back.
    list.put(robot(u"new"_s, u"10.0.0.5"_s));
    QCOMPARE(list.indexOf(u"10.0.0.5"_s), 0);
    for (int i = 0; i < ips.size(); ++i)
        QCOMPARE(list.indexOf(ips.at(i)), i + 1);
}

KESTROVA_TEST_MAIN(TestLiveRobotList, QCoreApplication)
#include "tst_live_robot_list.moc"
