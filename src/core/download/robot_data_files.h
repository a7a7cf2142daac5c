#pragma once

#include <QString>

// The files a robot controller keeps of its own, told apart by their ending
// (case-sensitively): backups (".brontavi_data", ".brontavi_image"), which
// are saved in the "BrontaviBackup" folder, and, with them, the programs'
// paths and trajectories (".path", ".traj"), which the connection page saves
// rather than shows.
namespace RobotDataFiles {

bool isBackup(const QString &name);
bool isRobotDataFile(const QString &path);

} // namespace RobotDataFiles
