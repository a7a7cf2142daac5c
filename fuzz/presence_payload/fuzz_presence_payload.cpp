// The presence channel's payloads. Properties: any bytes decode without a
// crash, to the empty text exactly when they are not valid UTF-8 (and to
// the bytes' text otherwise); a text of code units up to 255 encodes to one
// byte each, and ASCII text survives encode then decode.
#include "core/presence/presence_payload.h"
#include "support/fuzz_support.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString decoded = PresencePayload::decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString reference = utf8.decode(bytes);
    if (utf8.hasError())
        Fuzz::require(decoded.isEmpty(), "invalid UTF-8 reads as the empty text");
    else
        Fuzz::require(decoded == reference, "valid UTF-8 reads as its text");

    const QString latin1 = QString::fromLatin1(bytes);
    Fuzz::require(PresencePayload::encode(latin1) == bytes, "units up to 255 are one byte each");
    QByteArray ascii = bytes;
    for (char &c : ascii)
        c &= 0x7F;
    Fuzz::require(PresencePayload::decode(PresencePayload::encode(QString::fromLatin1(ascii))) == QString::fromLatin1(ascii),
                  "ASCII survives the round trip");

    const QString wide = Fuzz::utf16(data, size);
    qsizetype expected = 0;
    for (QChar c : wide)
        expected += c.unicode() > 255 ? 2 : 1;
    Fuzz::require(PresencePayload::encode(wide).size() == expected, "one or two bytes per unit");
    return 0;
}
