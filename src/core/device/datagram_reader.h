#pragma once

#include <QByteArrayView>

#include <chrono>
#include <functional>

class QHostAddress;
class QObject;
class QUdpSocket;

// Reading the replies that wait on a UDP socket, the same way for the
// discovery service and for the unicast probe.
namespace DatagramReader {

// The longest one call of readPending() keeps the event loop; what is left
// is read on a later turn, so that a flood of replies cannot freeze the
// window.
constexpr std::chrono::nanoseconds budget = std::chrono::milliseconds(2);

// Reads the datagrams waiting on `socket`, one read each into a buffer that
// any datagram fits, and hands each non-empty one with its sender to
// `handle`, for as long as `current()` still returns `socket` (a handler may
// close or replace it) and for at most `budget`. True when the budget ended
// the reading: more may be waiting. Nothing is read once nothing is waiting,
// so the end of the datagrams makes the socket report no error.
bool readPending(QUdpSocket *socket, const std::function<QUdpSocket *()> &current,
                 const std::function<void(QByteArrayView, const QHostAddress &)> &handle);

// Disconnects `socket` from `receiver`, closes it and deletes it once the
// event being handled returns (this may be one of its own signals); sets
// `socket` to null. Nothing happens when it is null already.
void release(QUdpSocket *&socket, QObject *receiver);

} // namespace DatagramReader
