// presence_client HOST PORT: opens one presence channel to the broker at
// HOST:PORT, prints "connected <client id>" once it is announced, and runs
// until it is killed. For the test of the broker's will.

#include "core/presence/mqtt_manager.h"
#include "core/presence/random_utils.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    MqttManager manager(arguments.at(1), RandomUtils::getRandomString(), arguments.at(2).toUShort());
    QObject::connect(&manager, &MqttManager::stateChanged, &app, [&manager](MqttManager::State state) {
        if (state == MqttManager::State::connected)
            std::printf("connected %s\n", qPrintable(manager.clientId));
        else if (state == MqttManager::State::closed)
            std::printf("closed\n");
        std::fflush(stdout);
    });
    manager.connect();
    return app.exec();
}
