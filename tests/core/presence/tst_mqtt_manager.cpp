// The presence channel against a real mosquitto with a WebSocket listener on
// loopback (free ports, stopped by process id), seen by the broker's own log
// and by an independent subscriber (mosquitto_sub).

#include "core/presence/mqtt_manager.h"
#include "core/presence/presence_payload.h"
#include "core/presence/random_utils.h"
#include "support/free_port.h"
#include "support/log_reader.h"
#include "support/presence_broker.h"
#include "support/stdout_capture.h"
#include "support/test_main.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString connected = u"CobotClient/Connected"_s;
const QString exited = u"CobotClient/Exited"_s;
const QString rejected = u"CobotClient/ConnectRejected"_s;

// The index of the first line at or after `from` that contains `text`, or -1.
int lineIndex(const QStringList &lines, const QString &text, int from = 0)
{
    for (int i = qMax(0, from); i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

// Standard output pointed at a pipe that is full and that nobody reads, as
// a paused terminal or a stuck reader leaves it. While it lives nothing but
// the logger may write to standard output (a test's own messages would wait
// for the pipe): check afterwards. At its end the pipe is drained and
// closed, which releases whatever waited on it.
class FullStandardOutput
{
public:
    FullStandardOutput()
    {
        std::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        // Filled without blocking, then back to blocking writes.
        const int flags = ::fcntl(ends[1], F_GETFL);
        ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const QByteArray block(4096, 'x');
        while (::write(ends[1], block.constData(), size_t(block.size())) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, flags);
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        m_reader = ends[0];
    }
    ~FullStandardOutput()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
        }
        if (m_reader >= 0)
            ::close(m_reader);
    }
    bool made() const { return m_saved >= 0; }

private:
    int m_saved = -1;
    int m_reader = -1;
};

} // namespace

class TestMqttManager : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void identifierDrawsFromTheAlphabet();
    void payloadEncoding_data();
    void payloadEncoding();
    void payloadDecoding_data();
    void payloadDecoding();

    void robotSeesTheSessionInOrder();
    void destroyedWhileConnectedLeavesNormally();
    void killedClientLeavesItsWill();
    void refusals();
    void noBrokerOnThePort();
    void departureWithoutAPayloadSendsNothing();
    void unacknowledgedConnectIsTriedThreeTimes();
    void leavingBeforeTheAcknowledgement_data();
    void leavingBeforeTheAcknowledgement();
    void keepAlivePingIsAnsweredWithPong();
    void standardOutputNobodyReadsHoldsNothingUp();

private:
    std::unique_ptr<MqttManager> connectedManager();

    std::unique_ptr<TestPresenceBroker> m_broker;
};

void TestMqttManager::init()
{
    restartLog();
    const QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (test.startsWith(u"identifier"_s) || test.startsWith(u"payload"_s) || test == u"noBrokerOnThePort"_s)
        return;
    m_broker = std::make_unique<TestPresenceBroker>();
    QString error;
    QVERIFY2(m_broker->start(&error), qPrintable(error));
}

void TestMqttManager::cleanup()
{
    m_broker.reset();
}

std::unique_ptr<MqttManager> TestMqttManager::connectedManager()
{
    auto manager = std::make_unique<MqttManager>(u"127.0.0.1"_s, RandomUtils::getRandomString(), m_broker->port());
    manager->connect();
    const QString id = manager->clientId;
    if (!QTest::qWaitFor([&] { return m_broker->payloadsOn(connected).contains(id.toLatin1()); }, 15000))
        return nullptr;
    return manager;
}

void TestMqttManager::identifierDrawsFromTheAlphabet()
{
    const QString alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
    constexpr int draws = 4000;
    QHash<QChar, int> counts;
    QSet<QString> seen;
    for (int i = 0; i < draws; ++i) {
        const QString id = RandomUtils::getRandomString();
        QCOMPARE(id.size(), 20);
        QVERIFY2(id.startsWith(u"TovinClient_"_s), qPrintable(id));
        for (const QChar symbol : id.mid(12)) {
            QVERIFY2(alphabet.contains(symbol), qPrintable(id));
            ++counts[symbol];
        }
        seen.insert(id);
    }
    // Every symbol of the alphabet is drawn, about equally often: a
    // chi-square statistic this large (35 degrees of freedom) has a chance
    // below one in a million for a uniform draw.
    QCOMPARE(counts.size(), alphabet.size());
    const double expected = draws * 8.0 / alphabet.size();
    double chiSquare = 0;
    for (const QChar symbol : alphabet)
        chiSquare += (counts.value(symbol) - expected) * (counts.value(symbol) - expected) / expected;
    QVERIFY2(chiSquare < 90, qPrintable(QString::number(chiSquare)));
    // A new identifier each time.
    QCOMPARE(seen.size(), draws);
}

