#include "core/presence/mqtt_manager.h"

#include "core/logger/logger_manager.h"
#include "core/presence/mqtt_trace.h"
#include "core/presence/presence_payload.h"

#include <mqtt/async_client.h>

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

const QString MqttManager::connectedTopic = u"CobotClient/Connected"_s;
const QString MqttManager::exitedTopic = u"CobotClient/Exited"_s;
const QString MqttManager::rejectedTopic = u"CobotClient/ConnectRejected"_s;
const QString MqttManager::subscription = u"CobotClient/#"_s;

namespace {

std::atomic<quint16> testPort{0};

// An action listener that forwards to functions (the library takes
// listeners by reference and keeps them for the operation's duration).
class Listener : public mqtt::iaction_listener
{
public:
    std::function<void(const mqtt::token &)> success;
    std::function<void(const mqtt::token &)> failure;

    void on_success(const mqtt::token &token) override
    {
        if (success)
            success(token);
    }
    void on_failure(const mqtt::token &token) override
    {
        if (failure)
            failure(token);
    }
};

// The text of a failed operation. The token is complete when its listener
// runs, so this does not wait.
QString failureText(const mqtt::token &token)
{
    try {
        const_cast<mqtt::token &>(token).try_wait();
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return u"MQTT error [%1]"_s.arg(token.get_return_code());
}

bool isTimeout(const QString &error)
{
    return error.contains(u"timeout"_s, Qt::CaseInsensitive);
}

QString serverAddress(const QString &host, quint16 port)
{
    const QString name = host.contains(u':') ? u"["_s + host + u"]"_s : host;
    // The trailing "/" makes the library ask for the empty path ("GET /");
    // without it, it asks for "/mqtt".
    return u"ws://"_s + name + u":"_s + QString::number(port) + u"/"_s;
}

} // namespace

// What the library's threads share with the manager: the client, and the
// manager to queue their reports to while it exists. Owned by the manager,
// and after it by the worker that releases the client.
class MqttManager::Session
{
public:
    // Queues `function(manager)` to the manager, unless it has gone.
    template<typename Function>
    void post(Function function)
    {
        std::lock_guard lock(m_mutex);
        if (MqttManager *manager = m_manager) {
            QMetaObject::invokeMethod(
                manager, [manager, function = std::move(function)] { function(manager); },
                Qt::QueuedConnection);
        }
    }

    void attach(MqttManager *manager)
    {
        std::lock_guard lock(m_mutex);
        m_manager = manager;
    }

    // Called as the manager dies: from now on nothing is queued to it, and a
    // worker closes what is still open and releases the client once idle.
    static void retire(std::shared_ptr<Session> session)
    {
        session->attach(nullptr);
        if (!session->client)
            return;
        QThreadPool::globalInstance()->start([session = std::move(session)] {
            try {
                // A connect under way ends within its attempt time; one that
                // the broker accepts after all is closed normally.
                if (session->pending)
                    session->pending->wait_for(std::chrono::seconds(attemptTimeoutSeconds + 2));
                if (session->client->is_connected())
                    session->client->disconnect(0)->wait_for(std::chrono::seconds(2));
            } catch (const std::exception &) {
                // Nothing left to report to.
            }
            // The library runs a listener just before it finishes with the
            // operation; give that return path time before the client goes.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            session->client.reset();
        });
    }

