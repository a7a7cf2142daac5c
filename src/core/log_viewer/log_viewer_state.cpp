#include "core/log_viewer/log_viewer_state.h"

#include "core/clock.h"
#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/log_viewer/export_manifest.h"
#include "core/log_viewer/log_files.h"
#include "core/log_viewer/old_log_cleaner.h"
#include "core/when_finished.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The viewer's own workers: loads are not serialised, so a slow read (a
// huge file, a stalled disk) must not hold back the next one, on a machine
// with one core either.
QThreadPool *workers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

// Runs `task` on the viewer's workers and hands its result to `done` on the GUI
// thread, unless `context` has gone by then (the work itself completes).
template <typename Task, typename Done>
void runInBackground(QObject *context, Task task, Done done)
{
    whenFinished(context, QtConcurrent::run(workers(), std::move(task)), std::move(done));
}

} // namespace

LogViewerState::LogViewerState(Sources sources, QObject *parent)
    : QObject(parent)
    , m_reader(sources.reader ? std::move(sources.reader)
                              : Reader([](const QString &path) { return LogTail::readLastLines(path); }))
    , m_directory(sources.directory ? std::move(sources.directory) : DirectorySource([] { return logFolder(); }))
    , m_timeoutMsecs(sources.loadingTimeoutMsecs)
{
}

LogViewerState::~LogViewerState() = default;

void LogViewerState::open()
{
    if (m_opened)
        return;
    m_opened = true;
    loadManifestFacts();
    loadLogFiles();
    m_isLoading = true;
    Q_EMIT changed();
}

void LogViewerState::close()
{
    m_closed = true;
    if (m_loadingTimer)
        m_loadingTimer->stop();
}

void LogViewerState::say(const QString &text)
{
    if (!m_closed)
        Q_EMIT message(text);
}

void LogViewerState::loadLogFiles()
{
    runInBackground(this, [directory = m_directory] { return LogFiles::list(directory()); },
                    [this](const QList<LogFiles::Entry> &entries) {
                        if (m_closed)
                            return;
                        m_logFiles.clear();
                        for (const LogFiles::Entry &entry : entries) {
                            m_logFiles.append(entry.path);
                            m_modified.insert(entry.path, entry.lastModified);
                        }
                        m_hasLogFiles = !m_logFiles.isEmpty();
                        if (!m_hasLogFiles) {
                            m_isLoading = false;
                            Q_EMIT changed();
                            return;
                        }
                        m_selectedLogFile = m_logFiles.first();
                        Q_EMIT changed();
                        loadLogFileContent(m_selectedLogFile);
                    });
}

void LogViewerState::selectLogFile(const QString &path)
{
    if (m_closed || !m_logFiles.contains(path))
        return;
    m_selectedLogFile = path;
    Q_EMIT changed();
    loadLogFileContent(path);
}

void LogViewerState::loadLogFileContent(const QString &path)
{
    m_isLoading = true;
    Q_EMIT changed();

    // The timer of an earlier load is not cancelled: it may still end the
    // busy state of a load that is still running.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        if (m_closed || !m_isLoading)
            return;
        m_isLoading = false;
        Q_EMIT changed();
        say(S::current().loadingTimeout());
    });
    timer->start(m_timeoutMsecs);
    m_loadingTimer = timer;

    runInBackground(this, [reader = m_reader, path] { return reader(path); },
                    [this, path](const LogTail::Result &result) {
                        if (!m_closed) {
                            m_isLoading = false;
                            if (result.ok()) {
                                m_logLines = result.lines;
                                m_modified.insert(path, result.lastModified);
                                Q_EMIT changed();
                                Q_EMIT linesReplaced();
                            } else {
                                Q_EMIT changed();
                                say(S::current().loadingFailed());
                            }
                        }
                        if (m_loadingTimer) {
                            m_loadingTimer->stop();
                            m_loadingTimer->deleteLater();
                        }
                    });
}

void LogViewerState::refresh()
{
    if (m_closed)
        return;
    if (m_selectedLogFile.isEmpty()) {
        say(S::current().selectedLogFileNotFound());
        return;
    }
    const QString path = m_selectedLogFile;
    runInBackground(this, [path] { return QFileInfo::exists(path); }, [this, path](bool exists) {
        if (m_closed)
            return;
        if (exists)
            loadLogFileContent(path);
        else
            say(S::current().selectedLogFileNotFound());
    });
}

void LogViewerState::clearOldLogs()
{
    if (m_closed)
        return;
    if (m_logFiles.isEmpty()) {
        say(S::current().noLogsFound());
        return;
    }
    struct Cleared
    {
        OldLogCleaner::Result result;
        QDateTime latestModified;
    };
    runInBackground(this,
                    [files = m_logFiles] {
                        Cleared cleared{OldLogCleaner::clearAllButLatest(files), QDateTime()};
                        if (cleared.result.latest)
                            cleared.latestModified = QFileInfo(*cleared.result.latest).lastModified();
                        return cleared;
                    },
                    [this](const Cleared &cleared) {
                        if (m_closed)
                            return;
                        if (!cleared.result.ok()) {
                            say(S::current().errorClearingLogs(cleared.result.error));
                            return;
                        }
                        const QString latest = *cleared.result.latest;
                        m_logFiles = QStringList{latest};
                        m_selectedLogFile = latest;
                        m_hasLogFiles = true;
                        if (cleared.latestModified.isValid())
                            m_modified.insert(latest, cleared.latestModified);
                        Q_EMIT changed();
                        say(S::current().allNonLatestLogsCleared());
                    });
}

QByteArray LogViewerState::manifest() const
{
    return ExportManifest::content(ExportManifest::currentPlatformName(), m_packageInfo, m_deviceInfo);
}

void LogViewerState::exportLogs()
{
    if (m_closed || m_exporting)
        return;
    if (m_logFiles.isEmpty()) {
        say(S::current().noLogFilesAvailable());
        return;
    }
    m_exporting = true;
    Q_EMIT changed();
    runInBackground(this,
                    [files = m_logFiles, manifestText = manifest(), time = Clock::now()] {
                        const LogExport::Result result = LogExport::exportLogs(
                            files, manifestText, Platform::instance().documentsFolder(), time);
                        if (!result.ok())
                            LoggerManager().error(QStringLiteral("导出日志失败: ") + result.error);
                        return result;
                    },
                    [this](const LogExport::Result &result) {
                        m_exporting = false;
                        if (m_closed)
                            return;
                        Q_EMIT changed();
                        Q_EMIT exportFinished(result);
                    });
}

void LogViewerState::loadManifestFacts()
{
    runInBackground(this, [] { return Platform::instance().applicationVersion(); },
                    [this](const Platform::AppVersion &version) {
                        m_packageInfo = version;
                        loadDeviceInfo();
                    });
}

void LogViewerState::loadDeviceInfo()
{
    runInBackground(this, [] { return ExportManifest::withoutPrivateFacts(Platform::instance().deviceInfo()); },
                    [this](const Platform::DeviceFacts &facts) { m_deviceInfo = facts; });
}