void TestMqttManager::payloadEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("identifier: its ASCII bytes") << u"TovinClient_0A1B2C3D"_s << QByteArray("TovinClient_0A1B2C3D");
    QTest::newRow("unit up to 255: one byte") << u"\u00e9\u00ff"_s << QByteArray("\xe9\xff");
    QTest::newRow("larger unit: two bytes, low first") << u"a\u4e2d"_s << QByteArray("a\x2d\x4e", 3);
    QTest::newRow("surrogate pair: two units") << QString::fromUcs4(U"\U0001F600") << QByteArray("\x3d\xd8\x00\xde", 4);
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestMqttManager::payloadEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, payload);
    QCOMPARE(PresencePayload::encode(text), payload);
}

void TestMqttManager::payloadDecoding_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("TovinClient_0A1B2C3D") << u"TovinClient_0A1B2C3D"_s;
    QTest::newRow("UTF-8") << QByteArray("\xe4\xb8\xad") << u"\u4e2d"_s;
    QTest::newRow("invalid bytes") << QByteArray("\xff\xfeTovinClient") << QString();
    QTest::newRow("truncated sequence") << QByteArray("Tovin\xe4\xb8") << QString();
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QString();
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QString();
}

void TestMqttManager::payloadDecoding()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    QCOMPARE(PresencePayload::decode(payload), text);
}

