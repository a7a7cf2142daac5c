// A robot page's console text in the log: cut before it is filtered, and
// rate-limited per log site with a count of what was left out; written
// through the real log manager and read back from the day's file.

#include "core/connection/page_console_log.h"
#include "support/log_reader.h"
#include "support/test_main.h"

#include <QCoreApplication>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QString prefix = u"WebView Console: "_s;
const QString leftOut = u"WebView 控制台输出过多，未记录的行数: "_s;
} // namespace

class TestPageConsoleLog : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void init() { restartLog(); }

    // What one message becomes.
    void oneMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");

        QTest::newRow("short") << u"robot page ready"_s << prefix + u"robot page ready"_s;
        QTest::newRow("secrets") << u"login?user=op&password=hunter2&x=1"_s
                                 << prefix + u"login?user=op&password=[FILTERED]&x=1"_s;
        QTest::newRow("exactly the bound") << QString(PageConsoleLog::maxTextLength, u'x')
                                           << prefix + QString(PageConsoleLog::maxTextLength, u'x');
        // The megabyte a page can write in one call: its first 4,096
        // characters, and how many more there were.
        QTest::newRow("a megabyte") << u"x"_s + QString(1 << 20, u'a') + u"="_s
                                    << prefix + u"x"_s + QString(4095, u'a') + u"… (1044482 more characters)"_s;
        // Cut first, then filtered: the note is not taken for the secret's
        // value, and the secret the cut leaves half is still hidden.
        QTest::newRow("a secret across the bound")
            << QString(4088, u' ') + u"token=abcdefghij"_s
            << prefix + QString(4088, u' ') + u"token=[FILTERED]… (8 more characters)"_s;
    }

    void oneMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        PageConsoleLog site;
        site.log(text);
        QCOMPARE(log().size(), 1);
        QCOMPARE(log().first().level, u"info"_s);
        QCOMPARE(log().first().text, logged);
    }

    // A page writing 10,000 lines at once: the first 50 in full, the others
    // counted and told once the interval is over, without another line of
    // the page to bring it.
    void floodIsCountedNotWritten()
    {
        PageConsoleLog site(300ms);
        for (int i = 0; i < 10000; ++i)
            site.log(u"line %1"_s.arg(i));
        QCOMPARE(logged(prefix), PageConsoleLog::entriesPerInterval);
        QCOMPARE(log().at(49).text, prefix + u"line 49"_s);
        QCOMPARE(logged(leftOut), 0);
        QTRY_COMPARE_WITH_TIMEOUT(logged(leftOut + u"9950"_s, u"warning"_s), 1, 5000);
        QCOMPARE(log().size(), PageConsoleLog::entriesPerInterval + 1);

        // The next interval writes in full again.
        site.log(u"after the flood"_s);
        QCOMPARE(log().last().text, prefix + u"after the flood"_s);
    }

    // Long lines use up the interval's characters before its count.
    void longLinesMeetTheCharacterBudget()
    {
        PageConsoleLog site(300ms);
        const QString line(PageConsoleLog::maxTextLength + 100, u'y');
        for (int i = 0; i < 20; ++i)
            site.log(line);
        const int inFull = int(PageConsoleLog::charactersPerInterval / PageConsoleLog::maxTextLength);
        QCOMPARE(logged(prefix), inFull);
        QTRY_COMPARE_WITH_TIMEOUT(logged(leftOut + QString::number(20 - inFull)), 1, 5000);
    }

    // A count still pending when its site goes (the page left) is dropped
    // quietly.
    void siteGoneWithACountPending()
    {
        auto site = std::make_unique<PageConsoleLog>(200ms);
        for (int i = 0; i < 60; ++i)
            site->log(u"line"_s);
        site.reset();
        QTest::qWait(500);
        QCOMPARE(logged(prefix), PageConsoleLog::entriesPerInterval);
        QCOMPARE(logged(leftOut), 0);
    }
};

KESTROVA_TEST_MAIN(TestPageConsoleLog, QCoreApplication)
#include "tst_page_console_log.moc"
