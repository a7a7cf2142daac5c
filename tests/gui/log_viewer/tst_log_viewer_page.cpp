// The log viewer page drawn from its state: the layout, the file list, the
// lines as cards with selectable text, the jump-to-end button, the export's
// message bars, closing while work runs, and the root's log viewer.

#include "core/generated/l10n.h"
#include "core/logger/logger_manager.h"
#include "core/log_viewer/log_viewer_state.h"
#include "gui/app_frame.h"
#include "gui/main_window.h"
#include "gui/palette.h"
#include "gui/pages/log_viewer/jump_to_end_button.h"
#include "gui/pages/log_viewer/log_line_delegate.h"
#include "gui/pages/log_viewer/log_viewer_page.h"
#include "gui/theme.h"
#include "gui/widgets/busy_indicator.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/page_title_bar.h"
#include "gui/widgets/snack_bar.h"
#include "../../core/log_viewer/log_file_fixture.h"
#include "gui/support/gui_test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "2024-05-06 09:15:02.047 💡 line " + QByteArray::number(i) + "\n";
    return bytes;
}

// The height of `text` on one line in the line font, with the fonts the
// system draws its characters with: the level's mark may come from a taller
// fallback font (Segoe UI Emoji beside Courier New on Windows). At least the
// line font's own height, as an empty line has.
int oneLineHeight(const QString &text)
{
    QTextLayout layout(text, LogLineDelegate::lineFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return std::max(qCeil(line.height()), QFontMetrics(LogLineDelegate::lineFont()).height());
}

} // namespace

class TestLogViewerPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppFrame> m_frame;

    QString logs() const { return m_dir->filePath(u"logs"_s); }
    QString path(const QString &name) const { return logs() + u'/' + name; }

    void makeThreeFiles(const QByteArray &today = "today 1\ntoday 2\n")
    {
        QDir().mkpath(logs());
        makeLogFile(logs(), u"20240506.log"_s, 1, today);
        makeLogFile(logs(), u"20240505.log"_s, 1440, "yesterday\n");
        makeLogFile(logs(), u"20240504.log"_s, 2880, "older\n");
    }

    // A page on the frame's stack over a base page, reading `logs()`.
    LogViewerPage *pushPage(LogViewerState::Reader reader = {})
    {
        auto *page = new LogViewerPage({std::move(reader), [folder = logs()] { return folder; }});
        m_frame->pageStack()->push(page);
        return page;
    }

    SnackBarHost *bars() const { return m_frame->snackBars(); }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s});
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_frame = std::make_unique<AppFrame>();
        m_frame->resize(1280, 800);
        m_frame->pageStack()->push(new Page);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanup()
    {
        m_frame.reset();
        m_dir.reset();
    }

    void layoutAndFileList()
    {
        makeThreeFiles();
        LogViewerPage *page = pushPage();
        QTRY_VERIFY(!page->state()->isLoading());
        QCOMPARE(page->titleBar()->title(), u"Log Viewer"_s);
        QCOMPARE(page->downloadButton()->toolTip(), u"Download Log File"_s);
        QCOMPARE(page->refreshButton()->toolTip(), u"Refresh"_s);
        QVERIFY(page->downloadButton()->isEnabled());
        QVERIFY(page->refreshButton()->isEnabled());
        QCOMPARE(page->clearButton()->text(), u"Clear Old Logs"_s);

        QWidget *column = page->findChild<QWidget *>(u"logFileColumn"_s);
        QCOMPARE(column->width(), 200);
        // The lines start 2 pixels right of the column.
        const QWidget *lines = page->lineView();
        QCOMPARE(lines->mapTo(page, QPoint(0, 0)).x(), 200 + 2 + 8);

        QListWidget *files = page->fileList();
        QCOMPARE(files->count(), 3);
        QCOMPARE(files->item(0)->text(), u"20240506.log"_s);
        QCOMPARE(files->item(1)->text(), u"20240505.log"_s);
        QCOMPARE(files->item(2)->text(), u"20240504.log"_s);
        auto verifySelected = [files](int selected) {
            for (int i = 0; i < files->count(); ++i) {
                const QListWidgetItem *item = files->item(i);
                QCOMPARE(item->font().bold(), i == selected);
                QCOMPARE(item->foreground().color(),
                         i == selected ? Palette::highlight.color() : Palette::text.color());
                QCOMPARE(item->background().color() == Palette::headerBackground.color(), i == selected);
            }
        };
        verifySelected(0);
        const auto *lastUpdated = page->findChild<QLabel *>(u"lastUpdatedText"_s);
        QCOMPARE(lastUpdated->text(), u"Last updated on "_s
                                          + QFileInfo(path(u"20240506.log"_s)).lastModified().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(lastUpdated->palette().color(QPalette::WindowText), QColor(0x9E, 0x9E, 0x9E));
        QCOMPARE(page->lineView()->model()->rowCount(), 2);

        // Tapping an entry selects it and shows its lines.
        const QRect second = files->visualItemRect(files->item(1));
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, second.center());
        QTRY_COMPARE(page->lineView()->model()->index(0, 0).data().toString(), u"yesterday"_s);
        verifySelected(1);
        QVERIFY(lastUpdated->text().endsWith(
            QFileInfo(path(u"20240505.log"_s)).lastModified().toString(u"yyyy-MM-dd HH:mm:ss"_s)));
    }

    void noFiles_data()
    {
        QTest::addColumn<QStringList>("names");  // empty: no folder
        QTest::newRow("missing folder") << QStringList{};
        QTest::newRow("only A.LOG and a text file") << QStringList{u"A.LOG"_s, u"notes.txt"_s};
    }

    void noFiles()
    {
        QFETCH(QStringList, names);
        if (!names.isEmpty())
            QDir().mkpath(logs());
        for (const QString &name : names)
            makeLogFile(logs(), name, 1);
        LogViewerPage *page = pushPage();
        const auto *text = page->findChild<QLabel *>(u"noLogFilesText"_s);
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->text(), u"No log files available for download"_s);
        QVERIFY(!page->downloadButton()->isEnabled());
        QCOMPARE(page->fileList()->count(), 0);
        for (const BusyIndicator *busy : page->findChildren<BusyIndicator *>())
            QVERIFY(!busy->isVisible());
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QTRY_COMPARE(bars()->currentText(), u"No log files found"_s);
    }

    void emptyFileShowsAnEmptyListAndNoBusyIndicator()
    {
        QDir().mkpath(logs());
        makeLogFile(logs(), u"20240506.log"_s, 1, QByteArray());
        LogViewerPage *page = pushPage();
        QTRY_VERIFY(page->lineView()->isVisible());
        QCOMPARE(page->lineView()->model()->rowCount(), 0);
        for (const BusyIndicator *busy : page->findChildren<BusyIndicator *>())
            QVERIFY(!busy->isVisible());
        QVERIFY(!page->jumpToEndButton()->isVisible());
    }

    void busyWhileLoading()
    {
        makeThreeFiles();
        auto gate = std::make_shared<QSemaphore>();
        LogViewerPage *page = pushPage([gate](const QString &file) {
            gate->acquire();
            return LogTail::readLastLines(file);
        });
        QTRY_COMPARE(page->fileList()->count(), 3);
        const auto busy = page->findChildren<BusyIndicator *>();
        QTRY_VERIFY(std::any_of(busy.begin(), busy.end(), [](const BusyIndicator *b) { return b->isVisible(); }));
        QVERIFY(!page->lineView()->isVisible());
        gate->release();
        QTRY_VERIFY(page->lineView()->isVisible());
        QVERIFY(std::none_of(busy.begin(), busy.end(), [](const BusyIndicator *b) { return b->isVisible(); }));
    }

    void cardsWithSelectableText()
    {
        makeThreeFiles(numberedLines(350));
        LogViewerPage *page = pushPage();
        QListView *view = page->lineView();
        // The system's pointer rests on the title bar, away from the cards
        // (Windows tells the window under it of the pointer when the window
        // appears or its content moves).
        QCursor::setPos(m_frame->mapToGlobal(QPoint(m_frame->width() / 2, 4)));
        QTRY_COMPARE(view->model()->rowCount(), 200);
        const QString last = u"2024-05-06 09:15:02.047 💡 line 350"_s;
        QCOMPARE(view->model()->index(0, 0).data().toString(), u"2024-05-06 09:15:02.047 💡 line 151"_s);
        QCOMPARE(view->model()->index(199, 0).data().toString(), last);
        // A card: 4 above and below, 10 inside, one line of 14-pixel text.
        const QRect card = view->visualRect(view->model()->index(199, 0));
        QCOMPARE(card.height(), 4 + 10 + oneLineHeight(last) + 10 + 4);
        QCOMPARE(LogLineDelegate::lineFont().pixelSize(), 14);
        QCOMPARE(LogLineDelegate::lineFont().family(), u"Monospace"_s);
        // Only a handful of cards is on screen; none is a widget of its own
        // until the pointer is over it.
        QVERIFY(page->findChildren<QPlainTextEdit *>().isEmpty());
        QTRY_VERIFY(view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum());
        const QPoint onLastCard = view->visualRect(view->model()->index(199, 0)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onLastCard);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onLastCard);
        auto *text = qobject_cast<QPlainTextEdit *>(view->indexWidget(view->model()->index(199, 0)));
        QVERIFY(text);
        QVERIFY(text->isReadOnly());
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(text->toPlainText(), u"2024-05-06 09:15:02.047 💡 line 350"_s);
        text->selectAll();
        text->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"2024-05-06 09:15:02.047 💡 line 350"_s);
        QCOMPARE(page->findChildren<QPlainTextEdit *>().size(), 1);
    }

    void jumpToEndButton()
    {
        makeThreeFiles(numberedLines(350));
        LogViewerPage *page = pushPage();
        QListView *view = page->lineView();
        QScrollBar *bar = view->verticalScrollBar();
        // After the load the list has scrolled to its end.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QTRY_VERIFY(page->isAtBottom());
        QVERIFY(!page->jumpToEndButton()->isVisible());

        bar->setValue(bar->maximum() - 10);  // not more than 10 pixels up
        QVERIFY(!page->jumpToEndButton()->isVisible());
        bar->setValue(bar->maximum() - 11);
        QVERIFY(page->jumpToEndButton()->isVisible());
        QVERIFY(!page->isAtBottom());
        // 8 pixels above the bottom of the list, at its right.
        const QRect button = page->jumpToEndButton()->geometry();
        QCOMPARE(button.bottom() + 1 + 8, page->jumpToEndButton()->parentWidget()->height());

        bar->setValue(bar->maximum() / 2);
        QTest::mouseClick(page->jumpToEndButton(), Qt::LeftButton);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTRY_VERIFY(!page->jumpToEndButton()->isVisible());
        QVERIFY(page->isAtBottom());
    }

    void exportSuccessOffersTheFolder()
    {
        makeThreeFiles();
        LogViewerPage *page = pushPage();
        QTRY_VERIFY(page->downloadButton()->isEnabled());
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(bars()->currentText().startsWith(u"Log file downloaded to "_s));
        const QString written = bars()->currentText().mid(QStringLiteral("Log file downloaded to ").size());
        QVERIFY(QFileInfo(written).isFile());
        QCOMPARE(QFileInfo(written).fileName(), u"logs.%1.zip"_s.arg(QDate::currentDate().toString(u"yyyyMMdd"_s)));
        QCOMPARE(bars()->currentBar().actionText, u"Show in folder"_s);
        auto *action = bars()->findChild<QPushButton *>(u"snackBarAction"_s);
        QVERIFY(action && action->isVisible());
        QCOMPARE(action->text(), u"Show in folder"_s);
    }

    void exportFailureIsShownAndLogged()
    {
        makeThreeFiles();
        // A file where the documents folder should be: it cannot be made.
        const QString documents = Platform::instance().documentsFolder();
        QDir(documents).removeRecursively();
        QDir().mkpath(QFileInfo(documents).path());
        makeLogFile(QFileInfo(documents).path(), QFileInfo(documents).fileName(), 0);
        LogViewerPage *page = pushPage();
        QTRY_VERIFY(page->downloadButton()->isEnabled());
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(bars()->currentText().startsWith(u"Log export failed: "_s));
        QCOMPARE(bars()->currentBar().icon, u"error"_s);
        QVERIFY(bars()->currentBar().actionText.isEmpty());
        QFile::remove(documents);
        LoggerManager().flush();
        QFile day(LoggerManager().getLogDirectoryPath().result() + u'/'
                  + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".log"_s);
        QVERIFY(day.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(day.readAll()).contains(u"⛔ 导出日志失败: "_s));
    }

    void clearOldLogs()
    {
        makeThreeFiles();
        LogViewerPage *page = pushPage();
        QTRY_COMPARE(page->fileList()->count(), 3);
        QTRY_VERIFY(!page->state()->isLoading());
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QTRY_COMPARE(bars()->currentText(), u"All non-latest logs have been cleared"_s);
        QCOMPARE(page->fileList()->count(), 1);
        QCOMPARE(page->fileList()->item(0)->text(), u"20240506.log"_s);
        QVERIFY(page->fileList()->item(0)->font().bold());
        QCOMPARE(QDir(logs()).entryList(QDir::Files), QStringList{u"20240506.log"_s});
    }

    // Leaving while a load and a clearing run: they finish (the old files
    // go), nothing is shown and nothing breaks.
    void closingDuringALoadAndAClearing()
    {
        makeThreeFiles();
        auto gate = std::make_shared<QSemaphore>();
        QPointer<LogViewerPage> page = pushPage([gate](const QString &file) {
            gate->acquire();
            return LogTail::readLastLines(file);
        });
        QTRY_COMPARE(page->fileList()->count(), 3);
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        page->leave();
        gate->release();
        QTRY_COMPARE(QDir(logs()).entryList(QDir::Files), QStringList{u"20240506.log"_s});
        QTRY_VERIFY(page.isNull());
        QTest::qWait(300);
        QVERIFY(!bars()->isShowing());
    }

    void theRootOpensTheViewerOnTheRealLogDirectory()
    {
        LoggerManager().info(u"日志查看器测试"_s);
        LoggerManager().flush();
        ProgramCollaborators nowhere;
        nowhere.discovery.interfaces = &NetworkInterfaces::none;
        MainWindow root(AppLocale{u"en"_s, std::nullopt, u"US"_s}, nowhere, QLocale(QLocale::English));
        // The start-up screen goes before it would open the home screen
        // (whose discovery must not run here).
        root.pageStack()->replace(new Page);
        QVERIFY(root.wiring()->isLogViewerAvailable());
        root.wiring()->showLogViewer();
        auto *page = qobject_cast<LogViewerPage *>(root.pageStack()->top());
        QVERIFY(page);
        QTRY_VERIFY(page->fileList()->count() >= 1);
        QCOMPARE(page->fileList()->item(0)->text(), QDate::currentDate().toString(u"yyyyMMdd"_s) + u".log"_s);
        QTRY_VERIFY(!page->state()->isLoading());
        const auto *model = page->lineView()->model();
        QVERIFY(model->rowCount() > 0);
        QVERIFY(model->index(model->rowCount() - 1, 0).data().toString().startsWith(u"💡 日志查看器测试"_s)
                || model->match(model->index(0, 0), Qt::DisplayRole, u"💡 日志查看器测试"_s).size() > 0);
    }
};

KESTROVA_GUI_TEST_MAIN(TestLogViewerPage)
#include "tst_log_viewer_page.moc"
