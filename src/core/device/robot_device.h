#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <stdexcept>

// A robot's availability, in sorting order.
enum class RobotStatus {
    unavailable,  // cannot be connected to (also: the reply said nothing usable)
    connectable,  // accepts a connection
    occupied,     // another client is connected
};

namespace RobotStatusText {
// "unavailable", "connectable", "occupied".
QString value(RobotStatus status);
// The member whose value equals `text` exactly; unavailable for any other text.
RobotStatus fromString(const QString &text);
} // namespace RobotStatusText

// A reply member of the wrong JSON type.
class RobotDeviceFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One robot controller: immutable; a changed robot is a new record.
class RobotDevice
{
public:
    RobotDevice() = default;
    RobotDevice(QString name, QString ip, QString version, RobotStatus status);

    // The version of a robot whose software version is not known (one typed
    // by hand, one from the history, a reply without a version).
    static const QString unknownVersion;  // "v0.0.0.0"

    // From a discovery reply (or a history entry) and the address it came
    // from: "name" (string, else "Unknown"), "version" (string, else
    // "v0.0.0.0"), "status" (string, wins over "linked"), "linked" (bool:
    // true occupied, false connectable); neither gives unavailable. A name
    // longer than maxNameLength characters, or a version longer than
    // maxVersionLength, is cut there, with "…" behind it (the table and the
    // log show what anyone on the network may send).
    // Throws RobotDeviceFormatError when a member has another JSON type.
    static RobotDevice fromJson(const QJsonObject &json, const QString &ip);

    static constexpr qsizetype maxNameLength = 64;
    static constexpr qsizetype maxVersionLength = 32;

    const QString &name() const { return m_name; }
    const QString &ip() const { return m_ip; }
    const QString &version() const { return m_version; }
    RobotStatus status() const { return m_status; }

    // Same name, address, version and status.
    bool isEqual(const RobotDevice &other) const;

private:
    QString m_name;
    QString m_ip;
    QString m_version;
    RobotStatus m_status = RobotStatus::unavailable;
};

Q_DECLARE_METATYPE(RobotDevice)
