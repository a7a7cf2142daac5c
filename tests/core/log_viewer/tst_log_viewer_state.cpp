// The log viewer's state without widgets: listing, loading with its
// time-out, the last finished load winning, refresh, clearing, the export,
// and silence after closing.

#include "core/generated/l10n.h"
#include "core/log_viewer/export_manifest.h"
#include "core/log_viewer/log_viewer_state.h"
#include "log_file_fixture.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A reader that holds the read of chosen files until the test lets it go.
struct GatedReader
{
    QString heldName;
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();

    LogViewerState::Reader reader() const
    {
        return [name = heldName, gate = gate](const QString &path) {
            if (path.endsWith(name))
                gate->acquire();
            return LogTail::readLastLines(path);
        };
    }
};

} // namespace

class TestLogViewerState : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogViewerState> m_state;
    std::unique_ptr<QSignalSpy> m_messages;

    QString logs() const { return m_dir->filePath(u"logs"_s); }

    // Today's file (2 lines), yesterday's (1 line), an older one.
    void makeThreeFiles()
    {
        QDir().mkpath(logs());
        makeLogFile(logs(), u"20240506.log"_s, 1, "today 1\ntoday 2\n");
        makeLogFile(logs(), u"20240505.log"_s, 1440, "yesterday\n");
        makeLogFile(logs(), u"20240504.log"_s, 2880, "older\n");
    }

    LogViewerState *openState(LogViewerState::Reader reader = {},
                              int timeoutMsecs = LogViewerState::loadingTimeoutMsecs)
    {
        m_state = std::make_unique<LogViewerState>(
            LogViewerState::Sources{std::move(reader), [folder = logs()] { return folder; }, timeoutMsecs});
        m_messages = std::make_unique<QSignalSpy>(m_state.get(), &LogViewerState::message);
        m_state->open();
        return m_state.get();
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const auto &arguments : *m_messages)
            texts << arguments.at(0).toString();
        return texts;
    }

    QString path(const QString &name) const { return logs() + u'/' + name; }

