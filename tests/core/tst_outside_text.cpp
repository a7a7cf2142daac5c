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

    // What would steer whoever shows a text (a terminal, a table cell, the
    // log viewer) shows as its escape; everything else stays.
    void visible_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"Kestrel Arm 01 机械臂"_s << u"Kestrel Arm 01 机械臂"_s;
        QTest::newRow("terminal") << u"Evil\u001b[2J\rR1\t!"_s << u"Evil\\x1b[2J\\rR1\\t!"_s;
        QTest::newRow("C0, DEL and C1") << u"\u0000\u0007\u007f\u0085\u009f"_s << u"\\x00\\x07\\x7f\\x85\\x9f"_s;
        QTest::newRow("separators") << u"a\u2028b\u2029c"_s << u"a\\u2028b\\u2029c"_s;
        QTest::newRow("bidirectional controls") << u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C"_s
                                                << u"\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069"
                                                   u"\\u200e\\u200f\\u061c"_s;
        QTest::newRow("line feed and backslash stay") << u"a\nb\\c"_s << u"a\nb\\c"_s;
        QTest::newRow("emoji and joiners stay") << u"\u26A0\uFE0F \U0001F468\u200D\U0001F527"_s
                                                << u"\u26A0\uFE0F \U0001F468\u200D\U0001F527"_s;
    }

    void visible()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::visible(text), shown);
    }
};

KESTROVA_TEST_MAIN(TestOutsideText, QCoreApplication)
#include "tst_outside_text.moc"
