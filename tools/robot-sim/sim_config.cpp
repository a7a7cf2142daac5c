#include "sim_config.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QHostAddress parseAddress(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        fail(u"not an IPv4 address: \"%1\""_s.arg(text));
    return address;
}

qint64 parseSeconds(const QJsonValue &value, const QString &what)
{
    if (!value.isDouble() || value.toDouble() < 0)
        fail(u"%1 must be a number of seconds"_s.arg(what));
    return qint64(value.toDouble() * 1000);
}

QString substitute(QString text, int number, const QHostAddress &address)
{
    text.replace(u"{n}"_s, QString::number(number));
    text.replace(u"{ip}"_s, address.isNull() ? u"localhost"_s : address.toString());
    return text;
}

// One reply from an entry of "replies": an object is sent as compact JSON,
// a text as a raw payload (see SimConfigReader::rawPayload).
QByteArray replyFrom(const QJsonValue &value, int number, const QHostAddress &address)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        if (object.value(u"name"_s).isString())
            object[u"name"_s] = substitute(object.value(u"name"_s).toString(), number, address);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    if (value.isString())
        return SimConfigReader::rawPayload(value.toString());
    fail(u"a reply must be a JSON object or a raw payload text"_s);
}

// The robot's reply object from the convenience members "name", "version",
// "status" and "linked" (each copied only when present, nulls included).
QJsonObject replyObjectFrom(const QJsonObject &entry)
{
    QJsonObject reply;
    for (const QString &key : {u"name"_s, u"version"_s, u"status"_s, u"linked"_s}) {
        if (entry.contains(key))
            reply.insert(key, entry.value(key));
    }
    return reply;
}

SimRobot robotFrom(const QJsonObject &entry, int number, const QHostAddress &address)
{
    SimRobot robot;
    robot.address = address;
    robot.settings = entry;
    const QJsonValue replies = entry.value(u"replies"_s);
    if (replies.isArray()) {
        for (const QJsonValue &reply : replies.toArray())
            robot.replies.append(replyFrom(reply, number, address));
        if (robot.replies.isEmpty())
            fail(u"\"replies\" must not be empty"_s);
    } else if (!replies.isUndefined()) {
        fail(u"\"replies\" must be an array"_s);
    } else {
        robot.replies.append(replyFrom(replyObjectFrom(entry), number, address));
    }
    if (entry.contains(u"switchEverySeconds"_s))
        robot.switchEveryMs = parseSeconds(entry.value(u"switchEverySeconds"_s), u"switchEverySeconds"_s);
    if (entry.contains(u"startAfterSeconds"_s))
        robot.startAfterMs = parseSeconds(entry.value(u"startAfterSeconds"_s), u"startAfterSeconds"_s);
    if (entry.contains(u"stopAfterSeconds"_s))
        robot.stopAfterMs = parseSeconds(entry.value(u"stopAfterSeconds"_s), u"stopAfterSeconds"_s);
    if (entry.contains(u"refuseAfterSeconds"_s))
        robot.refuseAfterMs = parseSeconds(entry.value(u"refuseAfterSeconds"_s), u"refuseAfterSeconds"_s);
    return robot;
}

bool isDemoPageSet(const QString &name)
{
    if (name != u"demo"_s && name != u"test"_s)
        fail(u"the web pages are \"test\" or \"demo\" (got \"%1\")"_s.arg(name));
    return name == u"demo"_s;
}

QJsonObject readConfigFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        fail(u"%1: %2 at offset %3"_s.arg(path, error.errorString()).arg(error.offset));
    if (!document.isObject())
        fail(u"%1: the configuration must be a JSON object"_s.arg(path));
    return document.object();
}

} // namespace

QByteArray SimConfigReader::rawPayload(const QString &text)
{
    if (text.startsWith(u"text:"_s))
        return text.mid(5).toUtf8();
    if (text.startsWith(u"hex:"_s)) {
        QString digits = text.mid(4);
        digits.remove(QRegularExpression(u"\\s"_s));
        if (digits.size() % 2 != 0 || digits.contains(QRegularExpression(u"[^0-9a-fA-F]"_s)))
            fail(u"bad hex payload: \"%1\""_s.arg(text));
        return QByteArray::fromHex(digits.toLatin1());
    }
    if (text.startsWith(u"fill:"_s)) {
        bool ok = false;
        const int count = text.mid(5).toInt(&ok);
        if (!ok || count < 0 || count > 65507)
            fail(u"bad fill size: \"%1\" (0 to 65507)"_s.arg(text));
        return QByteArray(count, 'x');
    }
    fail(u"a raw payload starts with text:, hex: or fill: (got \"%1\")"_s.arg(text));
}

