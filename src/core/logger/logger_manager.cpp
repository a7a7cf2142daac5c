#include "core/logger/logger_manager.h"

#include "core/clock.h"
#include "core/outside_text.h"
#include "core/logger/console_output.h"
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
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

void printError(const QString &line)
{
    const QByteArray utf8 = (u"kestrova: "_s + line).toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fflush(stderr);
}

int standardOutput()
{
#ifdef _WIN32
    return _fileno(stdout);
#else
    return fileno(stdout);
#endif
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

QString logFolder()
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
    // The queue's readers, by index.
    enum Reader : std::size_t { fileReader, consoleReader };

    void push(std::string_view entry, const LogDay &day) { queue.push(entry, day); }
    void reopen(const LogDay &day) { queue.reopen(fileReader, day); }
    void flush()
    {
        queue.flush(fileReader);
        queue.flush(consoleReader, ConsoleOutput::patience);
    }

    // One line on standard output (not in the file), behind the entries
    // echoed before it; escaped as an entry's message lines are.
    void print(const QString &line)
    {
        const QByteArray utf8 = OutsideText::visible(line).toUtf8() + '\n';
        queue.pushTo(consoleReader, std::string_view(utf8.constData(), std::size_t(utf8.size())), LogDay{});
    }

private:
    // Constructed before the writers, so that it outlives them at exit.
    [[maybe_unused]] const Platform &m_platform = Platform::instance();

    // One writer per output serves the whole run: reopenDayFile() opens the
    // day's file anew through it (after what is queued), rather than
    // starting a second writer and waiting for the first to finish. Made
    // once, never replaced, so a logging call reaches them without a lock
    // of its own.
    FileOutput file{&logFolder};
    // The echo: neither a stalled file nor a standard output nobody reads
    // makes a caller, or the other output, wait for it.
    ConsoleOutput console{standardOutput()};
    // Each entry is copied once, for both. Last: its threads stop before
    // the writers go.
    EntryQueue queue{{file.reader(), console.reader()}};
};

LoggerManager::Internal &LoggerManager::singleton()
{
    static Internal instance;
    static std::once_flag started;
    std::call_once(started, [] {
        LoggerManager handle(instance);
        handle.deleteLogsOfBefore7Day();
        handle.reopenDayFile();
    });
    return instance;
}

LoggerManager::LoggerManager()
    : m_internal(&singleton())
{
}

LoggerManager::LoggerManager(Internal &internal)
    : m_internal(&internal)
{
}

void LoggerManager::reopenDayFile() const
{
    m_internal->reopen(dayOf(localTimeFields(Clock::nowMsecs())));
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
        m_internal->push(entry, dayOf(time));
    } catch (const std::exception &e) {
        m_internal->print(QString::fromLocal8Bit(e.what()));
        for (const QString &frame : Platform::instance().currentStackTrace())
            m_internal->print(frame);
    } catch (...) {
        m_internal->print(QStringLiteral("unknown error while logging"));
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

void LoggerManager::print(const QString &line) const
{
    try {
        m_internal->print(line);
    } catch (...) {
        // Out of memory for one console line: it is not shown.
    }
}

QFuture<QString> LoggerManager::getLogDirectoryPath() const
{
    return QtConcurrent::run(&logFolder);
}

QFuture<void> LoggerManager::deleteLogsOfBefore7Day() const
{
    return QtConcurrent::run([internal = m_internal] {
        const auto print = [internal](const QString &line) { internal->print(line); };
        const auto report = [](const QString &line) { printError(line); };
        try {
            LogRetention::sweep(logFolder(), Clock::now(), print, report);
        } catch (const std::exception &e) {
            report(u"the sweep of old log files stopped: "_s + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            report(u"the sweep of old log files stopped"_s);
        }
    });
}

void LoggerManager::flush() const
{
    m_internal->flush();
}
