#include "demo_pages.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// A stream reader that lets this much pile up has stopped reading.
constexpr qint64 streamBacklogLimit = 1024 * 1024;
// The largest settings document taken.
constexpr qsizetype settingsLimit = 4096;

QByteArray resource(const QString &name)
{
    QFile file(u":/robot-sim/demo/"_s + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QJsonObject &allTexts()
{
    static const QJsonObject texts = QJsonDocument::fromJson(resource(u"texts.json"_s)).object();
    return texts;
}

QString langOf(const QHttpServerRequest &request)
{
    return request.query().queryItemValue(u"lang"_s) == u"zh" ? u"zh"_s : u"en"_s;
}

QString hostOf(const QHttpServerRequest &request)
{
    const QString host = request.url().host();
    return host.isEmpty() ? u"127.0.0.1"_s : host;
}

// A name as a file name's first part: "Kestrel Arm 01" -> "kestrel-arm-01".
QString slugOf(const QString &name)
{
    QString slug;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber())
            slug += c;
        else if (!slug.isEmpty() && !slug.endsWith(u'-'))
            slug += u'-';
    }
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug.isEmpty() ? u"robot"_s : slug;
}

// A serial number that stays with the robot's name.
QString serialOf(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    return u"BX6-"_s + QString::number(qChecksum(bytes), 16).toUpper().rightJustified(4, u'0')
        + QString::number(bytes.size() * 7919 % 10000).rightJustified(4, u'0');
}

// JSON that can stand inside a <script> element.
QString scriptJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)).replace(u"<"_s, u"\\u003c"_s);
}

QByteArray streamEvent(const char *name, const QJsonObject &data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

QHttpServerResponse noStore(QHttpServerResponse &&response)
{
    response.addHeader("Cache-Control", "no-store");
    return std::move(response);
}

QHttpServerResponse file(const QString &name, const QByteArray &type)
{
    return noStore(QHttpServerResponse(type, resource(name)));
}

} // namespace

DemoPages::DemoPages(QHttpServer &server, std::function<void(const QHttpServerRequest &)> noteRequest,
                     QObject *parent)
    : QObject(parent)
    , m_noteRequest(std::move(noteRequest))
{
    m_streamTimer.setInterval(streamIntervalMs);
    connect(&m_streamTimer, &QTimer::timeout, this, &DemoPages::broadcast);
    addRoutes(server);
}

DemoPages::~DemoPages() = default;

DemoRobot &DemoPages::robot(const QString &host)
{
    auto found = m_robots.find(host);
    if (found == m_robots.end()) {
        DemoRobotInfo info{u"Demo Arm"_s, u"7.6.0"_s, std::nullopt};
        if (m_infos.contains(host))
            info = m_infos.value(host);
        else if (m_infos.size() == 1)
            info = m_infos.begin().value();
        found = m_robots.emplace(host, std::make_unique<DemoRobot>(info)).first;
    }
    return *found->second;
}

DemoRobot &DemoPages::robotOf(const QHttpServerRequest &request)
{
    return robot(hostOf(request));
}

QJsonObject DemoPages::bootData(const QHttpServerRequest &request, DemoRobot &robot) const
{
    const QString lang = langOf(request);
    const DemoRobotInfo &info = robot.info();
    robot.advance();
    return {{u"lang"_s, lang},
            {u"texts"_s, allTexts().value(lang).toObject()},
            {u"robot"_s, QJsonObject{{u"name"_s, info.name},
                                     {u"version"_s, info.version},
                                     {u"address"_s, hostOf(request)},
                                     {u"slug"_s, slugOf(info.name)},
                                     {u"refuseAfterSeconds"_s, info.refuseAfterSeconds
                                                                  ? QJsonValue(*info.refuseAfterSeconds)
                                                                  : QJsonValue()}}},
            {u"programs"_s, DemoRobot::programList()},
            {u"state"_s, robot.state()},
            {u"events"_s, robot.events()},
            {u"settings"_s, robot.settingsJson()}};
}

