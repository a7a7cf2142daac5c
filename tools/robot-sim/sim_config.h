#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One simulated robot controller.
struct SimRobot
{
    // The robot's own address (it must exist in the namespace the simulator
    // runs in); a null address answers from whatever address the system picks.
    QHostAddress address;
    // What the robot answers to a probe: one datagram each time, taken in
    // turn from this list (see `switchEveryMs`). Never empty.
    QList<QByteArray> replies;
    // 0: the next reply of the list at every probe; otherwise the reply
    // changes every so many milliseconds of the simulator's run.
    qint64 switchEveryMs = 0;
    // The robot answers only from `startAfterMs` after the simulator started
    // and, when set, stops answering `stopAfterMs` after it started.
    qint64 startAfterMs = 0;
    std::optional<qint64> stopAfterMs;
    // The robot refuses its present client this long after it arrived
    // ("refuseAfterSeconds").
    std::optional<qint64> refuseAfterMs;
    // The robot's whole entry of the configuration, for the parts of the
    // controller that read settings of their own.
    QJsonObject settings;
};

// The whole simulated controller (one or many robots).
struct SimConfig
{
    QHostAddress listenAddress{QHostAddress::AnyIPv4};
    quint16 discoveryPort = 5688;
    // Each reply is delayed by a random time up to this many milliseconds,
    // as a crowd of real controllers would spread their answers.
    int replyDelayMaxMs = 0;
    bool verbose = false;
    // The robots' web interface: on each robot's address (the listen
    // address for robots without one), at this port and, for frames of
    // another origin, the second port. 0 picks free ports.
    bool web = true;
    quint16 webPort = 5613;
    quint16 webSecondPort = 5614;
    // What the web interface's home page is: the test pages, or the demo
    // interface that looks like a controller's ("webPages": "demo").
    bool demoPages = false;
    // The robots' presence broker (mosquitto), one per robot address, at
    // this port of the address (0: a free port). Off unless asked for: a
    // crowd of robots does not need a crowd of brokers.
    bool broker = false;
    quint16 brokerPort = 5617;
    QList<SimRobot> robots;
    // The configuration file's top-level object (empty without a file).
    QJsonObject settings;
};

// Reads the simulator's command line (and the configuration file it names).
// Throws std::runtime_error with a readable message on a bad option or file.
class SimConfigReader
{
public:
    static SimConfig fromArguments(const QStringList &arguments);

    // The usage text printed by --help.
    static QString usage();

    // A payload written as "text:<utf-8 text>", "hex:<hex bytes, blanks
    // allowed>" or "fill:<count>" (that many 'x' bytes).
    static QByteArray rawPayload(const QString &text);
};
