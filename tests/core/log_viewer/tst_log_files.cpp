// The daily files of a folder, the date rule that finds the latest one, and
// clearing all but the latest.

#include "core/log_viewer/log_files.h"
#include "core/log_viewer/old_log_cleaner.h"
#include "log_file_fixture.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QStringList names(const QList<LogFiles::Entry> &entries)
{
    QStringList result;
    for (const auto &entry : entries)
        result << LogFiles::baseName(entry.path);
    return result;
}

} // namespace

class TestLogFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listing_data()
    {
        QTest::addColumn<QStringList>("files");  // "name:minutesAgo"
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first by modification time")
            << QStringList{u"20240504.log:30"_s, u"20240506.log:1"_s, u"20240505.log:10"_s}
            << QStringList{u"20240506.log"_s, u"20240505.log"_s, u"20240504.log"_s};
        QTest::newRow("time decides, not the name")
            << QStringList{u"20240501.log:1"_s, u"20240506.log:5"_s}
            << QStringList{u"20240501.log"_s, u"20240506.log"_s};
        QTest::newRow("only lower-case .log files")
            << QStringList{u"A.LOG:1"_s, u"b.Log:1"_s, u"notes.txt:1"_s, u"c.log.bak:1"_s, u"d.log:2"_s}
            << QStringList{u"d.log"_s};
        QTest::newRow("no .log files") << QStringList{u"A.LOG:1"_s, u"notes.txt:1"_s} << QStringList{};
        QTest::newRow("empty folder") << QStringList{} << QStringList{};
    }

    void listing()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        for (const QString &file : files)
            makeLogFile(dir.path(), file.section(u':', 0, 0), file.section(u':', 1).toInt());
        // Folders are not files, whatever their name; nor is anything below.
        QDir(dir.path()).mkpath(u"old.log/inner.log"_s);
        makeLogFile(dir.path() + u"/old.log"_s, u"deep.log"_s, 0);
        QCOMPARE(names(LogFiles::list(dir.path())), expected);
    }

    void missingFolderListsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(LogFiles::list(dir.filePath(u"logs"_s)).isEmpty());
        QVERIFY(LogFiles::list(QString()).isEmpty());
    }

    void fileDate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("expected");  // invalid: the modification time
        QTest::newRow("daily file: modification time") << u"20240506.log"_s << QDateTime();
        QTest::newRow("log_ date name") << u"log_20240506.txt"_s << QDate(2024, 5, 6).startOfDay();
        QTest::newRow("log_ date inside a longer name") << u"app-log_20231231.txt.log"_s
                                                         << QDate(2023, 12, 31).startOfDay();
        QTest::newRow("not a date: modification time") << u"log_20241399.txt"_s << QDateTime();
        QTest::newRow("seven digits: modification time") << u"log_2024050.txt"_s << QDateTime();
    }

    void fileDate()
    {
        QFETCH(QString, name);
        QFETCH(QDateTime, expected);
        QTemporaryDir dir;
        const QString path = makeLogFile(dir.path(), name, 90);
        const std::optional<QDateTime> date = LogFiles::fileDate(path);
        QVERIFY(date);
        QCOMPARE(*date, expected.isValid() ? expected : QFileInfo(path).lastModified());
    }

    void findLatest()
    {
        QTemporaryDir dir;
        const QString old = makeLogFile(dir.path(), u"20240504.log"_s, 60);
        const QString today = makeLogFile(dir.path(), u"20240506.log"_s, 1);
        const QString dated = makeLogFile(dir.path(), u"log_20990101.txt"_s, 500);
        QCOMPARE(LogFiles::findLatest({old, today}), today);
        QCOMPARE(LogFiles::findLatest({today, old, dated}), dated);
        QCOMPARE(LogFiles::findLatest({}), std::nullopt);
        // Equal dates: the earlier entry of the list wins.
        const QString twin = makeLogFile(dir.path(), u"twin.log"_s, 1);
        {
            QFile file(twin);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QFileInfo(today).lastModified(), QFileDevice::FileModificationTime));
        }
        QCOMPARE(LogFiles::findLatest({twin, today}), twin);
        QCOMPARE(LogFiles::findLatest({today, twin}), today);
        // A vanished file: no answer, and a reason.
        QString error;
        QCOMPARE(LogFiles::findLatest({today, dir.filePath(u"gone.log"_s)}, &error), std::nullopt);
        QVERIFY(error.contains(u"gone.log"_s));
    }

    void clearingKeepsOnlyTheLatest_data()
    {
        QTest::addColumn<QStringList>("files");  // newest first, as the viewer lists them
        QTest::addColumn<QString>("kept");
        QTest::newRow("today and two older ones")
            << QStringList{u"20240506.log:1"_s, u"20240505.log:1440"_s, u"20240504.log:2880"_s} << u"20240506.log"_s;
        QTest::newRow("a single file") << QStringList{u"20240506.log:1"_s} << u"20240506.log"_s;
    }

    void clearingKeepsOnlyTheLatest()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        QStringList paths;
        for (const QString &file : files)
            paths << makeLogFile(dir.path(), file.section(u':', 0, 0), file.section(u':', 1).toInt(), "today\n");
        const OldLogCleaner::Result result = OldLogCleaner::clearAllButLatest(paths);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.latest, dir.filePath(kept));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{kept});
        QCOMPARE(result.deleted.size(), files.size() - 1);
        QFile latest(dir.filePath(kept));
        QVERIFY(latest.open(QIODevice::ReadOnly));
        QCOMPARE(latest.readAll(), "today\n"_ba);
    }

    void vanishedFiles()
    {
        QTemporaryDir dir;
        const QString today = makeLogFile(dir.path(), u"20240506.log"_s, 1);
        const QString gone = dir.filePath(u"20240501.log"_s);
        const QString old = makeLogFile(dir.path(), u"20240504.log"_s, 100);
        // A listed file that has vanished has no date: the latest file cannot
        // be determined, nothing is deleted and the run reports it.
        OldLogCleaner::Result result = OldLogCleaner::clearAllButLatest({today, old, gone});
        QVERIFY(!result.ok());
        QVERIFY(QFile::exists(old));
        result = OldLogCleaner::clearAllButLatest({today, old});
        QVERIFY(result.ok());
        QVERIFY(!QFile::exists(old));
        QVERIFY(OldLogCleaner::clearAllButLatest({}).ok());
    }

    // A file that cannot be deleted keeps its content (releasing it does not
    // truncate it), the run stops there and reports why.
    void fileThatCannotBeDeleted()
    {
        QTemporaryDir dir;
        const QString today = makeLogFile(dir.path(), u"20240506.log"_s, 1);
        const QString stuck = makeLogFile(dir.path(), u"20240505.log"_s, 1440, "keep me\n");
        const QString later = makeLogFile(dir.path(), u"20240504.log"_s, 2880);
#ifdef Q_OS_WIN
        // Windows refuses to delete a file that another handle holds open
        // without sharing deletion, as Qt opens files.
        QFile holder(stuck);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        const OldLogCleaner::Result result = OldLogCleaner::clearAllButLatest({today, stuck, later});
        holder.close();
#else
        // Root may delete from a read-only folder; an immutable file it may not.
        const bool root = geteuid() == 0;
        if (root) {
            if (QProcess::execute(u"chattr"_s, {u"+i"_s, stuck}) != 0)
                QSKIP("chattr +i is not available on this file system");
        } else {
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        }
        const OldLogCleaner::Result result = OldLogCleaner::clearAllButLatest({today, stuck, later});
        if (root)
            QProcess::execute(u"chattr"_s, {u"-i"_s, stuck});
        else
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
        QVERIFY(!result.ok());
        QVERIFY(result.error.contains(u"20240505.log"_s));
        QVERIFY(!result.latest);
        QFile file(stuck);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "keep me\n"_ba);
        QVERIFY(QFile::exists(later));  // the run stopped at the failure
        QVERIFY(QFile::exists(today));
    }
};

KESTROVA_TEST_MAIN(TestLogFiles, QCoreApplication)
#include "tst_log_files.moc"
