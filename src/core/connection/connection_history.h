#pragma once

#include "core/device/robot_device.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The remembered form of a robot: its name and address, nothing else.
namespace RobotDeviceExtension {

// {"name": name, "ip": ip}.
QJsonObject toJson(const RobotDevice &device);
// The compact JSON text of toJson() with "name" before "ip" and no blanks:
// {"name":"R1","ip":"192.168.1.20"}.
QString toJsonText(const RobotDevice &device);

} // namespace RobotDeviceExtension

// The connection history's rules, on the list the home screen keeps: newest
// first, at most `maxEntries`, no two entries with both the same address and
// the same name (the same address under another name is another entry).
//
// Stored in the preferences store under `storageKey` as a list of texts, one
// RobotDeviceExtension::toJsonText() per entry, in list order. An entry read
// back has the stored name and address, the version "v0.0.0.0" and the
// status unavailable.
namespace ConnectionHistory {

constexpr int maxEntries = 10;
inline constexpr char16_t storageKey[] = u"connectionHistory";

// Puts `device` at the front of `history`, drops the earlier entry with the
// same address and name, and keeps the first `maxEntries`.
void add(QList<RobotDevice> &history, const RobotDevice &device);

// The stored form of `history`.
QStringList toStored(const QList<RobotDevice> &history);

// What reading the stored list gave.
struct Loaded
{
    QList<RobotDevice> entries;
    // The decoded entries in plain map form ("{name: R1, ip: 192.168.1.20}"),
    // one per JSON object read, for the debug log.
    QStringList plainMaps;
    // Set when the list was not read at all (larger than maxStoredCharacters);
    // `entries` is empty then.
    QString error;
    // Why an entry was left out: it is not a JSON object, its "name" is not
    // a text, or its "ip" is not an address a user could have typed
    // (ManualAddress). The entries around it are kept.
    QStringList problems;
};

// Texts of more characters than this in all, together, are not parsed: no
// history this program writes comes near it.
constexpr qsizetype maxStoredCharacters = 16 * 1024;

// Reads the stored texts in order. Only the first `maxEntries` are read;
// a longer list was not written by this program.
Loaded fromStored(const QStringList &stored);

// A JSON value written as a map's plain text form: objects as
// "{key: value, ...}" (members in the order of `sourceText` when given),
// arrays as "[a, b]", texts without quotation marks.
QString plainText(const QJsonValue &value, const QString &sourceText = QString());

} // namespace ConnectionHistory
