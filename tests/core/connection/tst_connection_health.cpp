// What the connection page's title bar says of the robot's health: the
// notice chosen from the probes' verdict and the presence channel, its
// texts in both languages with the time of day as each locale writes it,
// and ConnectionHealth against a real broker on loopback (mosquitto behind
// robot-sim's relay) that is killed and started again.

#include "core/connection/connection_health.h"
#include "core/connection/health_notice.h"
#include "core/generated/l10n.h"
#include "core/presence/mqtt_manager.h"
#include "support/free_port.h"
#include "support/presence_broker.h"
#include "support/test_main.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using Kind = HealthNotice::Kind;
using State = RobotHealth::State;

Q_DECLARE_METATYPE(HealthNotice::Kind)
Q_DECLARE_METATYPE(RobotHealth::State)

class TestConnectionHealth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { S::load(AppLocale{u"en"_s, std::nullopt, u"US"_s}); }

    void noticeOf_data()
    {
        QTest::addColumn<State>("health");
        QTest::addColumn<bool>("presenceLost");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("all well") << State::answering << false << Kind::none;
        QTest::newRow("presence lost, robot answering") << State::answering << true << Kind::presenceLost;
        QTest::newRow("silent") << State::notAnswering << false << Kind::notAnswering;
        QTest::newRow("silent beats presence lost") << State::notAnswering << true << Kind::notAnswering;
        QTest::newRow("occupied beats presence lost") << State::occupiedByOther << true << Kind::occupiedByOther;
        QTest::newRow("back again") << State::answeringAgain << false << Kind::answeringAgain;
        QTest::newRow("back again beats presence lost") << State::answeringAgain << true << Kind::answeringAgain;
    }

    void noticeOf()
    {
        QFETCH(State, health);
        QFETCH(bool, presenceLost);
        QFETCH(Kind, kind);
        const QDateTime since = QDateTime::currentDateTime();
        const HealthNotice notice = HealthNotice::of(health, since, presenceLost);
        QCOMPARE(notice.kind, kind);
        QCOMPARE(notice.since.isValid(), kind == Kind::notAnswering);
        QCOMPARE(notice.offersReload(), kind == Kind::answeringAgain);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("en silent") << u"en"_s << u"US"_s << Kind::notAnswering
                                   << u"Cell %1 is not answering since 10:42:13 AM — what the page shows may be out of date"_s;
        QTest::newRow("en back") << u"en"_s << u"US"_s << Kind::answeringAgain << u"Cell %1 is answering again"_s;
        QTest::newRow("en occupied")
            << u"en"_s << u"US"_s << Kind::occupiedByOther
            << u"Cell %1 is now occupied by another client — this page may no longer control it"_s;
        QTest::newRow("en presence") << u"en"_s << u"US"_s << Kind::presenceLost
                                     << u"Lost the presence channel to Cell %1 — reconnecting"_s;
        QTest::newRow("en none") << u"en"_s << u"US"_s << Kind::none << QString();
        QTest::newRow("zh silent") << u"zh"_s << u"CN"_s << Kind::notAnswering
                                   << u"Cell %1 自 10:42:13 起未应答——页面显示的内容可能已过期"_s;
        QTest::newRow("zh back") << u"zh"_s << u"CN"_s << Kind::answeringAgain << u"Cell %1 已恢复应答"_s;
        QTest::newRow("zh occupied") << u"zh"_s << u"CN"_s << Kind::occupiedByOther
                                     << u"Cell %1 已被其他客户端占用——此页面可能已无法控制它"_s;
        QTest::newRow("zh presence") << u"zh"_s << u"CN"_s << Kind::presenceLost
                                     << u"与 Cell %1 的在线状态连接已断开，正在重新连接"_s;
    }

    void texts()
    {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        S::load(AppLocale{language, std::nullopt, country});
        const QLocale locale(language + u'_' + country);
        HealthNotice notice{kind, {}};
        if (kind == Kind::notAnswering)
            notice.since = QDateTime(QDate(2027, 1, 4), QTime(10, 42, 13), Qt::LocalTime);
        // A name that looks like a placeholder is shown as it is.
        QCOMPARE(notice.text(u"Cell %1"_s, locale), text);
    }

    void timeOfDayHasSeconds_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en_US") << u"en_US"_s << u"3:04:05 PM"_s;
        QTest::newRow("en_GB") << u"en_GB"_s << u"15:04:05"_s;
        QTest::newRow("zh_CN") << u"zh_CN"_s << u"15:04:05"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << u"15:04:05"_s;
    }

    void timeOfDayHasSeconds()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(HealthNotice::timeText(QTime(15, 4, 5), QLocale(locale)), text);
    }

    // A channel that was up and is lost shows as such until it is up again;
    // one that never came up shows nothing.
    void presenceLostUntilBack()
    {
        TestPresenceBroker broker;
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
        auto *channel = new MqttManager(u"127.0.0.1"_s, u"healthclient"_s, broker.port());
        ConnectionHealth health(nullptr, channel);
        channel->setParent(&health);
        QSignalSpy changes(&health, &ConnectionHealth::noticeChanged);
        channel->connect();
        QTRY_COMPARE_WITH_TIMEOUT(channel->state(), MqttManager::State::connected, 15000);
        QCOMPARE(health.notice().kind, Kind::none);
        QCOMPARE(changes.count(), 0);

        broker.killBroker();
        QTRY_COMPARE_WITH_TIMEOUT(health.notice().kind, Kind::presenceLost, 15000);
        QVERIFY(broker.restartBroker(&error));
        QTRY_COMPARE_WITH_TIMEOUT(channel->state(), MqttManager::State::connected,
                                  (MqttManager::reconnectMaxSeconds + 10) * 1000);
        QCOMPARE(health.notice().kind, Kind::none);
        // Shown once, cleared once (the reconnects in between change nothing).
        QCOMPARE(changes.count(), 2);

        // Leaving is not a loss.
        channel->disconnect();
        QTRY_COMPARE(channel->state(), MqttManager::State::closed);
        QCOMPARE(health.notice().kind, Kind::none);
    }

    void channelThatNeverCameUpShowsNothing()
    {
        auto *channel = new MqttManager(u"127.0.0.1"_s, u"healthclient"_s, FreePort::tcp());
        ConnectionHealth health(nullptr, channel);
        channel->setParent(&health);
        channel->connect();
        QTRY_COMPARE_WITH_TIMEOUT(channel->state(), MqttManager::State::closed, 20000);
        QCOMPARE(health.notice().kind, Kind::none);
    }
};

KESTROVA_TEST_MAIN(TestConnectionHealth, QCoreApplication)
#include "tst_connection_health.moc"
