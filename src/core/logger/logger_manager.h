#pragma once

#include "core/logger/log_level.h"

#include <QFuture>
#include <QString>

#include <source_location>

// The process-wide logging facade.
//
//     LoggerManager().info(QStringLiteral("进入主页面"));
//
// LoggerManager() is a cheap handle to the one manager; the first use creates
// it, starts the seven-day retention sweep and opens the day's file in the
// background. Entries of level info and above are formatted within the call
// and handed to two background writers, each in call order: one appends
// them to <log directory>/<yyyyMMdd>.log (FileOutput), the other echoes them
// to standard output within milliseconds (ConsoleOutput); debug entries are
// dropped. No call waits for the disk or for standard output, or throws: a
// stalled file does not hold back the echo, and a standard output nobody
// reads drops echoed lines (and says how many once it takes lines again)
// while the file still receives every entry. Failures of the file are told
// on standard error (see FileOutput). Callable from any thread.
class LoggerManager
{
public:
    LoggerManager();

    void debug(const QString &message, std::source_location caller = std::source_location::current()) const;
    void info(const QString &message, std::source_location caller = std::source_location::current()) const;
    void warning(const QString &message, std::source_location caller = std::source_location::current()) const;
    void error(const QString &message, std::source_location caller = std::source_location::current()) const;

    // Opens today's file anew in the background, after the entries already
    // queued; the one background writer of the run does it (the first call
    // starts that writer). The file opens later; the call never waits for
    // the writer.
    void reopenDayFile() const;

    // One line on standard output only (not in the file), through the echo,
    // behind the entries echoed before it: the program's own console output
    // that is not a log entry (an MQTT library's trace, a keep-alive's
    // "Pong"), with what could steer a terminal escaped as in the entries
    // (OutsideText::visible()). Like a logging call, never waits for
    // standard output.
    void print(const QString &line) const;

    // The log directory, created when missing. Resolved off the calling thread.
    QFuture<QString> getLogDirectoryPath() const;

    // Deletes daily files more than seven whole days old, in the background.
    QFuture<void> deleteLogsOfBefore7Day() const;

    // Blocks until every entry logged before the call is in the file and
    // echoed; an echo that standard output has taken nothing of for
    // ConsoleOutput::patience is given up on. For the end of the process,
    // tests and benchmarks; never on a hot path.
    void flush() const;

private:
    class Internal;
    // The one manager, created on first use.
    static Internal &singleton();
    explicit LoggerManager(Internal &internal);

    void log(LogLevel level, const QString &message, const std::source_location &self,
             const std::source_location &caller) const;

    Internal *m_internal;
};

// Resolves the application-support folder, appends "/logs", creates that
// folder when missing and returns the path. Blocks on the file system: call
// it off the GUI thread (LoggerManager::getLogDirectoryPath does).
QString logFolder();
