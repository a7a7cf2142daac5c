// One connection to one robot as a unit: its parts joined (the robot's
// refusal through a real broker on loopback asks to leave, with its bar;
// only while the page is shown), the rules' decision to leave handed to the
// owner and never acted on by the connection itself, and closing (the
// departure announced, the probes stopped, nothing asked afterwards).

#include "core/connection/connection_health.h"
#include "core/connection/connection_page_rules.h"
#include "core/connection/robot_connection.h"
#include "core/generated/l10n.h"
#include "core/presence/mqtt_manager.h"
#include "core/presence/presence_payload.h"
#include "support/log_reader.h"
#include "support/presence_broker.h"
#include "support/test_main.h"
#include "support/wait_for.h"

#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

class TestRobotConnection : public QObject, protected TestLog
{
    Q_OBJECT

    std::unique_ptr<TestPresenceBroker> m_broker;

    // A connection to the loopback robot with its channel connected.
    std::unique_ptr<RobotConnection> connected()
    {
        RobotConnection::Options options;
        options.presence = MqttManager::factory(m_broker->port());
        HealthTimings quick;
        options.healthTimings = quick;
        std::unique_ptr<RobotConnection> connection(
            RobotConnection::make({u"http://127.0.0.1:5613?lang=en"_s, u"7.6.0"_s, u"Cell B"_s}, options));
        if (!waitFor([&] { return connection->presence()->state() == MqttManager::State::connected; }, 15000))
            return nullptr;
        return connection;
    }

    bool refuse(const RobotConnection &connection)
    {
        return m_broker->publish(MqttManager::rejectedTopic,
                                 {PresencePayload::encode(connection.presence()->clientId)});
    }

private Q_SLOTS:
    void initTestCase()
    {
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
        m_broker = std::make_unique<TestPresenceBroker>();
        QString error;
        QVERIFY2(m_broker->start(&error), qPrintable(error));
    }

    void init() { restartLog(); }

    void madeAsTheProgramMakesIt()
    {
        std::unique_ptr<RobotConnection> connection = connected();
        QVERIFY(connection);
        QCOMPARE(connection->robotName(), u"Cell B"_s);
        QVERIFY(connection->health()->monitor());
        // Probed only once the page is shown.
        QVERIFY(!connection->health()->monitor()->isRunning());
        connection->start();
        QVERIFY(connection->health()->monitor()->isRunning());

        // A page reached by a host name is not probed; one without a name
        // is named by its address.
        std::unique_ptr<RobotConnection> byName(
            RobotConnection::make({u"http://robot.local:5613?lang=en"_s, u"7.6.0"_s, {}}, {}));
        QVERIFY(!byName->health()->monitor());
        QVERIFY(!byName->presence());
        QCOMPARE(byName->robotName(), u"robot.local"_s);
    }

    void refusalAsksToLeaveWithItsBar()
    {
        std::unique_ptr<RobotConnection> connection = connected();
        QVERIFY(connection);
        QList<PageMessage> bars;
        connection->rules()->setNotifier([&](const PageMessage &message) { bars.append(message); });
        QSignalSpy leave(connection.get(), &RobotConnection::leaveRequested);

        // Not before the page is shown.
        QVERIFY(refuse(*connection));
        QTRY_COMPARE(logged(u"MQTT 收到消息: "_s + MqttManager::rejectedTopic), 1);
        QTest::qWait(200);
        QCOMPARE(leave.count(), 0);

        connection->start();
        QVERIFY(refuse(*connection));
        QTRY_COMPARE(leave.count(), 1);
        QCOMPARE(logged(u"收到 ConnectRejected 消息，退出当前界面"_s), 1);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first().text, S::current().connectionRefusedByRobot());
        // The connection only asks: it is still open until its owner closes it.
        QVERIFY(connection->presence()->isConnected());
    }

    void closingAnnouncesTheDepartureAndAsksNothingMore()
    {
        std::unique_ptr<RobotConnection> connection = connected();
        QVERIFY(connection);
        connection->start();
        QSignalSpy leave(connection.get(), &RobotConnection::leaveRequested);
        const QString id = connection->presence()->clientId;
        connection->close();
        QVERIFY(!connection->health()->monitor()->isRunning());
        QTRY_COMPARE(connection->presence()->state(), MqttManager::State::closed);
        QTRY_VERIFY(m_broker->payloadsOn(MqttManager::exitedTopic).contains(id.toLatin1()));
        // The rules are closed: a late request to leave asks nothing.
        connection->rules()->requestLeave();
        QCOMPARE(leave.count(), 0);
        connection->close();
    }

    void rulesLeaveIsAskedOfTheOwner()
    {
        RobotConnection connection({u"http://127.0.0.1:5613?lang=en"_s, u"7.6.0"_s, {}}, {});
        QSignalSpy leave(&connection, &RobotConnection::leaveRequested);
        connection.start();
        connection.rules()->requestLeave();
        QCOMPARE(leave.count(), 1);
    }
};

KESTROVA_TEST_MAIN(TestRobotConnection, QCoreApplication)
#include "tst_robot_connection.moc"
