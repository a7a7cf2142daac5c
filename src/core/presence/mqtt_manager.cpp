#include "core/presence/mqtt_manager.h"

#include "core/logger/logger_manager.h"
#include "core/presence/mqtt_trace.h"
#include "core/presence/presence_payload.h"

#include <mqtt/async_client.h>

#include "core/presence/mqtt_client_host.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

const QString MqttManager::connectedTopic = u"CobotClient/Connected"_s;
const QString MqttManager::exitedTopic = u"CobotClient/Exited"_s;
const QString MqttManager::rejectedTopic = u"CobotClient/ConnectRejected"_s;
const QString MqttManager::subscription = u"CobotClient/#"_s;

namespace {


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

// What the library's threads, the host thread (MqttClientHost) and the
// manager share about one client: the client itself, the manager to queue
// reports to while it exists, and where the connection stands. Owned by the
// manager, and after it by the host thread's jobs until the client is gone.
//
// Locking: m_mutex guards the flags and the manager pointer. The GUI and the
// host thread never call the library while they hold it (the library calls
// back with its own lock held, and the callbacks take m_mutex); the library's
// callbacks may, and do so only to queue packets.
class MqttManager::Session : public std::enable_shared_from_this<Session>
{
public:
    // What the library's callback did on the broker's acknowledgement, for
    // the manager to log.
    struct Announcement
    {
        QString subscribeError;  // empty: the subscription was requested
        QString publishError;    // empty: the announcement was handed over
    };

    // Set up on the GUI thread before anything goes to the library; read
    // only afterwards (until the host thread releases the client).
    std::unique_ptr<mqtt::async_client> client;
    mqtt::connect_options options;
    QByteArray idPayload;  // the identifier as announced
    QString creationError; // why the client could not be created
    Listener connectListener;
    Listener subscribeListener;
    Listener exitListener;
    Listener closeListener;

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

    // --- GUI thread ---

    // Connects on the host thread; announces the client when attempt
    // `attempt` succeeds, unless it is no longer wanted by then.
    void startAttempt(int attempt)
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
            m_wanted = attempt;
        }
        MqttClientHost::run([self = shared_from_this(), attempt] { self->connectOnHost(attempt); });
    }

    // From now on nothing more is announced; a connection that comes up is
    // closed (see close()).
    void leave()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        m_wanted = 0;
    }

    // Closes the connection, if any, once nothing is under way on it.
    void close()
    {
        leave();
        MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
    }

    // The connection stays open for the exit message until the broker has
    // acknowledged it (exitListener) or exitGraceMs have passed.
    void holdForDeparture()
    {
        std::lock_guard lock(m_mutex);
        m_departing = true;
    }
    void departureHandedOver(bool sent)
    {
        const auto finish = [self = shared_from_this()] { self->finishDeparture(); };
        if (sent)
            MqttClientHost::after(std::chrono::milliseconds(exitGraceMs), finish);
        else
            MqttClientHost::run(finish);
    }

    // What the library's callback announced and the manager has not logged.
    std::optional<Announcement> takeAnnouncement()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_unreported, std::nullopt);
    }

    // Called as the manager dies: from now on nothing is queued to it, and
    // the host thread closes what is still open and releases the client
    // once it is idle (at the latest after releaseDeadline).
    static void retire(std::shared_ptr<Session> session)
    {
        session->attach(nullptr);
        {
            std::lock_guard lock(session->m_mutex);
            session->m_open = false;
            session->m_wanted = 0;
            session->m_released = true;
        }
        if (!session->client)
            return;
        MqttClientHost::releaseBegun();
        MqttClientHost::run([session] { session->closeWhenIdle(); });
        MqttClientHost::after(releaseDeadline, [session] { session->scheduleDestroy(); });
    }

    // --- the library's threads ---

    void connected(int attempt)
    {
        bool wanted = false;
        {
            std::lock_guard lock(m_mutex);
            m_connecting = false;
            wanted = m_open && m_wanted == attempt;
            if (wanted) {
                // Both calls only queue the packets, in this order: the
                // robot sees SUBSCRIBE, then PUBLISH "CobotClient/Connected".
                Announcement report;
                report.subscribeError = attempted([this] {
                    client->subscribe(subscription.toStdString(), 0, nullptr, subscribeListener);
                });
                report.publishError = attempted([this] {
                    client->publish(connectedTopic.toStdString(), idPayload.constData(), size_t(idPayload.size()), 0,
                                    false);
                });
                m_wanted = 0;
                m_unreported = report;
            }
        }
        if (wanted)
            post([](MqttManager *manager) { manager->reportAnnouncement(); });
        else
            MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
    }

    void connectFailed(int attempt, const QString &error)
    {
        bool wanted = false;
        {
            std::lock_guard lock(m_mutex);
            m_connecting = false;
            wanted = m_open && m_wanted == attempt;
            if (wanted)
                m_wanted = 0;
        }
        if (wanted)
            post([attempt, error](MqttManager *manager) { manager->onAttemptFailed(attempt, error); });
        else
            MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
    }

    void connectionLost(const QString &cause)
    {
        post([cause](MqttManager *manager) { manager->onConnectionLost(cause); });
        MqttClientHost::run([self = shared_from_this()] { self->closeWhenIdle(); });
    }

    // The exit message was acknowledged (or refused), or the connection
    // closed: the next step runs on the host thread.
    void departureAnswered()
    {
        MqttClientHost::run([self = shared_from_this()] { self->finishDeparture(); });
    }
    void closeAnswered()
    {
        MqttClientHost::run([self = shared_from_this()] {
            {
                std::lock_guard lock(self->m_mutex);
                self->m_closing = false;
            }
            self->closeWhenIdle();
        });
    }

