// The robot networks: what the user may type (CIDR, first-last, one
// address), the limits (4,096 addresses each, 16 networks, no overlap), the
// stored form, and the store that owns the preferences key "robotNetworks";
// and the robot table's search rule.

#include "core/device/ipv4_text.h"
#include "core/device/robot_network_store.h"
#include "core/device/robot_networks.h"
#include "core/device/robot_search.h"
#include "core/settings/preferences.h"
#include "support/log_reader.h"
#include "support/test_main.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using Kind = RobotNetworks::Problem::Kind;

Q_DECLARE_METATYPE(Kind)

namespace {
quint32 ip(const char *text)
{
    return *Ipv4Text::parse(QString::fromLatin1(text));
}

QList<RobotNetwork> networks(const QStringList &texts)
{
    QList<RobotNetwork> list;
    for (const QString &text : texts)
        list.append(std::get<RobotNetwork>(RobotNetworks::parse(text)));
    return list;
}

// Sixteen disjoint /24 networks: a full list.
QStringList sixteen()
{
    QStringList texts;
    for (int n = 0; n < RobotNetworks::maxCount; ++n)
        texts.append(u"10.40.%1.0/24"_s.arg(n));
    return texts;
}
} // namespace

class TestRobotNetworks : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void parse_data();
    void parse();
    void problems_data();
    void problems();
    void addingToAList_data();
    void addingToAList();
    void sixteenAtMost();
    void storedForm();
    void storedListThatCannotBeUsed_data();
    void storedListThatCannotBeUsed();
    void storeKeepsTheListAcrossRuns();
    void corruptStoredValueIsLoggedAndIgnored();
    void search_data();
    void search();
};

void TestRobotNetworks::init()
{
    restartLog();
    Preferences::instance().remove(RobotNetworkStore::storageKey);
    Preferences::instance().waitForWrites();
}

void TestRobotNetworks::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<quint32>("first");  // the span
    QTest::addColumn<quint32>("last");
    QTest::addColumn<int>("probed");     // addresses a sweep asks

    QTest::newRow("CIDR /22") << u"10.20.0.0/22"_s << u"10.20.0.0/22"_s << ip("10.20.0.0") << ip("10.20.3.255")
                              << 1022;
    QTest::newRow("CIDR with a host part") << u"10.20.1.9/22"_s << u"10.20.0.0/22"_s << ip("10.20.0.0")
                                           << ip("10.20.3.255") << 1022;
    QTest::newRow("CIDR /20, the largest") << u"10.20.0.0/20"_s << u"10.20.0.0/20"_s << ip("10.20.0.0")
                                           << ip("10.20.15.255") << 4094;
    QTest::newRow("CIDR /24") << u"192.168.7.0/24"_s << u"192.168.7.0/24"_s << ip("192.168.7.0")
                              << ip("192.168.7.255") << 254;
    QTest::newRow("CIDR /30: two hosts") << u"10.0.0.4/30"_s << u"10.0.0.4/30"_s << ip("10.0.0.4") << ip("10.0.0.7")
                                         << 2;
    QTest::newRow("CIDR /31: both asked") << u"10.0.0.4/31"_s << u"10.0.0.4/31"_s << ip("10.0.0.4")
                                          << ip("10.0.0.5") << 2;
    QTest::newRow("CIDR /32") << u"10.0.0.7/32"_s << u"10.0.0.7/32"_s << ip("10.0.0.7") << ip("10.0.0.7") << 1;
    QTest::newRow("first-last") << u"10.20.0.10-10.20.0.90"_s << u"10.20.0.10-10.20.0.90"_s << ip("10.20.0.10")
                                << ip("10.20.0.90") << 81;
    QTest::newRow("first-last, blanks and an en dash")
        << u"  10.20.0.10 \u2013 10.20.0.90 "_s << u"10.20.0.10-10.20.0.90"_s << ip("10.20.0.10") << ip("10.20.0.90")
        << 81;
    QTest::newRow("first-last across networks, exactly 4096")
        << u"10.20.0.0-10.20.15.255"_s << u"10.20.0.0-10.20.15.255"_s << ip("10.20.0.0") << ip("10.20.15.255") << 4096;
    QTest::newRow("first-last of one address") << u"10.20.0.7-10.20.0.7"_s << u"10.20.0.7-10.20.0.7"_s
                                               << ip("10.20.0.7") << ip("10.20.0.7") << 1;
    QTest::newRow("parts read in decimal") << u"010.020.000.010-10.20.0.012"_s << u"10.20.0.10-10.20.0.12"_s
                                           << ip("10.20.0.10") << ip("10.20.0.12") << 3;
    QTest::newRow("single address") << u"10.20.0.7"_s << u"10.20.0.7"_s << ip("10.20.0.7") << ip("10.20.0.7") << 1;
    QTest::newRow("loopback (tests)") << u"127.1.0.0/24"_s << u"127.1.0.0/24"_s << ip("127.1.0.0")
                                      << ip("127.1.0.255") << 254;
}

