// The message catalogs and the lookup rules.

#include "core/generated/intl/messages_all.h"
#include "core/generated/l10n.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

namespace {
AppLocale locale(const QString &language, std::optional<QString> country = std::nullopt,
                 std::optional<QString> script = std::nullopt)
{
    return AppLocale{language, std::move(script), std::move(country)};
}
} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Must stay first: nothing has been loaded yet in this process.
    void beforeAnyLoadAccessorsGiveEnglish()
    {
        QCOMPARE(Intl::currentLocaleName(), u"en_US"_s);
        QCOMPARE(S().about(), u"About"_s);
        QCOMPARE(S().switchLanguage(), u"切换到中文"_s);
    }

    void catalogsHoldTheSameKeys()
    {
        const auto en = messagesEn().messages().keys();
        const auto zh = messagesZh().messages().keys();
        QCOMPARE(en.size(), 195);
        QCOMPARE(QSet<QString>(en.cbegin(), en.cend()), QSet<QString>(zh.cbegin(), zh.cend()));
        // Every text differs between the languages except a few that are
        // the same word in both.
        const QSet<QString> sameInBoth{u"appName"_s, u"website"_s};
        for (const QString &key : en) {
            const auto &e = messagesEn().messages().value(key);
            const auto &z = messagesZh().messages().value(key);
            QCOMPARE(e.index(), z.index());
            if (const auto *text = std::get_if<QString>(&e); text && !sameInBoth.contains(key))
                QVERIFY2(*text != std::get<QString>(z), qPrintable(key));
        }
    }

    void load_data()
    {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("switchLanguage");
        QTest::newRow("zh_CN") << locale(u"zh"_s, u"CN"_s) << u"zh_CN"_s << u"关于"_s << u"Switch to English"_s;
        QTest::newRow("en_US") << locale(u"en"_s, u"US"_s) << u"en_US"_s << u"About"_s << u"切换到中文"_s;
        QTest::newRow("zh, empty country") << locale(u"zh"_s, u""_s) << u"zh"_s << u"关于"_s << u"Switch to English"_s;
        QTest::newRow("zh, no country") << locale(u"zh"_s) << u"zh"_s << u"关于"_s << u"Switch to English"_s;
        QTest::newRow("zh_TW") << locale(u"zh"_s, u"tw"_s) << u"zh_TW"_s << u"关于"_s << u"Switch to English"_s;
        QTest::newRow("zh_Hant_TW") << locale(u"zh"_s, u"TW"_s, u"Hant"_s) << u"zh_Hant_TW"_s << u"关于"_s
                                    << u"Switch to English"_s;
        QTest::newRow("en_GB") << locale(u"en"_s, u"GB"_s) << u"en_GB"_s << u"About"_s << u"切换到中文"_s;
        QTest::newRow("fr_FR falls back to English") << locale(u"fr"_s, u"FR"_s) << u"fr_FR"_s << u"About"_s
                                                     << u"切换到中文"_s;
    }

    void load()
    {
        QFETCH(AppLocale, locale);
        QFETCH(QString, name);
        QFETCH(QString, about);
        QFETCH(QString, switchLanguage);
        const S s = S::load(locale);
        QCOMPARE(Intl::currentLocaleName(), name);
        QCOMPARE(s.about(), about);
        QCOMPARE(S::current().switchLanguage(), switchLanguage);
        // Every instance answers in the current language.
        QCOMPARE(S().about(), about);
    }

    void parameterisedMessages()
    {
        S::load(locale(u"en"_s, u"US"_s));
        QCOMPARE(S::current().loading(45), u"Loading (45.0%)"_s);
        QCOMPARE(S::current().loading(12.5), u"Loading (12.5%)"_s);
        QCOMPARE(S::current().loading(29), u"Loading (29.0%)"_s);
        QCOMPARE(S::current().version(QString()), u"Version "_s);
        QCOMPARE(S::current().connecting(u"R1"_s), u"Connecting to: R1"_s);
        QCOMPARE(S::current().connectionInterruptedError(u"/reqPortError"_s),
                 u"Robot connection interrupted: /reqPortError"_s);

        QCOMPARE(S::current().robotNetworkAddresses(u"1022"_s), u"1022 addresses"_s);
        QCOMPARE(S::current().robotNetworkOverlaps(u"10.20.0.0/22"_s), u"Overlaps with 10.20.0.0/22"_s);
        QCOMPARE(S::current().noRobotMatches(u"arm"_s), u"No robot matches \"arm\""_s);

        S::load(locale(u"zh"_s, u"CN"_s));
        QCOMPARE(S::current().loading(45), u"加载中 (45.0%)"_s);
        QCOMPARE(S::current().version(QString()), u"版本 "_s);
        QCOMPARE(S::current().fileDownloadComplete(u"/tmp/a.txt"_s), u"文件下载完成：/tmp/a.txt"_s);
        // A text around the argument, in the place the language puts it.
        QCOMPARE(S::current().robotNetworkAddresses(u"1022"_s), u"1022 个地址"_s);
        QCOMPARE(S::current().robotNetworkOverlaps(u"10.20.0.0/22"_s), u"与 10.20.0.0/22 重叠"_s);
        QCOMPARE(S::current().noRobotMatches(u"机械臂"_s), u"没有与“机械臂”匹配的机器人"_s);
    }

    void multiLineAndSharedTexts()
    {
        S::load(locale(u"en"_s, u"US"_s));
        QCOMPARE(S::current().invalidIpAddress(), u"Invalid IP address format\nCorrect format example: 192.168.1.1"_s);
        QCOMPARE(S::current().deviceNotFoundContent().count(u'\n'), 4);
        const QString websiteEn = S::current().website();
        S::load(locale(u"zh"_s, u"CN"_s));
        QCOMPARE(S::current().website(), websiteEn);
        QCOMPARE(S::current().logAnalysisContent().split(u'\n').value(1), u"- 【INFO】 级别日志：记录正常操作流程"_s);
    }

    void argumentText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole real") << QVariant(45.0) << u"45.0"_s;
        QTest::newRow("fraction") << QVariant(12.5) << u"12.5"_s;
        QTest::newRow("zero") << QVariant(0.0) << u"0.0"_s;
        QTest::newRow("hundred") << QVariant(100.0) << u"100.0"_s;
        QTest::newRow("shortest") << QVariant(0.1 + 0.2) << u"0.30000000000000004"_s;
        QTest::newRow("text") << QVariant(u"abc"_s) << u"abc"_s;
        QTest::newRow("integer") << QVariant(7) << u"7"_s;
    }

    void argumentText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(Intl::argumentText(value), text);
    }

    void delegateSupportsByLanguage()
    {
        const AppLocalizationDelegate delegate;
        QVERIFY(delegate.isSupported(locale(u"en"_s, u"AU"_s)));
        QVERIFY(delegate.isSupported(locale(u"zh"_s, u"TW"_s, u"Hant"_s)));
        QVERIFY(!delegate.isSupported(locale(u"de"_s, u"DE"_s)));
        QVERIFY(!delegate.shouldReload());
        QCOMPARE(AppLocalizationDelegate::supportedLocales().size(), 2);
        QCOMPARE(AppLocalizationDelegate::supportedLocales().at(0).languageCode, u"en"_s);
    }

    void initializeMessagesRegistersOnce()
    {
        QVERIFY(initializeMessages(u"zh_CN"_s));
        QVERIFY(initializeMessages(u"zh"_s));
        QVERIFY(!initializeMessages(u"de_DE"_s));
    }
};

KESTROVA_TEST_MAIN(TestMessages, QCoreApplication)
#include "tst_messages.moc"
