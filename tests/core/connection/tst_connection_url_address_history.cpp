// The rules of connecting, without widgets: the web-interface address built
// from what the user chose, the check of a typed address, and the connection
// history with its stored form.

#include "core/connection/connection_history.h"
#include "core/connection/connection_url.h"
#include "core/connection/manual_address.h"
#include "support/test_main.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ManualAddress::Verdict)

namespace {
RobotDevice robot(const QString &name, const QString &ip)
{
    return RobotDevice(name, ip, u"2.1.0"_s, RobotStatus::connectable);
}

QStringList names(const QList<RobotDevice> &history)
{
    QStringList result;
    for (const RobotDevice &entry : history)
        result.append(entry.name() + u'@' + entry.ip());
    return result;
}
} // namespace

class TestConnectionRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void url_data();
    void url();
    void manualAddress_data();
    void manualAddress();
    void historyRules();
    void storedForm();
    void corruptStoredEntry_data();
    void corruptStoredEntry();
    void oversizedStoredListIsNotRead();
    void plainMapForm();
    void longStoredListIsCut();
};

void TestConnectionRules::url_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("url");
    const struct
    {
        const char *name;
        QString address;
        QString expected;  // "%1": the language code
    } cases[] = {
        {"bare IPv4", u"192.168.1.20"_s, u"http://192.168.1.20:5613?lang=%1"_s},
        {"IPv4 with its own port", u"192.168.1.20:8080"_s, u"http://192.168.1.20:8080?lang=%1"_s},
        // Zero-padded parts are decimal: never 192.168.1.16 (020 read as octal).
        {"typed with leading zeros", u"192.168.001.020"_s, u"http://192.168.1.20:5613?lang=%1"_s},
        {"leading zeros and a padded port", u"10.235.0.010:05613"_s, u"http://10.235.0.10:5613?lang=%1"_s},
        {"http:// with leading zeros", u"http://192.168.001.020:8080"_s, u"http://192.168.1.20:8080?lang=%1"_s},
        {"a port out of range is left alone", u"10.0.0.1:99999"_s, u"http://10.0.0.1:99999?lang=%1"_s},
        {"http:// without port", u"http://192.168.1.20"_s, u"http://192.168.1.20:5613?lang=%1"_s},
        {"http:// with its own port", u"http://192.168.1.20:8080"_s, u"http://192.168.1.20:8080?lang=%1"_s},
        {"http:// with port and query", u"http://192.168.1.20:8080?mode=x"_s,
         u"http://192.168.1.20:8080?mode=x&lang=%1"_s},
        {"http:// with a query, no port", u"http://192.168.1.20?mode=x"_s,
         u"http://192.168.1.20:5613?mode=x&lang=%1"_s},
        {"bare IPv4 with a query", u"192.168.1.20?mode=x"_s, u"http://192.168.1.20:5613?mode=x&lang=%1"_s},
        {"colon in the query is no port", u"http://192.168.1.20/p?t=12:30"_s,
         u"http://192.168.1.20:5613/p?t=12:30&lang=%1"_s},
        {"https is taken as it is", u"https://192.168.1.20"_s, u"https://192.168.1.20?lang=%1"_s},
    };
    for (const auto &c : cases) {
        for (const QString &language : {u"en"_s, u"zh"_s}) {
            QTest::addRow("%s, %s", c.name, qPrintable(language))
                << c.address << language << c.expected.arg(language);
        }
    }
}

void TestConnectionRules::url()
{
    QFETCH(QString, address);
    QFETCH(QString, language);
    QFETCH(QString, url);
    QCOMPARE(ConnectionUrl::compose(address, language), url);
}