void TestRobotNetworks::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    QFETCH(quint32, first);
    QFETCH(quint32, last);
    QFETCH(int, probed);
    const auto parsed = RobotNetworks::parse(text);
    if (const auto *problem = std::get_if<RobotNetworks::Problem>(&parsed))
        QFAIL(qPrintable(problem->describe()));
    const RobotNetwork network = std::get<RobotNetwork>(parsed);
    QCOMPARE(network.text(), canonical);
    QCOMPARE(network.first(), first);
    QCOMPARE(network.last(), last);
    QCOMPARE(network.probedCount(), probed);
    QVERIFY(network.firstProbed() >= first && network.lastProbed() <= last);
    // The canonical text stands for the very same network.
    QCOMPARE(std::get<RobotNetwork>(RobotNetworks::parse(canonical)), network);
}

void TestRobotNetworks::problems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("nothing") << QString() << Kind::empty;
    QTest::newRow("blanks") << u"   "_s << Kind::empty;
    QTest::newRow("reversed") << u"10.20.0.90-10.20.0.10"_s << Kind::reversed;
    QTest::newRow("CIDR /19: too large") << u"10.20.0.0/19"_s << Kind::tooLarge;
    QTest::newRow("CIDR /8: too large") << u"10.0.0.0/8"_s << Kind::tooLarge;
    QTest::newRow("4097 addresses") << u"10.20.0.0-10.20.16.0"_s << Kind::tooLarge;
    QTest::newRow("multicast") << u"239.1.1.0/24"_s << Kind::reserved;
    QTest::newRow("limited broadcast") << u"255.255.255.255"_s << Kind::reserved;
    QTest::newRow("this network") << u"0.0.0.0/24"_s << Kind::reserved;
    QTest::newRow("range into multicast") << u"223.255.255.250-224.0.0.3"_s << Kind::reserved;
    QTest::newRow("a word") << u"robots"_s << Kind::invalid;
    QTest::newRow("three parts") << u"10.20.0"_s << Kind::invalid;
    QTest::newRow("part above 255") << u"10.20.0.256"_s << Kind::invalid;
    QTest::newRow("four-digit part") << u"10.20.0.0001"_s << Kind::invalid;
    QTest::newRow("prefix 33") << u"10.20.0.0/33"_s << Kind::invalid;
    QTest::newRow("no prefix") << u"10.20.0.0/"_s << Kind::invalid;
    QTest::newRow("two prefixes") << u"10.20.0.0/22/1"_s << Kind::invalid;
    QTest::newRow("no last") << u"10.20.0.1-"_s << Kind::invalid;
    QTest::newRow("no first") << u"-10.20.0.1"_s << Kind::invalid;
    QTest::newRow("three ends") << u"10.20.0.1-10.20.0.2-10.20.0.3"_s << Kind::invalid;
    QTest::newRow("hexadecimal") << u"0x0a.0.0.1"_s << Kind::invalid;
    QTest::newRow("with a port") << u"10.20.0.1:5688"_s << Kind::invalid;
    QTest::newRow("two addresses") << u"10.20.0.1 10.20.0.2"_s << Kind::invalid;
    QTest::newRow("IPv6") << u"fe80::1"_s << Kind::invalid;
    QTest::newRow("full-width digits") << u"１０.20.0.1"_s << Kind::invalid;
    QTest::newRow("a minus sign in a part") << u"10.20.-1.0/24"_s << Kind::invalid;
}

