#include "core/download/robot_data_files.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {
constexpr std::array backupEndings{u".brontavi_data", u".brontavi_image"};
constexpr std::array otherEndings{u".path", u".traj"};

template<typename Endings>
bool endsWithAny(const QString &text, const Endings &endings)
{
    for (const char16_t *ending : endings) {
        if (text.endsWith(QStringView(ending)))
            return true;
    }
    return false;
}
} // namespace

namespace RobotDataFiles {

bool isBackup(const QString &name)
{
    return endsWithAny(name, backupEndings);
}

bool isRobotDataFile(const QString &path)
{
    return isBackup(path) || endsWithAny(path, otherEndings);
}

} // namespace RobotDataFiles