void TestMqttManager::robotSeesTheSessionInOrder()
{
    StdoutCapture out;
    auto manager = std::make_unique<MqttManager>(u"127.0.0.1"_s, RandomUtils::getRandomString(), m_broker->port());
    const QString id = manager->clientId;
    QCOMPARE(manager->port, m_broker->port());
    QCOMPARE(logged(u"MQTT 配置: 127.0.0.1:%1, %2"_s.arg(m_broker->port()).arg(id)), 1);
    // Nothing on the network before connect().
    pause(200);
    QCOMPARE(m_broker->relay()->connectionCount(), 0);

    QSignalSpy states(manager.get(), &MqttManager::stateChanged);
    manager->connect();
    QCOMPARE(manager->state(), MqttManager::State::connecting);
    QTRY_VERIFY_WITH_TIMEOUT(m_broker->payloadsOn(connected).contains(id.toLatin1()), 15000);
    QVERIFY(manager->isConnected());
    QCOMPARE(manager->state(), MqttManager::State::connected);

    // A WebSocket on the empty path with the subprotocol "mqtt".
    QCOMPARE(m_broker->requests().size(), 1);
    QCOMPARE(m_broker->requests().first().path, u"/"_s);
    QCOMPARE(m_broker->requests().first().protocol, u"mqtt"_s);

    // CONNECT as MQTT 3.1.1 (p2), clean (c1), keep-alive 20 with the will,
    // then SUBSCRIBE, then PUBLISH of the identifier.
    QTRY_VERIFY(!m_broker->brokerLines(u"Sending PUBLISH to "_s + id).isEmpty());
    const QStringList lines = m_broker->broker().logLines();
    const int connect = lineIndex(lines, u" as %1 ("_s.arg(id));
    QVERIFY2(connect >= 0 && lines.at(connect).startsWith(u"New client connected from "_s)
                 && lines.at(connect).endsWith(u" as %1 (p2, c1, k20)."_s.arg(id)),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.value(connect + 1), u"Will message specified (20 bytes) (r0, q1)."_s);
    QCOMPARE(lines.value(connect + 2), u"\t"_s + exited);
    const int subscribe = lineIndex(lines, u"Received SUBSCRIBE from "_s + id, connect);
    QVERIFY(subscribe > connect);
    QCOMPARE(lines.value(subscribe + 1), u"\tCobotClient/# (QoS 0)"_s);
    const int publish = lineIndex(lines, u"Received PUBLISH from "_s + id, subscribe);
    QVERIFY(publish > subscribe);
    QCOMPARE(lines.at(publish), u"Received PUBLISH from %1 (d0, q0, r0, m0, '%2', ... (20 bytes))"_s.arg(id, connected));
    QCOMPARE(m_broker->brokerLines(u"Received PUBLISH from "_s).size(), 1);
    QCOMPARE(m_broker->seen().first().qos, 0);
    QCOMPARE(m_broker->seen().first().retained, false);

    // The client's log in the order of its steps; its own announcement comes
    // back through the subscription and is logged too.
    QTRY_COMPARE(logged(u"MQTT 客户端已订阅主题: CobotClient/#"_s), 2);  // requested, acknowledged
    QTRY_COMPARE(logged(u"MQTT 收到消息: "_s + connected), 1);
    const QStringList texts = LogReader::texts(log());
    const int requested = texts.indexOf(u"info: MQTT 客户端已订阅主题: CobotClient/#"_s);
    const int up = texts.indexOf(u"info: MQTT 客户端已连接"_s);
    const int sent = texts.indexOf(u"info: MQTT 消息已发送: %1, payload: %2"_s.arg(connected, id));
    QVERIFY2(requested >= 0 && requested < up && up < sent, qPrintable(texts.join(u'\n')));
    QCOMPARE(states.count(), 2);

    // The library's own trace is printed to standard output.
    const QByteArray printed = out.text();
    QVERIFY(printed.contains(("MQTT trace: ")));
    QVERIFY(printed.contains((id + u" -> CONNECT"_s).toLatin1()));
    QVERIFY(printed.contains((id + u" <- CONNACK"_s).toLatin1()));

    // A normal leave: PUBLISH "CobotClient/Exited" at QoS 1, then DISCONNECT,
    // and no will.
    manager->disconnect();
    QVERIFY(!manager->isConnected() || manager->state() == MqttManager::State::closed);
    QTRY_VERIFY(!m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty());
    const QStringList after = m_broker->broker().logLines();
    const int exitPublish = lineIndex(after, u"Received PUBLISH from %1 (d0, q1, r0, "_s.arg(id));
    QVERIFY2(exitPublish > publish && after.at(exitPublish).contains(u"'%1', ... (20 bytes))"_s.arg(exited)),
             qPrintable(after.join(u'\n')));
    QVERIFY(lineIndex(after, u"Received DISCONNECT from "_s + id) > exitPublish);
    QTRY_COMPARE(m_broker->payloadsOn(exited).size(), 1);
    pause(500);
    QCOMPARE(m_broker->payloadsOn(exited), QList<QByteArray>{id.toLatin1()});
    QCOMPARE(m_broker->seen().last().qos, 1);
    QCOMPARE(logged(u"MQTT 消息已发送: "_s + id), 1);
    QCOMPARE(logged(u"MQTT 客户端已断开"_s), 1);
    QCOMPARE(manager->state(), MqttManager::State::closed);
    QCOMPARE(logged(u""_s, u"error"_s), 0);

    // Leaving again sends nothing.
    manager->disconnect();
    QCOMPARE(logged(u"MQTT 客户端已断开"_s), 2);
    pause(300);
    QCOMPARE(m_broker->payloadsOn(exited).size(), 1);
}

void TestMqttManager::destroyedWhileConnectedLeavesNormally()
{
    std::unique_ptr<MqttManager> manager = connectedManager();
    QVERIFY(manager);
    const QString id = manager->clientId;
    manager.reset();
    // The robot hears the departure as at a normal leave, not through the will.
    QTRY_VERIFY_WITH_TIMEOUT(!m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty(), 10000);
    pause(500);
    QCOMPARE(m_broker->payloadsOn(exited), QList<QByteArray>{id.toLatin1()});
}

