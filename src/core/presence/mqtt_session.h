#pragma once

#include "core/presence/mqtt_manager.h"

#include <mqtt/async_client.h>

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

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
    // An action listener that forwards to functions (the library takes
    // listeners by reference and keeps them for the operation's duration).
    class Listener : public mqtt::iaction_listener
    {
    public:
        std::function<void(const mqtt::token &)> success;
        std::function<void(const mqtt::token &)> failure;

        void on_success(const mqtt::token &token) override;
        void on_failure(const mqtt::token &token) override;
    };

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

    // Queues `function(manager)` to the manager, unless it has gone. Any
    // thread.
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

    void attach(MqttManager *manager);

    // --- GUI thread ---

    // Connects on the host thread; announces the client when attempt
    // `attempt` succeeds, unless it is no longer wanted by then.
    void startAttempt(int attempt);
    // From now on nothing more is announced; a connection that comes up is
    // closed (see close()).
    void leave();
    // Closes the connection, if any, once nothing is under way on it.
    void close();
    // The connection stays open for the exit message until the broker has
    // acknowledged it (exitListener) or exitGraceMs have passed.
    void holdForDeparture();
    void departureHandedOver(bool sent);
    // What the library's callback announced and the manager has not logged.
    std::optional<Announcement> takeAnnouncement();
    // Called as the manager dies: from now on nothing is queued to it, and
    // the host thread closes what is still open and releases the client
    // once it is idle (at the latest after releaseDeadline).
    static void retire(std::shared_ptr<Session> session);

    // --- the library's threads ---

    void connected(int attempt);
    void connectFailed(int attempt, const QString &error);
    void connectionLost(const QString &cause);
    // The exit message was acknowledged (or refused), or the connection
    // closed: the next step runs on the host thread.
    void departureAnswered();
    void closeAnswered();

private:
    // How long a released client is given to finish what is under way
    // (a connect waits at most attemptTimeoutSeconds for its answer).
    static constexpr std::chrono::milliseconds releaseDeadline{(attemptTimeoutSeconds + 5) * 1000};

    // --- the host thread ---

    void connectOnHost(int attempt);
    void finishDeparture();
    // A connection nobody wants any more is closed normally (DISCONNECT);
    // a released client that is idle and closed is destroyed.
    void closeWhenIdle();
    void scheduleDestroy();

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
