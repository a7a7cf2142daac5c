// robot-sim's demo interface, as the demo runs it: robot-sim started with
// the demo configuration (tools/robot-sim/demo.json) on loopback addresses,
// asked over real HTTP and UDP. Its pages, the event stream, the commands,
// the settings, the backup, the page set switch, and the demo's occupied
// and refusing robots.

#include "support/free_port.h"
#include "support/stop_process.h"
#include "support/test_main.h"
#include "support/wait_for.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int wait = 20000;

// robot-sim as a process, on loopback addresses of its own and free ports.
class SimProcess
{
public:
    SimProcess() = default;
    SimProcess(const SimProcess &) = delete;
    ~SimProcess() { stop(); }

    // Starts it with `arguments` and waits for the web interface of each of
    // `addresses`; false when it does not come.
    bool start(const QStringList &addresses, const QStringList &arguments)
    {
        m_discoveryPort = FreePort::udp();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(KESTROVA_ROBOT_SIM_PATH),
                        QStringList{u"--addresses"_s, addresses.join(u' '), u"--listen"_s, u"127.0.0.255"_s,
                                    u"--port"_s, QString::number(m_discoveryPort), u"--web-port"_s, u"0"_s,
                                    u"--web-second-port"_s, u"0"_s}
                            + arguments);
        return waitFor([&] {
            m_output += QString::fromUtf8(m_process.readAll());
            static const QRegularExpression line(u"web interface on http://([0-9.]+):(\\d+)/"_s);
            for (const QRegularExpressionMatch &match : line.globalMatch(m_output))
                m_ports.insert(match.captured(1), match.captured(2).toUShort());
            return m_ports.size() == addresses.size() || m_process.state() == QProcess::NotRunning;
        }, wait) && m_ports.size() == addresses.size();
    }

    void stop() { TestSupport::stopProcess(m_process); }

    QUrl url(const QString &address, const QString &pathAndQuery) const
    {
        return QUrl(u"http://%1:%2%3"_s.arg(address).arg(m_ports.value(address)).arg(pathAndQuery));
    }

    // The discovery replies of every robot on 127.0.0.x, by address.
    QHash<QString, QJsonObject> replies() const
    {
        QHash<QString, QJsonObject> found;
        QUdpSocket socket;
        if (!socket.bind(QHostAddress::LocalHost, 0))
            return found;
        socket.writeDatagram("find_brontavi_cobot", QHostAddress(u"127.0.0.255"_s), m_discoveryPort);
        waitFor([&] {
            while (socket.hasPendingDatagrams()) {
                QByteArray reply(int(socket.pendingDatagramSize()), '\0');
                QHostAddress from;
                socket.readDatagram(reply.data(), reply.size(), &from);
                found.insert(from.toString(), QJsonDocument::fromJson(reply).object());
            }
            return false;
        }, 1500);
        return found;
    }

    QString output() { return m_output += QString::fromUtf8(m_process.readAll()); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    quint16 m_discoveryPort = 0;
    QString m_output;
    QHash<QString, quint16> m_ports;
};

struct Answer
{
    int status = 0;
    QByteArray type;
    QByteArray length;
    QByteArray body;
};

// The demo configuration's robots, in its order.
const QStringList demoAddresses{u"127.0.0.61"_s, u"127.0.0.62"_s, u"127.0.0.63"_s,
                                u"127.0.0.64"_s, u"127.0.0.65"_s, u"127.0.0.66"_s};

QJsonArray demoRobots()
{
    QFile file(QStringLiteral(KESTROVA_DEMO_CONFIG));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(u"robots"_s).toArray();
}

