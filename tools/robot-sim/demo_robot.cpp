#include "demo_robot.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr int keptEvents = 20;
// How long the arm takes at full speed to reach a program's first waypoint,
// and the home position.
constexpr double approachSeconds = 2.0;
constexpr double homeSeconds = 3.0;
// Time that passed unwatched beyond this is not played back.
constexpr double longestStep = 60.0;

const QStringList modes{u"automatic"_s, u"manual"_s};
const QStringList sensitivities{u"low"_s, u"normal"_s, u"high"_s};

QJsonArray jointsJson(const DemoRobot::Joints &joints)
{
    QJsonArray array;
    for (double value : joints)
        array.append(std::round(value * 100) / 100);
    return array;
}

} // namespace

// Shoulder up, forearm level, tool pointing down.
const DemoRobot::Joints DemoRobot::home{0, -90, 90, -90, -90, 0};

// The waypoints keep the tool pointing down: joint 4 is -90 + joint 2 +
// joint 3 throughout (the arm view draws it so).
const QList<DemoRobot::Program> &DemoRobot::programs()
{
    static const QList<Program> all{
        {u"pick_place"_s, u"2026-11-03 14:20"_s,
         {{{0, -80, 100, -70, -90, 0}, 1.4},
          {{35, -50, 80, -60, -90, 35}, 1.4},
          {{35, -38, 92, -36, -90, 35}, 0.7},
          {{35, -50, 80, -60, -90, 35}, 0.7},
          {{-40, -52, 84, -58, -90, -40}, 1.6},
          {{-40, -40, 96, -34, -90, -40}, 0.7},
          {{-40, -52, 84, -58, -90, -40}, 0.7}}},
        {u"palletize"_s, u"2026-10-21 09:05"_s,
         {{{0, -75, 95, -70, -90, 0}, 1.2},
          {{50, -45, 85, -50, -90, 50}, 1.5},
          {{50, -35, 95, -30, -90, 50}, 0.6},
          {{50, -45, 85, -50, -90, 50}, 0.6},
          {{-20, -55, 90, -55, -90, -20}, 1.5},
          {{-20, -42, 100, -32, -90, -20}, 0.6},
          {{-20, -55, 90, -55, -90, -20}, 0.6}}},
        {u"screw"_s, u"2026-12-12 16:48"_s,
         {{{15, -60, 100, -50, -90, 0}, 1.0},
          {{15, -52, 104, -38, -90, 0}, 0.6},
          {{15, -52, 104, -38, -90, 180}, 1.2},
          {{15, -60, 100, -50, -90, 180}, 0.6},
          {{25, -60, 100, -50, -90, 180}, 0.8},
          {{25, -52, 104, -38, -90, 0}, 1.2},
          {{25, -60, 100, -50, -90, 0}, 0.6}}},
        {u"inspect"_s, u"2026-09-30 11:12"_s,
         {{{-30, -70, 110, -50, -60, 0}, 2.0},
          {{0, -65, 105, -50, -90, 0}, 1.5},
          {{30, -70, 110, -50, -120, 0}, 1.5},
          {{0, -80, 115, -55, -90, 0}, 1.5}}},
    };
    return all;
}

const DemoRobot::Program *DemoRobot::findProgram(const QString &id)
{
    const QList<Program> &all = programs();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Program &p) { return p.id == id; });
    return found == all.end() ? nullptr : &*found;
}

QStringList DemoRobot::programIds()
{
    QStringList ids;
    for (const Program &program : programs())
        ids.append(program.id);
    return ids;
}

QJsonArray DemoRobot::programList()
{
    QJsonArray list;
    for (const Program &program : programs())
        list.append(QJsonObject{{u"id"_s, program.id},
                                {u"steps"_s, int(program.waypoints.size())},
                                {u"modified"_s, program.modified}});
    return list;
}

