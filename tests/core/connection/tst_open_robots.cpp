// The robots open in the window: one per address whatever way the address
// is written, in the order opened, at most eight, and Ctrl+2...9 in order.

#include "core/connection/open_robots.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(OpenRobots::Outcome)

class TestOpenRobots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyOf_data();
    void keyOf();
    void openingAnOpenRobotSwitchesToIt_data();
    void openingAnOpenRobotSwitchesToIt();
    void ninthRobotIsRefused();
    void closingKeepsTheOrder();
    void digits_data();
    void digits();
    void titleIsTheNameOrTheAddress();
};

void TestOpenRobots::keyOf_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("key");
    QTest::newRow("bare IPv4") << u"10.0.0.5"_s << u"10.0.0.5:5613"_s;
    QTest::newRow("with scheme") << u"http://10.0.0.5"_s << u"10.0.0.5:5613"_s;
    QTest::newRow("zero-padded") << u"10.0.0.005"_s << u"10.0.0.5:5613"_s;
    QTest::newRow("own port") << u"10.0.0.5:8080"_s << u"10.0.0.5:8080"_s;
    QTest::newRow("default port written") << u"10.0.0.5:5613"_s << u"10.0.0.5:5613"_s;
    QTest::newRow("connection url") << u"http://10.0.0.5:5613?lang=zh"_s << u"10.0.0.5:5613"_s;
    QTest::newRow("host name in capitals") << u"http://Robot.Local"_s << u"robot.local:5613"_s;
    QTest::newRow("blanks around") << u"  10.0.0.5 "_s << u"10.0.0.5:5613"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestOpenRobots::keyOf()
{
    QFETCH(QString, address);
    QFETCH(QString, key);
    QCOMPARE(OpenRobots::keyOf(address), key);
}

void TestOpenRobots::openingAnOpenRobotSwitchesToIt_data()
{
    QTest::addColumn<QString>("again");
    QTest::newRow("same text") << u"10.0.0.6"_s;
    QTest::newRow("with scheme") << u"http://10.0.0.6"_s;
    QTest::newRow("zero-padded") << u"10.0.0.06:5613"_s;
}

void TestOpenRobots::openingAnOpenRobotSwitchesToIt()
{
    QFETCH(QString, again);
    OpenRobots robots;
    int index = -1;
    QCOMPARE(robots.open(u"10.0.0.5"_s, u"R5"_s, &index), OpenRobots::Outcome::opened);
    QCOMPARE(index, 0);
    QCOMPARE(robots.open(u"10.0.0.6"_s, u"R6"_s, &index), OpenRobots::Outcome::opened);
    QCOMPARE(index, 1);
    QCOMPARE(robots.open(again, u"another name"_s, &index), OpenRobots::Outcome::switched);
    QCOMPARE(index, 1);
    QCOMPARE(robots.count(), 2);
    QCOMPARE(robots.at(1).title, u"R6"_s);
    QCOMPARE(robots.at(1).host, u"10.0.0.6"_s);
    // A robot on another port of the same host is another robot.
    QCOMPARE(robots.open(u"10.0.0.6:8080"_s, QString(), &index), OpenRobots::Outcome::opened);
    QCOMPARE(index, 2);
}

void TestOpenRobots::ninthRobotIsRefused()
{
    OpenRobots robots;
    QCOMPARE(robots.limit(), 8);
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(robots.open(u"10.0.0.%1"_s.arg(i), QString()), OpenRobots::Outcome::opened);
    QVERIFY(robots.isFull());
    int index = -1;
    QCOMPARE(robots.open(u"10.0.0.9"_s, QString(), &index), OpenRobots::Outcome::full);
    QCOMPARE(index, -1);
    QCOMPARE(robots.count(), 8);
    QVERIFY(!robots.isOpen(OpenRobots::keyOf(u"10.0.0.9"_s)));
    // An open one is still switched to while the list is full.
    QCOMPARE(robots.open(u"10.0.0.3"_s, QString(), &index), OpenRobots::Outcome::switched);
    QCOMPARE(index, 2);
    // Once one is closed, the ninth opens.
    QVERIFY(robots.close(OpenRobots::keyOf(u"10.0.0.1"_s)));
    QCOMPARE(robots.open(u"10.0.0.9"_s, QString(), &index), OpenRobots::Outcome::opened);
    QCOMPARE(index, 7);
}

void TestOpenRobots::closingKeepsTheOrder()
{
    OpenRobots robots;
    for (const QString &address : {u"10.0.0.1"_s, u"10.0.0.2"_s, u"10.0.0.3"_s})
        robots.open(address, QString());
    QVERIFY(robots.close(u"10.0.0.2:5613"_s));
    QVERIFY(!robots.close(u"10.0.0.2:5613"_s));
    QVERIFY(!robots.close(QString()));
    QCOMPARE(robots.count(), 2);
    QCOMPARE(robots.at(0).key, u"10.0.0.1:5613"_s);
    QCOMPARE(robots.at(1).key, u"10.0.0.3:5613"_s);
    QCOMPARE(robots.indexOf(u"10.0.0.3:5613"_s), 1);
    QCOMPARE(robots.indexOf(QString()), -1);
}

void TestOpenRobots::digits_data()
{
    QTest::addColumn<int>("open");
    QTest::addColumn<int>("digit");
    QTest::addColumn<int>("index");  // -1: none
    QTest::newRow("2 is the first") << 3 << 2 << 0;
    QTest::newRow("4 is the third") << 3 << 4 << 2;
    QTest::newRow("5 past the last") << 3 << 5 << -1;
    QTest::newRow("9 is the eighth") << 8 << 9 << 7;
    QTest::newRow("1 is the list, not a robot") << 3 << 1 << -1;
    QTest::newRow("0") << 3 << 0 << -1;
    QTest::newRow("10") << 8 << 10 << -1;
    QTest::newRow("none open") << 0 << 2 << -1;
}

void TestOpenRobots::digits()
{
    QFETCH(int, open);
    QFETCH(int, digit);
    QFETCH(int, index);
    OpenRobots robots;
    for (int i = 1; i <= open; ++i)
        robots.open(u"10.0.1.%1"_s.arg(i), QString());
    const std::optional<int> found = robots.indexForDigit(digit);
    QCOMPARE(found.value_or(-1), index);
}

void TestOpenRobots::titleIsTheNameOrTheAddress()
{
    OpenRobots robots;
    robots.open(u"10.0.0.1"_s, u" Welder "_s);
    robots.open(u"10.0.0.2:8080"_s, QString());
    robots.open(u"10.0.0.3"_s, u"   "_s);
    QCOMPARE(robots.at(0).title, u"Welder"_s);
    QCOMPARE(robots.at(1).title, u"10.0.0.2:8080"_s);
    QCOMPARE(robots.at(2).title, u"10.0.0.3"_s);
}

KESTROVA_TEST_MAIN(TestOpenRobots, QCoreApplication)
#include "tst_open_robots.moc"
