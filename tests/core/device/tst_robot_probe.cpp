// The unicast record question: RobotProbe sends the discovery probe straight
// to given addresses and reads the replies; RobotRecordQuery asks one
// address, again and again until it answers or the wait is over. The robots
// are UDP sockets of the test on loopback addresses (127.0.0.x), each at the
// probe port of its own address, answering probes by a plan.

#include "core/device/datagram_reader.h"
#include "core/device/device_manager.h"
#include "core/device/robot_probe.h"
#include "core/device/robot_record_query.h"
#include "support/free_port.h"
#include "support/log_reader.h"
#include "support/test_main.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray silence;  // in a plan: this probe gets no reply

// A robot at `ip`, port `port`, that answers its n-th probe with the n-th
// reply of its plan (the last one again once the plan is used up; a null
// entry answers nothing). It keeps every datagram it received.
class PlannedRobot : public QObject
{
public:
    PlannedRobot(const QString &ip, quint16 port, QList<QByteArray> plan)
        : m_plan(std::move(plan))
    {
        if (!m_socket.bind(QHostAddress(ip), port))
            qFatal("cannot bind %s:%u: %s", qPrintable(ip), unsigned(port), qPrintable(m_socket.errorString()));
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram probe = m_socket.receiveDatagram();
                received.append(probe);
                if (onProbe)
                    onProbe(probe);
                if (m_plan.isEmpty())
                    continue;
                const QByteArray reply = m_plan.at(std::min(received.size(), m_plan.size()) - 1);
                if (!reply.isNull())
                    m_socket.writeDatagram(reply, probe.senderAddress(), quint16(probe.senderPort()));
            }
        });
    }

    QList<QNetworkDatagram> received;
    std::function<void(const QNetworkDatagram &)> onProbe;

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_plan;
};

const QByteArray cellA = R"({"name":"Cell A","version":"7.5.0","status":"connectable"})";

} // namespace

class TestRobotProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void probeAsksEveryAddressAndReportsEveryReply();
    void theRecordComesAtOnce();
    void question_data();
    void question();
    void repliesFromOtherAddressesAreIgnored();
    void aNewQuestionOrACancelDropsTheOldOne();
    void aProbeThatCannotBeSentEndsTheQuestionLater();
    void readingToTheEndLeavesTheSocketWithoutError();

private:
    RobotProbe::Options options() const { return {QHostAddress(u"127.0.0.1"_s), m_port}; }

    quint16 m_port = 0;
};

void TestRobotProbe::init()
{
    m_port = FreePort::udp();
    QVERIFY(m_port != 0);
}

// Several addresses at once: the probe's 19 bytes reach each of them at the
// probe port, and every reply is reported with its sender, usable or not.
void TestRobotProbe::probeAsksEveryAddressAndReportsEveryReply()
{
    PlannedRobot a(u"127.0.0.61"_s, m_port, {cellA});
    PlannedRobot b(u"127.0.0.62"_s, m_port, {R"({"name":"Cell B","linked":true})"});
    PlannedRobot silent(u"127.0.0.63"_s, m_port, {});
    PlannedRobot garbage(u"127.0.0.64"_s, m_port, {"[1,2]"});
    PlannedRobot empty(u"127.0.0.65"_s, m_port, {""});

    RobotProbe probe(options());
    QSignalSpy replied(&probe, &RobotProbe::replied);
    QSignalSpy refused(&probe, &RobotProbe::refused);
    const QList<QHostAddress> targets{QHostAddress(u"127.0.0.61"_s), QHostAddress(u"127.0.0.62"_s),
                                      QHostAddress(u"127.0.0.63"_s), QHostAddress(u"127.0.0.64"_s),
                                      QHostAddress(u"127.0.0.65"_s)};
    QCOMPARE(probe.send(targets), QList<QHostAddress>());
    QTRY_COMPARE(replied.size(), 2);
    QTRY_COMPARE(refused.size(), 1);

    for (PlannedRobot *robot : {&a, &b, &silent, &garbage, &empty}) {
        QCOMPARE(robot->received.size(), 1);
        QCOMPARE(robot->received.first().data(), QByteArrayLiteral("find_brontavi_cobot"));
        QCOMPARE(robot->received.first().data(), DeviceManager::probePayload());
        QCOMPARE(robot->received.first().senderAddress(), QHostAddress(u"127.0.0.1"_s));
    }
    QMap<QString, RobotDevice> robots;
    for (const QList<QVariant> &signal : replied) {
        const auto robot = signal.at(0).value<RobotDevice>();
        QCOMPARE(robot.ip(), signal.at(1).value<QHostAddress>().toString());
        robots.insert(robot.ip(), robot);
    }
    QCOMPARE(robots.keys(), (QStringList{u"127.0.0.61"_s, u"127.0.0.62"_s}));
    QVERIFY(robots.value(u"127.0.0.61"_s).isEqual(
        RobotDevice(u"Cell A"_s, u"127.0.0.61"_s, u"7.5.0"_s, RobotStatus::connectable)));
    // The discovery rules: "linked" true is occupied, no version is v0.0.0.0.
    QVERIFY(robots.value(u"127.0.0.62"_s).isEqual(
        RobotDevice(u"Cell B"_s, u"127.0.0.62"_s, u"v0.0.0.0"_s, RobotStatus::occupied)));
    QCOMPARE(refused.first().at(0).value<QHostAddress>(), QHostAddress(u"127.0.0.64"_s));
    QCOMPARE(refused.first().at(1).toString(), u"not a JSON object"_s);
}

