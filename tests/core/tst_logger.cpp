// The log manager against real files in a temporary home, with the clock put
// on chosen days.

#include "core/clock.h"
#include "core/logger/log_formatter.h"
#include "core/logger/log_retention.h"
#include "core/logger/logger_manager.h"
#include "support/stdout_capture.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

qint64 localMsecs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
}

void setClock(qint64 msecs)
{
    Clock::setSourceForTesting([msecs] { return msecs; });
}

QString logDirectory()
{
    return logFolder();
}

QByteArray readDayFile(const QString &day)
{
    QFile file(logDirectory() + u'/' + day + u".log"_s);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

#ifdef Q_OS_UNIX
// The reading end of a pipe or FIFO, read without waiting.
class PipeReader
{
public:
    ~PipeReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void open(int fd)
    {
        m_fd = fd;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Reads what has been put through so far.
    QByteArray &drain()
    {
        char buffer[65536];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            m_read.append(buffer, n);
        return m_read;
    }
    // Reads until what was read satisfies `done`, for up to `timeoutMs`.
    bool drainUntil(const std::function<bool(const QByteArray &)> &done, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done(drain())) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QThread::msleep(1);
        }
        return true;
    }

private:
    int m_fd = -1;
    QByteArray m_read;
};

// The day's file as a FIFO that nobody reads yet: the writer blocks opening
// it, as on a stalled device, until release() opens the reading end.
class StalledDayFile : public PipeReader
{
public:
    explicit StalledDayFile(const QString &day)
        : m_path(logDirectory() + u'/' + day + u".log"_s)
    {
        // A write after the reader has gone fails instead of ending the test.
        std::signal(SIGPIPE, SIG_IGN);
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~StalledDayFile()
    {
        // The writer goes back to a plain file before the reading end closes.
        ::unlink(QFile::encodeName(m_path).constData());
        LoggerManager().reopenDayFile();
        if (isOpen())
            LoggerManager().flush();
    }
    bool made() const { return m_made; }

    void release() { open(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK)); }

private:
    QString m_path;
    bool m_made = false;
};

// Standard output pointed at a pipe that nobody reads until drain() is
// called. While it lives, nothing but the logger may write to standard
// output (a test's own messages would wait for the pipe): check afterwards.
class UnreadStandardOutput : public PipeReader
{
public:
    UnreadStandardOutput()
    {
        std::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        open(ends[0]);
    }
    ~UnreadStandardOutput()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
        }
    }
    bool made() const { return m_saved >= 0; }

private:
    int m_saved = -1;
};
#endif

