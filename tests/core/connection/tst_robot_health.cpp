// The health of the robot whose page is open: RobotHealth's rules over
// sequences of what came back, and RobotHealthMonitor against a robot of
// the test on loopback that stops and starts answering (on 127.0.0.1 with
// a port of its own: Wine binds a socket for another loopback address to
// every address, and its replies would then come from 127.0.0.1).

#include "core/clock.h"
#include "core/connection/robot_health.h"
#include "core/connection/robot_health_monitor.h"
#include "support/free_port.h"
#include "support/log_reader.h"
#include "support/test_main.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

using namespace Qt::StringLiterals;
using State = RobotHealth::State;

Q_DECLARE_METATYPE(RobotHealth::State)

namespace {

// A robot at `ip` that answers each probe with `reply` while `answering`.
class SwitchableRobot : public QObject
{
public:
    SwitchableRobot(const QString &ip, quint16 port)
    {
        if (!m_socket.bind(QHostAddress(ip), port))
            qFatal("cannot bind %s:%u", qPrintable(ip), unsigned(port));
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram probe = m_socket.receiveDatagram();
                ++probes;
                if (answering)
                    m_socket.writeDatagram(reply, probe.senderAddress(), quint16(probe.senderPort()));
            }
        });
    }

    bool answering = true;
    QByteArray reply = R"({"name":"Cell A","version":"7.5.0","status":"occupied"})";
    int probes = 0;

private:
    QUdpSocket m_socket;
};

QString stateName(State state)
{
    switch (state) {
    case State::answering:
        return u"answering"_s;
    case State::notAnswering:
        return u"notAnswering"_s;
    case State::answeringAgain:
        return u"answeringAgain"_s;
    case State::occupiedByOther:
        return u"occupiedByOther"_s;
    }
    return {};
}

} // namespace

class TestRobotHealth : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void init() { restartLog(); }
    void rules_data();
    void rules();
    void silentSinceIsTheFirstUnansweredProbe();
    void monitorSeesSilenceAndReturn();
    void monitorSeesAnotherClient();
    void aStoppedMonitorReportsNothing();
};

// Each event is a letter: m a probe went unanswered, c the robot answered
// "connectable", o it answered "occupied", L this client's presence
// channel lost the robot, H it holds it again, R the page was loaded again.
// `changes` lists every state reported, in order.
void TestRobotHealth::rules_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("changes");

    const QString notAnswering = u"notAnswering"_s, again = u"answeringAgain"_s, answering = u"answering"_s,
                  other = u"occupiedByOther"_s;
    QTest::newRow("two misses are not silence") << u"cmmcmm"_s << QStringList{};
    QTest::newRow("three misses in a row are") << u"cmmm"_s << QStringList{notAnswering};
    QTest::newRow("silence is told once") << u"cmmmmmmm"_s << QStringList{notAnswering};
    QTest::newRow("the first answer after it") << u"cmmmc"_s << QStringList{notAnswering, again};
    QTest::newRow("answering again until the page is loaded again")
        << u"cmmmcccR"_s << QStringList{notAnswering, again, answering};
    QTest::newRow("a reload while answering changes nothing") << u"ccR"_s << QStringList{};
    QTest::newRow("silent again after coming back") << u"cmmmcmmm"_s << QStringList{notAnswering, again, notAnswering};
    QTest::newRow("a robot that never answered is not judged") << u"mmmmmm"_s << QStringList{};
    QTest::newRow("occupied by this client") << u"ooo"_s << QStringList{};
    QTest::newRow("occupied after this client lost it") << u"oLo"_s << QStringList{other};
    QTest::newRow("the answer before the loss is this client's") << u"oL"_s << QStringList{};
    QTest::newRow("held again") << u"LoH"_s << QStringList{other, answering};
    QTest::newRow("free again") << u"Loc"_s << QStringList{other, answering};
    QTest::newRow("another client, then silence") << u"Lommm"_s << QStringList{other, notAnswering};
    QTest::newRow("silence, then another client") << u"cmmmLo"_s << QStringList{notAnswering, other};
}

void TestRobotHealth::rules()
{
    QFETCH(QString, events);
    QFETCH(QStringList, changes);
    RobotHealth health;
    QStringList reported;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    for (const QChar event : events) {
        std::optional<State> change;
        switch (event.unicode()) {
        case 'm':
            change = health.probeUnanswered(at);
            break;
        case 'c':
            change = health.answered(RobotStatus::connectable);
            break;
        case 'o':
            change = health.answered(RobotStatus::occupied);
            break;
        case 'L':
            change = health.presenceChanged(false);
            break;
        case 'H':
            change = health.presenceChanged(true);
            break;
        case 'R':
            change = health.pageReloaded();
            break;
        default:
            QFAIL("unknown event");
        }
        if (change) {
            QCOMPARE(*change, health.state());
            reported.append(stateName(*change));
        }
    }
    QCOMPARE(reported, changes);
}

