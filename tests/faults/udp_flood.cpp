// Sends COUNT datagrams of garbage to HOST:PORT as fast as the socket takes
// them: random bytes, broken and mistyped JSON, invalid UTF-8, empty and
// near-maximal datagrams, none of them a reply the client may accept (from
// the namespace's first address, which is also a robot's). Fixed seed, so
// every run sends the same flood. Says how many were sent and how many of
// those were empty (an empty datagram is ignored without a word).
//
//   udp_flood HOST PORT COUNT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: udp_flood HOST PORT COUNT\n");
        return 2;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
    if (inet_pton(AF_INET, argv[1], &target.sin_addr) != 1) {
        std::fprintf(stderr, "udp_flood: bad address %s\n", argv[1]);
        return 2;
    }
    const long count = std::atol(argv[3]);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("udp_flood: socket");
        return 1;
    }

    std::mt19937 random(5688);
    const std::vector<std::string> shapes{
        R"({"name":)", R"({"name":5,"status":"connectable"})", R"({"linked":"yes"})", "[1,2,3]", "null",
        "\xff\xfe\xfd", "{\"name\":\"\xc3\x28\"}", R"({"status":{"a":[[[[[[[[[[]]]]]]]]]]}})", "", "find_brontavi_cobot"};
    long sent = 0;
    long empty = 0;
    for (long i = 0; i < count; ++i) {
        std::string payload;
        switch (i % 4) {
        case 0:
            payload = shapes[random() % shapes.size()];
            break;
        case 1:
        case 2: {
            payload.resize(1 + random() % 512);
            for (char &c : payload)
                c = static_cast<char>(random());
            break;
        }
        default:
            // Rarely, a datagram near the largest size UDP carries.
            payload.assign(i % 1000 == 3 ? 65000 : 1 + random() % 64, '{');
            break;
        }
        if (sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&target), sizeof target) >= 0) {
            ++sent;
            empty += payload.empty();
        }
    }
    close(fd);
    std::printf("udp_flood: sent %ld of %ld, %ld empty\n", sent, count, empty);
    return sent > 0 ? 0 : 1;
}
