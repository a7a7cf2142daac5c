#pragma once

#include <QString>

class MqttManager;

// The MQTT client library's own trace, which is process-wide.
//
// install() switches the library's protocol trace on (every packet a client
// sends or receives, one line each) and prints it to standard output,
// separate from the log files, through LoggerManager::print(): the library
// traces with its own locks held, so the trace must never wait for
// standard output. The library has no callback for an answered
// keep-alive ping; its trace line for a received PINGRESP is the closest
// signal it gives, so a manager registered here for its client identifier
// is told pong() on its own thread for each of them.
namespace MqttTrace {

// Idempotent; callable from any thread.
void install();

// A manager hears the PINGRESP of its client identifier until unregistered.
// Both are called on the manager's thread; after unregister() returns no
// further pong() is queued to it.
void registerManager(const QString &clientId, MqttManager *manager);
void unregisterManager(const QString &clientId, MqttManager *manager);

} // namespace MqttTrace
