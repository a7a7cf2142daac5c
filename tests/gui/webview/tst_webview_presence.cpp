// The connection page's presence channel: real Qt WebEngine (run under Xvfb)
// against the simulated robot's web interface and a real mosquitto on
// loopback, watched by an independent subscriber.

#include "core/presence/connection_presence.h"
#include "core/presence/mqtt_manager.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/icon_button.h"
#include "gui/widgets/page_stack.h"
#include "gui/widgets/snack_bar.h"
#include "support/wait_for.h"
#include "support/free_port.h"
#include "support/log_reader.h"
#include "support/presence_broker.h"
#include "gui/support/gui_test_main.h"
#include "support/webview_harness.h"
#include "web_interface.h"

#include <QApplication>
#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString connected = u"CobotClient/Connected"_s;
const QString exited = u"CobotClient/Exited"_s;
const QString rejected = u"CobotClient/ConnectRejected"_s;

} // namespace

class TestWebViewPresence : public QObject, protected TestLog
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void entryAnnouncesAndExitLeaves();
    void refusal_data();
    void refusal();
    void refusalWhileMinimizedLeavesWhenBack();
    void pageWorksWithoutBroker();
    void leavingBeforeTheAcknowledgement();

private:
    WebViewPage *open();
    // Opens a page and waits until it loaded and the robot heard of it;
    // returns its client identifier in `id`.
    WebViewPage *openAnnounced(QString *id);

    std::unique_ptr<WebInterface> m_robot;
    std::unique_ptr<TestPresenceBroker> m_broker;
    quint16 m_brokerPort = 0;  // where the pages' presence channels connect
    WebViewHarness m_view;
    AppFrame *m_frame = nullptr;
    Page *m_home = nullptr;
};

void TestWebViewPresence::initTestCase()
{
    m_robot = std::make_unique<WebInterface>();
    QString error;
    QVERIFY2(m_robot->listen(QHostAddress::LocalHost, 0, 0, &error), qPrintable(error));
}

void TestWebViewPresence::init()
{
    restartLog();
    if (QString::fromLatin1(QTest::currentTestFunction()) != u"pageWorksWithoutBroker"_s) {
        m_broker = std::make_unique<TestPresenceBroker>();
        QString error;
        QVERIFY2(m_broker->start(&error), qPrintable(error));
        m_brokerPort = m_broker->port();
    }
    QVERIFY(m_view.show(QSize(1024, 700)));
    m_frame = m_view.frame();
    m_home = m_view.home();
}

void TestWebViewPresence::cleanup()
{
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    m_view.reset();
    m_frame = nullptr;
    m_home = nullptr;
    m_broker.reset();
    m_brokerPort = 0;
}

WebViewPage *TestWebViewPresence::open()
{
    // As the program's wiring opens it: the channel is started first and
    // handed to the page.
    const QString url = u"http://127.0.0.1:%1/?lang=en"_s.arg(m_robot->port());
    return m_view.open(new WebViewPage(url, u"7.6.0"_s, WebViewPage::Timings(),
                                       ConnectionPresence::start(MqttManager::factory(m_brokerPort), url)));
}

WebViewPage *TestWebViewPresence::openAnnounced(QString *id)
{
    WebViewPage *page = open();
    *id = TestPresenceBroker::lastClientId(log());
    if (id->isEmpty())
        return nullptr;
    if (!waitFor([&] { return page->isPageLoaded() && m_broker->payloadsOn(connected).contains(id->toLatin1()); },
                  40000))
        return nullptr;
    return page;
}

void TestWebViewPresence::entryAnnouncesAndExitLeaves()
{
    QString id;
    WebViewPage *page = openAnnounced(&id);
    QVERIFY2(page, qPrintable(LogReader::texts(log()).join(u'\n')));
    QVERIFY(page->mqttManager()->isConnected());
    QCOMPARE(page->mqttManager()->host, u"127.0.0.1"_s);

    // The channel is made and connecting before the page is entered (it does
    // not wait for the web view); the page's own lines follow in order.
    const QList<int> order = {indexOf(u"初始化MQTT客户端"_s),
                              indexOf(u"MQTT 配置: 127.0.0.1:"_s),
                              indexOf(u"MQTT 客户端初始化成功，客户端ID: "_s + id),
                              indexOf(u"进入连接页面"_s),
                              indexOf(u"WebView 初始化完成"_s),
                              indexOf(u"WebView 创建完成，开始连接 MQTT"_s)};
    for (int i = 0; i < order.size(); ++i)
        QVERIFY2(order.at(i) >= 0 && (i == 0 || order.at(i - 1) < order.at(i)),
                 qPrintable(LogReader::texts(log()).join(u'\n')));
    QVERIFY(indexOf(u"MQTT 客户端初始化成功，客户端ID: "_s + id) < indexOf(u"MQTT 客户端已连接"_s));

    // Leaving announces the departure, once, after the page's exit line.
    QSignalSpy closed(page, &Page::closed);
    page->findChild<IconButton *>(u"backToListButton"_s)->click();
    QCOMPARE(closed.count(), 1);
    QTRY_COMPARE(m_broker->payloadsOn(exited), QList<QByteArray>{id.toLatin1()});
    QVERIFY(indexOf(u"离开连接页面"_s) < indexOf(u"MQTT 客户端已断开"_s));
    QTRY_VERIFY(!m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty());

    // The next connection has an identifier of its own.
    QString second;
    QVERIFY(openAnnounced(&second));
    QVERIFY(second != id);
}

