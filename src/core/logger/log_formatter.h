#pragma once

#include "core/logger/local_time.h"
#include "core/logger/log_level.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <source_location>
#include <string>

// Turns one log event into the lines of its entry, UTF-8, each line ending in
// a line feed:
//
//     #0   LoggerManager::info (src/core/logger/logger_manager.cpp:88)
//     #1   DeviceManager::removeDevice (src/core/device/device_manager.cpp:214)
//     2024-05-06 09:15:02.047
//     💡 设备离线: 192.168.1.20
//
// The two stack lines name the logging method itself and its caller; one
// message line per line of the message, each behind the level's mark.
//
// Messages carry what came from outside (robot names, addresses, page
// console text, file names, broker topics): a character that would steer a
// terminal or a viewer that shows the log is written visibly escaped
// instead (OutsideText::visible()). The line feed stays the one line break.
class LogFormatter
{
public:
    // Replaces the contents of `out` by the entry. Reusing one buffer per
    // thread, a call allocates nothing once the buffer has grown.
    static void format(std::string &out, LogLevel level, QStringView message, const LocalTimeFields &time,
                       const std::source_location &self, const std::source_location &caller);

    // "yyyy-MM-dd HH:mm:ss.zzz"
    static void appendTimestamp(std::string &out, const LocalTimeFields &time);

    // The mark written before each message line of a level ("💡", "⚠️", "⛔");
    // empty for debug, which is never written.
    static QByteArray mark(LogLevel level);
    static const QByteArray &markOf(LogLevel level);

    // "Class::function (file:line)", with the file relative to the source tree.
    static QByteArray frameDescription(const std::source_location &location);

    // The qualified name inside a compiler's function signature:
    // "void DeviceManager::removeDevice(const QString&)" -> "DeviceManager::removeDevice".
    static QByteArray qualifiedFunctionName(const char *signature);
};
