// robot-sim: plays one robot controller, or many robots at once, for the
// client's tests, the demo and the benchmarks. Run with --help for usage.
//
// Each endpoint of the controller is one class wired here: the discovery
// responder (UDP 5688), the web interface (HTTP 5613) and the presence
// broker (MQTT over WebSocket, 5617).

#include "demo_pages.h"
#include "discovery_responder.h"
#include "presence_brokers.h"
#include "sim_config.h"
#include "web_interface.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdio>
#include <stdexcept>

namespace {

// Who each robot is, for its web interface: the name and version of its
// first reply, by the address it answers from.
QHash<QString, DemoRobotInfo> demoRobotsOf(const SimConfig &config)
{
    QHash<QString, DemoRobotInfo> robots;
    for (const SimRobot &robot : config.robots) {
        const QJsonObject reply = QJsonDocument::fromJson(robot.replies.first()).object();
        DemoRobotInfo info{reply.value(QStringLiteral("name")).toString(QStringLiteral("Robot")),
                           reply.value(QStringLiteral("version")).toString(QStringLiteral("7.6.0")), std::nullopt};
        if (robot.refuseAfterMs)
            info.refuseAfterSeconds = double(*robot.refuseAfterMs) / 1000.0;
        const QHostAddress address = robot.address.isNull() ? config.listenAddress : robot.address;
        if (!robots.contains(address.toString()))
            robots.insert(address.toString(), info);
    }
    return robots;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("robot-sim"));

    SimConfig config;
    try {
        config = SimConfigReader::fromArguments(QCoreApplication::arguments());
    } catch (const std::invalid_argument &) {
        std::fputs(qPrintable(SimConfigReader::usage()), stdout);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "robot-sim: %s\n", e.what());
        return 2;
    }

    DiscoveryResponder discovery(config);
    QString error;
    if (!discovery.start(&error)) {
        std::fprintf(stderr, "robot-sim: %s\n", qPrintable(error));
        return 1;
    }

    // A port already taken leaves the robot without its web interface; the
    // rest of the robot still runs.
    WebInterface web;
    if (config.verbose) {
        QObject::connect(&web, &WebInterface::requestReceived, [](const QUrl &url) {
            std::printf("robot-sim: web request %s\n", qPrintable(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority)));
            std::fflush(stdout);
        });
    }
    if (config.web) {
        web.setHomeOptions({config.settings.value(QStringLiteral("webHomeStatus")).toInt(200),
                            config.settings.value(QStringLiteral("webHomeAsks")).toString(),
                            config.settings.value(QStringLiteral("webHomeRemembers")).toBool()});
        web.setPageSet(config.demoPages ? WebInterface::PageSet::demo : WebInterface::PageSet::test);
        web.demoPages().setRobots(demoRobotsOf(config));
        QList<QHostAddress> addresses;
        for (const SimRobot &robot : std::as_const(config.robots)) {
            const QHostAddress address = robot.address.isNull() ? config.listenAddress : robot.address;
            if (!addresses.contains(address))
                addresses.append(address);
        }
        for (const QHostAddress &address : std::as_const(addresses)) {
            if (web.listen(address, config.webPort, config.webSecondPort, &error))
                std::printf("robot-sim: web interface on http://%s:%u/ (second origin on port %u)\n",
                            qPrintable(address.toString()), unsigned(web.port()), unsigned(web.secondPort()));
            else
                std::fprintf(stderr, "robot-sim: web interface: %s\n", qPrintable(error));
        }
        std::fflush(stdout);
    }

    PresenceBrokers presence(config);
    if (config.broker) {
        QObject::connect(&presence, &PresenceBrokers::occupiedChanged, &discovery, &DiscoveryResponder::setOccupied);
        if (!presence.start(&error))
            std::fprintf(stderr, "robot-sim: presence broker: %s\n", qPrintable(error));
    }
    return app.exec();
}
