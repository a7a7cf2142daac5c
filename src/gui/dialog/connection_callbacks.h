#pragma once

#include "core/device/robot_device.h"

#include <QString>

#include <functional>

// What the connection dialogs are given to act on: remember a robot in the
// history, connect to an address with the robot's software version (a
// robot chosen in the table), or to an address alone (one remembered).
using AddToHistoryCallback = std::function<void(const RobotDevice &device)>;
using ConnectCallback = std::function<void(const QString &address, const QString &version)>;
using AddressCallback = std::function<void(const QString &address)>;