QByteArray DemoRobot::programFile(const QString &id)
{
    const Program *program = findProgram(id);
    if (!program)
        return {};
    QJsonArray steps;
    for (const Waypoint &waypoint : program->waypoints)
        steps.append(QJsonObject{{u"move"_s, u"joint"_s},
                                 {u"target"_s, jointsJson(waypoint.joints)},
                                 {u"seconds"_s, waypoint.seconds}});
    return QJsonDocument(QJsonObject{{u"program"_s, program->id},
                                     {u"format"_s, 1},
                                     {u"modified"_s, program->modified},
                                     {u"steps"_s, steps}})
        .toJson(QJsonDocument::Indented);
}

DemoRobot::DemoRobot(DemoRobotInfo info)
    : m_info(std::move(info))
{
    m_clock.start();
    addEvent(u"info"_s, u"controllerStarted"_s);
    start(programs().first().id);
}

void DemoRobot::advance()
{
    const qint64 now = m_clock.elapsed();
    step(std::min(double(now - m_lastMs) / 1000.0, longestStep));
    m_lastMs = now;
}

void DemoRobot::step(double seconds)
{
    // Events of this step happened `m_behindSeconds` before now.
    const auto behind = qScopeGuard([this] { m_behindSeconds = 0; });
    while (seconds > 0 && (m_state == u"running" || m_state == u"moving")) {
        const double speed = effectiveSpeed();
        const double left = (1 - m_progress) * m_segmentSeconds / speed;
        if (seconds < left) {
            m_progress += seconds * speed / m_segmentSeconds;
            seconds = 0;
        } else {
            m_progress = 1;
            seconds -= left;
        }
        m_behindSeconds = seconds;
        const double eased = (1 - std::cos(std::numbers::pi * m_progress)) / 2;
        for (int i = 0; i < jointCount; ++i)
            m_joints[i] = m_from[i] + (m_to[i] - m_from[i]) * eased;
        if (m_progress < 1)
            break;

        if (m_state == u"moving") {
            m_state = u"idle"_s;
            addEvent(u"info"_s, u"homeReached"_s);
            break;
        }
        const Program *program = findProgram(m_program);
        if (m_waypoint == program->waypoints.size() - 1) {
            ++m_cycle;
            addEvent(u"info"_s, u"cycleCompleted"_s, {{u"program"_s, m_program}, {u"cycle"_s, m_cycle}});
        }
        m_waypoint = (m_waypoint + 1) % int(program->waypoints.size());
        const Waypoint &next = program->waypoints.at(m_waypoint);
        beginSegment(next.joints, next.seconds);
    }
}

void DemoRobot::beginSegment(const Joints &target, double seconds)
{
    m_from = m_joints;
    m_to = target;
    m_segmentSeconds = seconds;
    m_progress = 0;
}

double DemoRobot::effectiveSpeed() const
{
    const int percent = m_settings.mode == u"manual" ? std::min(m_settings.speed, 25) : m_settings.speed;
    return percent / 100.0;
}

QJsonObject DemoRobot::state() const
{
    return {{u"mode"_s, m_settings.mode},
            {u"state"_s, m_state},
            {u"program"_s, m_program},
            {u"speed"_s, int(std::lround(effectiveSpeed() * 100))},
            {u"payloadKg"_s, m_settings.payloadKg},
            {u"cycle"_s, m_cycle},
            {u"joints"_s, jointsJson(m_joints)}};
}

bool DemoRobot::start(const QString &programId)
{
    const Program *program = findProgram(programId);
    if (!program)
        return false;
    advance();
    if (programId == m_program && m_state == u"running")
        return true;
    if (programId != m_program || m_state != u"paused") {
        m_program = programId;
        m_cycle = 0;
        m_waypoint = 0;
        beginSegment(program->waypoints.first().joints, approachSeconds);
    }
    m_state = u"running"_s;
    addEvent(u"info"_s, u"programStarted"_s, {{u"program"_s, m_program}});
    return true;
}