    std::unique_ptr<mqtt::async_client> client;
    mqtt::connect_options options;
    // The last connect or disconnect handed to the library (GUI thread; the
    // retiring worker reads it once the manager is gone).
    mqtt::token_ptr pending;
    // Why the client could not be created (an address it does not take).
    QString creationError;
    Listener connectListener;
    Listener subscribeListener;

private:
    std::mutex m_mutex;
    MqttManager *m_manager = nullptr;
};

void MqttManager::useBrokerPortForTesting(quint16 port)
{
    testPort = port;
}

MqttManager::MqttManager(const QString &host, const QString &clientId, QObject *parent)
    : QObject(parent)
    , host(host)
    , port(testPort ? quint16(testPort) : defaultPort)
    , clientId(clientId)
    , m_session(std::make_shared<Session>())
    , m_reconnectTimer(new QTimer(this))
{
    m_reconnectTimer->setSingleShot(true);
    QObject::connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_state != State::waiting)
            return;
        setState(State::connecting);
        beginConnect();
    });
    LoggerManager().info(u"MQTT 配置: "_s + host + u":"_s + QString::number(port) + u", "_s + clientId);
    MqttTrace::install();
    MqttTrace::registerManager(clientId, this);

    Session *session = m_session.get();
    session->attach(this);
    try {
        session->client = std::make_unique<mqtt::async_client>(
            serverAddress(host, port).toStdString(), clientId.toStdString(),
            mqtt::create_options(MQTTVERSION_3_1_1));
    } catch (const std::exception &e) {
        // Reported when connect() is asked for.
        session->creationError = QString::fromStdString(e.what());
        return;
    }

    mqtt::connect_options &options = session->options;
    options.set_mqtt_version(MQTTVERSION_3_1_1);  // protocol name "MQTT", level 4
    options.set_keep_alive_interval(keepAliveSeconds);
    options.set_clean_session(true);
    options.set_connect_timeout(attemptTimeoutSeconds);
    options.set_automatic_reconnect(false);
    const QByteArray will = PresencePayload::encode(clientId);
    options.set_will(mqtt::will_options(exitedTopic.toStdString(), will.constData(), size_t(will.size()), 1, false));

    session->connectListener.success = [session](const mqtt::token &token) {
        const int attempt = int(reinterpret_cast<intptr_t>(token.get_user_context()));
        session->post([attempt](MqttManager *manager) { manager->onAttemptSucceeded(attempt); });
    };
    session->connectListener.failure = [session](const mqtt::token &token) {
        const int attempt = int(reinterpret_cast<intptr_t>(token.get_user_context()));
        const QString error = failureText(token);
        session->post([attempt, error](MqttManager *manager) { manager->onAttemptFailed(attempt, error); });
    };
    session->subscribeListener.success = [session](const mqtt::token &token) {
        QString topic = subscription;
        if (const auto topics = token.get_topics(); topics && !topics->empty())
            topic = QString::fromStdString((*topics)[0]);
        session->post([topic](MqttManager *manager) { manager->onSubscribed(topic); });
    };
    session->client->set_message_callback([session](mqtt::const_message_ptr message) {
        if (!message)
            return;
        const std::string &payload = message->get_payload();
        Received received{QString::fromStdString(message->get_topic()),
                          QByteArray(payload.data(), qsizetype(payload.size()))};
        session->post([received](MqttManager *manager) { manager->_onMessageReceived({received}); });
    });
    session->client->set_connection_lost_handler([session](const std::string &cause) {
        session->post([cause = QString::fromStdString(cause)](MqttManager *manager) {
            manager->onConnectionLost(cause);
        });
    });
}

MqttManager::~MqttManager()
{
    // Gone without leaving: the robot hears the departure all the same.
    if (m_state == State::connected && isConnected())
        disconnect();
    MqttTrace::unregisterManager(clientId, this);
    Session::retire(std::move(m_session));
}

bool MqttManager::isConnected() const
{
    return m_session->client && m_session->client->is_connected();
}

void MqttManager::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void MqttManager::connect()
{
    if (m_state != State::configured)
        return;
    if (!m_session->client) {
        LoggerManager().error(u"MQTT 客户端连接异常: "_s + m_session->creationError);
        setState(State::closed);
        return;
    }
    setState(State::connecting);
    beginConnect();
}

void MqttManager::beginConnect()
{
    m_attemptsOfConnect = 0;
    startAttempt();
}

void MqttManager::startAttempt()
{
    ++m_attempt;
    ++m_attemptsOfConnect;
    try {
        // Each attempt opens a new WebSocket; the attempt number comes back
        // with the outcome so that a late one is recognised.
        m_session->pending = m_session->client->connect(
            m_session->options, reinterpret_cast<void *>(intptr_t(m_attempt)), m_session->connectListener);
    } catch (const std::exception &e) {
        LoggerManager().error(u"MQTT 客户端连接异常: "_s + QString::fromStdString(e.what()));
        connectFailed();
    }
}

void MqttManager::connectFailed()
{
    // A channel that never came up stays closed; one that was up and lost
    // keeps trying.
    if (m_wasConnected)
        scheduleReconnect();
    else
        setState(State::closed);
}

void MqttManager::scheduleReconnect()
{
    const int wait = m_reconnectWaitSeconds;
    m_reconnectWaitSeconds = std::min(reconnectMaxSeconds, wait * 2);
    LoggerManager().info(u"MQTT 客户端将在%1秒后重新连接"_s.arg(wait));
    setState(State::waiting);
    m_reconnectTimer->start(std::chrono::seconds(wait));
}

void MqttManager::onAttemptSucceeded(int attempt)
{
    if (m_state != State::connecting || attempt != m_attempt) {
        // Abandoned while it was under way: close without a word.
        if (m_state == State::closed && isConnected()) {
            try {
                m_session->pending = m_session->client->disconnect(0);
            } catch (const std::exception &) {
                // The worker that releases the client closes it all the same.
            }
        }
        return;
    }
    const LoggerManager logger;
    if (!isConnected()) {
        logger.error(u"MQTT 客户端连接失败"_s);
        connectFailed();
        return;
    }
    m_wasConnected = true;
    m_reconnectWaitSeconds = reconnectFirstSeconds;
    setState(State::connected);
    subscribeToTopic();
    logger.info(u"MQTT 客户端已连接"_s);
    publishMessageWithTopic(clientId);
}

