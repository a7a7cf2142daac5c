// Text from outside cut to a bound: a table of texts and what is kept of them.

#include "core/outside_text.h"
#include "support/test_main.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

class TestOutsideText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("elided");

        QTest::newRow("shorter") << u"abc"_s << 4 << u"abc"_s << u"abc"_s;
        QTest::newRow("exactly the bound") << u"abcd"_s << 4 << u"abcd"_s << u"abcd"_s;
        QTest::newRow("longer") << u"abcdef"_s << 4 << u"abcd… (2 more characters)"_s << u"abcd…"_s;
        QTest::newRow("empty") << QString() << 4 << QString() << QString();
        QTest::newRow("bound zero") << u"ab"_s << 0 << u"… (2 more characters)"_s << u"…"_s;
        // A surrogate pair stays whole: the cut falls before it.
        QTest::newRow("surrogate pair at the cut") << u"ab\U0001F916cd"_s << 3 << u"ab… (4 more characters)"_s
                                                   << u"ab…"_s;
        QTest::newRow("surrogate pair before the cut") << u"a\U0001F916cd"_s << 3 << u"a\U0001F916… (2 more characters)"_s
                                                       << u"a\U0001F916…"_s;
        QTest::newRow("chinese") << u"机器人一号机器人二号"_s << 5 << u"机器人一号… (5 more characters)"_s
                                 << u"机器人一号…"_s;
    }

    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, bound);
        QFETCH(QString, cut);
        QFETCH(QString, elided);
        QCOMPARE(OutsideText::cut(text, bound), cut);
        QCOMPARE(OutsideText::elide(text, bound), elided);
        const qsizetype kept = OutsideText::keptLength(text, bound);
        QCOMPARE(text.first(kept) + OutsideText::leftOutNote(text.size() - kept), cut);
    }

    // A megabyte from a page costs the bound, not the megabyte.
    void largeTextKeepsTheBound()
    {
        const QString text(1 << 20, u'x');
        QCOMPARE(OutsideText::cut(text, 4096), QString(4096, u'x') + u"… (1044480 more characters)"_s);
    }
};

KESTROVA_TEST_MAIN(TestOutsideText, QCoreApplication)
#include "tst_outside_text.moc"
