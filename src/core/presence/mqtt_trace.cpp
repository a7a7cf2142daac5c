#include "core/presence/mqtt_trace.h"

#include "core/logger/logger_manager.h"
#include "core/presence/mqtt_manager.h"

#include <MQTTAsync.h>

#include <QHash>
#include <QMetaObject>

#include <cstring>
#include <mutex>

using namespace Qt::StringLiterals;

namespace MqttTrace {

namespace {

std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QString, MqttManager *> &registry()
{
    static QHash<QString, MqttManager *> managers;
    return managers;
}

// The client identifier of a protocol trace line such as
// "<date> <time> 3 TovinClient_0A1B2C3D <- PINGRESP".
QString clientIdBefore(const char *message, const char *marker)
{
    const char *end = marker;
    while (end > message && end[-1] == ' ')
        --end;
    const char *begin = end;
    while (begin > message && begin[-1] != ' ')
        --begin;
    return QString::fromLatin1(begin, end - begin);
}

void onTrace(MQTTASYNC_TRACE_LEVELS level, char *message)
{
    // The library also prints its banner at start-up; only the protocol
    // lines and errors are its trace proper.
    if (level < MQTTASYNC_TRACE_PROTOCOL || !message)
        return;
    // Through the logger's echo: the library calls this with its own locks
    // held, and a standard output nobody reads must not hold them.
    LoggerManager().print(u"MQTT trace: "_s + QString::fromUtf8(message));
    const char *pong = std::strstr(message, " <- PINGRESP");
    if (!pong)
        return;
    const QString clientId = clientIdBefore(message, pong);
    std::lock_guard lock(registryMutex());
    if (MqttManager *manager = registry().value(clientId))
        QMetaObject::invokeMethod(manager, &MqttManager::pong, Qt::QueuedConnection);
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        MQTTAsync_setTraceCallback(&onTrace);
        MQTTAsync_setTraceLevel(MQTTASYNC_TRACE_PROTOCOL);
    });
}

void registerManager(const QString &clientId, MqttManager *manager)
{
    std::lock_guard lock(registryMutex());
    registry().insert(clientId, manager);
}

void unregisterManager(const QString &clientId, MqttManager *manager)
{
    std::lock_guard lock(registryMutex());
    const auto found = registry().constFind(clientId);
    if (found != registry().constEnd() && *found == manager)
        registry().erase(found);
}

} // namespace MqttTrace