// The JSON a page carries for its script (its "boot" element).
QJsonObject bootOf(const QByteArray &page)
{
    static const QRegularExpression boot(u"<script id=\"boot\" type=\"application/json\">(.*?)</script>"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    return QJsonDocument::fromJson(boot.match(QString::fromUtf8(page)).captured(1).toUtf8()).object();
}

// The events of an event stream's text, as (name, data) pairs.
QList<std::pair<QString, QJsonObject>> streamEvents(const QByteArray &text)
{
    QList<std::pair<QString, QJsonObject>> events;
    for (const QString &block : QString::fromUtf8(text).split(u"\n\n"_s)) {
        QString name;
        QString data;
        for (const QString &line : block.split(u'\n')) {
            if (line.startsWith(u"event: "_s))
                name = line.mid(7);
            else if (line.startsWith(u"data: "_s))
                data = line.mid(6);
        }
        if (!name.isEmpty())
            events.append({name, QJsonDocument::fromJson(data.toUtf8()).object()});
    }
    return events;
}

} // namespace

class TestRobotSimDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void homeIsTheControllerPage_data();
    void homeIsTheControllerPage();
    void pagesNeedNothingFromOutside();
    void pageSetIsChosen_data();
    void pageSetIsChosen();
    void unknownPageSetIsRefused();
    void eventStreamDeliversMovingJoints();
    void motionAndProgramCommands();
    void settingsAreCheckedAndKept_data();
    void settingsAreCheckedAndKept();
    void backupIsTheRobotsOwnFile();
    void programFilesAreServed();
    void occupiedAndRefusingRobotsAreThere();

private:
    Answer get(const QUrl &url);
    Answer post(const QUrl &url, const QByteArray &body = {});
    Answer send(QNetworkReply *reply);
    QJsonObject state(const QString &address);

    QNetworkAccessManager m_network;
    std::unique_ptr<SimProcess> m_demo;
};

Answer TestRobotSimDemo::send(QNetworkReply *reply)
{
    Answer answer;
    waitFor([reply] { return reply->isFinished(); }, wait);
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.type = reply->rawHeader("Content-Type");
    answer.length = reply->rawHeader("Content-Length");
    answer.body = reply->readAll();
    reply->deleteLater();
    return answer;
}

Answer TestRobotSimDemo::get(const QUrl &url)
{
    return send(m_network.get(QNetworkRequest(url)));
}

Answer TestRobotSimDemo::post(const QUrl &url, const QByteArray &body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return send(m_network.post(request, body));
}

QJsonObject TestRobotSimDemo::state(const QString &address)
{
    return QJsonDocument::fromJson(get(m_demo->url(address, u"/api/state"_s)).body).object();
}

void TestRobotSimDemo::initTestCase()
{
    QCOMPARE(demoRobots().size(), demoAddresses.size());
    m_demo = std::make_unique<SimProcess>();
    QVERIFY2(m_demo->start(demoAddresses, {u"--config"_s, QStringLiteral(KESTROVA_DEMO_CONFIG), u"--broker-port"_s,
                                           u"0"_s}),
             qPrintable(m_demo->output()));
}

void TestRobotSimDemo::cleanupTestCase()
{
    m_demo.reset();
}

void TestRobotSimDemo::homeIsTheControllerPage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("htmlLang");
    QTest::addColumn<QString>("heading");  // the status panel's title
    QTest::newRow("English") << u"en"_s << u"en"_s << u"Status"_s;
    QTest::newRow("Chinese") << u"zh"_s << u"zh-CN"_s << u"状态"_s;
    QTest::newRow("another language: English") << u"fr"_s << u"en"_s << u"Status"_s;
}

