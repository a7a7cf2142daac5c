#include "core/logger/logger_manager.h"

#include "core/clock.h"
#include "core/logger/file_output.h"
#include "core/logger/log_formatter.h"
#include "core/logger/log_retention.h"
#include "platform/platform.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

namespace {

void printLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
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
    const QString path = Platform::instance().applicationSupportFolder() + QStringLiteral("/logs");
    // Another thread may create it at the same moment; only a folder that is
    // still missing afterwards is an error.
    if (!QDir(path).exists() && !QDir().mkdir(path) && !QDir(path).exists())
        printLine(QStringLiteral("createDirectory error"));
    return path;
}

class LoggerManager::Internal
{
public:
    Internal()
    {
        // Standard output is fully buffered and flushed by the writer after
        // each batch: the echo then costs no system call inside the logging
        // call, and still reaches the console within milliseconds.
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
    auto output = std::make_shared<FileOutput>(&createDirectory);
    output->init(dayOf(localTimeFields(Clock::nowMsecs())));
    std::shared_ptr<FileOutput> previous;
    {
        std::lock_guard lock(d->outputMutex);
        previous = std::exchange(d->output, output);
    }
    // The replaced output finishes what it was given and closes its file.
    previous.reset();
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
        try {
            LogRetention::sweep(createDirectory(), Clock::now(), &printLine);
        } catch (...) {
            // A failed listing ends the sweep; nothing is reported.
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
