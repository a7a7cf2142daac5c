// Logs its first argument once and exits: one run of a program that logs.

#include "core/logger/logger_manager.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    LoggerManager().initLogger().waitForFinished();
    LoggerManager().info(QCoreApplication::arguments().value(1));
    // Entries still queued are written when the process exits normally.
    return 0;
}
