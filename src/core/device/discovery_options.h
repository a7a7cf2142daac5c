#pragma once

#include "core/device/network_interfaces.h"

#include <QHostAddress>

#include <chrono>

// The knobs of the discovery service (DeviceManager). The defaults are the
// product's; tests and benchmarks shorten the periods, bind elsewhere or list
// their own interfaces. Ages are always measured with Clock (core/clock.h).
struct DiscoveryOptions
{
    InterfaceLister interfaces;  // empty: NetworkInterfaces::systemInterfaces
    QHostAddress bindAddress{QHostAddress::AnyIPv4};
    quint16 probePort = 5688;  // where robots listen for the probe
    std::chrono::milliseconds probeInterval{2000};
    std::chrono::milliseconds cleanupInterval{2000};
    std::chrono::milliseconds retryDelay{10000};
    // A listening error restarts discovery at once; one that comes back
    // within a minute of the previous one waits first, twice as long at
    // each step, from listenRetryFirst up to listenRetryMax.
    std::chrono::milliseconds listenRetryFirst{1000};
    std::chrono::milliseconds listenRetryMax{32000};
    // Refused replies: the first refusalsLoggedPerInterval of each interval
    // are logged in full, the rest counted in one summary line.
    int refusalsLoggedPerInterval = 10;
    std::chrono::milliseconds refusalLogInterval{10000};
    // Changed robots, per address: the first updatesLoggedPerInterval of
    // each interval in full, the rest counted.
    int updatesLoggedPerInterval = 3;
    std::chrono::milliseconds updateLogInterval{60000};
};