void TestRobotSimDemo::homeIsTheControllerPage()
{
    QFETCH(QString, lang);
    QFETCH(QString, htmlLang);
    QFETCH(QString, heading);
    const QJsonArray robots = demoRobots();
    for (int i = 0; i < robots.size(); ++i) {
        const QString name = robots.at(i).toObject().value(u"name"_s).toString(
            robots.at(i).toObject().value(u"replies"_s).toArray().first().toObject().value(u"name"_s).toString());
        const Answer answer = get(m_demo->url(demoAddresses.at(i), u"/?lang="_s + lang));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.type, QByteArray("text/html; charset=utf-8"));
        const QString page = QString::fromUtf8(answer.body);
        QVERIFY2(page.contains(u"<html lang=\"%1\">"_s.arg(htmlLang)), qPrintable(page.left(200)));
        QVERIFY2(page.contains(u"<h1 id=\"robotName\">%1</h1>"_s.arg(name.toHtmlEscaped())), qPrintable(name));
        QVERIFY(page.contains(u"<h2>%1</h2>"_s.arg(heading)));
        // Every placeholder filled; nothing that reads as a fault.
        QVERIFY2(!page.contains(u"{{"_s), qPrintable(page.mid(page.indexOf(u"{{"_s), 40)));
        QVERIFY(!page.contains(u"fail"_s, Qt::CaseInsensitive));
        QVERIFY(!page.contains(u"失败"_s));
        // The script's data: this robot, the texts of the language.
        const QJsonObject boot = bootOf(answer.body);
        QCOMPARE(boot.value(u"robot"_s).toObject().value(u"name"_s).toString(), name);
        QCOMPARE(boot.value(u"robot"_s).toObject().value(u"address"_s).toString(), demoAddresses.at(i));
        QCOMPARE(boot.value(u"lang"_s).toString(), lang == u"zh" ? u"zh"_s : u"en"_s);
        QCOMPARE(boot.value(u"state"_s).toObject().value(u"joints"_s).toArray().size(), 6);
        QCOMPARE(boot.value(u"programs"_s).toArray().size(), 4);
    }
}

void TestRobotSimDemo::pagesNeedNothingFromOutside()
{
    const QString address = demoAddresses.first();
    const Answer home = get(m_demo->url(address, u"/?lang=en"_s));
    const Answer settings = get(m_demo->url(address, u"/ui/settings?lang=zh"_s));
    QCOMPARE(settings.status, 200);
    QVERIFY(!settings.body.contains("{{"));
    // What the pages load comes from the robot's own origin.
    QStringList loaded;
    static const QRegularExpression reference(u"(?:src|href)=\"([^\"]*)\""_s);
    for (const Answer &page : {home, settings}) {
        for (const QRegularExpressionMatch &match : reference.globalMatch(QString::fromUtf8(page.body)))
            loaded.append(match.captured(1));
    }
    QVERIFY(loaded.contains(u"/ui/style.css"_s));
    QVERIFY(loaded.contains(u"/ui/panel.js"_s));
    QVERIFY(loaded.contains(u"/ui/settings.js"_s));
    for (const QString &target : std::as_const(loaded))
        QVERIFY2((target.startsWith(u'/') && !target.startsWith(u"//"_s)) || target == u"data:,", qPrintable(target));
    const QList<std::pair<QString, QByteArray>> files{{u"/ui/style.css"_s, "text/css; charset=utf-8"},
                                                      {u"/ui/panel.js"_s, "text/javascript; charset=utf-8"},
                                                      {u"/ui/settings.js"_s, "text/javascript; charset=utf-8"}};
    for (const auto &[path, type] : files) {
        const Answer file = get(m_demo->url(address, path));
        QCOMPARE(file.status, 200);
        QCOMPARE(file.type, type);
        QVERIFY(file.body.size() > 500);
        QVERIFY2(!file.body.contains("http:") && !file.body.contains("https:") && !file.body.contains("url("),
                 qPrintable(path));
    }
}

void TestRobotSimDemo::pageSetIsChosen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("demo");
    QTest::newRow("without a choice: the test pages") << QStringList{} << false;
    QTest::newRow("--web-pages demo") << QStringList{u"--web-pages"_s, u"demo"_s} << true;
    QTest::newRow("--web-pages test") << QStringList{u"--web-pages"_s, u"test"_s} << false;
    QTest::newRow("the demo configuration, --web-pages test")
        << QStringList{u"--config"_s, QStringLiteral(KESTROVA_DEMO_CONFIG), u"--web-pages"_s, u"test"_s} << false;
}

