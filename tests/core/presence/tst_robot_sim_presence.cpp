// robot-sim's presence side: its own mosquitto per robot address, the robot
// following its clients, refusing a second one by name and on a timer, and
// reporting "occupied" in its discovery replies while a client is present.
// robot-sim runs as a process on loopback, on free ports; the clients are
// the program's own MqttManager.

#include "core/presence/mqtt_manager.h"
#include "core/presence/random_utils.h"
#include "support/free_port.h"
#include "support/stop_process.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// robot-sim on 127.0.0.1 with its presence broker on a free port.
class SimRobot
{
public:
    explicit SimRobot(const QStringList &extra)
    {
        m_discoveryPort = FreePort::udp();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KESTROVA_ROBOT_SIM_PATH),
                        QStringList{u"--address"_s, u"127.0.0.1"_s, u"--listen"_s, u"127.0.0.1"_s, u"--port"_s,
                                    QString::number(m_discoveryPort), u"--no-web"_s, u"--broker-port"_s, u"0"_s,
                                    u"--status"_s, u"connectable"_s}
                            + extra);
    }
    ~SimRobot() { TestSupport::stopProcess(m_process); }

    // Waits until the robot's presence client is subscribed.
    bool waitUntilReady()
    {
        if (!QTest::qWaitFor([this] { return output().contains(u"127.0.0.1: presence ready"_s); }, 15000))
            return false;
        const QRegularExpressionMatch match =
            QRegularExpression(u"presence broker on ws://127\\.0\\.0\\.1:(\\d+)/ \\(mosquitto pid (\\d+)"_s).match(m_output);
        m_brokerPort = match.captured(1).toUShort();
        m_mosquittoPid = match.captured(2).toLongLong();
        return m_brokerPort != 0 && m_mosquittoPid != 0;
    }

    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    bool printed(const QString &text) { return output().contains(text); }

    // The "status" of the robot's discovery reply.
    QString status()
    {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::LocalHost, 0))
            return u"(no socket)"_s;
        socket.writeDatagram("find_brontavi_cobot", QHostAddress::LocalHost, m_discoveryPort);
        if (!QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, 3000))
            return u"(no reply)"_s;
        QByteArray reply(int(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(reply.data(), reply.size());
        return QJsonDocument::fromJson(reply).object().value(u"status"_s).toString();
    }

    quint16 brokerPort() const { return m_brokerPort; }
    qint64 mosquittoPid() const { return m_mosquittoPid; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
    quint16 m_discoveryPort = 0;
    quint16 m_brokerPort = 0;
    qint64 m_mosquittoPid = 0;
};

// A process that has ended (a zombie counts as ended).
bool processGone(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

struct Client
{
    std::unique_ptr<MqttManager> manager;
    QStringList refusedWith;
};

std::unique_ptr<Client> connectClient(quint16 port)
{
    auto client = std::make_unique<Client>();
    client->manager = std::make_unique<MqttManager>(u"127.0.0.1"_s, RandomUtils::getRandomString(), port);
    Client *raw = client.get();
    client->manager->onConnectRejected = [raw](const QString &id) { raw->refusedWith.append(id); };
    client->manager->connect();
    return client;
}

} // namespace

class TestRobotSimPresence : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void oneClientAtATime();
    void refusesThePresentClientAfterTheGivenTime();
    void brokerEndsWithTheSimulator();
};

