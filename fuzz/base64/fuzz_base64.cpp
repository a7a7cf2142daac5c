// The strict Base64 decoder. Two properties on every input:
//  - the bytes encoded by QByteArray::toBase64 are valid and decode back to
//    the same bytes;
//  - any text the decoder accepts decodes to what Qt's strict decoder gives,
//    and any text it refuses is refused with a reason.
#include "core/download/base64_content.h"
#include "support/fuzz_support.h"

#include <QBuffer>

namespace {
QByteArray decode(QStringView text, bool *ok, QString *error)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    *ok = Base64Content::writeDecoded(text, buffer, error);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    bool ok = false;
    QString error;

    // Round trip of arbitrary bytes.
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    Fuzz::require(Base64Content::isValid(encoded), "standard Base64 is valid");
    Fuzz::require(decode(encoded, &ok, &error) == bytes && ok, "standard Base64 decodes back");

    // The bytes as text (Latin-1 keeps every byte one character).
    const QString text = QString::fromLatin1(bytes);
    const bool valid = Base64Content::isValid(text);
    error.clear();
    const QByteArray decoded = decode(text, &ok, &error);
    Fuzz::require(ok == valid, "the decoder accepts exactly the valid texts");
    if (valid) {
        const auto reference = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
        Fuzz::require(bool(reference), "Qt's strict decoder accepts what we accept");
        Fuzz::require(decoded == *reference, "same bytes as Qt's strict decoder");
    } else {
        Fuzz::require(!error.isEmpty(), "a refusal says why");
    }

    // Any UTF-16 text, including characters outside Latin-1.
    const QString wide = Fuzz::utf16(data, size);
    if (Base64Content::isValid(wide))
        Fuzz::require(wide == QString::fromLatin1(wide.toLatin1()), "valid text is plain ASCII");
    return 0;
}
