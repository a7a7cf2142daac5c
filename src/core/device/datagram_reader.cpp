#include "core/device/datagram_reader.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <array>

namespace DatagramReader {

bool readPending(QUdpSocket *socket, const std::function<QUdpSocket *()> &current,
                 const std::function<void(QByteArrayView, const QHostAddress &)> &handle)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The largest UDP payload fits: one read per datagram, no size asked first.
    std::array<char, 65536> buffer;
    QHostAddress sender;
    for (;;) {
        if (socket != current())
            return false;
        // Asked first: a read that finds nothing is reported by the socket
        // as an error, on Windows as a failure of the socket itself (Qt 6.4
        // turns WSAEWOULDBLOCK into NetworkError, "Unable to receive a
        // message"), elsewhere as QAbstractSocket::TemporaryError.
        if (!socket->hasPendingDatagrams())
            return false;
        const qint64 read = socket->readDatagram(buffer.data(), qint64(buffer.size()), &sender);
        if (read < 0)
            return false;  // the socket's error (reported by the socket)
        if (read > 0)
            handle(QByteArrayView(buffer.data(), read), sender);
        if (std::chrono::nanoseconds(elapsed.nsecsElapsed()) > budget)
            return true;
    }
}

void release(QUdpSocket *&socket, QObject *receiver)
{
    if (!socket)
        return;
    QObject::disconnect(socket, nullptr, receiver, nullptr);
    socket->close();
    socket->deleteLater();
    socket = nullptr;
}

} // namespace DatagramReader