// Median of durations.
qint64 median(std::vector<qint64> values)
{
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The count of the warning that writing resumed, or -1 without one.
int unwrittenCount(const QByteArray &log)
{
    static const QRegularExpression notice(u"\n⚠️ 日志文件恢复写入，未写入的条目数: (\\d+)\n"_s);
    const QRegularExpressionMatch m = notice.match(QString::fromUtf8(log));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::setSourceForTesting({}); }

    // Must stay first: it sees the manager's first use in this process.
    void firstUseCreatesFolderAndDayFile()
    {
        QVERIFY(!QDir(logDirectory()).entryList(QDir::Files).contains(u"20240506.log"_s));
        setClock(localMsecs(2024, 5, 6, 9, 0, 0, 0));
        LoggerManager logger;  // first use: sweep and the day's file, nothing logged
        QTRY_VERIFY(QFile::exists(logDirectory() + u"/20240506.log"_s));
        QCOMPARE(readDayFile(u"20240506"_s), QByteArray());
    }

    void entryLayout()
    {
        setClock(localMsecs(2024, 5, 6, 9, 15, 2, 47));
        const QByteArray before = readDayFile(u"20240506"_s);
        const int callLine = __LINE__ + 1;
        LoggerManager().info(u"设备离线: 192.168.1.20"_s);
        LoggerManager().warning(u"first line\nsecond line"_s);
        LoggerManager().error(u""_s);
        LoggerManager().flush();

        const QByteArray added = readDayFile(u"20240506"_s).mid(before.size());
        const QList<QByteArray> lines = added.split('\n');
        const QByteArray caller = "#1   TestLogger::entryLayout (tests/core/tst_logger.cpp:"
                                  + QByteArray::number(callLine) + ")";
        QVERIFY2(lines.value(0).startsWith("#0   LoggerManager::info (src/core/logger/logger_manager.cpp:"),
                 lines.value(0));
        QCOMPARE(lines.value(1), caller);
        QCOMPARE(lines.value(2), QByteArray("2024-05-06 09:15:02.047"));
        QCOMPARE(lines.value(3), u"💡 设备离线: 192.168.1.20"_s.toUtf8());

        QVERIFY(lines.value(4).startsWith("#0   LoggerManager::warning (src/core/logger/logger_manager.cpp:"));
        QVERIFY(lines.value(5).startsWith("#1   TestLogger::entryLayout (tests/core/tst_logger.cpp:"));
        QCOMPARE(lines.value(6), QByteArray("2024-05-06 09:15:02.047"));
        QCOMPARE(lines.value(7), u"\u26A0\uFE0F first line"_s.toUtf8());
        QCOMPARE(lines.value(8), u"\u26A0\uFE0F second line"_s.toUtf8());

        QVERIFY(lines.value(9).startsWith("#0   LoggerManager::error ("));
        QCOMPARE(lines.value(11), QByteArray("2024-05-06 09:15:02.047"));
        // An empty message still gives one line: the mark and a blank.
        QCOMPARE(lines.value(12), u"⛔ "_s.toUtf8());
        // The entry's last line ends in a line feed too.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines.last(), QByteArray());
    }

    void echoesToStandardOutputAndDropsDebug()
    {
        setClock(localMsecs(2024, 5, 6, 10, 0, 0, 0));
        LoggerManager().flush();
        const QByteArray before = readDayFile(u"20240506"_s);
        StdoutCapture capture;
        LoggerManager().debug(u"details nobody reads"_s);
        LoggerManager().flush();
        QCOMPARE(capture.text(), QByteArray());
        QCOMPARE(readDayFile(u"20240506"_s), before);

        LoggerManager().info(u"visible"_s);
        LoggerManager().flush();
        const QByteArray echoed = capture.text();
        QVERIFY(echoed.endsWith("2024-05-06 10:00:00.000\n" + u"💡 visible\n"_s.toUtf8()));
        QVERIFY(readDayFile(u"20240506"_s).endsWith(echoed));
    }

    // What came from outside is written so that it cannot steer a terminal
    // or a viewer: every control character but the line feed, the line
    // separators and the bidirectional controls are escaped visibly, in the
    // file and on standard output alike.
    void outsideTextIsEscaped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("written");  // the message line(s) after the mark and blank

        QTest::newRow("terminal control") << u"发现设备: Evil\u001b[2J\rR1 (10.0.0.3)"_s
                                          << u"发现设备: Evil\\x1b[2J\\rR1 (10.0.0.3)"_s.toUtf8();
        QTest::newRow("other C0, DEL and tab") << u"a\u0000b\u0007c\u0008d\u007fe\tf\u000bg\u000ch"_s
                                               << QByteArray("a\\x00b\\x07c\\x08d\\x7fe\\tf\\x0bg\\x0ch");
        QTest::newRow("C1 controls") << u"x\u0085y\u009bz\u0080"_s << QByteArray("x\\x85y\\x9bz\\x80");
        QTest::newRow("line separators") << u"one\u2028two\u2029three"_s
                                         << QByteArray("one\\u2028two\\u2029three");
        QTest::newRow("bidirectional controls")
            << u"report\u202Efdp.exe \u202A\u202B\u202C\u202D \u2066\u2067\u2068\u2069 \u200E\u200F\u061C"_s
            << QByteArray("report\\u202efdp.exe \\u202a\\u202b\\u202c\\u202d \\u2066\\u2067\\u2068\\u2069 "
                          "\\u200e\\u200f\\u061c");
        // The line feed stays the line break: each line gets its own mark.
        QTest::newRow("line feed kept") << u"first\n\r\u001b[1Afake"_s
                                        << u"first\n\U0001F4A1 \\r\\x1b[1Afake"_s.toUtf8();
        // Everything else is as it was: text, emoji presentation, paths.
        QTest::newRow("plain text unchanged")
            << u"文件已保存到: C:/Users/me/Downloads\\BrontaviDownload\\a.traj \u26A0\uFE0F \u200D"_s
            << u"文件已保存到: C:/Users/me/Downloads\\BrontaviDownload\\a.traj \u26A0\uFE0F \u200D"_s.toUtf8();
    }

    void outsideTextIsEscaped()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, written);
        setClock(localMsecs(2024, 5, 6, 11, 0, 0, 0));
        LoggerManager().flush();
        const QByteArray before = readDayFile(u"20240506"_s);
        StdoutCapture capture;
        LoggerManager().info(message);
        LoggerManager().flush();

        const QByteArray expected = "2024-05-06 11:00:00.000\n" + u"💡 "_s.toUtf8() + written + '\n';
        const QByteArray added = readDayFile(u"20240506"_s).mid(before.size());
        QVERIFY2(added.endsWith(expected), added.constData());
        QVERIFY(capture.text().endsWith(expected));
        // No control byte but the line feeds reached either.
        for (const QByteArray &out : {added, capture.text()}) {
            for (const char c : out)
                QVERIFY2(uchar(c) >= 0x20 || c == '\n', out.constData());
            QVERIFY(!out.contains("\xC2\x85") && !out.contains("\xE2\x80\xAE") && !out.contains("\xE2\x80\xA8"));
        }
    }

    // The program's own console lines that are not entries are escaped too.
    void printedLinesAreEscaped()
    {
        StdoutCapture capture;
        LoggerManager().print(u"topic CobotClient/\u001b]0;owned\u0007 \u202Eabc"_s);
        LoggerManager().flush();
        QCOMPARE(capture.text(), QByteArray("topic CobotClient/\\x1b]0;owned\\x07 \\u202eabc\n"));
    }

    void firstEntryAfterMidnightOpensNewDayFile()
    {
        setClock(localMsecs(2024, 6, 30, 23, 59, 59, 900));
        LoggerManager().info(u"before midnight"_s);
        setClock(localMsecs(2024, 7, 1, 0, 0, 0, 100));
        LoggerManager().info(u"after midnight"_s);
        LoggerManager().flush();

        const QByteArray oldDay = readDayFile(u"20240630"_s);
        const QByteArray newDay = readDayFile(u"20240701"_s);
        QVERIFY(oldDay.endsWith(u"💡 before midnight\n"_s.toUtf8()));
        QVERIFY(!oldDay.contains("after midnight"));
        QVERIFY(newDay.startsWith("#0   LoggerManager::info"));
        QVERIFY(newDay.endsWith(u"💡 after midnight\n"_s.toUtf8()));
        QVERIFY(!newDay.contains("before midnight"));
    }

    void largeBurstsKeepOrderAcrossDays()
    {
        // More than a queue chunk of entries on one day, a day change in the
        // middle of a burst, then the first day again (the clock was set back).
        StdoutCapture quiet;  // 12,020 echoed entries need not fill the test log
        const auto logRange = [](int from, int to) {
            for (int i = from; i < to; ++i)
                LoggerManager().info(u"entry %1 ......................................................"_s.arg(i));
        };
        setClock(localMsecs(2025, 3, 1, 23, 59, 59, 0));
        logRange(0, 12000);
        setClock(localMsecs(2025, 3, 2, 0, 0, 1, 0));
        logRange(12000, 12010);
        setClock(localMsecs(2025, 3, 1, 23, 59, 59, 500));
        logRange(12010, 12020);
        LoggerManager().flush();

        const auto numbers = [](const QByteArray &text) {
            QList<int> found;
            for (const QByteArray &line : text.split('\n')) {
                if (line.contains(" entry "))
                    found << line.split(' ').value(2).toInt();
            }
            return found;
        };
        QList<int> first, second;
        for (int i = 0; i < 12000; ++i)
            first << i;
        for (int i = 12010; i < 12020; ++i)
            first << i;
        for (int i = 12000; i < 12010; ++i)
            second << i;
        QCOMPARE(numbers(readDayFile(u"20250301"_s)), first);
        QCOMPARE(numbers(readDayFile(u"20250302"_s)), second);
    }

    void twoRunsAppendToOneDayFile()
    {
        // Two separate processes on the same day, each logging one entry and
        // exiting normally: both entries survive, each on lines of its own.
        const QString day = QDate::currentDate().toString(u"yyyyMMdd"_s);
        const QByteArray before = readDayFile(day);
        for (const QString &text : {u"first run"_s, u"second run"_s}) {
            QProcess run;
            run.start(QStringLiteral(KESTROVA_LOG_ONCE), {text});
            QVERIFY(run.waitForFinished(30000));
            QCOMPARE(run.exitCode(), 0);
        }
        const QByteArray added = readDayFile(day).mid(before.size());
        const QList<QByteArray> lines = added.split('\n');
        QCOMPARE(lines.size(), 9);
        QVERIFY(lines.at(0).startsWith("#0   LoggerManager::info"));
        QCOMPARE(lines.at(3), u"💡 first run"_s.toUtf8());
        QVERIFY(lines.at(4).startsWith("#0   LoggerManager::info"));
        QCOMPARE(lines.at(7), u"💡 second run"_s.toUtf8());
    }

    void runThatLoggedOnWorkerThreadsEnds()
    {
        // The threads that logged (and the retention sweep's worker) end
        // before the process; the process still ends at once, with its
        // entries written.
        const QString day = QDate::currentDate().toString(u"yyyyMMdd"_s);
        const QByteArray before = readDayFile(day);
        QProcess run;
        run.start(QStringLiteral(KESTROVA_LOG_ONCE), {u"worker run"_s, u"--workers"_s});
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        const QByteArray added = readDayFile(day).mid(before.size());
        QVERIFY2(added.contains(u"💡 worker run\n"_s.toUtf8()), added.constData());
        QVERIFY2(added.contains(u"💡 worker run (pool)\n"_s.toUtf8()), added.constData());
        QVERIFY2(added.contains(u"💡 worker run (thread)\n"_s.toUtf8()), added.constData());
    }

    void logDirectoryPathIsStableAndRecreated()
    {
        const QString first = LoggerManager().getLogDirectoryPath().result();
        QVERIFY(first.endsWith(u"/logs"_s));
        QVERIFY(QDir(first).exists());

        // Someone removes the folder; asking again brings it back.
        const QString moved = first + u"-moved"_s;
        QVERIFY(QDir().rename(first, moved));
        QCOMPARE(LoggerManager().getLogDirectoryPath().result(), first);
        QVERIFY(QDir(first).exists());
        QDir(first).removeRecursively();
        QVERIFY(QDir().rename(moved, first));
    }

    void getDateTime_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime invalid;
        QTest::newRow("basic date") << u"20240102"_s << QDateTime(QDate(2024, 1, 2), QTime(0, 0));
        QTest::newRow("extended date") << u"2024-01-02"_s << QDateTime(QDate(2024, 1, 2), QTime(0, 0));
        QTest::newRow("with time") << u"20240102T101112"_s << QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12));
        QTest::newRow("extended with blank and fraction")
            << u"2024-01-02 10:11:12.5"_s << QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12, 500));
        QTest::newRow("utc") << u"2024-01-02T10:00:00Z"_s
                             << QDateTime(QDate(2024, 1, 2), QTime(10, 0), QTimeZone::utc()).toLocalTime();
        QTest::newRow("offset") << u"2024-01-02T10:00+0800"_s
                                << QDateTime(QDate(2024, 1, 2), QTime(2, 0), QTimeZone::utc()).toLocalTime();
        QTest::newRow("notes") << u"notes"_s << invalid;
        QTest::newRow("mixed forms") << u"2024-0102"_s << invalid;
        QTest::newRow("impossible date") << u"20241340"_s << invalid;
        QTest::newRow("too short") << u"2024010"_s << invalid;
        QTest::newRow("trailing text") << u"20240102-backup"_s << invalid;
    }

    void getDateTime()
    {
        QFETCH(QString, stem);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = LogRetention::getDateTime(stem);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void sweepKeepsSevenDays()
    {
        const QString dir = logDirectory();
        const QStringList names{u"20240102.log"_s, u"20240103.log"_s, u"notes.txt"_s,
                                u"2024-01-01.log"_s, u"20240201.log"_s, u"20231231"_s,
                                u"20240101.log.log"_s, u"2024.log0101.log"_s};
        for (const QString &name : names) {
            QFile file(dir + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x\n");
        }
        setClock(localMsecs(2024, 1, 10, 10, 0, 0, 0));
        StdoutCapture capture;
        LoggerManager().deleteLogsOfBefore7Day().waitForFinished();
        LoggerManager().flush();  // its lines go through the echo's thread

        const QStringList left = QDir(dir).entryList(QDir::Files);
        QVERIFY(!left.contains(u"20240102.log"_s));   // 8 days old
        QVERIFY(left.contains(u"20240103.log"_s));    // 7 days old
        QVERIFY(left.contains(u"notes.txt"_s));       // not a date
        QVERIFY(!left.contains(u"2024-01-01.log"_s)); // extended form
        QVERIFY(left.contains(u"20240201.log"_s));    // in the future
        QVERIFY(!left.contains(u"20231231"_s));       // a date without ".log" counts too
        // Only the ending ".log" is taken off the name.
        QVERIFY(left.contains(u"20240101.log.log"_s));
        QVERIFY(left.contains(u"2024.log0101.log"_s));
        QVERIFY(capture.text().contains(
            "deleteLogsOfBefore7Day logDate:2024-01-02 00:00:00.000, currentDate:2024-01-10 10:00:00.000, difference:8\n"));
    }

    void stalledFileDelaysNeitherEchoNorRestart()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a FIFO");
#else
        setClock(localMsecs(2024, 8, 1, 8, 0, 0, 0));
        StalledDayFile stalled(u"20240801"_s);
        QVERIFY(stalled.made());
        StdoutCapture capture;
        LoggerManager().reopenDayFile();  // the writer is stuck opening the FIFO
        LoggerManager().info(u"while the file is stalled"_s);
        // On the console within moments, although the writer cannot go on.
        QTRY_VERIFY(capture.shown().endsWith(u"💡 while the file is stalled\n"_s.toUtf8()));

        // Starting the file anew neither waits for the stuck writer nor
        // starts a second one beside it (this call would hang otherwise).
        LoggerManager().reopenDayFile();
        LoggerManager().warning(u"after starting anew"_s);
        QTRY_VERIFY(capture.shown().endsWith(u"\u26A0\uFE0F after starting anew\n"_s.toUtf8()));

        // Once the device moves again, both entries reach the file, in order.
        stalled.release();
        QTRY_VERIFY(stalled.drain().contains(u"after starting anew"_s.toUtf8()));
        QVERIFY(stalled.drain().indexOf(u"while the file is stalled"_s.toUtf8())
                < stalled.drain().indexOf(u"after starting anew"_s.toUtf8()));
        QCOMPARE(unwrittenCount(stalled.drain()), -1);
#endif
    }

    void entriesBeyondTheQueueBoundAreCounted()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a FIFO");
#else
        setClock(localMsecs(2024, 8, 2, 8, 0, 0, 0));
        StalledDayFile stalled(u"20240802"_s);
        QVERIFY(stalled.made());
        // The echo of about 100 MB need not fill the test log; it is written
        // on a thread of its own, so the capture lasts until the end.
        StdoutCapture quiet;
        LoggerManager().reopenDayFile();
        // About 100 MB while the writer is stuck: the queue takes 64 MiB.
        const QString padding(2000, u'.');
        for (int i = 0; i < 50000; ++i)
            LoggerManager().info(u"queued %1 "_s.arg(i) + padding);
        stalled.release();
        // Once the queue has drained, the next entry is written again.
        // (The warning ends what the writer has to write.)
        QVERIFY(stalled.drainUntil(
            [](const QByteArray &read) {
                return read.endsWith('\n') && read.right(300).contains(u"日志文件恢复写入"_s.toUtf8());
            },
            60000));
        LoggerManager().info(u"after the stall"_s);
        QVERIFY(stalled.drainUntil([](const QByteArray &read) { return read.endsWith(u"💡 after the stall\n"_s.toUtf8()); },
                                   60000));
        LoggerManager().flush();  // the rest of the echo into the capture

        const QByteArray &written = stalled.drain();
        const int kept = int(written.count(u"💡 queued "_s.toUtf8()));
        const int lost = unwrittenCount(written);
        QVERIFY2(lost > 0, written.left(2000).constData());
        QCOMPARE(kept + lost, 50000);
        // The warning stands where the entries are missing: after the last
        // one the queue took, before the next one written.
        const qsizetype notice = written.indexOf(u"日志文件恢复写入"_s.toUtf8());
        QVERIFY(written.lastIndexOf(u"💡 queued "_s.toUtf8()) < notice);
        QVERIFY(notice < written.indexOf(u"💡 after the stall"_s.toUtf8()));
#endif
    }

    void standardOutputNobodyReadsHoldsNoCallBack()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a pipe as standard output");
