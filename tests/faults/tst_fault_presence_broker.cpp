// The robot's broker killed (SIGKILL) in the middle of a session and
// started again: the presence channel notices, says so in the log, keeps
// the program turning, and once the broker is back connects again with the
// same identifier and announces itself anew, so the robot knows the client
// is still there. A channel whose page has left meanwhile stays away.
#include "core/presence/mqtt_manager.h"
#include "core/presence/random_utils.h"
#include "support/log_reader.h"
#include "support/presence_broker.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString connectedTopic = u"CobotClient/Connected"_s;
const QString exitedTopic = u"CobotClient/Exited"_s;

// The longest time the event loop stood still while it ran `wait`.
struct LoopWatch
{
    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;

    LoopWatch()
    {
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, &ticker,
                         [this] { longestPause = qMax(longestPause, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
    }
};

} // namespace

class TestFaultPresenceBroker : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestPresenceBroker> m_broker;
    std::unique_ptr<MqttManager> m_manager;

    int announcements() { return int(m_broker->payloadsOn(connectedTopic).count(m_manager->clientId.toLatin1())); }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<TestPresenceBroker>();
        QString error;
        QVERIFY2(m_broker->start(&error), qPrintable(error));
        m_manager = std::make_unique<MqttManager>(u"127.0.0.1"_s, RandomUtils::getRandomString(), m_broker->port());
        m_manager->connect();
        QTRY_COMPARE_WITH_TIMEOUT(announcements(), 1, 15000);
        QCOMPARE(m_manager->state(), MqttManager::State::connected);
    }

    void cleanup()
    {
        m_manager.reset();
        m_broker.reset();
    }

    void brokerKilledAndRestarted()
    {
        LogReader log;
        QList<LogMessage> messages;
        const auto logged = [&](const QString &prefix, const QString &level = {}) {
            messages += log.take();
            return LogReader::count(messages, prefix, level);
        };

        m_broker->killBroker();
        LoopWatch loop;
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->state(), MqttManager::State::waiting, 10000);
        QVERIFY(!m_manager->isConnected());
        QCOMPARE(logged(u"MQTT 客户端连接丢失: "_s, u"warning"_s), 1);
        QCOMPARE(logged(u"MQTT 客户端将在2秒后重新连接"_s, u"info"_s), 1);
        // Down until the first attempt has failed and the next waits longer.
        QTRY_COMPARE_WITH_TIMEOUT(logged(u"MQTT 客户端将在4秒后重新连接"_s, u"info"_s), 1, 15000);
        QCOMPARE(logged(u"MQTT 客户端连接异常: "_s, u"error"_s), 1);
        qInfo("longest pause of the event loop while the broker was down: %lld ms", loop.longestPause);
        QVERIFY2(loop.longestPause < 2000, qPrintable(QString::number(loop.longestPause)));
        QCOMPARE(announcements(), 1);

        QString error;
        QVERIFY2(m_broker->restartBroker(&error), qPrintable(error));
        // Connected again under the same identifier, subscribed, announced.
        QTRY_COMPARE_WITH_TIMEOUT(announcements(), 2, 20000);
        QCOMPARE(m_manager->state(), MqttManager::State::connected);
        QTRY_VERIFY_WITH_TIMEOUT(logged(u"MQTT 客户端已订阅主题: CobotClient/#"_s) >= 2, 5000);  // asked, acknowledged
        QCOMPARE(logged(u"MQTT 客户端已连接"_s), 1);
        // With its will again, on the broker that was started anew.
        QCOMPARE(m_broker->brokerLines(u"Will message specified (20 bytes) (r0, q1)."_s).size(), 1);

        // Leaving afterwards is the normal departure: the exit message once,
        // DISCONNECT, no will.
        const QString id = m_manager->clientId;
        m_manager->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty(), 10000);
        QTest::qWait(500);
        QCOMPARE(m_broker->payloadsOn(exitedTopic), QList<QByteArray>{id.toLatin1()});
    }

    // The page leaves while the broker is down: nothing more is tried.
    void leftWhileTheBrokerWasDown()
    {
        LogReader log;
        m_broker->killBroker();
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->state(), MqttManager::State::waiting, 10000);
        m_manager->disconnect();
        QCOMPARE(m_manager->state(), MqttManager::State::closed);
        QCOMPARE(LogReader::count(log.take(), u"MQTT 客户端已断开"_s), 1);

        QString error;
        QVERIFY2(m_broker->restartBroker(&error), qPrintable(error));
        const int connections = m_broker->relay()->connectionCount();
        // Longer than the wait that was scheduled.
        QTest::qWait(MqttManager::reconnectFirstSeconds * 1000 + 1500);
        QCOMPARE(m_broker->relay()->connectionCount(), connections);
        QCOMPARE(announcements(), 1);
        QVERIFY(m_broker->payloadsOn(exitedTopic).isEmpty());
    }
};

KESTROVA_TEST_MAIN(TestFaultPresenceBroker, QCoreApplication)
#include "tst_fault_presence_broker.moc"