// A robot that answers is taken at its first reply: the long wait of this
// question is never waited out.
void TestRobotProbe::theRecordComesAtOnce()
{
    PlannedRobot robot(u"127.0.0.61"_s, m_port, {cellA});
    RobotRecordQuery query(options(), {std::chrono::milliseconds(250), std::chrono::minutes(5)});
    QSignalSpy answered(&query, &RobotRecordQuery::answered);
    QSignalSpy unanswered(&query, &RobotRecordQuery::unanswered);
    query.ask(QHostAddress(u"127.0.0.61"_s));
    QVERIFY(query.isAsking());
    QTRY_COMPARE(answered.size(), 1);
    QVERIFY(!query.isAsking());
    QVERIFY(answered.first().first().value<RobotDevice>().isEqual(
        RobotDevice(u"Cell A"_s, u"127.0.0.61"_s, u"7.5.0"_s, RobotStatus::connectable)));
    QCOMPARE(robot.received.size(), 1);
    // Nothing more once answered.
    QTest::qWait(600);
    QCOMPARE(robot.received.size(), 1);
    QCOMPARE(answered.size(), 1);
    QCOMPARE(unanswered.size(), 0);
}

void TestRobotProbe::question_data()
{
    QTest::addColumn<QList<QByteArray>>("plan");
    QTest::addColumn<QString>("name");  // empty: unanswered
    QTest::addColumn<int>("minimumProbes");
    QTest::addColumn<QString>("warning");
    QTest::newRow("answers the first probe") << QList<QByteArray>{cellA} << u"Cell A"_s << 1 << QString();
    QTest::newRow("first probe lost") << QList<QByteArray>{silence, cellA} << u"Cell A"_s << 2 << QString();
    QTest::newRow("two probes lost") << QList<QByteArray>{silence, silence, cellA} << u"Cell A"_s << 3 << QString();
    QTest::newRow("garbage, then a record") << QList<QByteArray>{"not json", cellA} << u"Cell A"_s << 2
                                            << u"解析消息失败: invalid JSON"_s;
    QTest::newRow("empty, then a record") << QList<QByteArray>{"", cellA} << u"Cell A"_s << 2 << QString();
    QTest::newRow("a reply without anything") << QList<QByteArray>{"{}"} << u"Unknown"_s << 1 << QString();
    QTest::newRow("silent") << QList<QByteArray>{} << QString() << 3 << QString();
    QTest::newRow("only garbage") << QList<QByteArray>{R"({"name":5})"} << QString() << 3
                                  << u"解析消息失败: "_s;
}

void TestRobotProbe::question()
{
    QFETCH(QList<QByteArray>, plan);
    QFETCH(QString, name);
    QFETCH(int, minimumProbes);
    QFETCH(QString, warning);
    PlannedRobot robot(u"127.0.0.61"_s, m_port, plan);
    LogReader log;
    RobotRecordQuery query(options(), {std::chrono::milliseconds(100), std::chrono::milliseconds(600)});
    QSignalSpy answered(&query, &RobotRecordQuery::answered);
    QSignalSpy unanswered(&query, &RobotRecordQuery::unanswered);
    query.ask(QHostAddress(u"127.0.0.61"_s));
    QTRY_COMPARE(answered.size() + unanswered.size(), 1);
    QVERIFY(!query.isAsking());
    QCOMPARE(answered.size(), name.isEmpty() ? 0 : 1);
    if (!name.isEmpty())
        QCOMPARE(answered.first().first().value<RobotDevice>().name(), name);
    QVERIFY2(robot.received.size() >= minimumProbes, qPrintable(QString::number(robot.received.size())));
    // Asked again every 100 ms, for 600 ms at most.
    QVERIFY2(robot.received.size() <= 7, qPrintable(QString::number(robot.received.size())));
    for (const QNetworkDatagram &probe : std::as_const(robot.received))
        QCOMPARE(probe.data(), DeviceManager::probePayload());
    const QList<LogMessage> messages = log.take();
    if (!warning.isEmpty())
        QVERIFY2(LogReader::count(messages, warning, u"warning"_s) >= 1, qPrintable(LogReader::texts(messages).join(u'\n')));
    else
        QCOMPARE(LogReader::count(messages, u"解析消息失败"_s), 0);
    // The question is over: nothing more is sent.
    const qsizetype sent = robot.received.size();
    QTest::qWait(300);
    QCOMPARE(robot.received.size(), sent);
    QCOMPARE(answered.size() + unanswered.size(), 1);
}