// A page of demo/ with "{{t.<key>}}" replaced by the text of the request's
// language, "{{robotName}}", "{{version}}", "{{address}}", "{{serial}}" and
// "{{lang}}" by their values (all escaped for HTML), and "{{bootJson}}" by
// bootData().
QHttpServerResponse DemoPages::filledPage(const QString &name, const QHttpServerRequest &request)
{
    DemoRobot &robot = robotOf(request);
    const QJsonObject boot = bootData(request, robot);
    const QJsonObject texts = boot.value(u"texts"_s).toObject();
    const QHash<QString, QString> values{{u"robotName"_s, robot.info().name},
                                         {u"version"_s, robot.info().version},
                                         {u"address"_s, hostOf(request)},
                                         {u"serial"_s, serialOf(robot.info().name)},
                                         {u"lang"_s, boot.value(u"lang"_s).toString()}};
    const QString page = QString::fromUtf8(resource(name));
    static const QRegularExpression placeholder(u"\\{\\{([A-Za-z0-9_.]+)\\}\\}"_s);
    QString filled;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(page)) {
        filled += QStringView(page).mid(at, match.capturedStart() - at);
        at = match.capturedEnd();
        const QString key = match.captured(1);
        if (key == u"bootJson")
            filled += scriptJson(boot);
        else if (key.startsWith(u"t.") && texts.contains(key.mid(2)))
            filled += texts.value(key.mid(2)).toString().toHtmlEscaped();
        else if (values.contains(key))
            filled += values.value(key).toHtmlEscaped();
        else
            filled += match.captured(0);  // left as it is, for all to see
    }
    filled += QStringView(page).mid(at);
    return noStore(QHttpServerResponse("text/html; charset=utf-8", filled.toUtf8()));
}

QHttpServerResponse DemoPages::home(const QHttpServerRequest &request)
{
    return filledPage(u"index.html"_s, request);
}

