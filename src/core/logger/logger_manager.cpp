#include "core/logger/logger_manager.h"

#include "core/clock.h"
#include "core/logger/failure_report.h"
#include "core/logger/file_output.h"
#include "core/logger/log_formatter.h"
#include "core/logger/log_retention.h"
#include "platform/platform.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

void printLine(const QString &line, FILE *stream = stdout)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
    std::fflush(stream);
}

LogDay dayOf(const LocalTimeFields &t)
{
    LogDay day;
    int v = t.year;
    for (int i = 3; i >= 0; --i, v /= 10)
        day[i] = char('0' + v % 10);
    day[4] = char('0' + t.month / 10);
    day[5] = char('0' + t.month % 10);
    day[6] = char('0' + t.day / 10);
    day[7] = char('0' + t.day % 10);
    return day;
}

} // namespace

QString createDirectory()
{
    // Reported once while it lasts, not at every entry that tries again.
    static FailureReport failure;
    const QString path = Platform::instance().applicationSupportFolder() + QStringLiteral("/logs");
    // Another thread may create it at the same moment; only a folder that is
    // still missing afterwards is an error.
    std::error_code error;
    const std::filesystem::path folder(path.toStdU16String());
    if (!std::filesystem::create_directory(folder, error) && !std::filesystem::is_directory(folder)) {
        if (!error)
            error = std::make_error_code(std::errc::not_a_directory);
        failure.failed(QStringLiteral("createDirectory error: %1: %2")
                           .arg(path, QString::fromLocal8Bit(error.message())));
    } else {
        failure.recovered();
    }
    return path;
}

class LoggerManager::Internal
{
public:
    Internal()
    {
        // Standard output is fully buffered and flushed after each entry: an
        // entry's lines reach the console at once, in one write, whatever
        // the file writer is doing.
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof(buffer));
        // Constructed first, so that it outlives the writer at exit.
        Platform::instance();
    }

    // Swapped by initLogger(); entries go to the newest output only.
    std::mutex outputMutex;
    std::shared_ptr<FileOutput> output;

    std::shared_ptr<FileOutput> currentOutput()
    {
        std::lock_guard lock(outputMutex);
        return output;
    }
};

LoggerManager::Internal &LoggerManager::_singleton()
{
    static Internal instance;
    static std::once_flag started;
    std::call_once(started, [] {
        LoggerManager handle(instance);
        handle.deleteLogsOfBefore7Day();
        handle.initLogger();
    });
    return instance;
}

LoggerManager::LoggerManager()
    : d(&_singleton())
{
}

LoggerManager::LoggerManager(Internal &internal)
    : d(&internal)
{
}

QFuture<void> LoggerManager::initLogger() const
{
    const LogDay today = dayOf(localTimeFields(Clock::nowMsecs()));
    std::lock_guard lock(d->outputMutex);
    // One writer serves the whole run: a later call opens the day's file
    // anew through it (after what is queued), rather than starting a second
    // writer and waiting for the first to finish.
    if (!d->output)
        d->output = std::make_shared<FileOutput>(&createDirectory);
    d->output->init(today);
    return QtFuture::makeReadyFuture();
}

void LoggerManager::log(LogLevel level, const QString &message, const std::source_location &self,
                        const std::source_location &caller) const
{
    if (level == LogLevel::debug)
        return;
    try {
        const qint64 now = Clock::nowMsecs();
        const LocalTimeFields time = localTimeFields(now);
        thread_local std::string entry;
        LogFormatter::format(entry, level, message, time, self, caller);
        if (auto output = d->currentOutput())
            output->output(entry, dayOf(time));
        std::fwrite(entry.data(), 1, entry.size(), stdout);
        std::fflush(stdout);
    } catch (const std::exception &e) {
        printLine(QString::fromLocal8Bit(e.what()));
        for (const QString &frame : Platform::instance().currentStackTrace())
            printLine(frame);
    } catch (...) {
        printLine(QStringLiteral("unknown error while logging"));
    }
}

void LoggerManager::debug(const QString &message, std::source_location caller) const
{
    log(LogLevel::debug, message, std::source_location::current(), caller);
}

void LoggerManager::info(const QString &message, std::source_location caller) const
{
    log(LogLevel::info, message, std::source_location::current(), caller);
}

void LoggerManager::warning(const QString &message, std::source_location caller) const
{
    log(LogLevel::warning, message, std::source_location::current(), caller);
}

void LoggerManager::error(const QString &message, std::source_location caller) const
{
    log(LogLevel::error, message, std::source_location::current(), caller);
}

QFuture<QString> LoggerManager::getLogDirectoryPath() const
{
    return QtConcurrent::run(&createDirectory);
}

QFuture<void> LoggerManager::deleteLogsOfBefore7Day() const
{
    return QtConcurrent::run([] {
        const auto print = [](const QString &line) { printLine(line); };
        const auto report = [](const QString &line) { printLine(u"kestrova: "_s + line, stderr); };
        try {
            LogRetention::sweep(createDirectory(), Clock::now(), print, report);
        } catch (const std::exception &e) {
            report(u"the sweep of old log files stopped: "_s + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            report(u"the sweep of old log files stopped"_s);
        }
    });
}

std::optional<QDateTime> LoggerManager::getDateTime(const QString &text)
{
    return LogRetention::getDateTime(text);
}

void LoggerManager::flush() const
{
    if (auto output = d->currentOutput())
        output->flush();
    std::fflush(stdout);
}
