#pragma once

#include "demo_robot.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;
class QTcpSocket;

// The demo interface of the robot's web interface: what a controller's own
// pages look like, for trying the client out. Plain HTML, CSS and script,
// compiled into the simulator as resources (demo/), in English or Chinese by
// the `lang` parameter ("zh" for Chinese, anything else English).
//
//   /ui/                 the controller's page: its status (mode, program,
//                        state, speed), the joint positions and an arm view
//                        that follow the event stream live, the program
//                        list, the backup, a program's export (a blob the
//                        page builds), the arm view's picture (a data:
//                        address), a confirmation before every motion, and
//                        a settings tab holding /ui/settings in a frame
//   /ui/settings         the settings page (a frame of the same origin): a
//                        form saved to /api/settings, and its export (a blob)
//   /ui/<file>           the pages' style sheet and scripts
//   /api/alarm_sse       the robot's event stream (text/event-stream): a
//                        "state" event ten times a second, an "alarm" event
//                        for everything that happens (the last ones first)
//   /api/state           the state as JSON, as the stream's "state" events
//   /api/programs        the program list; /api/programs/<id> a program's
//                        file (DemoRobot::programFile)
//   /api/program/start?id=<id>, /api/program/pause, /api/motion/home
//                        (POST) start a program, pause it, move home
//   /api/settings        the settings as JSON (GET), or new ones (POST)
//   /api/backup/<name>.brontavi_data
//                        the robot data file (DemoRobot::backupBytes),
//                        paced over about three seconds, as a controller
//                        packs its backup
//
// Every address of the server is one robot of its own (the request's host
// names it), so robots at several addresses move independently.
class DemoPages : public QObject
{
    Q_OBJECT

public:
    // `noteRequest` is told of the requests this class answers through a
    // responder of its own (the stream, the backup), which the server's
    // after-request hook never sees.
    DemoPages(QHttpServer &server, std::function<void(const QHttpServerRequest &)> noteRequest,
              QObject *parent = nullptr);
    ~DemoPages() override;

    // Who the robot at each address is; a request for another address gets
    // the only robot given, or a robot of default name.
    void setRobots(const QHash<QString, DemoRobotInfo> &byAddress) { m_infos = byAddress; }

    // The controller's page, also served at "/" by the demo page set.
    QHttpServerResponse home(const QHttpServerRequest &request);

    // The robot at `host`, made at its first request.
    DemoRobot &robot(const QString &host);

    static constexpr int streamIntervalMs = 100;
    // The backup is sent in pieces of this size, one every paceMs.
    static constexpr qsizetype backupPiece = 64 * 1024;
    static constexpr int backupPaceMs = 60;

private:
    struct Listener
    {
        QPointer<QTcpSocket> socket;
        QString host;
        qint64 eventsSeen = 0;
    };

    void addRoutes(QHttpServer &server);
    DemoRobot &robotOf(const QHttpServerRequest &request);
    QJsonObject bootData(const QHttpServerRequest &request, DemoRobot &robot) const;
    QHttpServerResponse filledPage(const QString &resource, const QHttpServerRequest &request);
    void broadcast();

    std::function<void(const QHttpServerRequest &)> m_noteRequest;
    QHash<QString, DemoRobotInfo> m_infos;
    std::map<QString, std::unique_ptr<DemoRobot>> m_robots;
    std::vector<Listener> m_listeners;
    QTimer m_streamTimer;
};
