#include "platform/platform.h"

#include "platform/thread_exit_order.h"

#include <QMutex>

#include <atomic>

// Defined by the operating system's implementation file.
Platform &nativePlatform();

namespace {
// Before main(), so before the program's first thread-local variable: every
// program that asks for the platform has it.
[[maybe_unused]] const bool threadExitOrdered = (orderThreadExitDestructors(), true);

std::atomic<Platform *> replacement{nullptr};

QMutex redirectMutex;
QString redirectRoot;
} // namespace

// Where tests redirected the user's folders, or an empty text. For the
// operating system's implementation file.
QString userFolderRedirectForTesting()
{
    QMutexLocker lock(&redirectMutex);
    return redirectRoot;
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

void Platform::redirectUserFoldersForTesting(const QString &root)
{
    QMutexLocker lock(&redirectMutex);
    redirectRoot = root;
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