void TestMqttManager::killedClientLeavesItsWill()
{
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(KESTROVA_PRESENCE_CLIENT), {u"127.0.0.1"_s, QString::number(m_broker->port())});
    QVERIFY(client.waitForStarted());
    QString id;
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            output += client.readAll();
            const QRegularExpressionMatch match =
                QRegularExpression(u"^connected (\\S+)$"_s, QRegularExpression::MultilineOption)
                    .match(QString::fromUtf8(output));
            id = match.captured(1);
            return !id.isEmpty();
        }(),
        15000);
    QTRY_VERIFY(m_broker->payloadsOn(connected).contains(id.toLatin1()));
    QVERIFY(m_broker->payloadsOn(exited).isEmpty());

    ::kill(pid_t(client.processId()), SIGKILL);
    QVERIFY(client.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_broker->payloadsOn(exited).isEmpty(), 10000);
    QCOMPARE(m_broker->payloadsOn(exited), QList<QByteArray>{id.toLatin1()});
    QCOMPARE(m_broker->seen().last().qos, 1);
    QVERIFY(m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty());
}

void TestMqttManager::refusals()
{
    std::unique_ptr<MqttManager> manager = connectedManager();
    QVERIFY(manager);
    const QString id = manager->clientId;
    QStringList refusedWith;
    manager->onConnectRejected = [&](const QString &clientId) { refusedWith.append(clientId); };

    // Another client's identifier, and a payload that is not UTF-8 (this
    // client's identifier behind an invalid byte): both ignored.
    QVERIFY(m_broker->publish(rejected, {"TovinClient_ZZZZZZZZ", "\xff" + id.toLatin1()}));
    QTRY_COMPARE(logged(u"MQTT 收到消息: "_s + rejected), 2);
    pause(200);
    QVERIFY(refusedWith.isEmpty());
    QVERIFY(manager->isConnected());

    // This client's identifier right behind another publication: handled.
    QVERIFY(m_broker->publish(rejected, {"TovinClient_YYYYYYYY", id.toLatin1()}));
    QTRY_COMPARE(refusedWith, QStringList{id});
    QCOMPARE(logged(u"MQTT 收到消息: "_s + rejected), 4);

    // Any topic is logged; only the refusal topic is acted on.
    QVERIFY(m_broker->publish(u"CobotClient/Other"_s, {id.toLatin1()}, 0));
    QTRY_COMPARE(logged(u"MQTT 收到消息: CobotClient/Other"_s), 1);
    QCOMPARE(refusedWith.size(), 1);
}

void TestMqttManager::noBrokerOnThePort()
{
    const quint16 port = FreePort::tcp();
    QVERIFY(port);
    MqttManager manager(u"127.0.0.1"_s, RandomUtils::getRandomString(), port);
    manager.connect();
    QTRY_COMPARE_WITH_TIMEOUT(manager.state(), MqttManager::State::closed, 10000);
    QCOMPARE(logged(u"MQTT 客户端连接异常: "_s, u"error"_s), 1);
    QCOMPARE(logged(u"MQTT 客户端已连接"_s), 0);
    QVERIFY(!manager.isConnected());

    // Leaving sends nothing and says so.
    manager.disconnect();
    QCOMPARE(logged(u"MQTT 客户端已断开"_s, u"info"_s), 1);
    QCOMPARE(logged(u"MQTT 消息已发送"_s), 0);
    QCOMPARE(logged(u"MQTT 消息发送异常: "_s), 0);
}

void TestMqttManager::departureWithoutAPayloadSendsNothing()
{
    // An empty identifier (the broker assigns one) gives the departure no
    // payload: it is not sent, and the channel still closes normally.
    MqttManager manager(u"127.0.0.1"_s, QString(), m_broker->port());
    manager.connect();
    QTRY_COMPARE_WITH_TIMEOUT(manager.state(), MqttManager::State::connected, 15000);
    manager.disconnect();
    QCOMPARE(logged(u"MQTT 消息构建失败：payload 为空"_s, u"error"_s), 1);
    QCOMPARE(logged(u"MQTT 客户端已断开"_s, u"info"_s), 1);
    QCOMPARE(manager.state(), MqttManager::State::closed);
    QTRY_VERIFY(!manager.isConnected());
    pause(500);
    QVERIFY(m_broker->payloadsOn(exited).isEmpty());
}

void TestMqttManager::unacknowledgedConnectIsTriedThreeTimes()
{
    QVERIFY(m_broker->broker().pause());
    MqttManager manager(u"127.0.0.1"_s, RandomUtils::getRandomString(), m_broker->port());
    manager.connect();
    // Each attempt opens a new connection and waits 5 s for the answer.
    QTRY_COMPARE_WITH_TIMEOUT(manager.state(), MqttManager::State::closed, 30000);
    QCOMPARE(m_broker->relay()->connectionCount(), 3);
    QCOMPARE(logged(u"MQTT 客户端连接异常: "_s, u"error"_s), 1);
    QVERIFY(m_broker->broker().resume());
    pause(1000);
    QVERIFY(m_broker->payloadsOn(connected).isEmpty());
    QCOMPARE(m_broker->relay()->connectionCount(), 3);
}

