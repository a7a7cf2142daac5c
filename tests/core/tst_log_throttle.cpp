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

    // Each step is "<ms>" (an occurrence at that time), "tick@<ms>"
    // (takeIfOver) or "end@<ms>" (takeAll). The lines are what the owner
    // logs: "L" a line in full, "S<n>" a summary of n occurrences.
    // Two in full per interval of 1000 ms.
    void lines_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("lines");

        QTest::newRow("below the limit") << u"0 10"_s << u"L L"_s;
        QTest::newRow("nothing over, nothing summed up") << u"0 10 tick@5000 end@6000"_s << u"L L"_s;
        QTest::newRow("over the limit: summed at the end")
            << u"0 1 2 3 4 end@5"_s << u"L L S3"_s;
        QTest::newRow("a tick inside the interval waits") << u"0 1 2 tick@999 tick@1000"_s << u"L L S1"_s;
        QTest::newRow("the next interval starts with lines in full, after the summary")
            << u"0 1 2 3 1500 1501 1502 end@1503"_s << u"L L S2 L L S1"_s;
        QTest::newRow("the interval starts at its first occurrence, not on a grid")
            << u"500 1400 1499 1500 tick@1600"_s << u"L L S1 L"_s;
        QTest::newRow("each count is handed over once")
            << u"0 1 2 tick@2000 tick@3000 end@4000"_s << u"L L S1"_s;
        QTest::newRow("a clock set back ends the interval") << u"5000 5001 5002 100"_s << u"L L S1 L"_s;
    }

    void lines()
    {
        QFETCH(QString, steps);
        QFETCH(QString, lines);

        qint64 now = 0;
        Clock::setSourceForTesting([&now] { return now; });
        LogThrottle throttle(2, std::chrono::milliseconds(1000));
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
                const LogThrottle::Decision decision = throttle.admit();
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