QString SimConfigReader::usage()
{
    return uR"(robot-sim: a simulated robot controller, or many robots in one process.

Answers the discovery probe "find_brontavi_cobot" on UDP (default port 5688).
Each robot answers from its own address, which must exist where the simulator
runs (see scripts/netns.sh); a probe reaches the robots whose address it was
sent to, or whose ".255" broadcast address it was sent to, or all of them for
255.255.255.255.

Options:
  --config FILE        robots and settings from a JSON file (below)
  --address ADDR       a robot address; repeat it, or
  --addresses "A B C"  several at once (blank or comma separated), or
  --addresses-file F   those of a file (blank, comma or line separated; for
                       lists too long for one argument).
                       With --config, robots without "address" take these in
                       order; without it, each address is one robot with the
                       reply options below.
  --port PORT          UDP port to answer on (5688)
  --listen ADDR        address to listen on (0.0.0.0)
  --reply-delay MS     delay each reply by a random 0..MS milliseconds
  --name TEXT          "name" of the reply ({n}: robot number, {ip}: address)
  --version TEXT       "version" of the reply
  --status TEXT        "status" of the reply
  --linked true|false  "linked" of the reply
  --reply JSON         the reply object as JSON text (overrides the above)
  --raw PAYLOAD        a raw reply: text:..., hex:..., fill:COUNT; repeat to
                       send them in turn, one per probe
  --start-after S      answer only from S seconds after start
  --stop-after S       stop answering S seconds after start
  --verbose            print every probe (and the time to live it arrived
                       with) and reply, every web request and how clients
                       arrive at and leave the presence broker
  --web-port PORT      TCP port of the robots' web interface (5613; 0: free)
  --web-second-port P  second port of the web interface, another origin for
                       its frames (5614; 0: free)
  --no-web             no web interface
  --web-pages SET      the web interface's home page: "test" (the pages the
                       client's tests use, the default) or "demo" (a
                       controller's interface, as the demo shows it); also
                       "webPages" in the file
  --broker-port PORT   run each robot's presence broker (MQTT over WebSocket,
                       one mosquitto per robot address) on this port (a real
                       robot uses 5617; 0: free); also "brokerPort" in the file
  --refuse-after S     refuse the present client S seconds after it arrived

Configuration file:
  { "discoveryPort": 5688, "replyDelayMs": 0, "brokerPort": 5617,
    "robots": [
      { "address": "10.0.0.3", "name": "Arm {n}", "version": "7.6.0",
        "status": "connectable", "stopAfterSeconds": 30,
        "refuseAfterSeconds": 60 },
      { "linked": true },
      { "replies": [ "hex:ff fe", "text:[1,2]", {"name": 5} ],
        "switchEverySeconds": 0 } ] }
Top-level "webHomeStatus" (an HTTP status) serves the web interface's home
page with that status; "webHomeAsks" (a text) makes the home page ask it with
confirm() once loaded and request /answer?value=true|false with the answer;
"webHomeRemembers" (true) makes it keep a login in a persistent cookie and in
local storage and report what it found, as /remembered?cookie=...&storage=...
A robot's reply is built from its "name", "version", "status" and "linked"
members (those present are sent, null included), or given whole as a list
"replies" (objects or raw specs) sent in turn.
)"_s;
}