#else
        // 100,000 entries are about 20 MB of echo; a pipe holds 64 KiB.
        constexpr int count = 100000;
        setClock(localMsecs(2024, 11, 1, 8, 0, 0, 0));
        const auto logTimed = [](const QString &text, std::vector<qint64> &ns) {
            ns.reserve(count);
            for (int i = 0; i < count; ++i) {
                const auto start = std::chrono::steady_clock::now();
                LoggerManager().info(text + QString::number(i));
                ns.push_back((std::chrono::steady_clock::now() - start).count());
            }
        };

        // The normal cost: the same calls with a standard output that takes
        // everything at once.
        std::vector<qint64> reference;
        {
            StdoutCapture taken;
            logTimed(u"taken "_s, reference);
            LoggerManager().flush();
        }

        // Nothing here may print through QtTest while standard output is the
        // unread pipe; the checks come once it is restored.
        std::vector<qint64> unread;
        bool finished = false;
        QByteArray echoed;
        bool echoResumed = false;
        {
            UnreadStandardOutput output;
            QVERIFY(output.made());
            // On a thread of its own, so that a call that waits for the
            // reader fails the test (after a minute, far beyond the few
            // hundred milliseconds the calls take) rather than hanging it.
            std::atomic<bool> done{false};
            std::thread caller([&] {
                logTimed(u"unread "_s, unread);
                done = true;
            });
            finished = QTest::qWaitFor([&] { return done.load(); }, 60000);
            while (!done) {
                output.drain();
                QThread::msleep(1);
            }
            caller.join();
            // Every entry reaches the file; the echo is given up on.
            LoggerManager().flush();
            // Once the pipe is read, the echo goes on and says what it left out.
            echoResumed = output.drainUntil(
                [](const QByteArray &read) {
                    return read.endsWith('\n') && read.right(300).contains(u"标准输出恢复写入"_s.toUtf8());
                },
                60000);
            echoed = output.drain();
        }
        QVERIFY2(finished, "a logging call waited for standard output");

        // A call costs what it costs with a standard output that takes
        // everything. Medians, with a generous margin: a busy machine moves
        // single calls, not the middle of 100,000; a call that waits for
        // the pipe would not return at all.
        const qint64 normal = median(reference);
        const qint64 withUnread = median(unread);
        QVERIFY2(withUnread <= 4 * normal + 1000,
                 qPrintable(u"median %1 ns against %2 ns"_s.arg(withUnread).arg(normal)));

        int inFile = 0;
        int next = 0;
        bool inOrder = true;
        const QByteArray file = readDayFile(u"20241101"_s);
        for (const QByteArray &line : file.split('\n')) {
            if (line.startsWith(u"💡 unread "_s.toUtf8())) {
                inOrder = inOrder && line.mid(qsizetype(strlen("💡 unread "))).toInt() == next;
                ++next;
                ++inFile;
            }
        }
        QCOMPARE(inFile, count);
        QVERIFY(inOrder);
        QCOMPARE(unwrittenCount(file), -1);

        // The echo: what it showed and what it said it left out are all
        // lines of the entries (four each), the warning's own four aside.
        QVERIFY(echoResumed);
        static const QRegularExpression notice(u"\n\u26A0\uFE0F 标准输出恢复写入，未输出的行数: (\\d+)\n"_s);
        const QRegularExpressionMatch told = notice.match(QString::fromUtf8(echoed));
        QVERIFY(told.hasMatch());
        const qint64 notShown = told.captured(1).toLongLong();
        QVERIFY(notShown > 0);
        QCOMPARE(echoed.count('\n') - 4 + notShown, qint64(count) * 4);
        QVERIFY(echoed.startsWith("#0   LoggerManager::info ("));
