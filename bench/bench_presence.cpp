// What the presence channel costs the connection page.
//
// Run by hand (not part of CTest), from the source folder, with a display:
//
//     cmake --build build --target bench_presence
//     QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a ./build/bench/bench_presence --rounds 9
//
// The simulated robot's web interface is served in-process on loopback; the
// robot's broker is Debian's mosquitto behind robot-sim's relay on free
// loopback ports (the page connects to its WebSocket listener directly),
// watched by an independent subscriber (mosquitto_sub).
//  1. Open to load stop: WebViewPage pushed onto a page stack, from the push
//     to its load stop, --rounds times alternately with the broker present
//     and absent (nothing listening on the port). Prints the medians and
//     their ratio (present / absent; goal <= 1.05).
//  2. Announcement: the page is opened as the program's wiring opens it
//     (ConnectionPresence::start, then the page with the channel, pushed):
//     from the start of the channel (the user's confirmation) to the moment
//     the independent subscriber received "CobotClient/Connected" with the
//     page's identifier (its own time stamp); also from the return of the
//     push (the web view exists then). Printed per round and as medians.
//     References, measured in the same rounds: a bare Paho client (the
//     same library and options, connect, then SUBSCRIBE and PUBLISH in the
//     library's own callback, as a minimal program does; made when no other
//     client of the library is alive, like a program of its own), from its
//     creation; and a bare client written here on one TCP socket (the
//     WebSocket upgrade, CONNECT and PUBLISH without waiting for CONNACK):
//     what the broker itself takes (Debian's mosquitto 2.0 answers a
//     WebSocket upgrade only after a noticeable pause). Goal: channel /
//     bare Paho client <= 1.2.
//  3. Idle cost: the CPU time of this process (all its threads, the MQTT
//     library's included; the engine's own processes excluded) over
//     --idle-seconds with the page loaded and idle, with an open channel and
//     without a broker. Prints both as % of one core and the difference
//     (goal < 0.5 %).

#include "core/presence/connection_presence.h"
#include "core/presence/mqtt_manager.h"
#include "gui/app_frame.h"
#include "gui/pages/webview/webview_page.h"
#include "gui/widgets/page_stack.h"
#include "support/bench_report.h"
#include "support/free_port.h"
#include "support/presence_broker.h"
#include "support/test_main.h"
#include "support/web_view_timing.h"
#include "web_interface.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <mqtt/async_client.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// When the independent subscriber received the announcement of `id` (its
// own time stamp, microseconds since 1970); 0 when it did not within 10 s.
qint64 announcedAt(TestPresenceBroker &broker, const QByteArray &id)
{
    qint64 seenAt = 0;
    Bench::waitUntil([&] {
        for (const TestPresenceBroker::Seen &s : broker.seen()) {
            if (s.topic == MqttManager::connectedTopic && s.payload == id)
                seenAt = s.receivedAtUs;
        }
        return seenAt != 0;
    }, 10000);
    return seenAt;
}

// A bare MQTT-over-WebSocket client on one socket, run to the point where
// the broker has its announcement: the floor that the broker sets.
qint64 bareAnnouncement(quint16 port, const QByteArray &id, qint64 *startedAtUs)
{
    auto frame = [](const QByteArray &payload) {
        // A masked binary frame (payloads here are under 126 bytes).
        QByteArray out;
        out.append(char(0x82)).append(char(0x80 | payload.size()));
        const QByteArray mask("\x11\x22\x33\x44", 4);
        out.append(mask);
        for (qsizetype i = 0; i < payload.size(); ++i)
            out.append(char(payload.at(i) ^ mask.at(i % 4)));
        return out;
    };
    auto packet = [](char type, const QByteArray &body) { return QByteArray(1, type) + char(body.size()) + body; };
    auto text = [](const QByteArray &value) { return QByteArray(1, char(value.size() >> 8)) + char(value.size() & 0xFF) + value; };

    *startedAtUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                 "Sec-WebSocket-Protocol: mqtt\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    socket.write(frame(packet(0x10, QByteArray("\x00\x04MQTT\x04\x02\x00\x14", 10) + text(id))));
    socket.write(frame(packet(0x30, text(MqttManager::connectedTopic.toLatin1()) + id)));
    socket.waitForBytesWritten(5000);
    socket.waitForReadyRead(2000);  // CONNACK
    socket.write(frame(QByteArray("\xe0\x00", 2)));  // DISCONNECT
    socket.waitForBytesWritten(1000);
    return 1;
}

