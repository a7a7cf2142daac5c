// win32::setBroadcast on real UDP sockets (loopback only: nothing is sent
// beyond this machine).

#include "platform/win32/socket_options.h"
#include "win32_test.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

class Winsock
{
public:
    Winsock() { REQUIRE(WSAStartup(MAKEWORD(2, 2), &m_data) == 0); }
    ~Winsock() { WSACleanup(); }
    Winsock(const Winsock &) = delete;
    Winsock &operator=(const Winsock &) = delete;

private:
    WSADATA m_data{};
};

class UdpSocket
{
public:
    UdpSocket() : m_socket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) { REQUIRE(m_socket != INVALID_SOCKET); }
    ~UdpSocket() { close(); }
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    SOCKET handle() const { return m_socket; }
    void close()
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    bool setFlag(int option)
    {
        const BOOL on = TRUE;
        return setsockopt(m_socket, SOL_SOCKET, option, reinterpret_cast<const char *>(&on), sizeof on) == 0;
    }
    DWORD option(int level, int option) const
    {
        DWORD value = 0;
        int size = sizeof value;
        REQUIRE(getsockopt(m_socket, level, option, reinterpret_cast<char *>(&value), &size) == 0);
        return value;
    }
    // Binds to 127.0.0.1:`port`; returns 0 or the Winsock error.
    int bindLoopback(u_short port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 ? 0
                                                                                                  : WSAGetLastError();
    }
    u_short port() const
    {
        sockaddr_in address{};
        int size = sizeof address;
        REQUIRE(getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) == 0);
        return ntohs(address.sin_port);
    }

private:
    SOCKET m_socket;
};

} // namespace

TEST_CASE("socket options: broadcasting on and the time to live set on a real UDP socket, which still works")
{
    const Winsock winsock;
    // 1 is what discovery asks for: its probes stay in the local network.
    for (const int timeToLive : {1, 64, 255}) {
        CAPTURE(timeToLive);
        UdpSocket socket;
        REQUIRE(socket.bindLoopback(0) == 0);
        CHECK(socket.option(SOL_SOCKET, SO_BROADCAST) == 0);
        win32::SystemError error;
        REQUIRE(win32::setBroadcast(socket.handle(), timeToLive, &error));
        CHECK(socket.option(SOL_SOCKET, SO_BROADCAST) != 0);
        CHECK(socket.option(IPPROTO_IP, IP_TTL) == DWORD(timeToLive));

        // A datagram over loopback still goes out and arrives.
        UdpSocket receiver;
        REQUIRE(receiver.bindLoopback(0) == 0);
        const DWORD timeout = 10000;
        setsockopt(receiver.handle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(receiver.port());
        const char probe[] = "find_brontavi_cobot";
        CHECK(sendto(socket.handle(), probe, int(sizeof probe - 1), 0, reinterpret_cast<const sockaddr *>(&to),
                     sizeof to)
              == int(sizeof probe - 1));
        char received[64] = {};
        CHECK(recv(receiver.handle(), received, sizeof received, 0) == int(sizeof probe - 1));
        CHECK(std::string(received) == probe);
    }
}

TEST_CASE("socket options: a refused option is reported with the system's error")
{
    const Winsock winsock;
    SUBCASE("a time to live beyond 255")
    {
        UdpSocket socket;
        win32::SystemError error;
        CHECK(!win32::setBroadcast(socket.handle(), 256, &error));
        CHECK(error.code == WSAEINVAL);
        CHECK(!error.message.empty());
    }
    SUBCASE("a socket that is closed")
    {
        UdpSocket socket;
        const SOCKET closed = socket.handle();
        socket.close();
        win32::SystemError error;
        CHECK(!win32::setBroadcast(closed, 1, &error));
        CHECK(error.code == WSAENOTSOCK);
        // Wine has no text for this code (see the system error tests).
        CHECK(error.message.empty() == win32test::underWine());
        // The error is optional.
        CHECK(!win32::setBroadcast(closed, 1, nullptr));
    }
}

TEST_CASE("socket options: with the exclusive-address option and broadcasting on, a second bind to the port is refused")
{
    const Winsock winsock;
    struct Row
    {
        std::string name;
        // The option the second socket sets before binding (0: none).
        int secondOption;
    };
    const Row rows[] = {{"a plain second socket", 0}, {"a second socket asking to reuse the address", SO_REUSEADDR}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        UdpSocket first;
        REQUIRE(first.setFlag(SO_EXCLUSIVEADDRUSE));
        REQUIRE(first.bindLoopback(0) == 0);
        REQUIRE(win32::setBroadcast(first.handle(), 1, nullptr));
        // Turning broadcasting on leaves the exclusive use in place.
        CHECK(first.option(SOL_SOCKET, SO_EXCLUSIVEADDRUSE) != 0);
        CHECK(first.option(SOL_SOCKET, SO_BROADCAST) != 0);

        UdpSocket second;
        if (row.secondOption)
            REQUIRE(second.setFlag(row.secondOption));
        const int refused = second.bindLoopback(first.port());
        CAPTURE(refused);
        // Windows answers WSAEACCES where the port is held exclusively and
        // the second socket asks for reuse, WSAEADDRINUSE otherwise.
        CHECK(refused == (row.secondOption == SO_REUSEADDR ? WSAEACCES : WSAEADDRINUSE));
    }
}

TEST_CASE("socket options: without the exclusive-address option, a socket asking to reuse the address takes the port")
{
    const Winsock winsock;
    UdpSocket first;
    REQUIRE(first.bindLoopback(0) == 0);
    REQUIRE(win32::setBroadcast(first.handle(), 1, nullptr));
    UdpSocket second;
    REQUIRE(second.setFlag(SO_REUSEADDR));
    const int result = second.bindLoopback(first.port());
    if (win32test::underWine()) {
        win32test::wineDiffers("a socket with SO_REUSEADDR cannot bind a UDP port that another socket holds without "
                               "it (Linux rules); Windows lets it, which SO_EXCLUSIVEADDRUSE prevents");
        CHECK(result == WSAEACCES);
    } else {
        CHECK(result == 0);
    }
}
