// QuitRequests on POSIX systems: the signals that ask the program to quit
// reach it as one request on its own thread, raised for real in this process.

#include "platform/quit_requests.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// What `signal` does now.
void (*handlerOf(int signal))(int)
{
    struct sigaction current = {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

} // namespace

class TestQuitRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalAsksToQuitOnce_data();
    void signalAsksToQuitOnce();
    void ignoredSignalStaysIgnored();
    void oneListenerAtATime();
};

void TestQuitRequests::signalAsksToQuitOnce_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("logout, shutdown, kill") << int(SIGTERM) << u"SIGTERM"_s;
    QTest::newRow("Ctrl+C") << int(SIGINT) << u"SIGINT"_s;
    QTest::newRow("terminal gone") << int(SIGHUP) << u"SIGHUP"_s;
}

// The signal becomes one request, read in the event loop; the signals then
// do what they did before (in a program: the default, ending it; here: the
// test framework's handler), so that a second one ends a program whose
// quitting hangs; and when the listener goes, what was there before is back.
void TestQuitRequests::signalAsksToQuitOnce()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    const auto before = handlerOf(signal);
    const auto termBefore = handlerOf(SIGTERM);
    {
        QuitRequests requests;
        QVERIFY(requests.isListening());
        QVERIFY(handlerOf(signal) != before);
        QSignalSpy asked(&requests, &QuitRequests::quitRequested);
        QCOMPARE(::raise(signal), 0);
        // The handler only wrote a byte: nothing happens before the loop runs.
        QCOMPARE(asked.count(), 0);
        QTRY_COMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().toString(), name);
        QVERIFY(handlerOf(signal) == before);
        QVERIFY(handlerOf(SIGTERM) == termBefore);
        QVERIFY(!requests.isListening());
    }
    QVERIFY(handlerOf(signal) == before);
}

// Started under nohup: SIGHUP is ignored, and stays so.
void TestQuitRequests::ignoredSignalStaysIgnored()
{
    struct sigaction framework = {};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &framework);
    {
        QuitRequests requests;
        QVERIFY(requests.isListening());
        QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
        QSignalSpy asked(&requests, &QuitRequests::quitRequested);
        QCOMPARE(::raise(SIGHUP), 0);
        QTest::qWait(200);
        QCOMPARE(asked.count(), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().toString(), u"SIGTERM"_s);
    }
    QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
    ::sigaction(SIGHUP, &framework, nullptr);
}

void TestQuitRequests::oneListenerAtATime()
{
    QuitRequests first;
    QVERIFY(first.isListening());
    {
        QuitRequests second;
        QVERIFY(!second.isListening());
    }
    // The second one going leaves the first one listening.
    QSignalSpy asked(&first, &QuitRequests::quitRequested);
    QCOMPARE(::raise(SIGINT), 0);
    QTRY_COMPARE(asked.count(), 1);
}

KESTROVA_TEST_MAIN(TestQuitRequests, QCoreApplication)
#include "tst_quit_requests.moc"
