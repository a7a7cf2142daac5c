// The data: address parser. The first byte picks the case:
//  0: the rest as an address of any shape (must not crash; an accepted one
//     must write its content or say why not);
//  1: the rest as the content of a Base64 address, which must read back;
//  2: the rest as the content of a percent-encoded address, which must read
//     back.
#include "core/download/data_uri.h"
#include "support/fuzz_support.h"

#include <QBuffer>
#include <QUrl>

namespace {
bool content(const DataUri &uri, QByteArray *out, QString *error)
{
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    return uri.writeContent(buffer, error);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 3;
    const QByteArray rest = Fuzz::bytes(data + 1, size - 1);
    QString error;
    QByteArray out;

    if (mode == 0) {
        const auto uri = DataUri::parse(QString::fromUtf8(rest), &error);
        if (!uri) {
            Fuzz::require(!error.isEmpty(), "a refused address says why");
            return 0;
        }
        Fuzz::require(!uri->mimeType().isEmpty(), "an address always has a type");
        if (!content(*uri, &out, &error))
            Fuzz::require(!error.isEmpty(), "a failed write says why");
        return 0;
    }

    QString address;
    if (mode == 1)
        address = QStringLiteral("data:application/octet-stream;base64,") + QString::fromLatin1(rest.toBase64());
    else
        address = QStringLiteral("data:text/plain;charset=utf-8,") + QString::fromLatin1(rest.toPercentEncoding());
    const auto uri = DataUri::parse(address, &error);
    Fuzz::require(bool(uri), "a well-formed address is accepted");
    Fuzz::require(uri->isBase64() == (mode == 1), "the encoding is recognised");
    Fuzz::require(content(*uri, &out, &error), "its content is written");
    Fuzz::require(out == rest, "the content reads back");
    return 0;
}
