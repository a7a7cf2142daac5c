#include "core/presence/mqtt_manager.h"

#include "core/logger/logger_manager.h"
#include "core/presence/mqtt_session.h"
#include "core/presence/mqtt_trace.h"
#include "core/presence/presence_payload.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

const QString MqttManager::connectedTopic = u"CobotClient/Connected"_s;
const QString MqttManager::exitedTopic = u"CobotClient/Exited"_s;
const QString MqttManager::rejectedTopic = u"CobotClient/ConnectRejected"_s;
const QString MqttManager::subscription = u"CobotClient/#"_s;

namespace {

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

PresenceFactory MqttManager::factory(quint16 port)
{
    return [port](const QString &host, const QString &clientId, QObject *parent) {
        return new MqttManager(host, clientId, port, parent);
    };
}

MqttManager::MqttManager(const QString &host, const QString &clientId, quint16 port, QObject *parent)
    : QObject(parent)
    , host(host)
    , port(port)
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
    session->idPayload = PresencePayload::encode(clientId);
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
    options.set_will(mqtt::will_options(exitedTopic.toStdString(), session->idPayload.constData(),
                                        size_t(session->idPayload.size()), 1, false));

    // The listeners run on the library's threads: they copy what they need
    // and hand it on (Session).
    const auto attemptOf = [](const mqtt::token &token) {
        return int(reinterpret_cast<intptr_t>(token.get_user_context()));
    };
    session->connectListener.success = [session, attemptOf](const mqtt::token &token) {
        session->connected(attemptOf(token));
    };
    session->connectListener.failure = [session, attemptOf](const mqtt::token &token) {
        session->connectFailed(attemptOf(token), failureText(token));
    };
    session->subscribeListener.success = [session](const mqtt::token &token) {
        QString topic = subscription;
        if (const auto topics = token.get_topics(); topics && !topics->empty())
            topic = QString::fromStdString((*topics)[0]);
        session->post([topic](MqttManager *manager) { manager->onSubscribed(topic); });
    };
    session->exitListener.success = [session](const mqtt::token &) { session->departureAnswered(); };
    session->exitListener.failure = [session](const mqtt::token &) { session->departureAnswered(); };
    session->closeListener.success = [session](const mqtt::token &) { session->closeAnswered(); };
    session->closeListener.failure = [session](const mqtt::token &) { session->closeAnswered(); };
    session->client->set_message_callback([session](mqtt::const_message_ptr message) {
        if (!message)
            return;
        const std::string &payload = message->get_payload();
        Received received{QString::fromStdString(message->get_topic()),
                          QByteArray(payload.data(), qsizetype(payload.size()))};
        session->post([received](MqttManager *manager) { manager->onMessagesReceived({received}); });
    });
    session->client->set_connection_lost_handler(
        [session](const std::string &cause) { session->connectionLost(QString::fromStdString(cause)); });
}

MqttManager::~MqttManager()
{
    // Gone without leaving: the robot hears the departure all the same (an
    // announcement the manager has not been told of yet included).
    m_session->leave();
    reportAnnouncement();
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
    m_session->startAttempt(m_attempt);
}

void MqttManager::connectFailed()
{
    // A channel that never came up stays closed; one that was up and lost
    // keeps trying.
    if (m_wasConnected) {
        scheduleReconnect();
    } else {
        setState(State::closed);
        m_session->close();
    }
}

void MqttManager::scheduleReconnect()
{
    const int wait = m_reconnectWaitSeconds;
    m_reconnectWaitSeconds = std::min(reconnectMaxSeconds, wait * 2);
    LoggerManager().info(u"MQTT 客户端将在%1秒后重新连接"_s.arg(wait));
    setState(State::waiting);
    m_reconnectTimer->start(std::chrono::seconds(wait));
}

void MqttManager::reportAnnouncement()
{
    const std::optional<Session::Announcement> report = m_session->takeAnnouncement();
    if (!report)
        return;
    const LoggerManager logger;
    if (m_state != State::connecting)
        return;
    if (!isConnected()) {
        // Lost again before it could be taken up.
        logger.error(u"MQTT 客户端连接失败"_s);
        connectFailed();
        return;
    }
    if (report->subscribeError.isEmpty())
        logger.info(u"MQTT 客户端已订阅主题: "_s + subscription);
    else
        logger.error(u"MQTT 消息发送异常: "_s + report->subscribeError);
    m_wasConnected = true;
    m_reconnectWaitSeconds = reconnectFirstSeconds;
    setState(State::connected);
    logger.info(u"MQTT 客户端已连接"_s);
    if (report->publishError.isEmpty())
        logger.info(u"MQTT 消息已发送: "_s + connectedTopic + u", payload: "_s + clientId);
    else
        logger.error(u"MQTT 消息发送异常: "_s + report->publishError);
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
    // Nothing is announced from here on; what the library announced
    // meanwhile is logged first, and left as a connection.
    m_session->leave();
    reportAnnouncement();
    if (m_state != State::connected || !isConnected()) {
        // Not announced (not started, still connecting, failed, or lost and
        // waiting to connect again): nothing to tell the robot. A connect
        // under way is abandoned; should the broker accept it, the
        // connection is closed without a word.
        if (m_state != State::configured)
            setState(State::closed);
        m_session->close();
        logger.info(u"MQTT 客户端已断开"_s);
        return;
    }
    try {
        // Returns at once: DISCONNECT follows in the background once the
        // broker has acknowledged the exit message (or after exitGraceMs).
        // Closing at once could leave the broker's copy of that message
        // unread in our socket, which then closes with a reset; the broker
        // may lose the DISCONNECT and publish the will as well.
        m_session->holdForDeparture();
        const bool sent = publishDeparture();
        if (sent)
            logger.info(u"MQTT 消息已发送: "_s + clientId);
        m_session->departureHandedOver(sent);
        logger.info(u"MQTT 客户端已断开"_s);
    } catch (const std::exception &e) {
        logger.error(u"MQTT 客户端断开异常: "_s + QString::fromStdString(e.what()));
        m_session->close();
    }
    setState(State::closed);
}

void MqttManager::onSubscribed(const QString &topic)
{
    LoggerManager().info(u"MQTT 客户端已订阅主题: "_s + topic);
}

void MqttManager::pong()
{
    LoggerManager().print(u"Pong"_s);
}

bool MqttManager::publishDeparture()
{
    const QByteArray payload = PresencePayload::encode(clientId);
    if (payload.isEmpty()) {
        LoggerManager().error(u"MQTT 消息构建失败：payload 为空"_s);
        return false;
    }
    try {
        if (!m_session->client)
            throw mqtt::exception(MQTTASYNC_DISCONNECTED);
        // The broker's acknowledgement lets the connection close.
        m_session->client->publish(exitedTopic.toStdString(), payload.constData(), size_t(payload.size()), 1, false,
                                   nullptr, m_session->exitListener);
        return true;
    } catch (const std::exception &e) {
        LoggerManager().error(u"MQTT 消息发送异常: "_s + QString::fromStdString(e.what()));
        return false;
    }
}

void MqttManager::onMessagesReceived(const QList<Received> &messages)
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
