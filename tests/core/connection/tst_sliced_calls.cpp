// The bridge's calls in slices, put together again, and what a page cannot
// make them do: hold more than is allowed, or mix up their slices.

#include "core/connection/sliced_calls.h"
#include "support/test_main.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

class TestSlicedCalls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callComesTogether();
    void brokenCallsAreDropped_data();
    void brokenCallsAreDropped();
};

void TestSlicedCalls::callComesTogether()
{
    SlicedCalls calls;
    QString error;
    QVERIFY(calls.start(1, u"blobToBase64Handler"_s, {QString(), u"x/y"_s, QString()}, {QVariantList{0, 10}, QVariantList{2, 3}}, &error));
    QCOMPARE(calls.charactersHeld(), 13);
    // Another call in between keeps to itself.
    QVERIFY(calls.start(2, u"downloadFile"_s, {QString(), u"n"_s}, QVariantList{QVariant(QVariantList{0, 2})}, &error));
    QVERIFY(calls.part(1, 0, u"abcde"_s, &error));
    QVERIFY(calls.part(2, 0, u"da"_s, &error));
    QVERIFY(calls.part(1, 0, u"fghij"_s, &error));
    QVERIFY(calls.part(1, 2, u"xyz"_s, &error));
    const std::optional<SlicedCalls::Call> call = calls.end(1, &error);
    QVERIFY2(call, qPrintable(error));
    QCOMPARE(call->handler, u"blobToBase64Handler"_s);
    QCOMPARE(call->args, (QVariantList{u"abcdefghij"_s, u"x/y"_s, u"xyz"_s}));
    const std::optional<SlicedCalls::Call> other = calls.end(2, &error);
    QVERIFY(other);
    QCOMPARE(other->args, (QVariantList{u"da"_s, u"n"_s}));
    QCOMPARE(calls.callsUnderWay(), 0);
    QCOMPARE(calls.charactersHeld(), 0);
}

// Each row is a sequence of messages: "start <id> [<index>:<length>,...]"
// (three arguments), "slice <id> <index> <length>", "end <id>"; each is
// answered "ok", "error" (dropped, with a reason) or "quiet" (ignored
// without one: a dropped call's later messages).
void TestSlicedCalls::brokenCallsAreDropped_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<qsizetype>("held");
    QTest::newRow("slice beyond the announced length")
        << QStringList{u"start 1 0:4"_s, u"slice 1 0 5"_s, u"slice 1 0 1"_s, u"end 1"_s}
        << QStringList{u"ok"_s, u"error"_s, u"quiet"_s, u"quiet"_s} << qsizetype(0);
    QTest::newRow("end before the last slice") << QStringList{u"start 1 0:4"_s, u"slice 1 0 2"_s, u"end 1"_s}
                                               << QStringList{u"ok"_s, u"ok"_s, u"error"_s} << qsizetype(0);
    QTest::newRow("slice of an unknown call") << QStringList{u"slice 5 0 1"_s, u"end 5"_s}
                                              << QStringList{u"error"_s, u"error"_s} << qsizetype(0);
    QTest::newRow("slice of an argument not announced")
        << QStringList{u"start 1 0:4"_s, u"slice 1 2 1"_s, u"end 1"_s} << QStringList{u"ok"_s, u"error"_s, u"quiet"_s}
        << qsizetype(0);
    // A call refused at its start: its slices and end, which the page sends
    // all the same, are not each reported again.
    QTest::newRow("announced index outside the arguments")
        << QStringList{u"start 1 3:4"_s, u"slice 1 3 1"_s, u"end 1"_s} << QStringList{u"error"_s, u"quiet"_s, u"quiet"_s}
        << qsizetype(0);
    QTest::newRow("announced length not positive") << QStringList{u"start 1 0:0"_s} << QStringList{u"error"_s}
                                                   << qsizetype(0);
    QTest::newRow("same argument announced twice") << QStringList{u"start 1 0:4,0:4"_s} << QStringList{u"error"_s}
                                                   << qsizetype(0);
    QTest::newRow("nothing announced") << QStringList{u"start 1"_s} << QStringList{u"error"_s} << qsizetype(0);
    QTest::newRow("started twice") << QStringList{u"start 1 0:4"_s, u"start 1 0:4"_s, u"slice 1 0 4"_s, u"end 1"_s}
                                   << QStringList{u"ok"_s, u"error"_s, u"quiet"_s, u"quiet"_s} << qsizetype(0);
    QTest::newRow("more characters in all than one script string holds")
        << QStringList{u"start 1 0:536870000"_s, u"start 2 0:912"_s, u"start 3 0:1"_s}
        << QStringList{u"ok"_s, u"ok"_s, u"error"_s} << qsizetype(536870912);
    QStringList nine;
    QStringList answers;
    for (int id = 1; id <= 9; ++id) {
        nine << u"start %1 0:1"_s.arg(id);
        answers << (id <= SlicedCalls::maxCalls ? u"ok"_s : u"error"_s);
    }
    nine << u"slice 9 0 1"_s << u"end 9"_s;
    answers << u"quiet"_s << u"quiet"_s;
    QTest::newRow("more calls under way than allowed") << nine << answers << qsizetype(SlicedCalls::maxCalls);
}

void TestSlicedCalls::brokenCallsAreDropped()
{
    QFETCH(QStringList, messages);
    QFETCH(QStringList, answers);
    QFETCH(qsizetype, held);
    SlicedCalls calls;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QStringList words = messages.at(i).split(u' ');
        const int id = words.at(1).toInt();
        QString error;
        bool ok = false;
        if (words.first() == u"start") {
            QVariantList announced;
            for (const QString &pair : words.value(2).split(u',', Qt::SkipEmptyParts))
                announced.append(QVariant(QVariantList{pair.section(u':', 0, 0).toInt(), pair.section(u':', 1).toLongLong()}));
            ok = calls.start(id, u"h"_s, {QString(), QString(), QString()}, announced, &error);
        } else if (words.first() == u"slice") {
            ok = calls.part(id, words.at(2).toInt(), QString(words.at(3).toInt(), u'a'), &error);
        } else {
            ok = calls.end(id, &error).has_value();
        }
        const QString answer = ok && error.isEmpty() ? u"ok"_s : error.isEmpty() ? u"quiet"_s : u"error"_s;
        // A dropped call's slice is taken quietly: part() answers true.
        const QString expected = answers.at(i) == u"quiet"_s && words.first() == u"slice" ? u"ok"_s : answers.at(i);
        QVERIFY2(answer == expected, qPrintable(messages.at(i) + u": "_s + answer + u", "_s + error));
    }
    QCOMPARE(calls.charactersHeld(), held);
}

KESTROVA_TEST_MAIN(TestSlicedCalls, QCoreApplication)
#include "tst_sliced_calls.moc"