void TestRobotSimPresence::oneClientAtATime()
{
    SimRobot robot({});
    QVERIFY2(robot.waitUntilReady(), qPrintable(robot.output()));
    QCOMPARE(robot.status(), u"connectable"_s);

    // The first client is present: the robot is occupied.
    std::unique_ptr<Client> first = connectClient(robot.brokerPort());
    const QString firstId = first->manager->clientId;
    QTRY_VERIFY_WITH_TIMEOUT(robot.printed(u"client %1 arrived"_s.arg(firstId)), 10000);
    QCOMPARE(robot.status(), u"occupied"_s);

    // A second one is refused by name; the first stays.
    std::unique_ptr<Client> second = connectClient(robot.brokerPort());
    const QString secondId = second->manager->clientId;
    QTRY_COMPARE_WITH_TIMEOUT(second->refusedWith, QStringList{secondId}, 10000);
    QVERIFY(robot.printed(u"refused client %1 (occupied by %2)"_s.arg(secondId, firstId)));
    QVERIFY(first->refusedWith.isEmpty());
    second->manager->disconnect();
    QTest::qWait(300);
    QCOMPARE(robot.status(), u"occupied"_s);

    // The first leaves: the robot is free again.
    first->manager->disconnect();
    QTRY_VERIFY_WITH_TIMEOUT(robot.printed(u"client %1 left"_s.arg(firstId)), 10000);
    QCOMPARE(robot.status(), u"connectable"_s);

    // A client that vanishes: the broker's will frees the robot.
    QProcess vanishing;
    vanishing.start(QStringLiteral(KESTROVA_PRESENCE_CLIENT), {u"127.0.0.1"_s, QString::number(robot.brokerPort())});
    QVERIFY(vanishing.waitForStarted());
    QString output;
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(vanishing.readAllStandardOutput())).contains(u"connected "_s),
                             10000);
    const QString thirdId = QRegularExpression(u"connected (\\S+)"_s).match(output).captured(1);
    QTRY_VERIFY_WITH_TIMEOUT(robot.printed(u"client %1 arrived"_s.arg(thirdId)), 10000);
    QCOMPARE(robot.status(), u"occupied"_s);
    ::kill(pid_t(vanishing.processId()), SIGKILL);
    vanishing.waitForFinished(3000);
    QTRY_VERIFY_WITH_TIMEOUT(robot.printed(u"client %1 left"_s.arg(thirdId)), 10000);
    QCOMPARE(robot.status(), u"connectable"_s);
}

void TestRobotSimPresence::refusesThePresentClientAfterTheGivenTime()
{
    SimRobot robot({u"--refuse-after"_s, u"1"_s});
    QVERIFY2(robot.waitUntilReady(), qPrintable(robot.output()));
    std::unique_ptr<Client> client = connectClient(robot.brokerPort());
    const QString id = client->manager->clientId;
    QTRY_VERIFY_WITH_TIMEOUT(robot.printed(u"client %1 arrived"_s.arg(id)), 10000);
    QVERIFY(client->refusedWith.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(client->refusedWith, QStringList{id}, 5000);
    QVERIFY(robot.printed(u"refusing client %1 after 1 s"_s.arg(id)));
    // The refused client leaves as the connection page does.
    client->manager->disconnect();
    QTRY_VERIFY_WITH_TIMEOUT(robot.printed(u"client %1 left"_s.arg(id)), 10000);
    QCOMPARE(robot.status(), u"connectable"_s);
}

void TestRobotSimPresence::brokerEndsWithTheSimulator()
{
    {
        SimRobot robot({});
        QVERIFY2(robot.waitUntilReady(), qPrintable(robot.output()));
        const qint64 pid = robot.mosquittoPid();
        QVERIFY(!processGone(pid));
        // Killed without a chance to clean up: the system ends the broker.
        ::kill(pid_t(robot.process().processId()), SIGKILL);
        QVERIFY(robot.process().waitForFinished(3000));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 5000);
    }
    {
        SimRobot robot({});
        QVERIFY2(robot.waitUntilReady(), qPrintable(robot.output()));
        const qint64 pid = robot.mosquittoPid();
        ::kill(pid_t(robot.process().processId()), SIGTERM);
        QVERIFY(robot.process().waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 5000);
    }
}

KESTROVA_TEST_MAIN(TestRobotSimPresence, QCoreApplication)
#include "tst_robot_sim_presence.moc"
