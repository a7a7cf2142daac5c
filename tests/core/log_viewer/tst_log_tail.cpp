// Reading the last lines of a log file from its end: which lines, the three
// kinds of line end, block boundaries, UTF-8, and the byte limit.

#include "core/log_viewer/log_tail.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray numberedLines(int count, const QByteArray &lineEnd = "\n")
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "line " + QByteArray::number(i) + lineEnd;
    return bytes;
}

QStringList numbered(int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines << u"line %1"_s.arg(i);
    return lines;
}

} // namespace

class TestLogTail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QByteArray &bytes, const QString &name = u"20240506.log"_s)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void linesShown_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("350 lines: 151 to 350") << numberedLines(350) << numbered(151, 350);
        QTest::newRow("20 lines: all") << numberedLines(20) << numbered(1, 20);
        QTest::newRow("200 lines exactly") << numberedLines(200) << numbered(1, 200);
        QTest::newRow("201 lines: 2 to 201") << numberedLines(201) << numbered(2, 201);
        QTest::newRow("350 lines, CRLF") << numberedLines(350, "\r\n") << numbered(151, 350);
        QTest::newRow("350 lines, lone CR") << numberedLines(350, "\r") << numbered(151, 350);
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("no final line end") << QByteArray("a\nb") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("final LF gives no extra line") << QByteArray("a\nb\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("final CRLF gives no extra line") << QByteArray("a\r\nb\r\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("final CR gives no extra line") << QByteArray("a\rb\r") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("mixed ends") << QByteArray("a\r\nb\rc\nd") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("empty lines kept") << QByteArray("\n\nx\n\n") << QStringList{u""_s, u""_s, u"x"_s, u""_s};
        QTest::newRow("a single line end") << QByteArray("\n") << QStringList{u""_s};
        QTest::newRow("Chinese text") << "💡 设备离线: 192.168.1.20\n"_ba << QStringList{u"💡 设备离线: 192.168.1.20"_s};
        QTest::newRow("invalid UTF-8 before the shown lines")
            << QByteArray("\xff\xfe broken\n") + numberedLines(200) << numbered(1, 200);
    }

    void linesShown()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const LogTail::Result result = LogTail::readLastLines(write(content));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, expected);
        QVERIFY(result.lastModified.isValid());
    }

    void invalidUtf8InTheShownLinesFails_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("in the last line") << numberedLines(300) + "bad \xc3\x28 byte\n";
        QTest::newRow("in the first shown line") << numberedLines(150) + "\xff\n" + numberedLines(199);
        QTest::newRow("truncated sequence at the end") << numberedLines(3) + "\xe8\xae";
    }

    void invalidUtf8InTheShownLinesFails()
    {
        QFETCH(QByteArray, content);
        const LogTail::Result result = LogTail::readLastLines(write(content));
        QCOMPARE(result.status, LogTail::Result::Status::failed);
        QVERIFY(result.lines.isEmpty());
    }

    void missingFile()
    {
        const LogTail::Result result = LogTail::readLastLines(m_dir.filePath(u"gone.log"_s));
        QCOMPARE(result.status, LogTail::Result::Status::notFound);
    }

    // Files of every size around the reader's block boundaries, with every
    // kind of line end and multi-byte letters that may be cut by a block,
    // against splitting the whole decoded file.
    void agreesWithSplittingTheWholeFile()
    {
        QRandomGenerator random(20240506);
        const QList<QByteArray> ends{"\n", "\r\n", "\r"};
        for (int round = 0; round < 300; ++round) {
            QByteArray content;
            const int targetSize = int(random.bounded(1, 200000));
            while (content.size() < targetSize) {
                const int length = int(random.bounded(0, round % 3 == 0 ? 4000 : 120));
                for (int i = 0; i < length; ++i)
                    content += random.bounded(8) == 0 ? QByteArray("设") : QByteArray(1, char('a' + random.bounded(26)));
                content += ends.at(int(random.bounded(3)));
            }
            if (random.bounded(2) == 0)
                content.chop(1);  // no final line end, or a CRLF cut to CR
            const int wanted = int(random.bounded(1, 400));
            const QStringList all = LogTail::splitLines(QString::fromUtf8(content));
            const QStringList expected = all.mid(std::max<qsizetype>(0, all.size() - wanted));
            const LogTail::Result result = LogTail::readLastLines(write(content), wanted);
            QVERIFY2(result.ok(), qPrintable(result.error));
            QVERIFY2(result.lines == expected, qPrintable(u"round %1, %2 bytes, %3 lines"_s.arg(round)
                                                              .arg(content.size()).arg(wanted)));
        }
    }

    void byteLimit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        // Limit 64 bytes: the read starts after the first line end inside
        // the last 64 bytes.
        QTest::newRow("long lines: whole lines that fit")
            << QByteArray(100, 'a') + "\n" + QByteArray(30, 'b') + "\n" + QByteArray(20, 'c') + "\n"
            << QStringList{QString(30, u'b'), QString(20, u'c')};
        QTest::newRow("one line longer than the limit: its end")
            << QByteArray(100, 'a') + "\n" + QByteArray(200, 'z') << QStringList{QString(64, u'z')};
        // 64 bytes from the end falls inside a three-byte letter: the shown
        // text starts at the next letter.
        QTest::newRow("cut inside a letter") << "x" + QByteArray("设").repeated(30)
                                             << QStringList{u"设"_s.repeated(21)};
    }

    void byteLimit()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const LogTail::Result result = LogTail::readLastLines(write(content), 200, 64);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.lines, expected);
    }
};

KESTROVA_TEST_MAIN(TestLogTail, QCoreApplication)
#include "tst_log_tail.moc"
