#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace mqtt {
class async_client;
}

// The robot's side of the presence channel, played through an MQTT client on
// the robot's own broker (its plain listener on loopback).
//
// It follows "CobotClient/Connected" and "CobotClient/Exited" (the client's
// own and its will alike) and serves one client at a time: the first client
// to arrive is present until it leaves; any other client that announces
// itself meanwhile is refused at once with "CobotClient/ConnectRejected"
// naming it. When `refuseAfterMs` is set, the present client is itself
// refused that long after it arrived. Each arrival, departure and refusal is
// printed on standard output, prefixed with `name`.
//
// Threads: the MQTT library's callbacks are queued to this object's thread.
class PresenceRobot : public QObject
{
    Q_OBJECT

public:
    PresenceRobot(const QString &name, quint16 brokerPort, std::optional<qint64> refuseAfterMs,
                  QObject *parent = nullptr);
    ~PresenceRobot() override;

    // Connects and subscribes, trying again every second until the broker
    // answers. ready() once subscribed.
    void start();

    bool isOccupied() const { return !m_present.isEmpty(); }
    QString presentClient() const { return m_present; }

Q_SIGNALS:
    void ready();
    void occupiedChanged(bool occupied);

private:
    struct Shared;

    void tryConnect();
    void onConnected();
    void onSubscribed() { Q_EMIT ready(); }
    void retryLater() { m_retry.start(); }
    void onMessage(const QString &topic, const QByteArray &payload);
    void refuse(const QString &clientId);
    void say(const QString &line) const;

    const QString m_name;
    const std::optional<qint64> m_refuseAfterMs;
    std::shared_ptr<Shared> m_shared;
    QString m_present;
    QTimer m_retry;
    QTimer m_refuseTimer;
};