void TestRobotSimDemo::pageSetIsChosen()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, demo);
    // One robot of its own, without brokers, unless a configuration says
    // otherwise (then six, as it has).
    const bool configured = arguments.contains(u"--config"_s);
    const QStringList addresses = configured ? QStringList{u"127.0.0.71"_s, u"127.0.0.72"_s, u"127.0.0.73"_s,
                                                           u"127.0.0.74"_s, u"127.0.0.75"_s, u"127.0.0.76"_s}
                                             : QStringList{u"127.0.0.71"_s};
    SimProcess sim;
    QVERIFY2(sim.start(addresses, arguments + (configured ? QStringList{u"--broker-port"_s, u"0"_s} : QStringList{})),
             qPrintable(sim.output()));
    const Answer home = get(sim.url(addresses.first(), u"/?lang=en"_s));
    QCOMPARE(home.status, 200);
    QCOMPARE(home.body.contains("<script src=\"/ui/panel.js\">"), demo);
    // The test pages' home, with its links to the test pages.
    QCOMPARE(home.body.contains("<a id=\"subPortError\" href=\"/subPortError\">"), !demo);
    // Both sets are there either way.
    QCOMPARE(get(sim.url(addresses.first(), u"/ui/?lang=en"_s)).status, 200);
    QCOMPARE(get(sim.url(addresses.first(), u"/page2"_s)).status, 200);
    QCOMPARE(get(sim.url(addresses.first(), u"/alarm_sse"_s)).status, 503);
}

void TestRobotSimDemo::unknownPageSetIsRefused()
{
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(KESTROVA_ROBOT_SIM_PATH),
              {u"--no-web"_s, u"--port"_s, QString::number(FreePort::udp()), u"--listen"_s, u"127.0.0.1"_s,
               u"--web-pages"_s, u"fancy"_s});
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY2(sim.readAll().contains("\"test\" or \"demo\" (got \"fancy\")"), "no reason given");
}

void TestRobotSimDemo::eventStreamDeliversMovingJoints()
{
    QNetworkReply *reply = m_network.get(QNetworkRequest(m_demo->url(demoAddresses.first(), u"/api/alarm_sse"_s)));
    QByteArray text;
    connect(reply, &QNetworkReply::readyRead, reply, [&] { text += reply->readAll(); });
    QList<QJsonObject> states;
    QVERIFY(waitFor([&] {
        states.clear();
        for (const auto &[name, data] : streamEvents(text)) {
            if (name == u"state")
                states.append(data);
        }
        return states.size() >= 10;
    }, wait));
    QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("text/event-stream; charset=utf-8"));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->abort();
    reply->deleteLater();

    // Six joint values in every state, moving while the program runs.
    int moves = 0;
    for (int i = 0; i < states.size(); ++i) {
        const QJsonArray joints = states.at(i).value(u"joints"_s).toArray();
        QCOMPARE(joints.size(), 6);
        for (const QJsonValue &joint : joints) {
            QVERIFY(joint.isDouble());
            QVERIFY(joint.toDouble() >= -360 && joint.toDouble() <= 360);
        }
        QCOMPARE(states.at(i).value(u"state"_s).toString(), u"running"_s);
        if (i > 0 && joints != states.at(i - 1).value(u"joints"_s).toArray())
            ++moves;
    }
    QVERIFY2(moves >= states.size() / 2, qPrintable(QString::number(moves)));
    // What happened before the stream opened comes first, in order.
    QStringList alarms;
    for (const auto &[name, data] : streamEvents(text)) {
        if (name == u"alarm")
            alarms.append(data.value(u"key"_s).toString());
    }
    QVERIFY(alarms.size() >= 2);
    QCOMPARE(alarms.mid(0, 2), (QStringList{u"controllerStarted"_s, u"programStarted"_s}));
}

