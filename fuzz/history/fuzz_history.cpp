// The connection history read back from the preferences store, where
// anything may have been written. The first byte picks the case:
//  even: the rest split at line feeds into stored texts, read as they are;
//        whatever they hold, the result is an error with no entries, or
//        entries that are written back and read again unchanged;
//  odd:  the rest split into names of any characters and addresses a user
//        could type (made from the other parts), stored and read back: the
//        same entries, each name cut to its bound, unless the whole is
//        larger than a stored history may be (then an error, no entries).
#include "core/connection/connection_history.h"
#include "core/outside_text.h"
#include "support/fuzz_support.h"

namespace {

void requireSameEntries(const QList<RobotDevice> &a, const QList<RobotDevice> &b)
{
    Fuzz::require(a.size() == b.size(), "as many entries read back");
    for (qsizetype i = 0; i < a.size(); ++i) {
        Fuzz::require(OutsideText::elide(a.at(i).name(), RobotDevice::maxNameLength) == b.at(i).name(),
                      "the name reads back, cut to its bound");
        Fuzz::require(a.at(i).ip() == b.at(i).ip(), "the address reads back");
    }
}

// An address a user could type, made from any text.
QString typedAddress(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto part = [&utf8](int i) { return QString::number(i < utf8.size() ? uchar(utf8.at(i)) : i); };
    QString address = part(0) + u'.' + part(1) + u'.' + part(2) + u'.' + part(3);
    if (utf8.size() > 4 && utf8.at(4) % 2)
        address += u':' + QString::number(1 + (uchar(utf8.at(4)) << 8 | (utf8.size() > 5 ? uchar(utf8.at(5)) : 0)) % 65535);
    return address;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QStringList parts =
        QString::fromUtf8(Fuzz::bytes(data + 1, size - 1)).split(u'\n').mid(0, 2 * ConnectionHistory::maxEntries + 2);

    if (data[0] % 2 == 0) {
        const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored(parts);
        if (!loaded.error.isEmpty()) {
            Fuzz::require(loaded.entries.isEmpty(), "a damaged history gives no entries");
            return 0;
        }
        Fuzz::require(loaded.entries.size() <= ConnectionHistory::maxEntries, "at most ten entries");
        for (const RobotDevice &device : loaded.entries) {
            Fuzz::require(device.version() == QLatin1String("v0.0.0.0"), "a stored entry has no version");
            Fuzz::require(device.status() == RobotStatus::unavailable, "a stored entry has no status");
        }
        const ConnectionHistory::Loaded again = ConnectionHistory::fromStored(ConnectionHistory::toStored(loaded.entries));
        Fuzz::require(again.error.isEmpty(), "what was read can be stored and read again");
        requireSameEntries(loaded.entries, again.entries);
        return 0;
    }

    QList<RobotDevice> history;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        ConnectionHistory::add(history, RobotDevice(parts.at(i), typedAddress(parts.at(i + 1)),
                                                    QStringLiteral("v1.0.0.0"), RobotStatus::connectable));
    Fuzz::require(history.size() <= ConnectionHistory::maxEntries, "add keeps at most ten entries");
    const QStringList stored = ConnectionHistory::toStored(history);
    const ConnectionHistory::Loaded loaded = ConnectionHistory::fromStored(stored);
    if (stored.join(QString()).size() > ConnectionHistory::maxStoredCharacters) {
        Fuzz::require(!loaded.error.isEmpty() && loaded.entries.isEmpty(), "a history too large is not read");
        return 0;
    }
    Fuzz::require(loaded.error.isEmpty() && loaded.problems.isEmpty(), "a stored history reads back");
    requireSameEntries(history, loaded.entries);
    return 0;
}
