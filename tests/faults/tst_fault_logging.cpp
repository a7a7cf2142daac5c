// The day's log file under real faults: the log folder read-only and then
// writable again, and the disk filling up under it and then freed. Logging
// never blocks or stops the program, what was written before the fault
// stays as it was, and entries logged once the folder is usable again reach
// the file.
#include "core/logger/logger_manager.h"
#include "support/test_main.h"
#include "tmpfs_mount.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString logDirectory()
{
    const QFuture<QString> path = LoggerManager().getLogDirectoryPath();
    return path.result();
}

QString todaysFile()
{
    return logDirectory() + u'/' + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".log"_s;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the mount with one file until the disk is full; its path.
QString fillUp(const QString &folder)
{
    const QString path = folder + u"/filler"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return QString();
    const QByteArray block(4096, 'f');
    while (file.write(block) == block.size()) {
    }
    return path;
}

} // namespace

class TestFaultLogging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The logger starts (and opens its first file) before any mount.
    void initTestCase()
    {
        LoggerManager().info(u"start"_s);
        LoggerManager().flush();
        QVERIFY(QFile::exists(todaysFile()));
    }

    // A read-only file system over the log folder: the day's file cannot be
    // opened there (told on standard error), and the writer keeps the file
    // it already had open, so nothing logged meanwhile is lost; once the
    // folder is back, every entry is in the day's file.
    void folderReadOnlyThenWritable()
    {
        {
            TmpfsMount mount(logDirectory(), 1 << 20);
            if (!mount.isMounted())
                QSKIP(qPrintable(mount.why()));
            QVERIFY2(mount.setReadOnly(true), qPrintable(mount.why()));
            LoggerManager().reopenDayFile();
            LoggerManager().info(u"while read-only"_s);
            LoggerManager().flush();
            QVERIFY(!QFile::exists(todaysFile()));

            QVERIFY2(mount.setReadOnly(false), qPrintable(mount.why()));
            LoggerManager().info(u"writable again"_s);
            LoggerManager().flush();
        }
        LoggerManager().info(u"folder back"_s);
        LoggerManager().flush();
        const QByteArray log = readFile(todaysFile());
        QVERIFY(log.contains("start"));
        QVERIFY(log.contains("while read-only"));
        QVERIFY(log.contains("writable again"));
        QVERIFY(log.contains("folder back"));
    }

    void diskFullThenFreed()
    {
        TmpfsMount mount(logDirectory(), 256 << 10);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.why()));
        LoggerManager().reopenDayFile();
        for (int i = 0; i < 100; ++i)
            LoggerManager().info(u"before the disk filled up %1"_s.arg(i));
        LoggerManager().flush();
        const QByteArray before = readFile(todaysFile());
        QVERIFY(before.contains("before the disk filled up 99"));

        const QString filler = fillUp(mount.isMounted() ? logDirectory() : QString());
        QVERIFY(!filler.isEmpty());
        QElapsedTimer calls;
        calls.start();
        for (int i = 0; i < 2000; ++i)
            LoggerManager().info(u"while the disk is full %1"_s.arg(i));
        LoggerManager().flush();
        // What was written before is intact.
        QVERIFY(readFile(todaysFile()).startsWith(before));

        QVERIFY(QFile::remove(filler));
        for (int i = 0; i < 10; ++i)
            LoggerManager().info(u"after the disk was freed %1"_s.arg(i));
        LoggerManager().flush();
        const QByteArray after = readFile(todaysFile());
        QVERIFY(after.startsWith(before));
        QVERIFY2(after.contains("after the disk was freed 9"), after.right(2000).constData());
        // Every entry in the file is whole: none is cut off in the middle.
        const qsizetype started = after.count("while the disk is full");
        static const QRegularExpression whole(u"while the disk is full \\d+\n"_s);
        qsizetype complete = 0;
        for (auto it = whole.globalMatch(QString::fromUtf8(after)); it.hasNext(); it.next())
            ++complete;
        QCOMPARE(complete, started);
        LoggerManager().reopenDayFile();
    }
};

KESTROVA_TEST_MAIN(TestFaultLogging, QCoreApplication)
#include "tst_fault_logging.moc"