void TestRobotSimDemo::motionAndProgramCommands()
{
    const QString robot = demoAddresses.at(2);
    QCOMPARE(post(m_demo->url(robot, u"/api/motion/home"_s)).status, 204);
    QCOMPARE(state(robot).value(u"state"_s).toString(), u"moving"_s);
    QVERIFY(waitFor([&] { return state(robot).value(u"state"_s).toString() == u"idle"; }, wait));
    QCOMPARE(state(robot).value(u"joints"_s).toArray(), (QJsonArray{0, -90, 90, -90, -90, 0}));

    QCOMPARE(post(m_demo->url(robot, u"/api/program/start?id=screw"_s)).status, 204);
    QCOMPARE(state(robot).value(u"program"_s).toString(), u"screw"_s);
    QVERIFY(waitFor([&] { return state(robot).value(u"joints"_s).toArray().at(0).toDouble() > 1; }, wait));
    QCOMPARE(post(m_demo->url(robot, u"/api/program/pause"_s)).status, 204);
    const QJsonObject paused = state(robot);
    QCOMPARE(paused.value(u"state"_s).toString(), u"paused"_s);
    QTest::qWait(300);
    QCOMPARE(state(robot).value(u"joints"_s), paused.value(u"joints"_s));

    QCOMPARE(post(m_demo->url(robot, u"/api/program/start?id=nonsense"_s)).status, 404);
    QCOMPARE(state(robot).value(u"state"_s).toString(), u"paused"_s);
    // Commands change the robot: a plain GET does not.
    QCOMPARE(get(m_demo->url(robot, u"/api/motion/home"_s)).status, 404);
    QCOMPARE(state(robot).value(u"state"_s).toString(), u"paused"_s);
}

void TestRobotSimDemo::settingsAreCheckedAndKept_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("taken");
    QTest::newRow("all four") << QByteArray(R"({"mode":"manual","speed":40,"payloadKg":4.2,"sensitivity":"high"})")
                              << true;
    QTest::newRow("one of them") << QByteArray(R"({"speed":65})") << true;
    QTest::newRow("speed too low") << QByteArray(R"({"speed":5})") << false;
    QTest::newRow("speed not a whole number") << QByteArray(R"({"speed":40.5})") << false;
    QTest::newRow("speed as text") << QByteArray(R"({"speed":"fast"})") << false;
    QTest::newRow("unknown mode") << QByteArray(R"({"mode":"turbo"})") << false;
    QTest::newRow("payload too heavy") << QByteArray(R"({"payloadKg":6.5})") << false;
    QTest::newRow("one bad member spoils all") << QByteArray(R"({"speed":50,"sensitivity":"extreme"})") << false;
    QTest::newRow("not JSON") << QByteArray("speed=50") << false;
    QTest::newRow("too large") << QByteArray(R"({"speed":50,"note":")" + QByteArray(5000, 'x') + R"("})")
                               << false;
}

void TestRobotSimDemo::settingsAreCheckedAndKept()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, taken);
    const QString robot = demoAddresses.at(1);
    const QUrl settings = m_demo->url(robot, u"/api/settings"_s);
    const QJsonObject before = QJsonDocument::fromJson(get(settings).body).object();
    const Answer answer = post(settings, body);
    QCOMPARE(answer.status, taken ? 200 : 400);
    const QJsonObject after = QJsonDocument::fromJson(get(settings).body).object();
    QCOMPARE(QJsonDocument::fromJson(answer.body).object(), after);
    if (!taken) {
        QCOMPARE(after, before);
        return;
    }
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    for (auto member = sent.begin(); member != sent.end(); ++member)
        QCOMPARE(after.value(member.key()), member.value());
    // The state follows: manual mode holds the speed at 25 %.
    const int speed = after.value(u"speed"_s).toInt();
    QCOMPARE(state(robot).value(u"speed"_s).toInt(),
             after.value(u"mode"_s).toString() == u"manual" ? std::min(speed, 25) : speed);
}