private Q_SLOTS:
    void initTestCase() { S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s}); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        m_messages.reset();
        m_state.reset();
        m_dir.reset();
    }

    void opensOnTheNewestFile()
    {
        makeThreeFiles();
        LogViewerState *state = openState();
        QVERIFY(state->isLoading());
        QTRY_VERIFY(!state->isLoading());
        QCOMPARE(state->logFiles(), (QStringList{path(u"20240506.log"_s), path(u"20240505.log"_s),
                                                 path(u"20240504.log"_s)}));
        QCOMPARE(state->selectedLogFile(), path(u"20240506.log"_s));
        QCOMPARE(state->logLines(), (QStringList{u"today 1"_s, u"today 2"_s}));
        QVERIFY(state->hasLogFiles());
        QCOMPARE(state->selectedLastModified(), QFileInfo(path(u"20240506.log"_s)).lastModified());
        QVERIFY(messages().isEmpty());
    }

    void noFiles_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("missing folder") << false << QStringList{};
        QTest::newRow("only other files") << true << QStringList{u"A.LOG"_s, u"notes.txt"_s};
    }

    void noFiles()
    {
        QFETCH(bool, folderExists);
        QFETCH(QStringList, names);
        if (folderExists)
            QDir().mkpath(logs());
        for (const QString &name : names)
            makeLogFile(logs(), name, 1, "x\n");
        LogViewerState *state = openState();
        QTRY_VERIFY(!state->isLoading());
        QVERIFY(state->logFiles().isEmpty());
        QVERIFY(!state->hasLogFiles());
        QVERIFY(state->selectedLogFile().isEmpty());
        // Clearing and exporting say there is nothing.
        state->clearOldLogs();
        state->exportLogs();
        QCOMPARE(messages(), (QStringList{u"No log files found"_s, u"No log files available for download"_s}));
    }

    void emptyFileShowsNoLinesAndIsNotBusy()
    {
        QDir().mkpath(logs());
        makeLogFile(logs(), u"20240506.log"_s, 1, QByteArray());
        LogViewerState *state = openState();
        QTRY_VERIFY(!state->isLoading());
        QVERIFY(state->hasLogFiles());
        QVERIFY(state->logLines().isEmpty());
        QVERIFY(messages().isEmpty());
    }

    void unreadableFileKeepsThePreviousLines()
    {
        makeThreeFiles();
        makeLogFile(logs(), u"20240505.log"_s, 1440, "bad \xff byte\n");
        LogViewerState *state = openState();
        QTRY_VERIFY(!state->isLoading());
        state->selectLogFile(path(u"20240505.log"_s));
        QVERIFY(state->isLoading());
        QTRY_VERIFY(!state->isLoading());
        QCOMPARE(messages(), QStringList{u"Loading failed, please check your network or try again later"_s});
        QCOMPARE(state->logLines(), (QStringList{u"today 1"_s, u"today 2"_s}));
        QCOMPARE(state->selectedLogFile(), path(u"20240505.log"_s));
    }

    // While another file's read is held, a later selection finishes first;
    // then the held read finishes and, being last, is what is shown.
    void lastFinishedLoadIsShown()
    {
        makeThreeFiles();
        GatedReader gated{u"20240505.log"_s};
        LogViewerState *state = openState(gated.reader());
        QTRY_VERIFY(!state->isLoading());
        QSignalSpy replaced(state, &LogViewerState::linesReplaced);
        state->selectLogFile(path(u"20240505.log"_s));
        state->selectLogFile(path(u"20240504.log"_s));
        QTRY_COMPARE(replaced.size(), 1);
        QCOMPARE(state->logLines(), QStringList{u"older"_s});
        QVERIFY(!state->isLoading());
        gated.gate->release();
        QTRY_COMPARE(replaced.size(), 2);
        QCOMPARE(state->logLines(), QStringList{u"yesterday"_s});
        QCOMPARE(state->selectedLogFile(), path(u"20240504.log"_s));
        QVERIFY(messages().isEmpty());
    }

    void slowReadTimesOutThenStillReplacesTheLines()
    {
        makeThreeFiles();
        GatedReader gated{u"20240505.log"_s};
        m_state.reset();
        LogViewerState *state = openState(gated.reader(), 200);
        QTRY_VERIFY(!state->isLoading());
        state->selectLogFile(path(u"20240505.log"_s));
        QVERIFY(state->isLoading());
        QTRY_VERIFY(!state->isLoading());
        QCOMPARE(messages(), QStringList{u"Loading timeout, please check your network or try again later"_s});
        QCOMPARE(state->logLines(), (QStringList{u"today 1"_s, u"today 2"_s}));
        gated.gate->release();
        QTRY_COMPARE(state->logLines(), QStringList{u"yesterday"_s});
        QCOMPARE(messages().size(), 1);
    }

    void refresh()
    {
        makeThreeFiles();
        LogViewerState *state = openState();
        QTRY_VERIFY(!state->isLoading());
        makeLogFile(logs(), u"20240506.log"_s, 0, "today 1\ntoday 2\ntoday 3\n");
        state->refresh();
        QTRY_COMPARE(state->logLines().size(), 3);
        QCOMPARE(state->selectedLastModified(), QFileInfo(path(u"20240506.log"_s)).lastModified());
        QFile::remove(path(u"20240506.log"_s));
        state->refresh();
        QTRY_COMPARE(messages(), QStringList{u"Selected log file not found"_s});
        QCOMPARE(state->logLines().size(), 3);
    }

    void clearOldLogs()
    {
        makeThreeFiles();
        LogViewerState *state = openState();
        QTRY_VERIFY(!state->isLoading());
        state->selectLogFile(path(u"20240504.log"_s));
        QTRY_COMPARE(state->logLines(), QStringList{u"older"_s});
        state->clearOldLogs();
        QTRY_COMPARE(messages(), QStringList{u"All non-latest logs have been cleared"_s});
        QCOMPARE(state->logFiles(), QStringList{path(u"20240506.log"_s)});
        QCOMPARE(state->selectedLogFile(), path(u"20240506.log"_s));
        QVERIFY(state->hasLogFiles());
        QCOMPARE(QDir(logs()).entryList(QDir::Files), QStringList{u"20240506.log"_s});
        // The lines stay those shown before; the time is the latest file's.
        QCOMPARE(state->logLines(), QStringList{u"older"_s});
        QCOMPARE(state->selectedLastModified(), QFileInfo(path(u"20240506.log"_s)).lastModified());
    }

    void clearingFailureLeavesTheList()
    {
        makeThreeFiles();
        LogViewerState *state = openState();
        QTRY_VERIFY(!state->isLoading());
        const QStringList before = state->logFiles();
        QFile::remove(path(u"20240504.log"_s));  // its date can no longer be read
        state->clearOldLogs();
        QTRY_COMPARE(messages().size(), 1);
        QVERIFY(messages().at(0).startsWith(u"Error clearing logs "_s));
        QVERIFY(messages().at(0).contains(u"20240504.log"_s));
        QCOMPARE(state->logFiles(), before);
    }

    void clearingDeletesAFileThatIsBeingRead()
    {
        makeThreeFiles();
        // Holds yesterday's file open as the viewer's reader opens it
        // (LogTail, through Platform::openForReading) until the test lets
        // it go, then reads it through that handle.
        auto opened = std::make_shared<QSemaphore>();
        auto gate = std::make_shared<QSemaphore>();
        const auto reader = [opened, gate](const QString &path) {
            if (!path.endsWith(u"20240505.log"_s))
                return LogTail::readLastLines(path);
            LogTail::Result result;
            QFile held(path);
            if (!Platform::instance().openForReading(held, &result.error)) {
                opened->release();
                return result;
            }
            opened->release();
            gate->acquire();
            result.lines = LogTail::splitLines(QString::fromUtf8(held.readAll()));
            result.status = LogTail::Result::Status::ok;
            return result;
        };
        LogViewerState *state = openState(reader);
        // A failure below still lets the read end.
        auto letGo = qScopeGuard([gate] { gate->release(); });
        QTRY_VERIFY(!state->isLoading());
        state->selectLogFile(path(u"20240505.log"_s));
        QVERIFY(opened->tryAcquire(1, 10000));

        state->clearOldLogs();
        QTRY_COMPARE(messages(), QStringList{u"All non-latest logs have been cleared"_s});
        QCOMPARE(state->logFiles(), QStringList{path(u"20240506.log"_s)});
        // The read still gets the file's lines; the file goes once it ends.
        letGo.dismiss();
        gate->release();
        QTRY_COMPARE(state->logLines(), QStringList{u"yesterday"_s});
        QTRY_COMPARE(QDir(logs()).entryList(QDir::Files), QStringList{u"20240506.log"_s});
    }

    void closingDuringALoadOrAClearing()
    {
        makeThreeFiles();
        GatedReader gated{u"20240505.log"_s};
        LogViewerState *state = openState(gated.reader());
        QTRY_VERIFY(!state->isLoading());
        QSignalSpy changed(state, &LogViewerState::changed);
        state->selectLogFile(path(u"20240505.log"_s));
        state->clearOldLogs();
        state->close();
        changed.clear();
        gated.gate->release();
        // The clearing completes: the old files are gone.
        QTRY_COMPARE(QDir(logs()).entryList(QDir::Files), QStringList{u"20240506.log"_s});
        QTest::qWait(300);
        QVERIFY(changed.isEmpty());
        QVERIFY(messages().isEmpty());
        QCOMPARE(state->logFiles().size(), 3);
        // Destroying the state while work runs is safe as well.
        state->refresh();
        m_state.reset();
        QTest::qWait(100);
    }

    void exportWritesTheDaysFileWithTheFacts()
    {
        makeThreeFiles();
        LogViewerState *state = openState();
        QTRY_VERIFY(!state->isLoading());
        QTRY_VERIFY(state->deviceInfo().has_value());
        QVERIFY(state->packageInfo().has_value());
        const QByteArray manifest = state->manifest();
        QVERIFY(manifest.contains("\"Platform\": \"" + ExportManifest::currentPlatformName().toUtf8() + "\""));
        QVERIFY(manifest.contains("\"App Version\": \"" + (state->packageInfo()->version + u'.'
                                                             + state->packageInfo()->buildNumber).toUtf8()));
        QVERIFY(!manifest.contains("installDate"));
        QVERIFY(!manifest.contains("digitalProductId"));

        QSignalSpy finished(state, &LogViewerState::exportFinished);
        state->exportLogs();
        QVERIFY(state->isExporting());
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!state->isExporting());
        const auto result = finished.at(0).at(0).value<LogExport::Result>();
        QVERIFY2(result.ok(), qPrintable(result.error));
        const QString expected = Platform::instance().documentsFolder() + u"/logs."_s
                                 + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".zip"_s;
        QCOMPARE(result.path, QDir::toNativeSeparators(expected));
        QVERIFY(QFileInfo(expected).size() > 0);
    }
};

KESTROVA_TEST_MAIN(TestLogViewerState, QCoreApplication)
#include "tst_log_viewer_state.moc"
