#pragma once

#include <chrono>
#include <functional>

// The one thread on which the presence channels' MQTT clients are connected
// and released.
//
// The MQTT library runs one pair of threads for all its clients in the
// process and stops them when its last client is destroyed; a connect handed
// to it while that stop is under way is never carried out (the threads it
// would run on are on their way out). Connects and releases therefore run
// here, one at a time, in the order they were asked for. A job never blocks
// for long: one that has to wait for the library asks for a later turn
// (after()), and the library's callbacks bring the next step here.
//
// The thread starts with the first job (an application object must exist)
// and ends when the application object goes: releases still under way (a
// departure being acknowledged, a connection being closed) get at most
// drainTime to finish first.
namespace MqttClientHost {

constexpr std::chrono::milliseconds drainTime{2000};

// Runs `job` on the host thread, after every job asked for before it.
// Callable from any thread.
void run(std::function<void()> job);

// Runs `job` on the host thread once `delay` has passed.
void after(std::chrono::milliseconds delay, std::function<void()> job);

// Waits, at most drainTime, for the releases under way to finish (a
// departure being acknowledged, a connection being closed). For the
// program's departure, before its log is written: on Windows the process
// may end as soon as the end of the session is answered. Not on the host
// thread.
void drain();

// A release that the end of the application waits for (at most drainTime):
// begun when a client is handed over for release, ended when it is gone.
void releaseBegun();
void releaseEnded();

} // namespace MqttClientHost