void TestConnectionRules::manualAddress_data()
{
    using V = ManualAddress::Verdict;
    QTest::addColumn<QString>("text");
    QTest::addColumn<V>("verdict");
    // The address the program uses from then on; empty when refused.
    QTest::addColumn<QString>("canonical");
    QTest::newRow("empty") << QString() << V::empty << QString();
    QTest::newRow("empty text") << u""_s << V::empty << QString();
    QTest::newRow("plain") << u"192.168.1.1"_s << V::valid << u"192.168.1.1"_s;
    QTest::newRow("with port") << u"192.168.1.20:8080"_s << V::valid << u"192.168.1.20:8080"_s;
    QTest::newRow("256 in a part") << u"192.168.1.256"_s << V::invalid << QString();
    // Parts are read in decimal as typed: 020 is 20 (octal would be 16),
    // 010 is 10 (octal 8).
    QTest::newRow("leading zeros are decimal") << u"192.168.001.020"_s << V::valid << u"192.168.1.20"_s;
    QTest::newRow("010 is ten") << u"10.235.0.010:5613"_s << V::valid << u"10.235.0.10:5613"_s;
    QTest::newRow("octets 7 07 007 099") << u"7.07.007.099"_s << V::valid << u"7.7.7.99"_s;
    QTest::newRow("all zeros padded") << u"000.00.0.000"_s << V::valid << u"0.0.0.0"_s;
    QTest::newRow("octet 199") << u"199.0.0.1"_s << V::valid << u"199.0.0.1"_s;
    QTest::newRow("octet 255") << u"255.255.255.255"_s << V::valid << u"255.255.255.255"_s;
    QTest::newRow("octet 299") << u"299.0.0.1"_s << V::invalid << QString();
    QTest::newRow("octet 0099") << u"0099.0.0.1"_s << V::invalid << QString();
    QTest::newRow("port 1") << u"10.0.0.1:1"_s << V::valid << u"10.0.0.1:1"_s;
    QTest::newRow("port 65535") << u"10.0.0.1:65535"_s << V::valid << u"10.0.0.1:65535"_s;
    QTest::newRow("zero-padded port is decimal") << u"10.0.0.1:08080"_s << V::valid << u"10.0.0.1:8080"_s;
    QTest::newRow("port 65536") << u"10.0.0.1:65536"_s << V::invalid << QString();
    QTest::newRow("port 99999") << u"10.0.0.1:99999"_s << V::invalid << QString();
    QTest::newRow("port 0") << u"10.0.0.1:0"_s << V::invalid << QString();
    QTest::newRow("port 00000") << u"10.0.0.1:00000"_s << V::invalid << QString();
    QTest::newRow("port of six digits") << u"10.0.0.1:123456"_s << V::invalid << QString();
    QTest::newRow("colon without port") << u"10.0.0.1:"_s << V::invalid << QString();
    QTest::newRow("two ports") << u"10.0.0.1:80:81"_s << V::invalid << QString();
    QTest::newRow("blank inside") << u"10.0. 0.1"_s << V::invalid << QString();
    QTest::newRow("leading blank") << u" 10.0.0.1"_s << V::invalid << QString();
    QTest::newRow("trailing blank") << u"10.0.0.1 "_s << V::invalid << QString();
    QTest::newRow("only blanks") << u"   "_s << V::invalid << QString();
    QTest::newRow("trailing dot") << u"10.0.0.1."_s << V::invalid << QString();
    QTest::newRow("empty part") << u"10..0.1"_s << V::invalid << QString();
    QTest::newRow("three parts") << u"10.0.1"_s << V::invalid << QString();
    QTest::newRow("five parts") << u"10.0.0.1.2"_s << V::invalid << QString();
    QTest::newRow("letters") << u"robot.local"_s << V::invalid << QString();
    QTest::newRow("hex part") << u"10.0.0.a"_s << V::invalid << QString();
    QTest::newRow("hex notation") << u"0x0a.0.0.1"_s << V::invalid << QString();
    QTest::newRow("trailing line break") << u"10.0.0.1\n"_s << V::invalid << QString();
    QTest::newRow("scheme") << u"http://10.0.0.1"_s << V::invalid << QString();
    QTest::newRow("Arabic-Indic digits") << u"١٠.0.0.1"_s << V::invalid << QString();
    QTest::newRow("Arabic-Indic port") << u"10.0.0.1:١٢"_s << V::invalid << QString();
    QTest::newRow("full-width digits") << u"１０.0.0.1"_s << V::invalid << QString();
}

