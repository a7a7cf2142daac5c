#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// One Debian mosquitto broker, run as a child process with a generated
// configuration: a WebSocket listener and the plain MQTT listener on
// loopback that this mosquitto needs besides it (it refuses to run with a
// WebSocket listener alone). mosquitto 2.0 binds its WebSocket listener on
// every interface, whatever address it is given; see BrokerRelay.
//
// The broker is stopped by its process id when this object goes, and the
// system ends it should this process die first (Linux). Its log (every
// packet) is kept and reported line by line without the time stamp.
class MosquittoBroker : public QObject
{
    Q_OBJECT

public:
    explicit MosquittoBroker(QObject *parent = nullptr);
    ~MosquittoBroker() override;

    // Starts mosquitto and waits until it runs (at most a few seconds). The
    // WebSocket listener takes `webSocketPort` (0: a free port); the plain
    // listener a free loopback port. False with `error` set on failure.
    bool start(quint16 webSocketPort, QString *error);
    // SIGTERM to the process, SIGKILL when it does not end within 3 s.
    void stop();
    // SIGKILL: the broker dies at once, as in a crash or a power cut.
    void kill();
    // SIGSTOP / SIGCONT: a broker that accepts connections and answers
    // nothing.
    bool pause();
    bool resume();

    qint64 pid() const { return m_pid; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    quint16 webSocketPort() const { return m_webSocketPort; }
    quint16 plainPort() const { return m_plainPort; }
    // Everything the broker logged so far.
    QStringList logLines() const { return m_log; }

Q_SIGNALS:
    void logLine(const QString &line);

private:
    bool startOnce(quint16 webSocketPort, QString *error);
    void readLog();

    QProcess m_process;
    QTemporaryDir m_dir;
    QByteArray m_partial;
    QStringList m_log;
    qint64 m_pid = 0;
    quint16 m_webSocketPort = 0;
    quint16 m_plainPort = 0;
};
