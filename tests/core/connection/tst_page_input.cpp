// What a robot's page hands the client, checked without widgets: bridge
// calls against what their handlers take, page text cut to a bound before it
// is shown, a page that asks for dialog after dialog, and one that offers
// download after download.

#include "core/clock.h"
#include "core/connection/download_queue.h"
#include "core/connection/page_dialog_rules.h"
#include "core/connection/page_text.h"
#include "core/connection/script_handlers.h"
#include "core/connection/sliced_calls.h"
#include "support/test_main.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

using LongArguments = QHash<int, qsizetype>;
Q_DECLARE_METATYPE(LongArguments)

class TestPageInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handlerArguments_data();
    void handlerArguments();
    void pageTextIsCut_data();
    void pageTextIsCut();
    void repeatedDialogsOfferToStop();
    void downloadsWaitTheirTurn();
};

void TestPageInput::handlerArguments_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<LongArguments>("longArguments");
    QTest::addColumn<QString>("refusal");  // empty: taken
    const QString text = u"text"_s;
    const QVariant null = QVariant::fromValue(nullptr);
    QTest::newRow("console, a text") << u"consoleLog"_s << QVariantList{text} << LongArguments() << QString();
    QTest::newRow("console, nothing") << u"consoleLog"_s << QVariantList() << LongArguments() << QString();
    QTest::newRow("console, a number") << u"consoleLog"_s << QVariantList{42.0} << LongArguments() << QString();
    QTest::newRow("console, two texts") << u"consoleLog"_s << QVariantList{text, text} << LongArguments()
                                        << u"2 arguments, it takes 0 to 1"_s;
    QTest::newRow("console, an object") << u"consoleLog"_s << QVariantList{QVariantMap{{u"a"_s, 1}}} << LongArguments()
                                        << u"argument 0 is an object"_s;
    QTest::newRow("console, an array") << u"consoleLog"_s << QVariantList{QVariant(QVariantList{1, 2})}
                                       << LongArguments() << u"argument 0 is an array"_s;
    QTest::newRow("console, too long in slices")
        << u"consoleLog"_s << QVariantList{QString()} << LongArguments{{0, ScriptHandlers::maxConsoleCharacters + 1}}
        << u"argument 0 holds 1048577 characters, at most 1048576 are taken"_s;
    QTest::newRow("download, an address") << u"downloadFile"_s << QVariantList{text} << LongArguments() << QString();
    QTest::newRow("download, an address and null for the name")
        << u"downloadFile"_s << QVariantList{text, null} << LongArguments() << QString();
    QTest::newRow("download, a number for the address") << u"downloadFile"_s << QVariantList{1.0, text}
                                                        << LongArguments() << u"argument 0 is a number"_s;
    QTest::newRow("download, nothing") << u"downloadFile"_s << QVariantList() << LongArguments()
                                       << u"0 arguments, it takes 1 to 2"_s;
    QTest::newRow("download, a name of 5000 characters")
        << u"downloadFile"_s << QVariantList{text, QString(5000, u'n')} << LongArguments()
        << u"argument 1 holds 5000 characters, at most 4096 are taken"_s;
    QTest::newRow("base64, content in slices") << u"blobToBase64Handler"_s
                                               << QVariantList{QString(), u"image/png"_s, u"a.png"_s}
                                               << LongArguments{{0, 8 << 20}} << QString();
    QTest::newRow("base64, two arguments") << u"blobToBase64Handler"_s << QVariantList{text, text} << LongArguments()
                                           << u"2 arguments, it takes 3"_s;
    QTest::newRow("base64, content beyond what a call holds")
        << u"blobToBase64Handler"_s << QVariantList{QString(), text, text}
        << LongArguments{{0, SlicedCalls::maxCharacters + 1}}
        << u"argument 0 holds 536870913 characters, at most 536870912 are taken"_s;
    QTest::newRow("base64, a flag for the content") << u"blobToBase64Handler"_s << QVariantList{true, text, text}
                                                    << LongArguments() << u"argument 0 is true or false"_s;
    QTest::newRow("failure, one text") << u"blobDownloadFailed"_s << QVariantList{text} << LongArguments() << QString();
    QTest::newRow("link report") << u"blobLinkLeftToEngine"_s << QVariantList{u"blob:x"_s, text, false, 3.0}
                                 << LongArguments() << QString();
    QTest::newRow("link report, a text for the flag")
        << u"blobLinkLeftToEngine"_s << QVariantList{u"blob:x"_s, text, u"false"_s, 3.0} << LongArguments()
        << u"argument 2 is a text"_s;
    QTest::newRow("unknown handler") << u"openSettings"_s << QVariantList() << LongArguments() << u"no such handler"_s;
}

