// Version: parsing, comparison with 7.5.0 (the touch-input boundary) and
// the text form.

#include "core/device/version.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

class TestVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void belowTouchBoundary_data();
    void belowTouchBoundary();
    void comparesPartByPart_data();
    void comparesPartByPart();
    void parseKeepsEveryPart_data();
    void parseKeepsEveryPart();
};

void TestVersion::belowTouchBoundary_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("below");
    QTest::newRow("empty") << u""_s << true;
    QTest::newRow("7.4.2") << u"7.4.2"_s << true;
    QTest::newRow("7.4.9") << u"7.4.9"_s << true;
    QTest::newRow("7.5 has fewer parts") << u"7.5"_s << true;
    QTest::newRow("hand entry v0.0.0.0") << u"v0.0.0.0"_s << true;
    QTest::newRow("letter before a high number") << u"v9.0.0"_s << true;
    QTest::newRow("7.5.0") << u"7.5.0"_s << false;
    QTest::newRow("7.5.0.1") << u"7.5.0.1"_s << false;
    QTest::newRow("7.6") << u"7.6"_s << false;
    QTest::newRow("10.0 compares as numbers") << u"10.0"_s << false;
    QTest::newRow("7.10.0 compares as numbers") << u"7.10.0"_s << false;
}

void TestVersion::belowTouchBoundary()
{
    QFETCH(QString, version);
    QFETCH(bool, below);
    const Version boundary({u"7"_s, u"5"_s, u"0"_s});
    QCOMPARE(Version::parse(version) < boundary, below);
}

void TestVersion::comparesPartByPart_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("equal") << u"7.5.0"_s << u"7.5.0"_s << false;
    QTest::newRow("first part decides") << u"6.9.9"_s << u"7.0"_s << true;
    QTest::newRow("later part decides") << u"7.5.1"_s << u"7.5.0"_s << false;
    QTest::newRow("fewer parts, same prefix") << u"7"_s << u"7.0"_s << true;
    QTest::newRow("more parts, same prefix") << u"7.0"_s << u"7"_s << false;
    QTest::newRow("not a number counts as 0") << u"7.x"_s << u"7.1"_s << true;
    QTest::newRow("not a number equals 0") << u"7.x"_s << u"7.0"_s << false;
    QTest::newRow("leading zeros") << u"7.05"_s << u"7.5"_s << false;
    QTest::newRow("empty part") << u"7..1"_s << u"7.0.1"_s << false;
}

void TestVersion::comparesPartByPart()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(Version::parse(a) < Version::parse(b), less);
}

void TestVersion::parseKeepsEveryPart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("empty") << u""_s << QStringList{u""_s};
    QTest::newRow("three") << u"7.5.0"_s << QStringList{u"7"_s, u"5"_s, u"0"_s};
    QTest::newRow("letters kept") << u"v0.0.0.0"_s << QStringList{u"v0"_s, u"0"_s, u"0"_s, u"0"_s};
    QTest::newRow("empty parts kept") << u"7..1."_s << QStringList{u"7"_s, u""_s, u"1"_s, u""_s};
}

void TestVersion::parseKeepsEveryPart()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    const Version version = Version::parse(text);
    QCOMPARE(version.parts(), parts);
    QCOMPARE(version.toString(), text);
}

KESTROVA_TEST_MAIN(TestVersion, QCoreApplication)
#include "tst_version.moc"
