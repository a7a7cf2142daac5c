#pragma once

#include <QMetaType>

// What one notification of the live robot list tells its listeners.
struct DeviceListChange
{
    enum class Kind {
        inserted,   // a new robot at `index` (always 0)
        replaced,   // the robot at `index` changed in place
        removed,    // the robot that was at `index` is gone
        reordered,  // the whole list was sorted
        unchanged,  // a repeated reply, or an address aged out that was no
                    // longer listed (after a stop): nothing to redraw
        reset,      // the list was emptied by a restart the service made on
                    // its own (after a listening error): take it anew
    };
    Kind kind = Kind::unchanged;
    int index = -1;
};
Q_DECLARE_METATYPE(DeviceListChange)