void DemoRobot::pause()
{
    advance();
    if (m_state != u"running")
        return;
    m_state = u"paused"_s;
    addEvent(u"info"_s, u"programPaused"_s, {{u"program"_s, m_program}});
}

void DemoRobot::moveHome()
{
    advance();
    m_state = u"moving"_s;
    beginSegment(home, homeSeconds);
    addEvent(u"info"_s, u"homeStarted"_s);
}

QJsonObject DemoRobot::settingsJson() const
{
    return {{u"mode"_s, m_settings.mode},
            {u"speed"_s, m_settings.speed},
            {u"payloadKg"_s, m_settings.payloadKg},
            {u"sensitivity"_s, m_settings.sensitivity}};
}

bool DemoRobot::applySettings(const QJsonObject &object)
{
    Settings next = m_settings;
    if (object.contains(u"mode"_s)) {
        next.mode = object.value(u"mode"_s).toString();
        if (!modes.contains(next.mode))
            return false;
    }
    if (object.contains(u"speed"_s)) {
        const QJsonValue speed = object.value(u"speed"_s);
        if (!speed.isDouble() || speed.toDouble() != std::floor(speed.toDouble()) || speed.toDouble() < 10
            || speed.toDouble() > 100)
            return false;
        next.speed = speed.toInt();
    }
    if (object.contains(u"payloadKg"_s)) {
        const QJsonValue payload = object.value(u"payloadKg"_s);
        if (!payload.isDouble() || !(payload.toDouble() >= 0 && payload.toDouble() <= 6))
            return false;
        next.payloadKg = std::round(payload.toDouble() * 10) / 10;
    }
    if (object.contains(u"sensitivity"_s)) {
        next.sensitivity = object.value(u"sensitivity"_s).toString();
        if (!sensitivities.contains(next.sensitivity))
            return false;
    }
    advance();
    m_settings = next;
    addEvent(u"info"_s, u"settingsSaved"_s);
    return true;
}

void DemoRobot::addEvent(const QString &level, const QString &key, const QJsonObject &details)
{
    QJsonObject event = details;
    event.insert(u"time"_s,
                 QTime::currentTime().addMSecs(-qint64(m_behindSeconds * 1000)).toString(u"HH:mm:ss"_s));
    event.insert(u"level"_s, level);
    event.insert(u"key"_s, key);
    event.insert(u"seq"_s, ++m_eventCount);
    m_events.append(event);
    if (m_events.size() > keptEvents)
        m_events.removeFirst();
}

QJsonArray DemoRobot::events() const
{
    return eventsSince(0);
}

QJsonArray DemoRobot::eventsSince(qint64 count) const
{
    const qsizetype fresh = std::min<qint64>(m_eventCount - count, m_events.size());
    QJsonArray array;
    for (qsizetype i = m_events.size() - fresh; i < m_events.size(); ++i)
        array.append(m_events.at(i));
    return array;
}

void DemoRobot::noteBackup()
{
    addEvent(u"info"_s, u"backupCreated"_s);
}

QByteArray DemoRobot::backupBytes() const
{
    QJsonArray programFiles;
    for (const QString &id : programIds())
        programFiles.append(QJsonDocument::fromJson(programFile(id)).object());
    QByteArray bytes = QJsonDocument(QJsonObject{{u"format"_s, u"brontavi-data"_s},
                                                 {u"formatVersion"_s, 1},
                                                 {u"robot"_s, m_info.name},
                                                 {u"software"_s, m_info.version},
                                                 {u"settings"_s, settingsJson()},
                                                 {u"programs"_s, programFiles}})
                           .toJson(QJsonDocument::Compact);
    bytes.append('\n');
    // Calibration data: every byte value, in an order that differs by robot.
    unsigned seed = 0;
    for (char c : m_info.name.toUtf8())
        seed += static_cast<unsigned char>(c);
    const qsizetype head = bytes.size();
    bytes.resize(std::max(backupSize, head));
    for (qsizetype i = head; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + seed) & 255);
    return bytes;
}
