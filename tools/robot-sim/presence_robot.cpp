#include "presence_robot.h"

#include <mqtt/async_client.h>

#include <QMetaObject>
#include <QPointer>
#include <QStringDecoder>

#include <cstdio>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

const QString connectedTopic = u"CobotClient/Connected"_s;
const QString exitedTopic = u"CobotClient/Exited"_s;
const QString rejectedTopic = u"CobotClient/ConnectRejected"_s;

// Client identifiers are ASCII; anything that is not UTF-8 names nobody.
QString textOf(const QByteArray &payload)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(payload);
    return utf8.hasError() ? QString() : text;
}

} // namespace

// The client and the robot the library's threads report to while it exists.
struct PresenceRobot::Shared
{
    template<typename Function>
    void post(Function function)
    {
        std::lock_guard lock(mutex);
        if (robot)
            QMetaObject::invokeMethod(robot, std::move(function), Qt::QueuedConnection);
    }

    // Forwards the outcome of one operation to a member of the robot.
    class Listener : public mqtt::iaction_listener
    {
    public:
        Listener(Shared *shared, void (PresenceRobot::*success)(), void (PresenceRobot::*failure)())
            : m_shared(shared), m_success(success), m_failure(failure) {}
        void on_success(const mqtt::token &) override { forward(m_success); }
        void on_failure(const mqtt::token &) override { forward(m_failure); }

    private:
        void forward(void (PresenceRobot::*member)())
        {
            Shared *shared = m_shared;
            shared->post([shared, member] { (shared->robot->*member)(); });
        }
        Shared *m_shared;
        void (PresenceRobot::*m_success)();
        void (PresenceRobot::*m_failure)();
    };

    std::mutex mutex;
    PresenceRobot *robot = nullptr;
    std::unique_ptr<mqtt::async_client> client;
    Listener connected{this, &PresenceRobot::onConnected, &PresenceRobot::retryLater};
    Listener subscribed{this, &PresenceRobot::onSubscribed, &PresenceRobot::retryLater};
};

PresenceRobot::PresenceRobot(const QString &name, quint16 brokerPort, std::optional<qint64> refuseAfterMs,
                             QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_refuseAfterMs(refuseAfterMs)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->robot = this;
    const std::string address = "tcp://127.0.0.1:" + std::to_string(brokerPort);
    const std::string clientId = "robot-sim-" + name.toStdString();
    m_shared->client = std::make_unique<mqtt::async_client>(address, clientId, mqtt::create_options(MQTTVERSION_3_1_1));

    Shared *shared = m_shared.get();
    shared->client->set_message_callback([shared](mqtt::const_message_ptr message) {
        if (!message)
            return;
        const QString topic = QString::fromStdString(message->get_topic());
        const std::string &bytes = message->get_payload();
        const QByteArray payload(bytes.data(), qsizetype(bytes.size()));
        shared->post([shared, topic, payload] { shared->robot->onMessage(topic, payload); });
    });
    shared->client->set_connection_lost_handler([shared](const std::string &) {
        shared->post([shared] {
            shared->robot->say(u"lost its broker; connecting again"_s);
            shared->robot->m_retry.start();
        });
    });

    m_retry.setInterval(1000);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PresenceRobot::tryConnect);
    m_refuseTimer.setSingleShot(true);
    connect(&m_refuseTimer, &QTimer::timeout, this, [this] {
        if (m_present.isEmpty())
            return;
        say(u"refusing client %1 after %2 s"_s.arg(m_present).arg(double(*m_refuseAfterMs) / 1000.0));
        refuse(m_present);
    });
}

PresenceRobot::~PresenceRobot()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->robot = nullptr;
    }
    // A tool at its end: waiting here is fine.
    try {
        if (m_shared->client->is_connected())
            m_shared->client->disconnect(0)->wait_for(std::chrono::seconds(2));
    } catch (const std::exception &) {
    }
}

void PresenceRobot::start()
{
    tryConnect();
}

void PresenceRobot::tryConnect()
{
    mqtt::connect_options options;
    options.set_mqtt_version(MQTTVERSION_3_1_1);
    options.set_clean_session(true);
    options.set_keep_alive_interval(20);
    options.set_connect_timeout(5);
    try {
        // The outcome comes back queued; see Shared::listen.
        m_shared->client->connect(options, nullptr, m_shared->connected);
    } catch (const std::exception &e) {
        say(u"cannot connect to its broker: %1"_s.arg(QString::fromUtf8(e.what())));
        m_retry.start();
    }
}

void PresenceRobot::onConnected()
{
    try {
        m_shared->client->subscribe("CobotClient/#", 1, nullptr, m_shared->subscribed);
    } catch (const std::exception &e) {
        say(u"cannot subscribe: %1"_s.arg(QString::fromUtf8(e.what())));
        m_retry.start();
    }
}

void PresenceRobot::onMessage(const QString &topic, const QByteArray &payload)
{
    const QString clientId = textOf(payload);
    if (topic == connectedTopic) {
        if (clientId.isEmpty() || clientId == m_present)
            return;
        if (!m_present.isEmpty()) {
            say(u"refused client %1 (occupied by %2)"_s.arg(clientId, m_present));
            refuse(clientId);
            return;
        }
        m_present = clientId;
        say(u"client %1 arrived"_s.arg(clientId));
        if (m_refuseAfterMs)
            m_refuseTimer.start(int(*m_refuseAfterMs));
        Q_EMIT occupiedChanged(true);
    } else if (topic == exitedTopic) {
        if (clientId.isEmpty() || clientId != m_present)
            return;
        say(u"client %1 left"_s.arg(clientId));
        m_present.clear();
        m_refuseTimer.stop();
        Q_EMIT occupiedChanged(false);
    }
}

void PresenceRobot::refuse(const QString &clientId)
{
    const QByteArray payload = clientId.toUtf8();
    try {
        m_shared->client->publish(rejectedTopic.toStdString(), payload.constData(), size_t(payload.size()), 1, false);
    } catch (const std::exception &e) {
        say(u"cannot refuse %1: %2"_s.arg(clientId, QString::fromUtf8(e.what())));
    }
}

void PresenceRobot::say(const QString &line) const
{
    std::fputs(qPrintable(u"robot-sim: "_s + m_name + u": "_s + line + u"\n"_s), stdout);
    std::fflush(stdout);
}