void TestConnectionRules::manualAddress()
{
    QFETCH(QString, text);
    QFETCH(ManualAddress::Verdict, verdict);
    QFETCH(QString, canonical);
    QCOMPARE(ManualAddress::check(text), verdict);
    const std::optional<ManualAddress::Address> address = ManualAddress::parse(text);
    QCOMPARE(address.has_value(), verdict == ManualAddress::Verdict::valid);
    if (!address)
        return;
    QCOMPARE(address->text(), canonical);
    QCOMPARE(address->hostText(), canonical.section(u':', 0, 0));
    // The canonical form is a fixed point: it stands for the same address.
    QCOMPARE(ManualAddress::parse(canonical), address);
}

void TestConnectionRules::historyRules()
{
    QList<RobotDevice> history;
    ConnectionHistory::add(history, robot(u"R1"_s, u"192.168.1.20"_s));
    ConnectionHistory::add(history, robot(u"R2"_s, u"192.168.1.21"_s));
    ConnectionHistory::add(history, robot(u"R1"_s, u"192.168.1.20"_s));
    QCOMPARE(names(history), (QStringList{u"R1@192.168.1.20"_s, u"R2@192.168.1.21"_s}));

    // The same address typed by hand is another entry.
    ConnectionHistory::add(history, robot(u"Manual Add"_s, u"192.168.1.20"_s));
    QCOMPARE(names(history),
             (QStringList{u"Manual Add@192.168.1.20"_s, u"R1@192.168.1.20"_s, u"R2@192.168.1.21"_s}));

    // The eleventh distinct connection drops the oldest.
    history.clear();
    for (int i = 1; i <= 11; ++i)
        ConnectionHistory::add(history, robot(u"R%1"_s.arg(i), u"10.0.0.%1"_s.arg(i)));
    QCOMPARE(history.size(), ConnectionHistory::maxEntries);
    QCOMPARE(history.first().name(), u"R11"_s);
    QCOMPARE(history.last().name(), u"R2"_s);
}

void TestConnectionRules::storedForm()
{
    QCOMPARE(RobotDeviceExtension::toJsonText(robot(u"R1"_s, u"192.168.1.20"_s)),
             uR"({"name":"R1","ip":"192.168.1.20"})"_s);
    // Texts are escaped as JSON; version and status are not stored.
    QCOMPARE(RobotDeviceExtension::toJsonText(robot(u"Cell \"A\"\\机器人"_s, u"10.0.0.1:80"_s)),
             uR"({"name":"Cell \"A\"\\机器人","ip":"10.0.0.1:80"})"_s);
    QCOMPARE(RobotDeviceExtension::toJson(robot(u"R1"_s, u"1.2.3.4"_s)),
             (QJsonObject{{u"name"_s, u"R1"_s}, {u"ip"_s, u"1.2.3.4"_s}}));

    QList<RobotDevice> history{robot(u"R1"_s, u"192.168.1.20"_s), robot(u"R2"_s, u"192.168.1.21"_s)};
    const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored(ConnectionHistory::toStored(history));
    QVERIFY(loaded.error.isEmpty());
    QCOMPARE(names(loaded.entries), names(history));
    // Read back: stored name and address, "v0.0.0.0", unavailable.
    QCOMPARE(loaded.entries.first().version(), u"v0.0.0.0"_s);
    QCOMPARE(loaded.entries.first().status(), RobotStatus::unavailable);
    QCOMPARE(loaded.plainMaps,
             (QStringList{u"{name: R1, ip: 192.168.1.20}"_s, u"{name: R2, ip: 192.168.1.21}"_s}));
}