void TestMqttManager::leavingBeforeTheAcknowledgement_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("disconnect") << false;
    QTest::newRow("destroy") << true;
}

void TestMqttManager::leavingBeforeTheAcknowledgement()
{
    QFETCH(bool, destroy);
    QVERIFY(m_broker->broker().pause());
    auto manager = std::make_unique<MqttManager>(u"127.0.0.1"_s, RandomUtils::getRandomString(), m_broker->port());
    const QString id = manager->clientId;
    manager->connect();
    QTRY_COMPARE(m_broker->relay()->connectionCount(), 1);
    pause(300);
    if (destroy) {
        manager.reset();
    } else {
        manager->disconnect();
        QCOMPARE(logged(u"MQTT 客户端已断开"_s), 1);
        QCOMPARE(manager->state(), MqttManager::State::closed);
    }
    QCOMPARE(logged(u"MQTT 消息已发送"_s), 0);

    // The broker wakes up and acknowledges the connect it was sent: the
    // channel is closed at once, normally, without a word.
    QVERIFY(m_broker->broker().resume());
    QTRY_VERIFY_WITH_TIMEOUT(!m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty(), 10000);
    pause(1000);
    QVERIFY(m_broker->brokerLines(u"Received PUBLISH from "_s + id).isEmpty());
    QVERIFY(m_broker->brokerLines(u"Received SUBSCRIBE from "_s + id).isEmpty());
    QVERIFY(m_broker->seen().isEmpty());
    QCOMPARE(m_broker->relay()->connectionCount(), 1);
    if (!destroy) {
        QVERIFY(!manager->isConnected());
        QCOMPARE(manager->state(), MqttManager::State::closed);
    }
}

void TestMqttManager::keepAlivePingIsAnsweredWithPong()
{
    StdoutCapture out;
    std::unique_ptr<MqttManager> manager = connectedManager();
    QVERIFY(manager);
    // The first ping goes out after 20 s without traffic.
    QTRY_VERIFY_WITH_TIMEOUT(out.text().contains("\nPong\n"), 30000);
    QVERIFY(out.text().contains((manager->clientId + u" <- PINGRESP"_s).toLatin1()));
    QVERIFY(!m_broker->brokerLines(u"Received PINGREQ from "_s + manager->clientId).isEmpty());
}

// The library's trace (every packet) is printed while the library holds its
// own locks: a standard output nobody reads must hold up neither the
// library nor the caller. The channel announces and leaves as usual, and the
// calls on the manager's thread return at once.
void TestMqttManager::standardOutputNobodyReadsHoldsNothingUp()
{
    bool made = false;
    bool announced = false;
    bool left = false;
    qint64 longestCallMs = 0;
    QString id;
    {
        FullStandardOutput stuck;
        made = stuck.made();
        QElapsedTimer call;
        call.start();
        auto manager = std::make_unique<MqttManager>(u"127.0.0.1"_s, RandomUtils::getRandomString(), m_broker->port());
        manager->connect();
        longestCallMs = call.elapsed();
        id = manager->clientId;
        announced = QTest::qWaitFor(
            [&] {
                return m_broker->payloadsOn(connected).contains(id.toLatin1())
                       && manager->state() == MqttManager::State::connected;
            },
            15000);
        call.restart();
        manager->disconnect();
        manager.reset();
        longestCallMs = std::max(longestCallMs, call.elapsed());
        left = QTest::qWaitFor([&] { return !m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty(); },
                               10000);
    }
    QVERIFY(made);
    QVERIFY(announced);
    QVERIFY(left);
    QCOMPARE(m_broker->payloadsOn(exited), QList<QByteArray>{id.toLatin1()});
    QVERIFY2(longestCallMs < 500, qPrintable(QString::number(longestCallMs)));
}

KESTROVA_TEST_MAIN(TestMqttManager, QCoreApplication)
#include "tst_mqtt_manager.moc"