void MqttManager::onAttemptFailed(int attempt, const QString &error)
{
    if (m_state != State::connecting || attempt != m_attempt)
        return;
    // No acknowledgement in time: try again on a new WebSocket. Any other
    // failure (nothing listening, the WebSocket refused) ends the connect.
    if (isTimeout(error) && m_attemptsOfConnect < connectAttempts) {
        startAttempt();
        return;
    }
    LoggerManager().error(u"MQTT 客户端连接异常: "_s + error);
    connectFailed();
}

void MqttManager::onConnectionLost(const QString &cause)
{
    if (m_state != State::connected)
        return;
    // The robot hears the will, or its broker has gone and forgotten the
    // client: connect again and announce the client anew.
    LoggerManager().warning(u"MQTT 客户端连接丢失: "_s + (cause.isEmpty() ? u"connection lost"_s : cause));
    scheduleReconnect();
}

void MqttManager::disconnect()
{
    const LoggerManager logger;
    m_reconnectTimer->stop();
    if (m_state != State::connected || !isConnected()) {
        // Not announced (not started, still connecting, failed, or lost and
        // waiting to connect again): nothing to tell the robot. A connect
        // under way is abandoned, also when the library has just been
        // acknowledged and not yet told us.
        const bool abandoned = m_state == State::connecting;
        if (m_state != State::configured)
            setState(State::closed);
        if (abandoned && isConnected()) {
            try {
                m_session->pending = m_session->client->disconnect(0);
            } catch (const std::exception &) {
                // The worker that releases the client closes it all the same.
            }
        }
        logger.info(u"MQTT 客户端已断开"_s);
        return;
    }
    try {
        sendMessage(clientId);
        // Returns at once: the library finishes in the background. It sends
        // DISCONNECT once the broker has acknowledged the exit message (or
        // after exitGraceMs). Closing at once could leave the broker's copy
        // of that message unread in our socket, which then closes with a
        // reset; the broker may lose the DISCONNECT and publish the will as
        // well.
        m_session->pending = m_session->client->disconnect(exitGraceMs);
        logger.info(u"MQTT 客户端已断开"_s);
    } catch (const std::exception &e) {
        logger.error(u"MQTT 客户端断开异常: "_s + QString::fromStdString(e.what()));
    }
    setState(State::closed);
}

void MqttManager::subscribeToTopic()
{
    try {
        m_session->client->subscribe(subscription.toStdString(), 0, nullptr, m_session->subscribeListener);
        LoggerManager().info(u"MQTT 客户端已订阅主题: "_s + subscription);
    } catch (const std::exception &e) {
        LoggerManager().error(u"MQTT 消息发送异常: "_s + QString::fromStdString(e.what()));
    }
}

void MqttManager::onSubscribed(const QString &topic)
{
    LoggerManager().info(u"MQTT 客户端已订阅主题: "_s + topic);
}

void MqttManager::pong()
{
    std::puts("Pong");
    std::fflush(stdout);
}

void MqttManager::publishMessageWithTopic(const QString &text)
{
    if (publish(connectedTopic, text, 0))
        LoggerManager().info(u"MQTT 消息已发送: "_s + connectedTopic + u", payload: "_s + text);
}

void MqttManager::sendMessage(const QString &text)
{
    if (publish(exitedTopic, text, 1))
        LoggerManager().info(u"MQTT 消息已发送: "_s + text);
}

bool MqttManager::publish(const QString &topic, const QString &text, int qos)
{
    const QByteArray payload = PresencePayload::encode(text);
    if (payload.isEmpty()) {
        LoggerManager().error(u"MQTT 消息构建失败：payload 为空"_s);
        return false;
    }
    try {
        if (!m_session->client)
            throw mqtt::exception(MQTTASYNC_DISCONNECTED);
        m_session->client->publish(topic.toStdString(), payload.constData(), size_t(payload.size()), qos, false);
        return true;
    } catch (const std::exception &e) {
        LoggerManager().error(u"MQTT 消息发送异常: "_s + QString::fromStdString(e.what()));
        return false;
    }
}

void MqttManager::_onMessageReceived(const QList<Received> &messages)
{
    for (const Received &message : messages) {
        LoggerManager().info(u"MQTT 收到消息: "_s + message.topic);
        if (message.topic != rejectedTopic)
            continue;
        // A payload that is not UTF-8 reads as the empty text, which names
        // no client.
        if (PresencePayload::decode(message.payload) != clientId || !onConnectRejected)
            continue;
        // The page may close, and destroy this manager, in the callback.
        const QPointer<MqttManager> self(this);
        onConnectRejected(clientId);
        if (!self)
            return;
    }
}
