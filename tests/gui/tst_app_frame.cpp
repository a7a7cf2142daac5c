// The page stack and the application-wide message bars.

#include "gui/app_frame.h"
#include "gui/widgets/page.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "gui/support/gui_test_main.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Records its life-cycle calls into a shared journal.
class JournalPage : public Page
{
public:
    JournalPage(QString name, QStringList *journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }
    void pageEntered() override { *m_journal << m_name + u" entered"_s; }
    void pageRemoved() override { *m_journal << m_name + u" removed"_s; }

private:
    QString m_name;
    QStringList *m_journal;
};

} // namespace

class TestAppFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pushPopReplace()
    {
        QStringList journal;
        AppFrame frame;
        PageStack *stack = frame.pageStack();
        auto *splash = new JournalPage(u"splash"_s, &journal);
        stack->push(splash);
        QPointer<Page> splashGuard(splash);
        auto *home = new JournalPage(u"home"_s, &journal);
        stack->replace(home);
        QVERIFY(!splash->isMounted());
        QCOMPARE(stack->depth(), 1);
        QCOMPARE(stack->top(), home);

        auto *help = new JournalPage(u"help"_s, &journal);
        stack->push(help);
        QSignalSpy closed(help, &Page::closed);
        QVERIFY(help->isMounted());
        QVERIFY(stack->pop(u"done"_s));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.at(0).at(0).toString(), u"done"_s);
        QVERIFY(!help->isMounted());
        QCOMPARE(stack->top(), home);
        // The bottom page is never popped.
        QVERIFY(!stack->pop());
        QCOMPARE(journal, (QStringList{u"splash entered"_s, u"splash removed"_s, u"home entered"_s,
                                       u"help entered"_s, u"help removed"_s}));
        // Pages taken off are deleted once the event loop runs.
        QTRY_VERIFY(splashGuard.isNull());
    }

    void leaveRemovesThePageAndThoseAboveIt()
    {
        QStringList journal;
        AppFrame frame;
        PageStack *stack = frame.pageStack();
        auto *home = new JournalPage(u"home"_s, &journal);
        auto *robot = new JournalPage(u"robot"_s, &journal);
        auto *logs = new JournalPage(u"logs"_s, &journal);
        stack->push(home);
        stack->push(robot);
        stack->push(logs);
        QSignalSpy robotClosed(robot, &Page::closed);
        robot->leave(42);
        QCOMPARE(stack->top(), home);
        QCOMPARE(robotClosed.size(), 1);
        QCOMPARE(robotClosed.at(0).at(0).toInt(), 42);
        QVERIFY(!logs->isMounted());
        // Leaving twice does nothing more.
        robot->leave();
        QCOMPARE(robotClosed.size(), 1);
    }

    void closingFrameRemovesRemainingPages()
    {
        QStringList journal;
        {
            AppFrame frame;
            frame.pageStack()->push(new JournalPage(u"home"_s, &journal));
            frame.pageStack()->push(new JournalPage(u"help"_s, &journal));
        }
        QCOMPARE(journal.mid(2), (QStringList{u"help removed"_s, u"home removed"_s}));
    }

    void barsOutliveThePageThatRaisedThem()
    {
        QStringList journal;
        AppFrame frame;
        frame.resize(800, 600);
        frame.show();
        PageStack *stack = frame.pageStack();
        stack->push(new JournalPage(u"home"_s, &journal));
        auto *robot = new JournalPage(u"robot"_s, &journal);
        stack->push(robot);

        SnackBarHost::post(robot, SnackBar{u"Robot connection interrupted"_s, u"warning"_s, Qt::darkYellow,
                                           Qt::white, 300});
        robot->leave();
        SnackBarHost *host = frame.snackBars();
        QVERIFY(host->isShowing());
        QCOMPARE(host->currentText(), u"Robot connection interrupted"_s);
        QVERIFY(host->isVisible());
        QCOMPARE(host->geometry().bottom(), frame.rect().bottom());
        QTRY_VERIFY(!host->isShowing());
        QVERIFY(!host->isVisible());
    }

    void barsQueueInOrder()
    {
        AppFrame frame;
        frame.show();
        SnackBarHost *host = frame.snackBars();
        host->enqueue(SnackBar{u"first"_s, QString(), Qt::black, Qt::white, 200});
        host->enqueue(SnackBar{u"second"_s, QString(), Qt::black, Qt::white, 200});
        QCOMPARE(host->currentText(), u"first"_s);
        QCOMPARE(host->pendingCount(), 1);
        QTRY_COMPARE(host->currentText(), u"second"_s);
        QTRY_VERIFY(!host->isShowing());
    }

    // A bar that says what one on screen or waiting says is not queued again.
    void barsOfTheSameTextCoalesce()
    {
        AppFrame frame;
        frame.show();
        SnackBarHost *host = frame.snackBars();
        SnackBar failed;
        failed.text = u"Download of this type of link is not supported"_s;
        failed.icon = u"error"_s;
        SnackBar other;
        other.text = u"other"_s;
        for (int i = 0; i < 1000; ++i)
            host->enqueue(failed);
        QCOMPARE(host->currentText(), failed.text);
        QCOMPARE(host->pendingCount(), 0);
        host->enqueue(other);
        for (int i = 0; i < 1000; ++i) {
            host->enqueue(failed);
            host->enqueue(other);
        }
        QCOMPARE(host->pendingCount(), 1);
        // Another look is another bar.
        SnackBar sameWords = failed;
        sameWords.icon = u"warning"_s;
        host->enqueue(sameWords);
        QCOMPARE(host->pendingCount(), 2);
    }

    // At most a few wait, the oldest going first; an owner's waiting bars
    // can be dropped together, the one on screen staying.
    void waitingBarsAreBounded()
    {
        AppFrame frame;
        frame.show();
        SnackBarHost *host = frame.snackBars();
        for (int i = 0; i <= SnackBarHost::maxPending + 5; ++i) {
            SnackBar bar;
            bar.text = u"bar %1"_s.arg(i);
            bar.owner = quintptr(i % 2 + 1);
            host->enqueue(bar);
        }
        QCOMPARE(host->currentText(), u"bar 0"_s);
        QCOMPARE(host->pendingCount(), SnackBarHost::maxPending);
        host->dropPending(1);
        QCOMPARE(host->currentText(), u"bar 0"_s);
        QCOMPARE(host->pendingCount(), SnackBarHost::maxPending / 2);
        host->dropPending(2);
        QCOMPARE(host->pendingCount(), 0);
        QVERIFY(host->isShowing());
    }
};

KESTROVA_GUI_TEST_MAIN(TestAppFrame)
#include "tst_app_frame.moc"
