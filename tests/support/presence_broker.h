#pragma once

#include "broker_relay.h"
#include "mosquitto_broker.h"
#include "support/log_reader.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A robot's presence broker on loopback, for tests and benchmarks: Debian's
// mosquitto (robot-sim's MosquittoBroker) on free ports, robot-sim's relay
// in front of its WebSocket listener (the relay's port is the one clients
// use), and an independent subscriber to "CobotClient/#" (mosquitto_sub, at
// QoS 1, so that it sees the QoS each message was published with, up to 1).
// Everything is stopped by process id when the object goes.
class TestPresenceBroker
{
public:
    // The client identifier the last presence channel drew, from its log
    // line ("MQTT 客户端初始化成功，客户端ID: <id>"); empty when none did.
    static QString lastClientId(const QList<LogMessage> &log);

    struct Seen
    {
        QString topic;
        int qos = 0;
        bool retained = false;
        QByteArray payload;
        qint64 receivedAtUs = 0;  // when the subscriber got it, wall clock, microseconds since 1970
    };
    struct Request
    {
        QString path;
        QString protocol;
    };

    TestPresenceBroker();
    ~TestPresenceBroker();

    // Starts all three and waits until the subscriber is subscribed.
    bool start(QString *error);

    // Kills the broker (SIGKILL) as a crash would, and the subscriber with
    // it; the relay stays and passes the broker's end on to its clients.
    void killBroker();
    // Starts the broker again behind the relay and the subscriber on it;
    // what the subscriber saw before is kept.
    bool restartBroker(QString *error);

    // The port a client connects to (the relay's).
    quint16 port() const { return m_relay ? m_relay->port() : 0; }
    MosquittoBroker &broker() { return m_broker; }
    BrokerRelay *relay() { return m_relay.get(); }

    // What the subscriber received so far, in order (reads what is pending).
    QList<Seen> seen();
    // The payloads the subscriber received on `topic`.
    QList<QByteArray> payloadsOn(const QString &topic);
    // The WebSocket requests clients made through the relay.
    QList<Request> requests() const { return m_requests; }
    // The broker's log lines that mention `text`.
    QStringList brokerLines(const QString &text) const;

    // Publishes each payload in turn to `topic` from one connection
    // (mosquitto_pub), waiting until it is done. Payloads hold no newline.
    bool publish(const QString &topic, const QList<QByteArray> &payloads, int qos = 1);

private:
    bool startSubscriber(QString *error);
    void stopSubscriber();
    void readSubscriber();

    MosquittoBroker m_broker;
    std::unique_ptr<BrokerRelay> m_relay;
    QProcess m_subscriber;
    QByteArray m_partial;
    QList<Seen> m_seen;
    QList<Request> m_requests;
    bool m_subscribed = false;
};