void TestPageInput::handlerArguments()
{
    QFETCH(QString, handler);
    QFETCH(QVariantList, args);
    QFETCH(LongArguments, longArguments);
    QFETCH(QString, refusal);
    QCOMPARE(ScriptHandlers::refusal(handler, args, longArguments).value_or(QString()), refusal);
}

void TestPageInput::pageTextIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("bound");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short enough") << u"Keep clear"_s << qsizetype(10) << u"Keep clear"_s;
    QTest::newRow("longer") << u"Robot arm is moving"_s << qsizetype(9) << u"Robot arm… (10 more characters)"_s;
    // "😀" is one character in two UTF-16 code units: never split.
    QTest::newRow("a surrogate pair at the bound") << u"ab😀cd"_s << qsizetype(3) << u"ab… (4 more characters)"_s;
}

void TestPageInput::pageTextIsCut()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, bound);
    QFETCH(QString, shown);
    QCOMPARE(PageText::cut(text, bound), shown);
}

void TestPageInput::repeatedDialogsOfferToStop()
{
    qint64 now = 1'700'000'000'000;
    Clock::setSourceForTesting([&now] { return now; });
    using Decision = PageDialogRules::Decision;
    PageDialogRules rules;
    QCOMPARE(rules.ask(u"alert"_s), Decision::show);
    now += 1000;
    QCOMPARE(rules.ask(u"alert"_s), Decision::show);
    now += 1000;
    QCOMPARE(rules.ask(u"confirm"_s), Decision::showWithOffer);
    // A few seconds of quiet: no more offer.
    now += PageDialogRules::repeatWindowMs;
    QCOMPARE(rules.ask(u"alert"_s), Decision::show);
    now += 10;
    QCOMPARE(rules.ask(u"alert"_s), Decision::show);
    now += 10;
    QCOMPARE(rules.ask(u"alert"_s), Decision::showWithOffer);
    rules.suppress();
    now += 60'000;
    QCOMPARE(rules.ask(u"prompt"_s), Decision::suppress);
    QCOMPARE(rules.ask(u"alert"_s), Decision::suppress);
    QCOMPARE(rules.suppressedCount(), 2);
    QVERIFY(rules.isSuppressed());
    Clock::setSourceForTesting({});
}

// Three run at once, the rest wait in order and start as places free up;
// beyond what may wait a download is refused; a waiting one can be dropped
// and a running one asked to stop; one that cannot wait takes a place all
// the same.
void TestPageInput::downloadsWaitTheirTurn()
{
    DownloadQueue queue;
    QStringList started;
    QStringList cancelled;
    const auto add = [&](const QString &name, qsizetype characters = 0) {
        return queue.add(name, characters, [&started, &queue, &cancelled, name](int id) {
            started.append(name);
            queue.setCancel(id, [&cancelled, name] { cancelled.append(name); });
        });
    };
    QList<int> ids;
    for (int i = 1; i <= 5; ++i)
        ids.append(add(u"f%1"_s.arg(i)));
    QCOMPARE(started, (QStringList{u"f1"_s, u"f2"_s, u"f3"_s}));
    QCOMPARE(queue.runningCount(), 3);
    QCOMPARE(queue.waitingCount(), 2);
    queue.finished(ids.at(1));
    QCOMPARE(started, (QStringList{u"f1"_s, u"f2"_s, u"f3"_s, u"f4"_s}));

    // A waiting one is dropped; a running one is asked.
    QVERIFY(queue.cancel(ids.at(4)));
    QVERIFY(!queue.cancel(ids.at(0)));
    QCOMPARE(cancelled, QStringList{u"f1"_s});
    queue.finished(ids.at(0));
    QCOMPARE(started.size(), 4);
    QCOMPARE(queue.waitingCount(), 0);

    // One that cannot wait runs beyond the bound.
    const int engine = queue.addRunning(u"engine"_s);
    QVERIFY(engine > 0);
    QCOMPARE(queue.runningCount(), 3);
    const int waiting = add(u"later"_s);
    QVERIFY(waiting > 0);
    QCOMPARE(queue.waitingCount(), 1);

    // At most so many wait, holding at most so much.
    while (queue.waitingCount() < DownloadQueue::maxWaiting)
        QVERIFY(add(u"w"_s) > 0);
    QCOMPARE(add(u"one too many"_s), 0);
    queue.cancel(waiting);
    QCOMPARE(add(u"too big"_s, DownloadQueue::maxWaitingCharacters + 1), 0);
    QVERIFY(add(u"small"_s, 1000) > 0);

    // Closed: nothing starts any more.
    queue.close();
    queue.finished(engine);
    QCOMPARE(started.size(), 4);
    QCOMPARE(add(u"after"_s), 0);
}

KESTROVA_TEST_MAIN(TestPageInput, QCoreApplication)
#include "tst_page_input.moc"