void DemoPages::addRoutes(QHttpServer &server)
{
    using Method = QHttpServerRequest::Method;
    using Status = QHttpServerResponder::StatusCode;

    server.route(u"/ui/"_s, Method::Get, [this](const QHttpServerRequest &request) { return home(request); });
    server.route(u"/ui/settings"_s, Method::Get,
                 [this](const QHttpServerRequest &request) { return filledPage(u"settings.html"_s, request); });
    server.route(u"/ui/style.css"_s, Method::Get, [] { return file(u"style.css"_s, "text/css; charset=utf-8"); });
    server.route(u"/ui/panel.js"_s, Method::Get,
                 [] { return file(u"panel.js"_s, "text/javascript; charset=utf-8"); });
    server.route(u"/ui/settings.js"_s, Method::Get,
                 [] { return file(u"settings.js"_s, "text/javascript; charset=utf-8"); });

    server.route(u"/api/state"_s, Method::Get, [this](const QHttpServerRequest &request) {
        DemoRobot &robot = robotOf(request);
        robot.advance();
        return noStore(QHttpServerResponse(robot.state()));
    });
    server.route(u"/api/programs"_s, Method::Get,
                 [] { return noStore(QHttpServerResponse(DemoRobot::programList())); });
    server.route(u"/api/programs/<arg>"_s, Method::Get, [](const QString &id) {
        const QByteArray program = DemoRobot::programFile(id);
        if (program.isEmpty())
            return QHttpServerResponse("text/plain", "no such program\n", Status::NotFound);
        return noStore(QHttpServerResponse("application/json", program));
    });
    server.route(u"/api/program/start"_s, Method::Post, [this](const QHttpServerRequest &request) {
        const bool started = robotOf(request).start(request.query().queryItemValue(u"id"_s));
        return QHttpServerResponse(started ? Status::NoContent : Status::NotFound);
    });
    server.route(u"/api/program/pause"_s, Method::Post, [this](const QHttpServerRequest &request) {
        robotOf(request).pause();
        return QHttpServerResponse(Status::NoContent);
    });
    server.route(u"/api/motion/home"_s, Method::Post, [this](const QHttpServerRequest &request) {
        robotOf(request).moveHome();
        return QHttpServerResponse(Status::NoContent);
    });
    server.route(u"/api/settings"_s, Method::Get, [this](const QHttpServerRequest &request) {
        return noStore(QHttpServerResponse(robotOf(request).settingsJson()));
    });
    server.route(u"/api/settings"_s, Method::Post, [this](const QHttpServerRequest &request) {
        DemoRobot &robot = robotOf(request);
        QJsonParseError error;
        const QJsonDocument document = request.body().size() <= settingsLimit
            ? QJsonDocument::fromJson(request.body(), &error)
            : QJsonDocument();
        if (!document.isObject() || !robot.applySettings(document.object()))
            return QHttpServerResponse(robot.settingsJson(), Status::BadRequest);
        return noStore(QHttpServerResponse(robot.settingsJson()));
    });

    // The event stream: the head and what has happened so far, then the
    // state ten times a second and each new event (broadcast()).
    server.route(u"/api/alarm_sse"_s, Method::Get,
                 [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     m_noteRequest(request);
                     DemoRobot &robot = robotOf(request);
                     robot.advance();
                     QByteArray first = "retry: 2000\n\n" + streamEvent("state", robot.state());
                     for (const QJsonValue &event : robot.events())
                         first += streamEvent("alarm", event.toObject());
                     responder.writeStatusLine(Status::Ok);
                     responder.writeHeader("Content-Type", "text/event-stream; charset=utf-8");
                     responder.writeHeader("Cache-Control", "no-store");
                     responder.writeBody(first);
                     m_listeners.push_back({responder.socket(), hostOf(request), robot.eventCount()});
                     if (!m_streamTimer.isActive())
                         m_streamTimer.start();
                 });

    // The robot data file, its length announced, paced in pieces.
    server.route(u"/api/backup/<arg>"_s, Method::Get,
                 [this](const QString &name, const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     m_noteRequest(request);
                     if (!name.endsWith(u".brontavi_data"_s)) {
                         responder.write("no such file\n", "text/plain", Status::NotFound);
                         return;
                     }
                     const QString host = hostOf(request);
                     const QByteArray bytes = robot(host).backupBytes();
                     responder.writeStatusLine(Status::Ok);
                     responder.writeHeader("Content-Type", "application/octet-stream");
                     responder.writeHeader("Content-Length", QByteArray::number(bytes.size()));
                     responder.writeHeader("Cache-Control", "no-store");
                     responder.writeBody(bytes.left(backupPiece));
                     QTcpSocket *socket = responder.socket();
                     // Ends with the connection, when that ends first.
                     auto *pace = new QTimer(socket);
                     auto sent = std::make_shared<qsizetype>(backupPiece);
                     connect(pace, &QTimer::timeout, this, [this, socket, pace, bytes, sent, host] {
                         socket->write(bytes.mid(*sent, backupPiece));
                         *sent += backupPiece;
                         if (*sent >= bytes.size()) {
                             pace->deleteLater();
                             robot(host).noteBackup();
                         }
                     });
                     pace->start(backupPaceMs);
                 });
}

void DemoPages::broadcast()
{
    std::erase_if(m_listeners, [](const Listener &listener) {
        return !listener.socket || listener.socket->state() != QAbstractSocket::ConnectedState;
    });
    if (m_listeners.empty()) {
        m_streamTimer.stop();
        return;
    }
    QHash<QString, QByteArray> states;
    for (Listener &listener : m_listeners) {
        DemoRobot &robot = this->robot(listener.host);
        if (!states.contains(listener.host)) {
            robot.advance();
            states.insert(listener.host, streamEvent("state", robot.state()));
        }
        QByteArray out = states.value(listener.host);
        for (const QJsonValue &event : robot.eventsSince(listener.eventsSeen))
            out += streamEvent("alarm", event.toObject());
        listener.eventsSeen = robot.eventCount();
        if (listener.socket->bytesToWrite() > streamBacklogLimit)
            listener.socket->abort();
        else
            listener.socket->write(out);
    }
}
