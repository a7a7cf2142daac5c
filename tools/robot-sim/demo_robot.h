#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Who a simulated robot is, as its web interface shows it.
struct DemoRobotInfo
{
    QString name;
    QString version;
    // The robot refuses its present client this long after it arrived
    // (robot-sim's "refuseAfterSeconds"); the interface says so.
    std::optional<double> refuseAfterSeconds;
};

// One simulated robot arm behind the demo interface: six joints that follow
// the running program's waypoints, or move to the home position, at the
// speed its settings allow; its settings; its recent events; and the
// contents of its robot data file.
//
// Time is real time: advance() brings the motion up to now, so a robot that
// nobody watches costs nothing. Not thread-safe (the web interface's thread).
class DemoRobot
{
public:
    static constexpr int jointCount = 6;
    using Joints = std::array<double, jointCount>;

    // The home position every robot starts from and returns to.
    static const Joints home;
    // The size of a robot data file (backupBytes()).
    static constexpr qsizetype backupSize = 3 * 1024 * 1024;

    struct Settings
    {
        QString mode = QStringLiteral("automatic");  // "automatic" or "manual"
        int speed = 80;                              // percent, 10 to 100
        double payloadKg = 2.5;                      // 0 to 6
        QString sensitivity = QStringLiteral("normal");  // "low", "normal", "high"
    };

    explicit DemoRobot(DemoRobotInfo info);

    const DemoRobotInfo &info() const { return m_info; }

    void advance();

    // {"mode", "state" ("running", "paused", "idle" or "moving"), "program",
    // "speed", "cycle", "joints": [six angles in degrees, two decimals]}.
    QJsonObject state() const;

    // Starts (or resumes) a program of programIds(); false for another id.
    bool start(const QString &programId);
    void pause();
    void moveHome();

    const Settings &settings() const { return m_settings; }
    QJsonObject settingsJson() const;
    // Takes the members of `object` that it knows; false, with nothing
    // changed, when one is of the wrong type or out of range.
    bool applySettings(const QJsonObject &object);

    // The last events, oldest first: {"seq" (1 for the first event), "time"
    // ("HH:mm:ss"), "level", "key", and "program" and "cycle" where the
    // event has them}.
    QJsonArray events() const;
    // The events added since `count` events had been made in all.
    QJsonArray eventsSince(qint64 count) const;
    qint64 eventCount() const { return m_eventCount; }
    void noteBackup();

    // The robot data file: a JSON head (robot, software, programs,
    // settings) and calibration data, backupSize bytes in all.
    QByteArray backupBytes() const;

    // The programs every robot has, in their list order.
    static QStringList programIds();
    // [{"id", "steps", "modified"}] in list order.
    static QJsonArray programList();
    // A program's file (JSON); empty for an unknown id.
    static QByteArray programFile(const QString &id);

private:
    struct Waypoint
    {
        Joints joints;
        double seconds;  // from the previous waypoint, at full speed
    };
    struct Program
    {
        QString id;
        QString modified;
        QList<Waypoint> waypoints;
    };
    static const QList<Program> &programs();
    static const Program *findProgram(const QString &id);

    void step(double seconds);
    void beginSegment(const Joints &target, double seconds);
    double effectiveSpeed() const;
    void addEvent(const QString &level, const QString &key, const QJsonObject &details = {});

    DemoRobotInfo m_info;
    Settings m_settings;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    QString m_state = QStringLiteral("running");
    QString m_program;
    int m_cycle = 0;
    Joints m_joints = home;
    // The segment under way: from `m_from` to `m_to` in `m_segmentSeconds`
    // (at full speed), `m_progress` of it done; `m_waypoint` is the index
    // of the program's waypoint it goes to.
    Joints m_from = home;
    Joints m_to = home;
    double m_segmentSeconds = 1;
    double m_progress = 0;
    int m_waypoint = 0;
    double m_behindSeconds = 0;
    QList<QJsonObject> m_events;
    qint64 m_eventCount = 0;
};
