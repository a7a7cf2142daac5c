#pragma once

#include "core/device/robot_device.h"

#include <QByteArray>
#include <QString>

#include <variant>

// A discovery reply datagram, as it arrives from anyone on the network, made
// into a robot record. Pure function; thread-safe.
namespace DiscoveryReply {

// The robot `payload` describes (a UTF-8 JSON object, see
// RobotDevice::fromJson), with `ip` as its address; or the reason it
// describes none ("invalid UTF-8", "invalid JSON: ...", "not a JSON object",
// or the wrong type of a member). Never throws.
std::variant<RobotDevice, QString> parse(const QByteArray &payload, const QString &ip);

} // namespace DiscoveryReply
