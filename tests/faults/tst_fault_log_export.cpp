// The log export with the documents folder on a disk that fills up (a small
// tmpfs), driven through the log viewer page: the export that does not fit
// fails with the system's reason on the error bar and in the log, the
// earlier export of the day is kept byte for byte, nothing of the failed
// one is left in the folder, the page goes on working, and the next export
// that fits replaces the earlier one.
#include "core/generated/l10n.h"
#include "core/log_viewer/log_export.h"
#include "core/log_viewer/log_viewer_state.h"
#include "gui/app_frame.h"
#include "gui/pages/log_viewer/log_viewer_page.h"
#include "gui/theme.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "platform/platform.h"
#include "support/log_reader.h"
#include "gui/support/gui_test_main.h"
#include "fault_files.h"
#include "tmpfs_mount.h"
#include "../core/log_viewer/log_file_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// The entry names of a consistent ZIP file, the log files with their
// content's size as "name:size"; empty when libzip finds the file damaged.
QStringList zipEntries(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return {};
    QStringList entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        entries << (name.endsWith(u".log"_s) ? name + u':' + QString::number(stat.size) : name);
    }
    zip_discard(archive);
    return entries;
}

} // namespace

class TestFaultLogExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_logs;
    std::unique_ptr<AppFrame> m_frame;

    SnackBarHost *bars() const { return m_frame->snackBars(); }

    // A new window with a log viewer over the base page, listing the log
    // folder as it is now, its export button enabled. Each export gets a
    // window of its own, so that its bar is the one on screen at once.
    LogViewerPage *openViewer()
    {
        m_frame = std::make_unique<AppFrame>();
        m_frame->resize(1280, 800);
        m_frame->pageStack()->push(new Page);
        m_frame->show();
        if (!QTest::qWaitForWindowExposed(m_frame.get()))
            return nullptr;
        auto *page = new LogViewerPage({{}, [folder = m_logs.path()] { return folder; }});
        m_frame->pageStack()->push(page);
        if (!QTest::qWaitFor([page] { return page->downloadButton()->isEnabled(); }, 10000))
            return nullptr;
        return page;
    }

    // Runs an export from the page and returns the text of the bar it ends
    // with (success or failure).
    QString exportFrom(LogViewerPage *page)
    {
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        const bool ended = QTest::qWaitFor([&] { return bars()->isShowing(); }, 30000);
        return ended ? bars()->currentText() : u"<no bar>"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
        QVERIFY(m_logs.isValid());
    }

    void cleanupTestCase() { m_frame.reset(); }

    void diskFullDuringExport()
    {
        const QString documents = QDir::fromNativeSeparators(Platform::instance().documentsFolder());
        TmpfsMount mount(documents, 1 << 20);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.why()));
        const QString target = documents + u'/' + LogExport::fileName(QDate::currentDate());

        // An export that fits.
        makeLogFile(m_logs.path(), u"20240506.log"_s, 1, "today 1\ntoday 2\n");
        makeLogFile(m_logs.path(), u"20240505.log"_s, 1440, "yesterday\n");
        LogViewerPage *page = openViewer();
        QVERIFY(page);
        QCOMPARE(exportFrom(page), S::current().logFileDownloadedTo(QDir::toNativeSeparators(target)));
        const QByteArray earlier = FaultFiles::read(target);
        QCOMPARE(zipEntries(target), (QStringList{u"20240506.log:16"_s, u"20240505.log:10"_s, u"manifest.json"_s}));
        const qint64 freeBefore = mount.freeBytes();

        // A log file twice the size of the disk.
        makeLogFile(m_logs.path(), u"20240504.log"_s, 2880, FaultFiles::randomBytes(2 << 20));
        page = openViewer();
        QVERIFY(page);
        LogReader log;
        const QString failed = exportFrom(page);

        QVERIFY2(failed.startsWith(u"Log export failed: "_s), qPrintable(failed));
        QVERIFY2(failed.contains(u"No space left on device"_s), qPrintable(failed));
        QCOMPARE(bars()->currentBar().icon, u"error"_s);
        // The same reason in the log, as an error.
        const QString reason = failed.mid(QStringLiteral("Log export failed: ").size());
        const QList<LogMessage> messages = log.take();
        QCOMPARE(LogReader::count(messages, u"导出日志失败: "_s + reason, u"error"_s), 1);
        QCOMPARE(FaultFiles::read(target), earlier);
        QCOMPARE(FaultFiles::in(documents), QStringList{target.section(u'/', -1)});
        QTRY_VERIFY_WITH_TIMEOUT(mount.freeBytes() >= freeBefore, 5000);

        // The page goes on: it lists, selects and exports again.
        QVERIFY(!page->state()->isExporting());
        QVERIFY(page->downloadButton()->isEnabled());
        QCOMPARE(page->state()->logFiles().size(), 3);

        // The next export that fits replaces the earlier one.
        QVERIFY(QFile::remove(m_logs.path() + u"/20240504.log"_s));
        makeLogFile(m_logs.path(), u"20240506.log"_s, 0, "today 1\ntoday 2\ntoday 3\n");
        page = openViewer();
        QVERIFY(page);
        QCOMPARE(exportFrom(page), S::current().logFileDownloadedTo(QDir::toNativeSeparators(target)));
        QCOMPARE(zipEntries(target), (QStringList{u"20240506.log:24"_s, u"20240505.log:10"_s, u"manifest.json"_s}));
        QCOMPARE(FaultFiles::in(documents), QStringList{target.section(u'/', -1)});
    }
};

KESTROVA_GUI_TEST_MAIN(TestFaultLogExport)
#include "tst_fault_log_export.moc"
