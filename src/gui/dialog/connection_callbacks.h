#pragma once

#include "core/device/robot_device.h"

#include <QString>

#include <functional>

// What the connection dialogs are given to act on: remember a robot in the
// history, and connect to an address with the robot's software version.
using AddToHistoryCallback = std::function<void(const RobotDevice &device)>;
using ConnectCallback = std::function<void(const QString &address, const QString &version)>;
