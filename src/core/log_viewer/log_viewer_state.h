#pragma once

#include "core/log_viewer/log_export.h"
#include "core/log_viewer/log_tail.h"
#include "platform/platform.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;

// Where the log viewer's files come from and how long a load may take.
// Unset members are the program's: the last lines read by LogTail, the log
// directory, defaultLoadingTimeoutMsecs.
struct LogViewerSources
{
    // Reads the last lines of a file; runs on a worker.
    using Reader = std::function<LogTail::Result(const QString &path)>;
    // Resolves the log directory; runs on a worker.
    using DirectorySource = std::function<QString()>;
    static constexpr int defaultLoadingTimeoutMsecs = 10000;

    Reader reader;
    DirectorySource directory;
    int loadingTimeoutMsecs = defaultLoadingTimeoutMsecs;
};

// What the log viewer shows and does, without widgets: the daily log files,
// the selected file and its last lines, loading with its time-out, refresh,
// clearing old files, the export and the facts its manifest needs.
//
// GUI thread only. Disk work (listing, reading, deleting, the export, the
// platform's facts) runs on workers; the results come back here. Loads are
// not serialised: every finished load replaces the lines, so the load that
// finishes last decides what is shown.
//
// Files are identified by their paths. Between open() and close() the
// object reports through its signals; after close() every pending result,
// timer and clearing completes without changing the state or saying
// anything (files are still deleted, failures still logged).
class LogViewerState : public QObject
{
    Q_OBJECT

public:
    using Reader = LogViewerSources::Reader;
    using DirectorySource = LogViewerSources::DirectorySource;
    using Sources = LogViewerSources;

    static constexpr int loadingTimeoutMsecs = LogViewerSources::defaultLoadingTimeoutMsecs;

    explicit LogViewerState(Sources sources = Sources(), QObject *parent = nullptr);
    ~LogViewerState() override;

    // Opening: starts obtaining the manifest facts and listing the files;
    // the state is loading until the first load ends.
    void open();
    // Closing: cancels the loading timer; nothing is reported from now on.
    void close();

    const QStringList &logFiles() const { return m_logFiles; }
    // The selected file's path, or an empty text for none.
    const QString &selectedLogFile() const { return m_selectedLogFile; }
    // The selected file's time of last modification as last seen.
    QDateTime selectedLastModified() const { return m_modified.value(m_selectedLogFile); }
    const QStringList &logLines() const { return m_logLines; }
    bool isLoading() const { return m_isLoading; }
    bool hasLogFiles() const { return m_hasLogFiles; }
    bool isExporting() const { return m_exporting; }

    const std::optional<Platform::AppVersion> &packageInfo() const { return m_packageInfo; }
    const std::optional<Platform::DeviceFacts> &deviceInfo() const { return m_deviceInfo; }

    // The user picked a file of the list: select it and load its lines.
    void selectLogFile(const QString &path);
    // The page's Refresh: reloads the selected file, or says it is gone.
    void refresh();
    // The page's Clear Old Logs: deletes every listed file but the latest.
    void clearOldLogs();
    // The page's export: all listed files with manifest() into the documents
    // folder; exportFinished tells how it ended. Ignored while one runs.
    void exportLogs();
    // The manifest an export started now would write: the facts known so far
    // (packageInfo(), deviceInfo()), nothing that identifies the machine.
    QByteArray manifest() const;

Q_SIGNALS:
    // A field changed: redraw.
    void changed();
    // A load replaced the lines (also with the same lines): scroll to the end.
    void linesReplaced();
    // A transient message for the user.
    void message(const QString &text);
    // An export ended, with the written file or the reason it failed.
    void exportFinished(const LogExport::Result &result);

private:
    void loadLogFiles();
    void loadLogFileContent(const QString &path);
    void loadManifestFacts();
    void loadDeviceInfo();
    void say(const QString &text);

    QStringList m_logFiles;
    QString m_selectedLogFile;
    QStringList m_logLines;
    bool m_isLoading = false;
    bool m_hasLogFiles = false;
    QPointer<QTimer> m_loadingTimer;
    std::optional<Platform::AppVersion> m_packageInfo;
    std::optional<Platform::DeviceFacts> m_deviceInfo;

    QHash<QString, QDateTime> m_modified;
    bool m_opened = false;
    bool m_closed = false;
    bool m_exporting = false;
    Reader m_reader;
    DirectorySource m_directory;
    int m_timeoutMsecs;
};

Q_DECLARE_METATYPE(LogExport::Result)
