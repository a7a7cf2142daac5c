#include "support/presence_broker.h"

#include "support/stop_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

using namespace Qt::StringLiterals;

TestPresenceBroker::TestPresenceBroker()
{
#ifdef Q_OS_LINUX
    m_subscriber.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_subscriber.setProcessChannelMode(QProcess::MergedChannels);
}

TestPresenceBroker::~TestPresenceBroker()
{
    stopSubscriber();
    m_relay.reset();
    m_broker.stop();
}

void TestPresenceBroker::stopSubscriber()
{
    if (m_subscriber.state() == QProcess::NotRunning)
        return;
    TestSupport::stopProcess(m_subscriber, 3000);
    readSubscriber();
}

void TestPresenceBroker::killBroker()
{
    m_broker.kill();
    stopSubscriber();
}

bool TestPresenceBroker::restartBroker(QString *error)
{
    return m_broker.start(m_broker.webSocketPort(), error) && startSubscriber(error);
}

bool TestPresenceBroker::start(QString *error)
{
    if (!m_broker.start(0, error))
        return false;
    m_relay = std::make_unique<BrokerRelay>(m_broker.webSocketPort());
    QObject::connect(m_relay.get(), &BrokerRelay::webSocketRequested, m_relay.get(),
                     [this](const QString &path, const QString &protocol) { m_requests.append({path, protocol}); });
    if (!m_relay->listen(QHostAddress::LocalHost, 0, error))
        return false;
    return startSubscriber(error);
}

bool TestPresenceBroker::startSubscriber(QString *error)
{
    m_subscribed = false;
    m_partial.clear();
    // stdbuf: mosquitto_sub writes to a pipe in blocks otherwise.
    m_subscriber.start(u"stdbuf"_s,
                       {u"-oL"_s, u"mosquitto_sub"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(m_broker.plainPort()), u"-t"_s,
                        u"CobotClient/#"_s, u"-q"_s, u"1"_s, u"-d"_s, u"-F"_s, u"%t %q %r %U %x"_s});
    if (!m_subscriber.waitForStarted(5000)) {
        *error = u"cannot start mosquitto_sub: "_s + m_subscriber.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!m_subscribed && !deadline.hasExpired() && m_subscriber.state() == QProcess::Running) {
        m_subscriber.waitForReadyRead(100);
        readSubscriber();
    }
    if (!m_subscribed)
        *error = u"the subscriber did not subscribe"_s;
    return m_subscribed;
}

void TestPresenceBroker::readSubscriber()
{
    m_partial += m_subscriber.readAll();
    qsizetype end = 0;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(end).trimmed();
        m_partial.remove(0, end + 1);
        if (line.contains("SUBACK"))
            m_subscribed = true;
        if (!line.startsWith("CobotClient/"))
            continue;
        // "<topic> <qos> <retain> <seconds.nanoseconds> <hex payload>"
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 4)
            continue;
        Seen seen;
        seen.topic = QString::fromUtf8(words.at(0));
        seen.qos = words.at(1).toInt();
        seen.retained = words.at(2) == "1";
        seen.receivedAtUs = qint64(words.at(3).toDouble() * 1e6);
        seen.payload = words.size() > 4 ? QByteArray::fromHex(words.at(4)) : QByteArray();
        m_seen.append(seen);
    }
}

QList<TestPresenceBroker::Seen> TestPresenceBroker::seen()
{
    readSubscriber();
    return m_seen;
}

QList<QByteArray> TestPresenceBroker::payloadsOn(const QString &topic)
{
    QList<QByteArray> payloads;
    for (const Seen &s : seen()) {
        if (s.topic == topic)
            payloads.append(s.payload);
    }
    return payloads;
}

QStringList TestPresenceBroker::brokerLines(const QString &text) const
{
    QStringList lines;
    for (const QString &line : m_broker.logLines()) {
        if (line.contains(text))
            lines.append(line);
    }
    return lines;
}

bool TestPresenceBroker::publish(const QString &topic, const QList<QByteArray> &payloads, int qos)
{
    QProcess publisher;
    publisher.start(u"mosquitto_pub"_s, {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(m_broker.plainPort()),
                                         u"-t"_s, topic, u"-q"_s, QString::number(qos), u"-l"_s});
    if (!publisher.waitForStarted(5000))
        return false;
    for (const QByteArray &payload : payloads)
        publisher.write(payload + '\n');
    publisher.closeWriteChannel();
    return publisher.waitForFinished(10000) && publisher.exitCode() == 0;
}

QString TestPresenceBroker::lastClientId(const QList<LogMessage> &log)
{
    const QString prefix = QStringLiteral("MQTT 客户端初始化成功，客户端ID: ");
    for (auto m = log.crbegin(); m != log.crend(); ++m) {
        if (m->text.startsWith(prefix))
            return m->text.mid(prefix.size());
    }
    return {};
}
