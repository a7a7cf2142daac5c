// A discovery reply from anyone on the network: any bytes give either a
// robot record or a reason, never a crash or an exception.
#include "core/device/discovery_reply.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString ip = QStringLiteral("192.168.1.20");
    const auto parsed = DiscoveryReply::parse(Fuzz::bytes(data, size), ip);
    if (const auto *device = std::get_if<RobotDevice>(&parsed)) {
        Fuzz::require(device->ip() == ip, "the record keeps the sender's address");
        Fuzz::require(!device->version().isNull(), "a record always has a version");
        // At most the bound and the ellipsis.
        Fuzz::require(device->name().size() <= RobotDevice::maxNameLength + 1, "the name is bounded");
        Fuzz::require(device->version().size() <= RobotDevice::maxVersionLength + 1, "the version is bounded");
        const int status = int(device->status());
        Fuzz::require(status >= int(RobotStatus::unavailable) && status <= int(RobotStatus::occupied),
                      "the status is one of the three");
        Fuzz::require(RobotStatusText::fromString(RobotStatusText::value(device->status())) == device->status(),
                      "the status text reads back");
    } else {
        Fuzz::require(!std::get<QString>(parsed).isEmpty(), "a rejected reply says why");
    }
    return 0;
}