void TestRobotNetworks::problems()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    const auto parsed = RobotNetworks::parse(text);
    QVERIFY(std::holds_alternative<RobotNetworks::Problem>(parsed));
    QCOMPARE(std::get<RobotNetworks::Problem>(parsed).kind, kind);
    QVERIFY(!std::get<RobotNetworks::Problem>(parsed).describe().isEmpty());
}

void TestRobotNetworks::addingToAList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("replacing");
    QTest::addColumn<QString>("overlapped");  // empty: accepted

    QTest::newRow("disjoint") << u"10.40.0.0/24"_s << -1 << QString();
    QTest::newRow("inside the CIDR") << u"10.20.3.0/24"_s << -1 << u"10.20.0.0/22"_s;
    QTest::newRow("the same network again") << u"10.20.0.0/22"_s << -1 << u"10.20.0.0/22"_s;
    QTest::newRow("sharing the last address") << u"10.30.0.90-10.30.0.99"_s << -1 << u"10.30.0.10-10.30.0.90"_s;
    QTest::newRow("holding a range") << u"10.30.0.0/24"_s << -1 << u"10.30.0.10-10.30.0.90"_s;
    QTest::newRow("one address of a range") << u"10.30.0.50"_s << -1 << u"10.30.0.10-10.30.0.90"_s;
    QTest::newRow("touching is not overlapping") << u"10.30.0.91-10.30.0.99"_s << -1 << QString();
    QTest::newRow("a network replacing itself") << u"10.20.0.0/23"_s << 0 << QString();
    QTest::newRow("a network replaced into another") << u"10.30.0.0/24"_s << 0 << u"10.30.0.10-10.30.0.90"_s;
}

void TestRobotNetworks::addingToAList()
{
    QFETCH(QString, text);
    QFETCH(int, replacing);
    QFETCH(QString, overlapped);
    const QList<RobotNetwork> list = networks({u"10.20.0.0/22"_s, u"10.30.0.10-10.30.0.90"_s});
    const auto checked = RobotNetworks::check(list, text, replacing);
    if (overlapped.isEmpty()) {
        QVERIFY(std::holds_alternative<RobotNetwork>(checked));
        QCOMPARE(std::get<RobotNetwork>(checked), std::get<RobotNetwork>(RobotNetworks::parse(text)));
        return;
    }
    QVERIFY(std::holds_alternative<RobotNetworks::Problem>(checked));
    QCOMPARE(std::get<RobotNetworks::Problem>(checked), (RobotNetworks::Problem{Kind::overlapping, overlapped}));
}

void TestRobotNetworks::sixteenAtMost()
{
    const QList<RobotNetwork> full = networks(sixteen());
    QCOMPARE(full.size(), 16);
    const auto seventeenth = RobotNetworks::check(full, u"10.50.0.0/24"_s);
    QCOMPARE(std::get<RobotNetworks::Problem>(seventeenth).kind, Kind::tooMany);
    // Replacing one of them keeps sixteen: allowed.
    QVERIFY(std::holds_alternative<RobotNetwork>(RobotNetworks::check(full, u"10.50.0.0/24"_s, 3)));
    // A wrong text is explained as such, whatever the length of the list.
    QCOMPARE(std::get<RobotNetworks::Problem>(RobotNetworks::check(full, u"nonsense"_s)).kind, Kind::invalid);
}