SimConfig SimConfigReader::fromArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(u"help"_s);
    const QCommandLineOption config(u"config"_s, {}, u"file"_s);
    const QCommandLineOption address(u"address"_s, {}, u"address"_s);
    const QCommandLineOption addresses(u"addresses"_s, {}, u"addresses"_s);
    const QCommandLineOption addressesFile(u"addresses-file"_s, {}, u"file"_s);
    const QCommandLineOption port(u"port"_s, {}, u"port"_s);
    const QCommandLineOption listen(u"listen"_s, {}, u"address"_s);
    const QCommandLineOption replyDelay(u"reply-delay"_s, {}, u"ms"_s);
    const QCommandLineOption name(u"name"_s, {}, u"text"_s);
    const QCommandLineOption version(u"version"_s, {}, u"text"_s);
    const QCommandLineOption status(u"status"_s, {}, u"text"_s);
    const QCommandLineOption linked(u"linked"_s, {}, u"bool"_s);
    const QCommandLineOption reply(u"reply"_s, {}, u"json"_s);
    const QCommandLineOption raw(u"raw"_s, {}, u"payload"_s);
    const QCommandLineOption startAfter(u"start-after"_s, {}, u"seconds"_s);
    const QCommandLineOption stopAfter(u"stop-after"_s, {}, u"seconds"_s);
    const QCommandLineOption verbose(u"verbose"_s);
    const QCommandLineOption webPort(u"web-port"_s, {}, u"port"_s);
    const QCommandLineOption webSecondPort(u"web-second-port"_s, {}, u"port"_s);
    const QCommandLineOption noWeb(u"no-web"_s);
    const QCommandLineOption webPages(u"web-pages"_s, {}, u"set"_s);
    const QCommandLineOption brokerPort(u"broker-port"_s, {}, u"port"_s);
    const QCommandLineOption refuseAfter(u"refuse-after"_s, {}, u"seconds"_s);
    parser.addOptions({help, config, address, addresses, addressesFile, port, listen, replyDelay, name, version,
                       status, linked, reply, raw, startAfter, stopAfter, verbose, webPort, webSecondPort, noWeb,
                       webPages, brokerPort, refuseAfter});
    if (!parser.parse(arguments))
        fail(parser.errorText());
    if (parser.isSet(help))
        throw std::invalid_argument("help");
    if (!parser.positionalArguments().isEmpty())
        fail(u"unexpected argument: %1"_s.arg(parser.positionalArguments().first()));

    QList<QHostAddress> given;
    for (const QString &a : parser.values(address))
        given.append(parseAddress(a));
    QStringList lists = parser.values(addresses);
    for (const QString &path : parser.values(addressesFile)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(u"cannot read %1: %2"_s.arg(path, file.errorString()));
        lists.append(QString::fromUtf8(file.readAll()));
    }
    for (const QString &list : std::as_const(lists)) {
        for (const QString &a : list.split(QRegularExpression(u"[\\s,]+"_s), Qt::SkipEmptyParts))
            given.append(parseAddress(a));
    }

    SimConfig result;
    QJsonObject file;
    if (parser.isSet(config)) {
        file = readConfigFile(parser.value(config));
        result.settings = file;
        if (file.contains(u"discoveryPort"_s))
            result.discoveryPort = quint16(file.value(u"discoveryPort"_s).toInt());
        result.replyDelayMaxMs = file.value(u"replyDelayMs"_s).toInt(0);
        result.brokerPort = quint16(file.value(u"brokerPort"_s).toInt(5617));
        if (file.contains(u"webPages"_s))
            result.demoPages = isDemoPageSet(file.value(u"webPages"_s).toString());
    }
    if (parser.isSet(webPages))
        result.demoPages = isDemoPageSet(parser.value(webPages));
    if (parser.isSet(port)) {
        bool ok = false;
        result.discoveryPort = quint16(parser.value(port).toUShort(&ok));
        if (!ok)
            fail(u"bad port: %1"_s.arg(parser.value(port)));
    }
    if (parser.isSet(listen))
        result.listenAddress = parseAddress(parser.value(listen));
    if (parser.isSet(replyDelay))
        result.replyDelayMaxMs = parser.value(replyDelay).toInt();
    result.verbose = parser.isSet(verbose);
    result.web = !parser.isSet(noWeb);
    result.broker = parser.isSet(brokerPort) || file.contains(u"brokerPort"_s);
    for (const auto &[option, target] : {std::pair{&webPort, &result.webPort}, {&webSecondPort, &result.webSecondPort},
                                         {&brokerPort, &result.brokerPort}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        *target = parser.value(*option).toUShort(&ok);
        if (!ok)
            fail(u"bad port: %1"_s.arg(parser.value(*option)));
    }

    if (parser.isSet(config)) {
        const QJsonArray robots = file.value(u"robots"_s).toArray();
        if (robots.isEmpty())
            fail(u"the configuration has no \"robots\""_s);
        int next = 0;
        for (int i = 0; i < robots.size(); ++i) {
            const QJsonObject entry = robots.at(i).toObject();
            QHostAddress robotAddress;
            if (entry.contains(u"address"_s))
                robotAddress = parseAddress(entry.value(u"address"_s).toString());
            else if (next < given.size())
                robotAddress = given.at(next++);
            else
                fail(u"robot %1 has no \"address\" and no --address is left for it"_s.arg(i + 1));
            result.robots.append(robotFrom(entry, i + 1, robotAddress));
        }
        return result;
    }

    // Every robot alike, from the reply options.
    QJsonObject entry;
    entry[u"name"_s] = parser.isSet(name) ? parser.value(name) : u"Robot {n}"_s;
    if (parser.isSet(version))
        entry[u"version"_s] = parser.value(version);
    if (parser.isSet(status))
        entry[u"status"_s] = parser.value(status);
    if (parser.isSet(linked)) {
        const QString value = parser.value(linked);
        if (value != u"true"_s && value != u"false"_s)
            fail(u"--linked takes true or false"_s);
        entry[u"linked"_s] = value == u"true"_s;
    }
    if (parser.isSet(reply) || parser.isSet(raw)) {
        QJsonArray replies;
        if (parser.isSet(reply)) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(parser.value(reply).toUtf8(), &error);
            if (!document.isObject())
                fail(u"--reply must be a JSON object"_s);
            replies.append(document.object());
        }
        for (const QString &payload : parser.values(raw))
            replies.append(payload);
        entry[u"replies"_s] = replies;
    }
    if (parser.isSet(startAfter))
        entry[u"startAfterSeconds"_s] = parser.value(startAfter).toDouble();
    if (parser.isSet(stopAfter))
        entry[u"stopAfterSeconds"_s] = parser.value(stopAfter).toDouble();
    if (parser.isSet(refuseAfter))
        entry[u"refuseAfterSeconds"_s] = parser.value(refuseAfter).toDouble();
    if (given.isEmpty())
        given.append(QHostAddress());
    for (int i = 0; i < given.size(); ++i)
        result.robots.append(robotFrom(entry, i + 1, given.at(i)));
    return result;
}
