#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

// What scripts/netns.sh hands a test that it runs inside the client's
// network namespace: the robots' namespace and both sides' addresses. A
// test that broadcasts or probes runs only there.
namespace NetnsRun {

// Why this process cannot use the namespaces (netns.sh could not make them,
// or the test was not started through netns.sh); empty when it can.
QString whyNot();
// The robots' namespace, for `ip netns exec`.
QString robotsNamespace();
// From KESTROVA_NETNS_ROBOT_ADDRESSES_FILE (a list of any length), or
// KESTROVA_NETNS_ROBOT_ADDRESSES.
QStringList robotAddresses();
QStringList clientAddresses();
// With netns.sh --router: the router's namespace, and the robots on the
// client's own link (--link-robots); empty otherwise.
QString routerNamespace();
QStringList linkRobotAddresses();

// `ip` with these arguments: its output, or what it said when it failed
// (`ok` false).
QString ip(const QStringList &arguments, bool *ok = nullptr);
// The robots' end of the veth pair that joins them to the client; empty
// when there is none.
QString robotsLink();
// Sets that end down or up; false when `ip` failed.
bool setRobotsLink(bool up);

} // namespace NetnsRun

// Skips the test function unless it runs inside the namespaces.
#define KESTROVA_SKIP_OUTSIDE_NAMESPACES()                      \
    do {                                                        \
        const QString netnsWhyNot = NetnsRun::whyNot();         \
        if (!netnsWhyNot.isEmpty())                             \
            QSKIP(qPrintable(netnsWhyNot));                     \
    } while (false)
