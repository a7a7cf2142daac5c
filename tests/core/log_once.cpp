// Logs its first argument once and exits: one run of a program that logs.
// With "--workers" it logs it from a pool thread and a thread of its own as
// well, which end before the process does.

#include "core/logger/logger_manager.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <thread>

int main(int argc, char *argv[])
{
    // The log folder of the test that started it.
    TestSupport::adoptTemporaryHome();
    QCoreApplication app(argc, argv);
    LoggerManager().reopenDayFile();
    const QString text = QCoreApplication::arguments().value(1);
    LoggerManager().info(text);
    if (QCoreApplication::arguments().contains(QStringLiteral("--workers"))) {
        QtConcurrent::run([text] { LoggerManager().info(text + QStringLiteral(" (pool)")); }).waitForFinished();
        std::thread([text] { LoggerManager().info(text + QStringLiteral(" (thread)")); }).join();
    }
    // Entries still queued are written when the process exits normally.
    return 0;
}
