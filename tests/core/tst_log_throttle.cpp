// A line that outside input can repeat thousands of times a second: which
// occurrences are logged in full and which are summed up, for a table of
// occurrence times.

#include "core/clock.h"
#include "core/logger/log_throttle.h"
#include "support/test_main.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

class TestLogThrottle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::setSourceForTesting({}); }

    // Each step is "<ms>" (an occurrence at that time), "<ms>:<cost>" (one
    // with that cost), "tick@<ms>" (takeIfOver) or "end@<ms>" (takeAll). The
    // lines are what the owner logs: "L" a line in full, "S<n>" a summary of
    // n occurrences. Two in full per interval of 1000 ms; with a budget,
    // only while the costs of those logged stay within it too.
    void lines_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("budget");  // -1: none

        QTest::newRow("below the limit") << u"0 10"_s << u"L L"_s << -1;
        QTest::newRow("nothing over, nothing summed up") << u"0 10 tick@5000 end@6000"_s << u"L L"_s << -1;
        QTest::newRow("over the limit: summed at the end")
            << u"0 1 2 3 4 end@5"_s << u"L L S3"_s << -1;
        QTest::newRow("a tick inside the interval waits") << u"0 1 2 tick@999 tick@1000"_s << u"L L S1"_s << -1;
        QTest::newRow("the next interval starts with lines in full, after the summary")
            << u"0 1 2 3 1500 1501 1502 end@1503"_s << u"L L S2 L L S1"_s << -1;
        QTest::newRow("the interval starts at its first occurrence, not on a grid")
            << u"500 1400 1499 1500 tick@1600"_s << u"L L S1 L"_s << -1;
        QTest::newRow("each count is handed over once")
            << u"0 1 2 tick@2000 tick@3000 end@4000"_s << u"L L S1"_s << -1;
        QTest::newRow("a clock set back ends the interval") << u"5000 5001 5002 100"_s << u"L L S1 L"_s << -1;
        // A budget of 100 as well.
        QTest::newRow("within both") << u"0:40 1:60 end@2"_s << u"L L"_s << 100;
        QTest::newRow("the count ends it") << u"0:1 1:1 2:1 end@3"_s << u"L L S1"_s << 100;
        QTest::newRow("the budget ends it") << u"0:90 1:20 end@2"_s << u"L S1"_s << 100;
        QTest::newRow("a cheaper one still fits") << u"0:90 1:20 2:10 end@3"_s << u"L L S1"_s << 100;
        QTest::newRow("one costing more than the budget is counted") << u"0:500 end@1"_s << u"S1"_s << 100;
        QTest::newRow("the next interval has the whole budget again")
            << u"0:100 1:10 1500:100 end@1501"_s << u"L S1 L"_s << 100;
    }

    void lines()
    {
        QFETCH(QString, steps);
        QFETCH(QString, lines);
        QFETCH(int, budget);

        qint64 now = 0;
        Clock::setSourceForTesting([&now] { return now; });
        LogThrottle throttle(2, std::chrono::milliseconds(1000), budget);
        QStringList logged;
        const auto summary = [&](qint64 count) {
            if (count > 0)
                logged.append(u"S"_s + QString::number(count));
        };
        for (const QString &step : steps.split(u' ')) {
            const QStringList parts = step.split(u'@');
            now = parts.last().toLongLong();
            if (parts.first() == u"tick"_s) {
                summary(throttle.takeIfOver());
            } else if (parts.first() == u"end"_s) {
                summary(throttle.takeAll());
            } else {
                const QStringList occurrence = parts.first().split(u':');
                now = occurrence.first().toLongLong();
                const LogThrottle::Decision decision = throttle.admit(occurrence.value(1, u"1"_s).toLongLong());
                summary(decision.unloggedBefore);
                if (decision.logInFull)
                    logged.append(u"L"_s);
            }
        }
        QCOMPARE(logged.join(u' '), lines);
    }
};

KESTROVA_TEST_MAIN(TestLogThrottle, QCoreApplication)
#include "tst_log_throttle.moc"