void TestRobotSimDemo::backupIsTheRobotsOwnFile()
{
    const QString robot = demoAddresses.first();
    const Answer first = get(m_demo->url(robot, u"/api/backup/kestrel-arm-01-20270101-0900.brontavi_data"_s));
    QCOMPARE(first.status, 200);
    QCOMPARE(first.type, QByteArray("application/octet-stream"));
    // Its length announced, so that a client can show how far it is.
    QCOMPARE(first.length, QByteArray::number(first.body.size()));
    QCOMPARE(first.body.size(), 3 * 1024 * 1024);
    const QJsonObject head = QJsonDocument::fromJson(first.body.left(first.body.indexOf('\n'))).object();
    QCOMPARE(head.value(u"format"_s).toString(), u"brontavi-data"_s);
    QCOMPARE(head.value(u"robot"_s).toString(), u"Kestrel Arm 01"_s);
    QCOMPARE(head.value(u"software"_s).toString(), u"7.6.0"_s);
    QCOMPARE(head.value(u"programs"_s).toArray().size(), 4);
    // The same file each time (the settings unchanged); another robot's
    // differs.
    QCOMPARE(get(m_demo->url(robot, u"/api/backup/again.brontavi_data"_s)).body, first.body);
    const Answer other = get(m_demo->url(demoAddresses.at(3), u"/api/backup/palletizer.brontavi_data"_s));
    QCOMPARE(other.body.size(), first.body.size());
    QVERIFY(other.body != first.body);
    // Only robot data files.
    QCOMPARE(get(m_demo->url(robot, u"/api/backup/backup.zip"_s)).status, 404);
}

void TestRobotSimDemo::programFilesAreServed()
{
    const QString robot = demoAddresses.first();
    const QJsonArray list = QJsonDocument::fromJson(get(m_demo->url(robot, u"/api/programs"_s)).body).array();
    QCOMPARE(list.size(), 4);
    for (const QJsonValue &entry : list) {
        const QString id = entry.toObject().value(u"id"_s).toString();
        const Answer file = get(m_demo->url(robot, u"/api/programs/"_s + id));
        QCOMPARE(file.status, 200);
        QCOMPARE(file.type, QByteArray("application/json"));
        const QJsonObject program = QJsonDocument::fromJson(file.body).object();
        QCOMPARE(program.value(u"program"_s).toString(), id);
        QCOMPARE(program.value(u"steps"_s).toArray().size(), entry.toObject().value(u"steps"_s).toInt());
    }
    QCOMPARE(get(m_demo->url(robot, u"/api/programs/missing"_s)).status, 404);
}

void TestRobotSimDemo::occupiedAndRefusingRobotsAreThere()
{
    const QJsonArray robots = demoRobots();
    const QHash<QString, QJsonObject> replies = m_demo->replies();
    int occupied = 0;
    int refusing = 0;
    for (int i = 0; i < robots.size(); ++i) {
        const QString address = demoAddresses.at(i);
        const QJsonObject entry = robots.at(i).toObject();
        if (!replies.contains(address))
            continue;  // one that answers later
        const QJsonObject reply = replies.value(address);
        if (reply.value(u"status"_s).toString() == u"occupied" || reply.value(u"linked"_s) == QJsonValue(true))
            ++occupied;
        if (!entry.contains(u"refuseAfterSeconds"_s))
            continue;
        // A robot that refuses its client is one the client can reach (a
        // connectable robot), and its page says when it takes over.
        ++refusing;
        QVERIFY2(reply.value(u"status"_s).toString() == u"connectable" || reply.value(u"linked"_s) == QJsonValue(false),
                 qPrintable(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))));
        const QJsonObject boot = bootOf(get(m_demo->url(address, u"/?lang=en"_s)).body);
        QCOMPARE(boot.value(u"robot"_s).toObject().value(u"refuseAfterSeconds"_s).toDouble(),
                 entry.value(u"refuseAfterSeconds"_s).toDouble());
    }
    QVERIFY(occupied >= 1);
    QVERIFY(refusing >= 1);
}

KESTROVA_TEST_MAIN(TestRobotSimDemo, QCoreApplication)

#include "tst_robot_sim_demo.moc"
