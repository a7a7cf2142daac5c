// robot-sim: plays one robot controller, or many robots at once, for the
// client's tests, the demo and the benchmarks. Run with --help for usage.
//
// Each endpoint of the controller is one class wired here; today that is the
// discovery responder (UDP 5688).

#include "discovery_responder.h"
#include "sim_config.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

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
    return app.exec();
}