// A bare Paho client through the same broker, as a minimal program would
// announce itself: connect with the same options, then SUBSCRIBE and
// PUBLISH from the library's own success callback.
class BarePahoClient : public mqtt::iaction_listener
{
public:
    BarePahoClient(quint16 port, const std::string &id)
        : m_id(id)
        , m_client(u"ws://127.0.0.1:%1/"_s.arg(port).toStdString(), id, mqtt::create_options(MQTTVERSION_3_1_1))
    {
        m_options.set_mqtt_version(MQTTVERSION_3_1_1);
        m_options.set_keep_alive_interval(20);
        m_options.set_clean_session(true);
        m_options.set_connect_timeout(5);
        m_options.set_will(mqtt::will_options("CobotClient/Exited", id.data(), id.size(), 1, false));
    }
    ~BarePahoClient() override
    {
        try {
            if (m_client.is_connected())
                m_client.disconnect(0)->wait_for(std::chrono::seconds(2));
        } catch (const std::exception &) {
        }
    }
    void connect() { m_client.connect(m_options, nullptr, *this); }

private:
    void on_success(const mqtt::token &) override
    {
        try {
            m_client.subscribe("CobotClient/#", 0);
            m_client.publish("CobotClient/Connected", m_id.data(), m_id.size(), 0, false);
        } catch (const std::exception &) {
        }
    }
    void on_failure(const mqtt::token &) override {}

    const std::string m_id;
    mqtt::async_client m_client;
    mqtt::connect_options m_options;
};

struct Opened
{
    WebViewPage *page = nullptr;
    QString clientId;
    double loadMs = 0;
    qint64 startedAtUs = 0;   // the channel started: the user's confirmation
    qint64 returnedAtUs = 0;  // the push returned: the web view exists
};

Opened openPage(AppFrame &frame, const QString &url, quint16 brokerPort)
{
    Opened opened;
    QElapsedTimer timer;
    opened.startedAtUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    timer.start();
    MqttManager *presence = ConnectionPresence::start(MqttManager::factory(brokerPort), url);
    opened.clientId = presence->clientId;
    auto *page = new WebViewPage(url, u"7.6.0"_s, WebViewPage::Timings(), presence);
    frame.pageStack()->removeWhenAsked(page);
    frame.pageStack()->push(page);
    opened.returnedAtUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    if (!Bench::waitUntil([page] { return page->isPageLoaded(); }, 30000))
        return opened;
    opened.loadMs = double(timer.nsecsElapsed()) / 1e6;
    opened.page = page;
    return opened;
}

