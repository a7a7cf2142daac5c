#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class MqttManager;

// Makes the presence channel of a connection to the robot at `host`.
using PresenceFactory = std::function<MqttManager *(const QString &host, const QString &clientId, QObject *parent)>;

// The presence channel of one connection: MQTT 3.1.1 over a WebSocket to the
// broker of the robot controller ("ws://" host ":5617/", subprotocol "mqtt").
//
// connect() announces the client: CONNECT with the will "CobotClient/Exited"
// (the identifier, QoS 1, not retained), clean session, keep-alive, no
// user name or password; then SUBSCRIBE "CobotClient/#" and PUBLISH
// "CobotClient/Connected" with the identifier. A connect is tried at most
// connectAttempts times, each attempt on a new WebSocket and each waiting at
// most attemptTimeoutSeconds for the broker's acknowledgement; an attempt
// whose socket cannot be opened ends it at once. A first connect that fails
// is not repeated (a robot without a broker stays without one).
// disconnect() announces the departure ("CobotClient/Exited", QoS 1) and
// sends DISCONNECT without waiting for the broker's acknowledgement, so the
// broker drops the will.
//
// A connection that was up and is lost (the broker went away, the network
// broke) is connected again with the same identifier for as long as the
// manager lives, after waits that double from reconnectFirstSeconds up to
// reconnectMaxSeconds. A connect that succeeds runs as the first one did
// (subscribe, announce "CobotClient/Connected" again), so the robot, which
// heard the will or lost its state, knows the client again.
//
// A "CobotClient/ConnectRejected" naming this client runs onConnectRejected.
// Every received publication is handled, in order of arrival.
//
// Order and pace: the subscription and the announcement are handed to the
// library in its own callback for the broker's acknowledgement, so they go
// out at the broker's pace whatever the GUI thread is doing; the manager is
// told (and logs the steps, in their order) afterwards. The connects
// themselves, and the release of a client, run on MqttClientHost's thread,
// one at a time: the library then starts each first connection on fresh
// threads of its own, which notice the new socket within milliseconds
// (threads that have served an earlier connection take up to a second to).
// A departure sends DISCONNECT as soon as the broker has acknowledged the
// exit message, at the latest after exitGraceMs, and the client is released
// right after, so that the library's threads are gone before the next
// connection.
//
// Threads: the manager lives on the GUI thread and is used from there only.
// The MQTT library calls back on its own threads; what it reports is copied
// into Qt values and queued to the manager (Session), and nothing reaches a
// manager that has been destroyed. Nothing here blocks; failures are logged,
// nothing throws to the caller.
//
// Ending: destroying the manager at any moment is safe; a manager destroyed
// while connected leaves as disconnect() does. A connect still under way is
// abandoned: should the broker accept it later, the session is closed with
// a normal DISCONNECT at once, never announced; the MQTT client itself is
// released on MqttClientHost's thread once it is idle.
//
// The library's protocol trace goes to standard output through
// LoggerManager::print(), which never waits for it.
class MqttManager : public QObject
{
    Q_OBJECT

public:
    enum class State {
        configured, // constructed; nothing on the network
        connecting, // connect() under way
        connected,  // acknowledged, subscribed and announced
        waiting,    // the connection was lost; waiting to connect again
        closed,     // left, or the first connect failed; for good
    };
    Q_ENUM(State)

    static constexpr quint16 defaultPort = 5617;
    static constexpr int keepAliveSeconds = 20;
    static constexpr int connectAttempts = 3;
    static constexpr int attemptTimeoutSeconds = 5;
    static constexpr int reconnectFirstSeconds = 2;
    static constexpr int reconnectMaxSeconds = 30;
    // How long a departure waits, in the background, for the broker to
    // acknowledge the exit message before the connection is closed (it is
    // closed as soon as the acknowledgement arrives).
    static constexpr int exitGraceMs = 1000;

    static const QString connectedTopic;  // "CobotClient/Connected"
    static const QString exitedTopic;     // "CobotClient/Exited"
    static const QString rejectedTopic;   // "CobotClient/ConnectRejected"
    static const QString subscription;    // "CobotClient/#"

    // Configures the client for "ws://" + host + ":" + port + "/"; sends
    // nothing. The program always uses the robot's port (defaultPort);
    // tests give their broker's.
    MqttManager(const QString &host, const QString &clientId, quint16 port = defaultPort,
                QObject *parent = nullptr);
    ~MqttManager() override;

    const QString host;
    const quint16 port;
    const QString clientId;

    // Run with this client's identifier when the robot refuses this client.
    std::function<void(const QString &clientId)> onConnectRejected;

    // Starts connecting; returns at once. Only the first call counts.
    void connect();
    // Announces the departure and closes the channel when connected; a
    // connect under way is abandoned without a word to the broker.
    void disconnect();
    // True exactly when the MQTT client's connection is up.
    bool isConnected() const;
    State state() const { return m_state; }

    // A keep-alive ping was answered (MqttTrace): printed to standard
    // output, not to the log files.
    void pong();

    // Makes managers for `port` (a connection page makes its presence
    // channel with one).
    static PresenceFactory factory(quint16 port = defaultPort);

Q_SIGNALS:
    void stateChanged(MqttManager::State state);

private:
    struct Received
    {
        QString topic;
        QByteArray payload;
    };
    class Session;

    void onMessagesReceived(const QList<Received> &messages);
    // The broker acknowledged the subscription to `topic`.
    void onSubscribed(const QString &topic);
    void beginConnect();
    void startAttempt();
    // The library announced the client (or tried to) on the broker's
    // acknowledgement: logs the steps and takes the connected state.
    void reportAnnouncement();
    void onAttemptFailed(int attempt, const QString &error);
    void connectFailed();
    void onConnectionLost(const QString &cause);
    void scheduleReconnect();
    // Publishes the identifier to the exit topic (QoS 1, not retained),
    // followed by exitListener; false, and logged, when it could not be.
    bool publishDeparture();
    void setState(State state);

    std::shared_ptr<Session> m_session;
    State m_state = State::configured;
    int m_attempt = 0;           // the latest attempt's number, never reused
    int m_attemptsOfConnect = 0; // attempts of the connect under way
    bool m_wasConnected = false; // a connection was up once: reconnect when lost
    int m_reconnectWaitSeconds = reconnectFirstSeconds;
    QTimer *m_reconnectTimer = nullptr;
};