void TestRobotNetworks::storedForm()
{
    const QStringList texts{u"10.20.0.0/22"_s, u"10.30.0.10-10.30.0.90"_s, u"10.30.0.7"_s};
    const QList<RobotNetwork> list = networks(texts);
    QCOMPARE(RobotNetworks::toStored(list), texts);
    const RobotNetworks::Loaded loaded = RobotNetworks::fromStored(texts);
    QCOMPARE(loaded.error, QString());
    QCOMPARE(loaded.networks, list);
    QCOMPARE(RobotNetworks::fromStored(sixteen()).networks.size(), 16);
}

void TestRobotNetworks::storedListThatCannotBeUsed_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QString>("error");  // the list as a whole is not read

    // Entries the rules refuse are left out; the others are kept.
    QTest::newRow("garbage entry") << QStringList{u"10.20.0.0/22"_s, u"{\"name\":1}"_s}
                                   << QStringList{u"10.20.0.0/22"_s}
                                   << QStringList{u"\"{\"name\":1}\": not a network"_s} << QString();
    QTest::newRow("too large entry") << QStringList{u"10.0.0.0/8"_s, u"10.30.0.7"_s} << QStringList{u"10.30.0.7"_s}
                                     << QStringList{u"\"10.0.0.0/8\": more than 4096 addresses"_s} << QString();
    QTest::newRow("overlapping entries") << QStringList{u"10.20.0.0/22"_s, u"10.20.1.0/24"_s}
                                         << QStringList{u"10.20.0.0/22"_s}
                                         << QStringList{u"\"10.20.1.0/24\": overlaps 10.20.0.0/22"_s} << QString();
    QTest::newRow("a long entry is cut in its reason")
        << QStringList{QString(500, u'x')} << QStringList()
        << QStringList{u"\""_s + QString(64, u'x') + u"\": not a network"_s} << QString();
    // Larger than any list this program writes: not read.
    QTest::newRow("seventeen entries") << (sixteen() << u"10.50.0.0/24"_s) << QStringList() << QStringList()
                                       << u"17 entries, more than 16"_s;
    QTest::newRow("too many characters") << QStringList{QString(5000, u'x')} << QStringList() << QStringList()
                                         << u"5000 characters, more than 4096"_s;
}

void TestRobotNetworks::storedListThatCannotBeUsed()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, problems);
    QFETCH(QString, error);
    const RobotNetworks::Loaded loaded = RobotNetworks::fromStored(stored);
    QCOMPARE(loaded.error, error);
    QCOMPARE(loaded.problems, problems);
    QCOMPARE(RobotNetworks::toStored(loaded.networks), kept);
}

void TestRobotNetworks::storeKeepsTheListAcrossRuns()
{
    RobotNetworkStore store;
    QSignalSpy changed(&store, &RobotNetworkStore::changed);
    store.load();
    QVERIFY(store.networks().isEmpty());
    QCOMPARE(changed.size(), 0);

    // One change at a time, each stored before the next, as a user makes them.
    const auto stored = [&store](std::optional<RobotNetworks::Problem> problem) {
        store.lastWrite().waitForFinished();
        return problem;
    };
    QCOMPARE(stored(store.add(u"10.20.0.0/22"_s)), std::nullopt);
    QCOMPARE(stored(store.add(u" 10.30.0.10 - 10.30.0.90"_s)), std::nullopt);
    QCOMPARE(stored(store.add(u"10.20.2.0/24"_s)), (RobotNetworks::Problem{Kind::overlapping, u"10.20.0.0/22"_s}));
    QCOMPARE(stored(store.replace(0, u"10.20.0.0/23"_s)), std::nullopt);
    QCOMPARE(stored(store.replace(1, u"10.30.0.10"_s)), std::nullopt);
    QCOMPARE(changed.size(), 4);
    QCOMPARE(changed.last().at(0).value<QList<RobotNetwork>>(), store.networks());
    QStringList saved;
    for (const LogMessage &message : log()) {
        if (message.text.startsWith(u"保存机器人网络: "_s) && message.level == u"info")
            saved.append(message.text);
    }
    QCOMPARE(saved, (QStringList{u"保存机器人网络: 10.20.0.0/22"_s,
                                 u"保存机器人网络: 10.20.0.0/22, 10.30.0.10-10.30.0.90"_s,
                                 u"保存机器人网络: 10.20.0.0/23, 10.30.0.10-10.30.0.90"_s,
                                 u"保存机器人网络: 10.20.0.0/23, 10.30.0.10"_s}));

    // Written in the background; another run reads it back from the store.
    Preferences::instance().reload();
    QCOMPARE(Preferences::instance().getStringList(RobotNetworkStore::storageKey),
             (QStringList{u"10.20.0.0/23"_s, u"10.30.0.10"_s}));
    RobotNetworkStore nextRun;
    nextRun.load();
    QCOMPARE(nextRun.networks(), store.networks());

    // Emptied: the key goes, and a run after that finds nothing.
    store.remove(1);
    store.lastWrite().waitForFinished();
    store.remove(5);  // no such entry: nothing happens
    store.remove(0);
    QCOMPARE(changed.size(), 6);
    store.lastWrite().waitForFinished();
    Preferences::instance().reload();
    QVERIFY(!Preferences::instance().contains(RobotNetworkStore::storageKey));
    nextRun.load();
    QVERIFY(nextRun.networks().isEmpty());
}