// Only the address asked answers the question: a record from anyone else
// (another robot, or someone who saw the probe) is not taken for it.
void TestRobotProbe::repliesFromOtherAddressesAreIgnored()
{
    QUdpSocket intruder;
    QVERIFY(intruder.bind(QHostAddress(u"127.0.0.62"_s), 0));
    PlannedRobot asked(u"127.0.0.61"_s, m_port, {});
    asked.onProbe = [&intruder](const QNetworkDatagram &probe) {
        intruder.writeDatagram(cellA, probe.senderAddress(), quint16(probe.senderPort()));
    };
    RobotRecordQuery query(options(), {std::chrono::milliseconds(100), std::chrono::milliseconds(400)});
    QSignalSpy answered(&query, &RobotRecordQuery::answered);
    QSignalSpy unanswered(&query, &RobotRecordQuery::unanswered);
    query.ask(QHostAddress(u"127.0.0.61"_s));
    QTRY_COMPARE(unanswered.size(), 1);
    QCOMPARE(answered.size(), 0);
    QVERIFY(asked.received.size() >= 2);
}

void TestRobotProbe::aNewQuestionOrACancelDropsTheOldOne()
{
    PlannedRobot silent(u"127.0.0.63"_s, m_port, {});
    PlannedRobot robot(u"127.0.0.61"_s, m_port, {cellA});
    RobotRecordQuery query(options(), {std::chrono::milliseconds(100), std::chrono::milliseconds(400)});
    QSignalSpy answered(&query, &RobotRecordQuery::answered);
    QSignalSpy unanswered(&query, &RobotRecordQuery::unanswered);

    // Cancelled: no signal, no more probes.
    query.ask(QHostAddress(u"127.0.0.63"_s));
    QTRY_COMPARE(silent.received.size(), 1);
    query.cancel();
    QVERIFY(!query.isAsking());
    QTest::qWait(600);
    QCOMPARE(answered.size() + unanswered.size(), 0);
    QCOMPARE(silent.received.size(), 1);

    // Replaced: only the newer question is answered, once.
    query.ask(QHostAddress(u"127.0.0.63"_s));
    query.ask(QHostAddress(u"127.0.0.61"_s));
    QTRY_COMPARE(answered.size(), 1);
    QCOMPARE(answered.first().first().value<RobotDevice>().ip(), u"127.0.0.61"_s);
    QTest::qWait(600);
    QCOMPARE(answered.size(), 1);
    QCOMPARE(unanswered.size(), 0);
}

// No socket can be had (an address that is not this machine's): the
// question ends unanswered, on the next turn of the event loop rather than
// inside ask(), and the reason is logged.
void TestRobotProbe::aProbeThatCannotBeSentEndsTheQuestionLater()
{
    LogReader log;
    RobotRecordQuery query({QHostAddress(u"192.0.2.1"_s), m_port}, {std::chrono::milliseconds(100),
                                                                      std::chrono::minutes(5)});
    QSignalSpy unanswered(&query, &RobotRecordQuery::unanswered);
    query.ask(QHostAddress(u"127.0.0.61"_s));
    QCOMPARE(unanswered.size(), 0);
    QTRY_COMPARE(unanswered.size(), 1);
    QCOMPARE(LogReader::count(log.take(), u"发送查询请求失败: 127.0.0.61 "_s, u"warning"_s), 1);
}

// Every datagram waiting is read and the reading ends there: the socket
// reports nothing. A read past the end is an error on every system, and on
// Windows a failure of the socket itself ("Unable to receive a message"),
// which made discovery start again after every batch of replies.
void TestRobotProbe::readingToTheEndLeavesTheSocketWithoutError()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(u"127.0.0.1"_s), 0));
    QSignalSpy errors(&receiver, &QUdpSocket::errorOccurred);
    QUdpSocket sender;
    for (const QByteArray &payload : {QByteArrayLiteral("one"), QByteArrayLiteral("two")})
        QCOMPARE(sender.writeDatagram(payload, QHostAddress(u"127.0.0.1"_s), receiver.localPort()), payload.size());
    QTRY_VERIFY(receiver.hasPendingDatagrams());
    QTest::qWait(100);  // both have arrived

    QList<QByteArray> read;
    QUdpSocket *current = &receiver;
    const bool more = DatagramReader::readPending(&receiver, [&current] { return current; },
                                                  [&read](QByteArrayView payload, const QHostAddress &) {
                                                      read.append(payload.toByteArray());
                                                  });
    QVERIFY(!more);
    QCOMPARE(read, (QList<QByteArray>{"one", "two"}));
    QCOMPARE(errors.size(), 0);
    QCOMPARE(receiver.error(), QAbstractSocket::UnknownSocketError);
}

KESTROVA_TEST_MAIN(TestRobotProbe, QCoreApplication)

#include "tst_robot_probe.moc"