private:
    // How long a released client is given to finish what is under way
    // (a connect waits at most attemptTimeoutSeconds for its answer).
    static constexpr std::chrono::milliseconds releaseDeadline{(attemptTimeoutSeconds + 5) * 1000};

    template<typename Call>
    static QString attempted(Call call)
    {
        try {
            call();
        } catch (const std::exception &e) {
            const QString text = QString::fromStdString(e.what());
            return text.isEmpty() ? u"MQTT error"_s : text;
        }
        return {};
    }

    // --- the host thread ---

    void connectOnHost(int attempt)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_open || m_wanted != attempt || m_released)
                return;
            m_connecting = true;
        }
        try {
            // Each attempt opens a new WebSocket; the attempt number comes
            // back with the outcome so that a late one is recognised.
            client->connect(options, reinterpret_cast<void *>(intptr_t(attempt)), connectListener);
        } catch (const std::exception &e) {
            {
                std::lock_guard lock(m_mutex);
                m_connecting = false;
            }
            connectFailed(attempt, QString::fromStdString(e.what()));
        }
    }

    void finishDeparture()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_departing)
                return;
            m_departing = false;
        }
        closeWhenIdle();
    }

    // A connection nobody wants any more is closed normally (DISCONNECT);
    // a released client that is idle and closed is destroyed.
    void closeWhenIdle()
    {
        bool released = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_open || m_connecting || m_departing || m_closing || !client)
                return;
            released = m_released;
        }
        if (client->is_connected()) {
            {
                std::lock_guard lock(m_mutex);
                m_closing = true;
            }
            try {
                client->disconnect(0, nullptr, closeListener);
                return;
            } catch (const std::exception &) {
                std::lock_guard lock(m_mutex);
                m_closing = false;
            }
        }
        if (released)
            scheduleDestroy();
    }

    void scheduleDestroy()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_destroying || !client)
                return;
            m_destroying = true;
        }
        // The library runs a listener just before it finishes with the
        // operation; give that return path time before the client goes.
        MqttClientHost::after(std::chrono::milliseconds(100), [self = shared_from_this()] {
            self->client.reset();
            MqttClientHost::releaseEnded();
        });
    }

    std::mutex m_mutex;
    MqttManager *m_manager = nullptr;
    bool m_open = false;        // the manager wants the connection
    int m_wanted = 0;           // the attempt to announce when it succeeds; 0: none
    bool m_connecting = false;  // a connect handed to the library has no outcome yet
    std::optional<Announcement> m_unreported;
    bool m_departing = false;   // the exit message is on its way; DISCONNECT waits
    bool m_closing = false;     // DISCONNECT handed to the library
    bool m_released = false;    // the manager is gone
    bool m_destroying = false;  // the client is about to be destroyed
};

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
        session->post([received](MqttManager *manager) { manager->_onMessageReceived({received}); });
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
        const bool sent = publish(exitedTopic, clientId, 1, true);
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

void MqttManager::subscribeToTopic()
{
    try {
        if (!m_session->client)
            throw mqtt::exception(MQTTASYNC_DISCONNECTED);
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
    LoggerManager().print(u"Pong"_s);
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

bool MqttManager::publish(const QString &topic, const QString &text, int qos, bool departure)
{
    const QByteArray payload = PresencePayload::encode(text);
    if (payload.isEmpty()) {
        LoggerManager().error(u"MQTT 消息构建失败：payload 为空"_s);
        return false;
    }
    try {
        if (!m_session->client)
            throw mqtt::exception(MQTTASYNC_DISCONNECTED);
        if (departure) {
            // The broker's acknowledgement lets the connection close.
            m_session->client->publish(topic.toStdString(), payload.constData(), size_t(payload.size()), qos, false,
                                       nullptr, m_session->exitListener);
        } else {
            m_session->client->publish(topic.toStdString(), payload.constData(), size_t(payload.size()), qos, false);
        }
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