#endif
    }

    void fullDeviceIsReportedOnceAndWritingResumes()
    {
#ifndef Q_OS_LINUX
        QSKIP("needs Linux to mount a small tmpfs");
#else
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs over the log folder");
        setClock(localMsecs(2024, 9, 1, 8, 0, 0, 0));
        const QString dir = logDirectory();
        const QString path = dir + u"/20240901.log"_s;
        if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"kestrova-test"_s, dir}) != 0)
            QSKIP("could not mount a tmpfs");
        const auto unmount = qScopeGuard([dir] {
            // Lazily: the writer still holds the day's file open in it.
            QProcess::execute(u"umount"_s, {u"-l"_s, dir});
            LoggerManager().reopenDayFile();
            LoggerManager().flush();
        });
        StdoutCapture errors(stderr);
        StdoutCapture quiet;
        LoggerManager().reopenDayFile();
        LoggerManager().info(u"before the disk is full"_s);
        LoggerManager().flush();

        // Everything else the device can hold goes to a filler file.
        QFile filler(dir + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }

        // The rest of the day file's first page takes a few entries; one is
        // cut short, the others fail. Each batch retries, one report in all.
        const int total = 60;
        const QString padding(150, u'.');
        for (int i = 0; i < total; ++i) {
            LoggerManager().info(u"while full %1 "_s.arg(i) + padding);
            LoggerManager().flush();
        }
        const QByteArray reason = "cannot write the log file " + path.toUtf8() + ": No space left on device\n";
        QCOMPARE(errors.text().count(reason), 1);

        filler.close();
        QVERIFY(filler.remove());
        LoggerManager().info(u"room was made"_s);
        LoggerManager().flush();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        int kept = 0;
        for (const QByteArray &line : log.split('\n'))
            kept += line.startsWith(u"💡 while full "_s.toUtf8()) && line.endsWith(padding.toUtf8());
        const int lost = unwrittenCount(log);
        QVERIFY2(kept > 0 && lost > 0, log.constData());
        QCOMPARE(kept + lost, total);
        // The entry cut short is ended before the warning starts its own line.
        QVERIFY(log.contains("\n#0   FileOutput::writeResumeNotice ("));
        for (const QByteArray &line : log.split('\n'))
            QVERIFY2(line.indexOf("#0   ") <= 0, line.constData());
        QVERIFY(log.endsWith(u"💡 room was made\n"_s.toUtf8()));
        QVERIFY(errors.text().contains("kestrova: writing the log file " + path.toUtf8() + " again; "
                                       + QByteArray::number(lost) + " entries were not written\n"));