void closePage(AppFrame &frame, Page *)
{
    frame.pageStack()->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Bench::runFor(300);
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::setUpTemporaryHome();
    int result = 0;
    {
        QApplication app(argc, argv);
        QCommandLineParser parser;
        const QCommandLineOption roundsOption(u"rounds"_s, u"rounds of each kind"_s, u"n"_s, u"9"_s);
        const QCommandLineOption idleOption(u"idle-seconds"_s, u"idle measurement per case"_s, u"s"_s, u"60"_s);
        parser.addOptions({roundsOption, idleOption});
        parser.addHelpOption();
        parser.process(app);
        const int rounds = qMax(1, parser.value(roundsOption).toInt());
        const int idleSeconds = qMax(1, parser.value(idleOption).toInt());

        WebInterface robot;
        QString error;
        if (!robot.listen(QHostAddress::LocalHost, 0, 0, &error)) {
            std::fprintf(stderr, "bench_presence: %s\n", qPrintable(error));
            return 1;
        }
        TestPresenceBroker broker;
        if (!broker.start(&error)) {
            std::fprintf(stderr, "bench_presence: %s\n", qPrintable(error));
            return 1;
        }
        // Straight to mosquitto's WebSocket listener: robot-sim's relay would
        // run on this process's GUI thread, beside the page being measured.
        const quint16 brokerPort = broker.broker().webSocketPort();
        const quint16 absentPort = FreePort::tcp();
        const QString url = u"http://127.0.0.1:%1/?lang=en"_s.arg(robot.port());

        AppFrame frame;
        frame.resize(1024, 700);
        frame.show();
        auto *home = new Page;
        frame.pageStack()->push(home);

        // Warm the engine up (untimed).
        openPage(frame, url, absentPort);
        closePage(frame, home);

        QList<double> present, absent, fromStart, fromReturn, barePaho, bare;
        for (int round = 0; round < rounds; ++round) {
            for (const bool withBroker : {round % 2 == 0, round % 2 != 0}) {
                const Opened opened = openPage(frame, url, withBroker ? brokerPort : absentPort);
                if (!opened.page) {
                    std::fprintf(stderr, "bench_presence: the page did not load\n");
                    return 1;
                }
                (withBroker ? present : absent).append(opened.loadMs);
                std::printf("round %d, broker %s: open to load stop %.1f ms", round + 1,
                            withBroker ? "present" : "absent ", opened.loadMs);
                if (withBroker) {
                    const qint64 seenAt = announcedAt(broker, opened.clientId.toLatin1());
                    if (seenAt) {
                        fromStart.append(double(seenAt - opened.startedAtUs) / 1000.0);
                        fromReturn.append(double(seenAt - opened.returnedAtUs) / 1000.0);
                        std::printf("; announced %.1f ms after the channel started (%.1f ms after the push "
                                    "returned)", fromStart.constLast(), fromReturn.constLast());
                    } else {
                        std::printf("; not announced within 10 s");
                    }
                }
                std::printf("\n");
                std::fflush(stdout);
                closePage(frame, home);
            }
            // The references, in the same round, once the pages' clients
            // are gone.
            Bench::runFor(500);
            {
                const std::string id = "TovinClient_PAHO" + std::to_string(1000 + round);
                const qint64 startedAt = QDateTime::currentMSecsSinceEpoch() * 1000;
                auto client = std::make_unique<BarePahoClient>(brokerPort, id);
                client->connect();
                const qint64 seenAt = announcedAt(broker, QByteArray::fromStdString(id));
                if (seenAt)
                    barePaho.append(double(seenAt - startedAt) / 1000.0);
                client.reset();
                Bench::runFor(500);
            }
            const QByteArray id = QByteArray("TovinClient_BARE") + QByteArray::number(1000 + round);
            qint64 startedAt = 0;
            if (bareAnnouncement(brokerPort, id, &startedAt)) {
                const qint64 seenAt = announcedAt(broker, id);
                if (seenAt)
                    bare.append(double(seenAt - startedAt) / 1000.0);
            }
            std::printf("round %d, references: bare Paho client %.1f ms, one-socket client %.1f ms\n", round + 1,
                        barePaho.isEmpty() ? 0.0 : barePaho.constLast(), bare.isEmpty() ? 0.0 : bare.constLast());
            std::fflush(stdout);
            Bench::runFor(200);
        }

        const double p = Bench::median(present), a = Bench::median(absent);
        std::printf("\nopen to load stop, median of %d: broker present %.1f ms, absent %.1f ms, ratio %.3f (goal <= 1.05)\n",
                    rounds, p, a, a > 0 ? p / a : 0.0);
        const double channel = Bench::median(fromStart);
        std::printf("channel started (the user's confirmation) to \"CobotClient/Connected\" at an independent "
                    "subscriber, median of %lld: %.1f ms (max %.1f ms); from the push's return (web view "
                    "created): %.1f ms\n",
                    static_cast<long long>(fromStart.size()), channel,
                    fromStart.isEmpty() ? 0.0 : *std::max_element(fromStart.cbegin(), fromStart.cend()),
                    Bench::median(fromReturn));
        std::printf("reference, a bare Paho client through the same broker, median of %lld: %.1f ms "
                    "(channel / bare Paho: %.2f, goal <= 1.2)\n",
                    static_cast<long long>(barePaho.size()), Bench::median(barePaho),
                    Bench::median(barePaho) > 0 ? channel / Bench::median(barePaho) : 0.0);
        std::printf("reference, a bare client on one socket through the same broker, median of %lld: %.1f ms "
                    "(channel / one socket: %.2f)\n",
                    static_cast<long long>(bare.size()), Bench::median(bare),
                    Bench::median(bare) > 0 ? channel / Bench::median(bare) : 0.0);
        std::fflush(stdout);

        // Idle cost.
        QList<std::pair<QString, double>> idle;
        for (const bool withBroker : {true, false}) {
            const Opened opened = openPage(frame, url, withBroker ? brokerPort : absentPort);
            if (!opened.page)
                return 1;
            Bench::runFor(3000);  // settle: announcement done or connect failed
            const bool channel = opened.page->mqttManager()->isConnected();
            const double before = Bench::processCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            Bench::runFor(idleSeconds * 1000);
            const double share = (Bench::processCpuSeconds() - before) / (double(wall.elapsed()) / 1000.0) * 100.0;
            std::printf("idle %d s with the page loaded, %s: %.3f %% of one core\n", idleSeconds,
                        channel ? "channel open" : "no broker", share);
            std::fflush(stdout);
            idle.append({withBroker ? u"open"_s : u"none"_s, share});
            closePage(frame, home);
        }
        std::printf("idle cost of an open channel: %+.3f %% of one core (goal < 0.5 %%)\n",
                    idle.at(0).second - idle.at(1).second);
    }
    TestSupport::tearDownTemporaryHome();
    return result;
}