void TestConnectionRules::corruptStoredEntry_data()
{
    QTest::addColumn<QString>("corrupt");
    QTest::newRow("not JSON") << u"{name: R9"_s;
    QTest::newRow("a JSON list") << u"[1,2]"_s;
    QTest::newRow("ip a number") << uR"({"name":"R9","ip":5})"_s;
    QTest::newRow("no ip") << uR"({"name":"R9"})"_s;
    QTest::newRow("name a number") << uR"({"name":9,"ip":"10.0.0.9"})"_s;
    // The address is connected to: only what a user could have typed.
    QTest::newRow("ip a host name") << uR"({"name":"R9","ip":"evil.example"})"_s;
    QTest::newRow("ip empty") << uR"({"name":"R9","ip":""})"_s;
    QTest::newRow("ip with a path") << uR"({"name":"R9","ip":"10.0.0.9/../x"})"_s;
}

void TestConnectionRules::corruptStoredEntry()
{
    // A bad entry is left out with its reason; the good ones around it stay.
    QFETCH(QString, corrupt);
    const QStringList stored{uR"({"name":"R1","ip":"192.168.1.20"})"_s, corrupt,
                             uR"({"name":"R2","ip":"192.168.1.21"})"_s};
    const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored(stored);
    QVERIFY(loaded.error.isEmpty());
    QCOMPARE(loaded.problems.size(), 1);
    QCOMPARE(names(loaded.entries), (QStringList{u"R1@192.168.1.20"_s, u"R2@192.168.1.21"_s}));
}

void TestConnectionRules::oversizedStoredListIsNotRead()
{
    // Ten entries of 2,000 characters: no history this program wrote.
    QStringList stored;
    for (int i = 0; i < ConnectionHistory::maxEntries; ++i)
        stored.append(uR"({"name":"%1","ip":"10.0.0.%2"})"_s.arg(QString(2000, u'n')).arg(i));
    const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored(stored);
    QVERIFY(loaded.entries.isEmpty());
    QVERIFY(loaded.plainMaps.isEmpty());
    QCOMPARE(loaded.error, u"20270 characters, more than 16384"_s);

    // A long name within the bound is kept, cut for the table and the log.
    const ConnectionHistory::Loaded one =
        ConnectionHistory::fromStored({uR"({"name":"%1","ip":"10.0.0.1"})"_s.arg(QString(2000, u'n'))});
    QCOMPARE(one.entries.size(), 1);
    QCOMPARE(one.entries.first().name(), QString(RobotDevice::maxNameLength, u'n') + u'…');
}

void TestConnectionRules::plainMapForm()
{
    const QString text = uR"({"ip":"1.2.3.4","name":"R1","extra":{"a":[1,2.5,true,null]}})"_s;
    const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored({text});
    QCOMPARE(loaded.plainMaps, (QStringList{u"{ip: 1.2.3.4, name: R1, extra: {a: [1, 2.5, true, null]}}"_s}));
    // Numbers too large for an integer are written as they are (a stored
    // entry is outside input: the fuzzer found this one).
    const ConnectionHistory::Loaded huge =
        ConnectionHistory::fromStored({uR"({"n":2222222222222222222225,"m":-1e300,"ip":""})"_s});
    QCOMPARE(huge.plainMaps, (QStringList{u"{n: 2.2222222222222222e+21, m: -1.0000000000000001e+300, ip: }"_s}));
    // A key Qt's own lookup misses after parsing it still shows its value.
    const ConnectionHistory::Loaded latin1 =
        ConnectionHistory::fromStored({u"{\"ip\":\"1.2.3.4\",\"o\u00C3 and a long tail\":\"kept\"}"_s});
    QCOMPARE(latin1.plainMaps, (QStringList{u"{ip: 1.2.3.4, o\u00C3 and a long tail: kept}"_s}));
}

void TestConnectionRules::longStoredListIsCut()
{
    QStringList stored;
    for (int i = 0; i < 50; ++i)
        stored.append(uR"({"name":"R%1","ip":"10.0.0.%1"})"_s.arg(i));
    QCOMPARE(ConnectionHistory::fromStored(stored).entries.size(), ConnectionHistory::maxEntries);
}

KESTROVA_TEST_MAIN(TestConnectionRules, QCoreApplication)

#include "tst_connection_url_address_history.moc"
