#pragma once

#include "core/device/robot_device.h"
#include "core/logger/logger_manager.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>

// What one notification of the live list tells its listeners.
struct DeviceListChange
{
    enum class Kind {
        inserted,   // a new robot at `index` (always 0)
        replaced,   // the robot at `index` changed in place
        removed,    // the robot that was at `index` is gone
        reordered,  // the whole list was sorted
        unchanged,  // a repeated reply; nothing to redraw
    };
    Kind kind = Kind::unchanged;
    int index = -1;
};
Q_DECLARE_METATYPE(DeviceListChange)

// (the discovery service: implemented with the discovery work)