#endif
    }

    void unwritableFolderIsReportedWithPathAndReason()
    {
        // The log folder is a plain file: neither the folder nor the day's
        // file can be made. Each is told once, with the path and the reason.
        setClock(localMsecs(2024, 10, 1, 8, 0, 0, 0));
        const QString dir = logDirectory();
        const QString moved = dir + u"-aside"_s;
        QVERIFY(QDir().rename(dir, moved));
        const auto restore = qScopeGuard([&] {
            QFile::remove(dir);
            QDir().rename(moved, dir);
            LoggerManager().reopenDayFile();
            LoggerManager().flush();
        });
        {
            QFile blocker(dir);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        StdoutCapture errors(stderr);
        LoggerManager().reopenDayFile();
        LoggerManager().info(u"nowhere to go 1"_s);
        LoggerManager().flush();
        LoggerManager().info(u"nowhere to go 2"_s);
        LoggerManager().flush();
        const QByteArray text = errors.text();
        QCOMPARE(text.count("kestrova: createDirectory error: " + dir.toUtf8() + ": "), 1);
        QCOMPARE(text.count("kestrova: cannot open the log file " + dir.toUtf8() + "/20241001.log: "), 1);
    }

    void qualifiedFunctionName_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("member") << QByteArray("void DeviceManager::_removeDevice(const QString&)")
                                << QByteArray("DeviceManager::_removeDevice");
        QTest::newRow("template return")
            << QByteArray("std::pair<int, int> A::b<std::vector<int> >(int) const") << QByteArray("A::b<std::vector<int> >");
        QTest::newRow("lambda") << QByteArray("HomeScreen::pageEntered()::<lambda()>")
                                << QByteArray("HomeScreen::pageEntered");
        QTest::newRow("pointer return") << QByteArray("const char* f()") << QByteArray("f");
        QTest::newRow("call operator") << QByteArray("void Foo::operator()(int)") << QByteArray("Foo::operator()");
        QTest::newRow("free function") << QByteArray("int main(int, char**)") << QByteArray("main");
    }

    void qualifiedFunctionName()
    {
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, name);
        QCOMPARE(LogFormatter::qualifiedFunctionName(signature.constData()), name);
    }
};

KESTROVA_TEST_MAIN(TestLogger, QCoreApplication)
#include "tst_logger.moc"
