#pragma once

#include "core/presence/mqtt_manager.h"

#include <QString>

// The presence channel of one connection, made and started as its
// connection page is made (ProgramWiring, once the user has confirmed the
// robot), before that page and its web view exist: the broker's answer
// takes its own time, and the page need not be ready for it.
namespace ConnectionPresence {

// Draws a new client identifier, makes the channel for the host of `url`
// (the robot's address without scheme, port, path or query) with
// `factory`, and starts connecting; each step is logged. The caller owns
// the channel; the connection page takes it over.
MqttManager *start(const PresenceFactory &factory, const QString &url);

} // namespace ConnectionPresence