void TestRobotNetworks::corruptStoredValueIsLoggedAndIgnored()
{
    // Another program, or an edit by hand, left something unusable.
    Preferences::instance().setStringList(RobotNetworkStore::storageKey, {u"10.20.0.0/22"_s, u"10.20.0.0/24"_s});
    RobotNetworkStore store;
    store.load();
    QCOMPARE(RobotNetworks::toStored(store.networks()), QStringList{u"10.20.0.0/22"_s});
    QCOMPARE(logged(u"读取机器人网络失败: \"10.20.0.0/24\": overlaps 10.20.0.0/22"_s, u"warning"_s), 1);
    // The value stays as it was until the user changes the list.
    QCOMPARE(Preferences::instance().getStringList(RobotNetworkStore::storageKey).size(), 2);

    // A value that reads as no list (an empty one is never stored).
    Preferences::instance().setStringList(RobotNetworkStore::storageKey, {});
    store.load();
    QCOMPARE(logged(u"读取机器人网络失败: not a list of networks"_s, u"warning"_s), 1);
    QVERIFY(store.networks().isEmpty());

    // The user's next change replaces it.
    QCOMPARE(store.add(u"10.20.0.0/24"_s), std::nullopt);
    QCOMPARE(Preferences::instance().getStringList(RobotNetworkStore::storageKey), QStringList{u"10.20.0.0/24"_s});
}

void TestRobotNetworks::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");  // the robot "Cell 7 Welding" at 10.20.0.7

    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("blanks") << u"  \t "_s << true;
    QTest::newRow("part of the name") << u"weld"_s << true;
    QTest::newRow("case ignored") << u"CELL"_s << true;
    QTest::newRow("part of the address") << u"20.0.7"_s << true;
    QTest::newRow("words from both") << u"cell 10.20"_s << true;
    QTest::newRow("words in another order") << u"welding cell"_s << true;
    QTest::newRow("full-width blank between words") << u"cell\u3000weld"_s << true;
    QTest::newRow("one word missing") << u"cell paint"_s << false;
    QTest::newRow("another address") << u"10.30"_s << false;
    QTest::newRow("name and address run together") << u"weldin10"_s << false;
}

void TestRobotNetworks::search()
{
    QFETCH(QString, text);
    QFETCH(bool, matches);
    const RobotDevice robot(u"Cell 7 Welding"_s, u"10.20.0.7"_s, u"7.6.0"_s, RobotStatus::connectable);
    const RobotSearch search(text);
    QCOMPARE(search.matches(robot), matches);
    QCOMPARE(search.isEmpty(), text.trimmed().isEmpty());
}

KESTROVA_TEST_MAIN(TestRobotNetworks, QCoreApplication)
#include "tst_robot_networks.moc"