void TestWebViewPresence::refusal_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("another client") << u"TovinClient_ZZZZZZZZ"_s << false;
    QTest::newRow("not UTF-8") << u"invalid"_s << false;
    QTest::newRow("this client") << u"this"_s << true;
    QTest::newRow("this client, right after another publication") << u"after"_s << true;
}

void TestWebViewPresence::refusal()
{
    QFETCH(QString, payload);
    QFETCH(bool, leaves);
    QString id;
    WebViewPage *page = openAnnounced(&id);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);

    QList<QByteArray> payloads;
    if (payload == u"this")
        payloads = {id.toLatin1()};
    else if (payload == u"after")
        payloads = {"TovinClient_YYYYYYYY", id.toLatin1()};
    else if (payload == u"invalid")
        payloads = {"\xc0" + id.toLatin1()};
    else
        payloads = {payload.toLatin1()};
    QVERIFY(m_broker->publish(rejected, payloads));
    QTRY_COMPARE(logged(u"MQTT 收到消息: "_s + rejected), int(payloads.size()));

    if (!leaves) {
        pause(500);
        QCOMPARE(closed.count(), 0);
        QVERIFY(page->isMounted());
        QCOMPARE(logged(u"收到 ConnectRejected 消息，退出当前界面"_s), 0);
        return;
    }
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(m_frame->pageStack()->top(), m_home);
    QCOMPARE(logged(u"收到 ConnectRejected 消息，退出当前界面"_s), 1);
    // The user is told why; the robot hears the departure.
    QCOMPARE(m_frame->snackBars()->currentText(),
             u"The robot refused this connection: another client may be in control of it"_s);
    QTRY_COMPARE(m_broker->payloadsOn(exited), QList<QByteArray>{id.toLatin1()});
}

void TestWebViewPresence::refusalWhileMinimizedLeavesWhenBack()
{
    QString id;
    WebViewPage *page = openAnnounced(&id);
    QVERIFY(page);
    QSignalSpy closed(page, &Page::closed);
    // Minimized: away from the desktop (a window without the focus only is
    // still seen, and leaves at once).
    m_frame->showMinimized();
    QTRY_VERIFY(!page->isAppActive());
    QVERIFY(m_broker->publish(rejected, {id.toLatin1()}));
    QTRY_VERIFY(page->hasPendingPop());
    pause(300);
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_broker->payloadsOn(exited).isEmpty());
    QVERIFY(!m_frame->snackBars()->isShowing());

    m_frame->showNormal();
    QTRY_COMPARE(closed.count(), 1);
    // Why the page closed, now that the user can see it.
    QCOMPARE(m_frame->snackBars()->currentText(),
             u"The robot refused this connection: another client may be in control of it"_s);
    QTRY_COMPARE(m_broker->payloadsOn(exited), QList<QByteArray>{id.toLatin1()});
}

void TestWebViewPresence::pageWorksWithoutBroker()
{
    const quint16 nothing = FreePort::tcp();
    QVERIFY(nothing);
    m_brokerPort = nothing;
    WebViewPage *page = open();
    QVERIFY(waitFor([&] { return page->isPageLoaded(); }, 40000));
    QTRY_COMPARE(logged(u"MQTT 客户端连接异常: "_s, u"error"_s), 1);
    QVERIFY(page->isMounted());
    QVERIFY(!page->mqttManager()->isConnected());

    // The page goes on as usual, and leaves as usual.
    QSignalSpy closed(page, &Page::closed);
    page->findChild<IconButton *>(u"refreshButton"_s)->click();
    QVERIFY(waitFor([&] { return logged(u"页面加载完成: "_s) == 2; }, 40000));
    page->findChild<IconButton *>(u"backToListButton"_s)->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"MQTT 客户端已断开"_s), 1);
    QCOMPARE(logged(u"MQTT 消息已发送"_s), 0);
}

void TestWebViewPresence::leavingBeforeTheAcknowledgement()
{
    QVERIFY(m_broker->broker().pause());
    WebViewPage *page = open();
    const QString id = TestPresenceBroker::lastClientId(log());
    QVERIFY(waitFor([&] { return m_broker->relay()->connectionCount() == 1; }, 10000));
    QSignalSpy closed(page, &Page::closed);
    page->findChild<IconButton *>(u"backToListButton"_s)->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(logged(u"MQTT 客户端已断开"_s), 1);
    // The page goes away entirely while the connect is still under way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(m_broker->broker().resume());
    QTRY_VERIFY_WITH_TIMEOUT(!m_broker->brokerLines(u"Received DISCONNECT from "_s + id).isEmpty(), 10000);
    pause(1000);
    QVERIFY(m_broker->seen().isEmpty());
    QVERIFY(m_broker->brokerLines(u"Received PUBLISH from "_s + id).isEmpty());
}

KESTROVA_GUI_TEST_MAIN(TestWebViewPresence)
#include "tst_webview_presence.moc"
