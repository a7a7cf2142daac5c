#include "platform/platform.h"

#include <atomic>

// Defined by the operating system's implementation file.
Platform &nativePlatform();

namespace {
std::atomic<Platform *> replacement{nullptr};
}

Platform::~Platform() = default;

Platform &Platform::instance()
{
    if (Platform *p = replacement.load(std::memory_order_acquire))
        return *p;
    return nativePlatform();
}

void Platform::setInstanceForTesting(Platform *platform)
{
    replacement.store(platform, std::memory_order_release);
}

QString Platform::permissionStatusName(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        return QStringLiteral("denied");
    case PermissionStatus::permanentlyDenied:
        return QStringLiteral("permanentlyDenied");
    case PermissionStatus::restricted:
        return QStringLiteral("restricted");
    case PermissionStatus::limited:
        return QStringLiteral("limited");
    case PermissionStatus::provisional:
        return QStringLiteral("provisional");
    }
    return QString();
}
