// The robot record on its own: status texts, equality, and the member and
// type rules of fromJson (which the connection history uses as well as
// discovery). How replies travel over the wire is in tst_device_manager.

#include "core/device/robot_device.h"
#include "support/test_main.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

class TestRobotDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusValueAndFromString_data();
    void statusValueAndFromString();
    void fromJson_data();
    void fromJson();
    void fromJsonRejectsWrongTypes_data();
    void fromJsonRejectsWrongTypes();
    void isEqual();
};

void TestRobotDevice::statusValueAndFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<RobotStatus>("status");
    QTest::newRow("unavailable") << u"unavailable"_s << RobotStatus::unavailable;
    QTest::newRow("connectable") << u"connectable"_s << RobotStatus::connectable;
    QTest::newRow("occupied") << u"occupied"_s << RobotStatus::occupied;
    QTest::newRow("case matters") << u"Occupied"_s << RobotStatus::unavailable;
    QTest::newRow("no trimming") << u" connectable"_s << RobotStatus::unavailable;
    QTest::newRow("empty") << QString() << RobotStatus::unavailable;
    QTest::newRow("other") << u"linked"_s << RobotStatus::unavailable;
}

void TestRobotDevice::statusValueAndFromString()
{
    QFETCH(QString, text);
    QFETCH(RobotStatus, status);
    QCOMPARE(RobotStatusText::fromString(text), status);
    // Every member's text is its own name and reads back as itself.
    QCOMPARE(RobotStatusText::fromString(RobotStatusText::value(status)), status);
}

void TestRobotDevice::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<RobotStatus>("status");

    QTest::newRow("all members") << R"({"name":"R1","version":"7.6.0","status":"connectable"})"_ba << u"R1"_s
                                 << u"7.6.0"_s << RobotStatus::connectable;
    QTest::newRow("status beats linked")
        << R"({"name":"R1","status":"occupied","linked":false})"_ba << u"R1"_s << u"v0.0.0.0"_s
        << RobotStatus::occupied;
    QTest::newRow("linked true alone") << R"({"linked":true})"_ba << u"Unknown"_s << u"v0.0.0.0"_s
                                       << RobotStatus::occupied;
    QTest::newRow("linked false") << R"({"linked":false})"_ba << u"Unknown"_s << u"v0.0.0.0"_s
                                  << RobotStatus::connectable;
    QTest::newRow("status case-sensitive") << R"({"status":"Connectable"})"_ba << u"Unknown"_s << u"v0.0.0.0"_s
                                           << RobotStatus::unavailable;
    QTest::newRow("null status, linked false")
        << R"({"status":null,"linked":false})"_ba << u"Unknown"_s << u"v0.0.0.0"_s << RobotStatus::connectable;
    QTest::newRow("null everything") << R"({"name":null,"version":null,"status":null,"linked":null})"_ba
                                     << u"Unknown"_s << u"v0.0.0.0"_s << RobotStatus::unavailable;
    QTest::newRow("empty object") << "{}"_ba << u"Unknown"_s << u"v0.0.0.0"_s << RobotStatus::unavailable;
    QTest::newRow("unknown status text") << R"({"status":"busy","linked":true})"_ba << u"Unknown"_s
                                         << u"v0.0.0.0"_s << RobotStatus::unavailable;
    QTest::newRow("other members ignored") << R"({"name":"","serial":5,"ip":"1.2.3.4"})"_ba << QString()
                                           << u"v0.0.0.0"_s << RobotStatus::unavailable;
    QTest::newRow("non-ASCII name") << R"({"name":"机械臂 ①"})"_ba << u"机械臂 ①"_s << u"v0.0.0.0"_s
                                    << RobotStatus::unavailable;
}

void TestRobotDevice::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(RobotStatus, status);

    const RobotDevice device = RobotDevice::fromJson(QJsonDocument::fromJson(json).object(), u"192.168.1.20"_s);
    QCOMPARE(device.name(), name);
    QCOMPARE(device.ip(), u"192.168.1.20"_s);
    QCOMPARE(device.version(), version);
    QCOMPARE(device.status(), status);
}

void TestRobotDevice::fromJsonRejectsWrongTypes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("member");
    QTest::newRow("name number") << R"({"name":5})"_ba << u"name"_s;
    QTest::newRow("name object") << R"({"name":{"a":1}})"_ba << u"name"_s;
    QTest::newRow("version number") << R"({"version":7.5})"_ba << u"version"_s;
    QTest::newRow("status boolean") << R"({"status":true})"_ba << u"status"_s;
    QTest::newRow("linked text") << R"({"linked":"true"})"_ba << u"linked"_s;
    QTest::newRow("linked number") << R"({"linked":1})"_ba << u"linked"_s;
    // A member of the wrong type spoils the record even where it would not be read.
    QTest::newRow("linked array beside status") << R"({"status":"occupied","linked":[]})"_ba << u"linked"_s;
}

void TestRobotDevice::fromJsonRejectsWrongTypes()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, member);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QVERIFY(!object.isEmpty());
    try {
        RobotDevice::fromJson(object, u"10.0.0.1"_s);
        QFAIL("fromJson accepted a member of the wrong type");
    } catch (const RobotDeviceFormatError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"\""_s + member + u"\""_s), e.what());
    }
}

void TestRobotDevice::isEqual()
{
    const RobotDevice a(u"R1"_s, u"10.0.0.1"_s, u"7.6.0"_s, RobotStatus::connectable);
    QVERIFY(a.isEqual(a));
    QVERIFY(a.isEqual(RobotDevice(u"R1"_s, u"10.0.0.1"_s, u"7.6.0"_s, RobotStatus::connectable)));
    QVERIFY(!a.isEqual(RobotDevice(u"R2"_s, u"10.0.0.1"_s, u"7.6.0"_s, RobotStatus::connectable)));
    QVERIFY(!a.isEqual(RobotDevice(u"R1"_s, u"10.0.0.2"_s, u"7.6.0"_s, RobotStatus::connectable)));
    QVERIFY(!a.isEqual(RobotDevice(u"R1"_s, u"10.0.0.1"_s, u"7.6.1"_s, RobotStatus::connectable)));
    QVERIFY(!a.isEqual(RobotDevice(u"R1"_s, u"10.0.0.1"_s, u"7.6.0"_s, RobotStatus::occupied)));
}

KESTROVA_TEST_MAIN(TestRobotDevice, QCoreApplication)
#include "tst_robot_device.moc"
