#include "gui/app_version_query.h"

#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace {
std::optional<QFuture<Platform::AppVersion>> &kept()
{
    static std::optional<QFuture<Platform::AppVersion>> future;
    return future;
}
} // namespace

namespace AppVersionQuery {

QFuture<Platform::AppVersion> query()
{
    if (!kept())
        kept() = QtConcurrent::run([] { return Platform::instance().applicationVersion(); });
    return *kept();
}

void forgetForTesting()
{
    kept().reset();
}

} // namespace AppVersionQuery