void TestRobotHealth::silentSinceIsTheFirstUnansweredProbe()
{
    RobotHealth health;
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    health.answered(RobotStatus::connectable);
    health.probeUnanswered(first);
    health.probeUnanswered(first.addSecs(2));
    QCOMPARE(health.probeUnanswered(first.addSecs(4)), std::optional<State>(State::notAnswering));
    QCOMPARE(health.silentSince(), first);
    // A later silence starts its own count.
    health.answered(RobotStatus::connectable);
    health.probeUnanswered(first.addSecs(10));
    health.probeUnanswered(first.addSecs(12));
    health.probeUnanswered(first.addSecs(14));
    QCOMPARE(health.silentSince(), first.addSecs(10));
}

void TestRobotHealth::monitorSeesSilenceAndReturn()
{
    const quint16 port = FreePort::udp();
    SwitchableRobot robot(u"127.0.0.1"_s, port);
    robot.reply = R"({"name":"Cell A","version":"7.5.0","status":"connectable"})";
    const qint64 start = 1'700'000'000'000;
    qint64 offset = 0;
    Clock::setSourceForTesting([&] { return start + offset; });

    RobotHealthMonitor monitor(QHostAddress(u"127.0.0.1"_s), u"Cell A"_s,
                               {QHostAddress(u"127.0.0.1"_s), port},
                               {std::chrono::milliseconds(100), std::chrono::milliseconds(50)});
    QSignalSpy changed(&monitor, &RobotHealthMonitor::stateChanged);
    monitor.start();
    QTRY_VERIFY(robot.probes >= 3);
    QCOMPARE(changed.size(), 0);

    robot.answering = false;
    offset = 60'000;  // every probe from now on is sent at this time
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<State>(), State::notAnswering);
    QCOMPARE(monitor.silentSince(), QDateTime::fromMSecsSinceEpoch(start + offset));
    QCOMPARE(logged(u"设备未应答，页面内容可能已过期: Cell A (127.0.0.1)"_s, u"warning"_s), 1);

    robot.answering = true;
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).value<State>(), State::answeringAgain);
    QCOMPARE(logged(u"设备恢复应答: Cell A (127.0.0.1)"_s, u"info"_s), 1);
    monitor.pageReloaded();
    QCOMPARE(monitor.state(), State::answering);
    QCOMPARE(logged(u"设备应答正常: Cell A (127.0.0.1)"_s, u"info"_s), 1);
    Clock::setSourceForTesting({});
}

void TestRobotHealth::monitorSeesAnotherClient()
{
    const quint16 port = FreePort::udp();
    SwitchableRobot robot(u"127.0.0.1"_s, port);
    RobotHealthMonitor monitor(QHostAddress(u"127.0.0.1"_s), u"Cell B"_s, {QHostAddress(u"127.0.0.1"_s), port},
                               {std::chrono::milliseconds(100), std::chrono::milliseconds(50)});
    QSignalSpy changed(&monitor, &RobotHealthMonitor::stateChanged);
    monitor.start();
    QTRY_VERIFY(robot.probes >= 2);
    QCOMPARE(changed.size(), 0);  // occupied by this client
    monitor.presenceChanged(false);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(monitor.state(), State::occupiedByOther);
    QCOMPARE(logged(u"设备已被其他客户端占用: Cell B (127.0.0.1)"_s, u"warning"_s), 1);
}

// The page has left: a stopped monitor sends nothing and reports nothing,
// however long the robot stays silent.
void TestRobotHealth::aStoppedMonitorReportsNothing()
{
    const quint16 port = FreePort::udp();
    SwitchableRobot robot(u"127.0.0.1"_s, port);
    RobotHealthMonitor monitor(QHostAddress(u"127.0.0.1"_s), u"Cell C"_s, {QHostAddress(u"127.0.0.1"_s), port},
                               {std::chrono::milliseconds(50), std::chrono::milliseconds(25)});
    QSignalSpy changed(&monitor, &RobotHealthMonitor::stateChanged);
    monitor.start();
    QTRY_VERIFY(robot.probes >= 2);
    robot.answering = false;
    monitor.stop();
    const int probes = robot.probes;
    QTest::qWait(400);
    QCOMPARE(robot.probes, probes);
    QCOMPARE(changed.size(), 0);
    QVERIFY(!monitor.isRunning());
}

KESTROVA_TEST_MAIN(TestRobotHealth, QCoreApplication)
#include "tst_robot_health.moc"
