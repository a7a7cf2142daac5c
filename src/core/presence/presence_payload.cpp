#include "core/presence/presence_payload.h"

#include <QStringDecoder>

namespace PresencePayload {

QByteArray encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar unit : text) {
        const char16_t value = unit.unicode();
        bytes.append(char(value & 0xFF));
        if (value > 0xFF)
            bytes.append(char(value >> 8));
    }
    return bytes;
}

QString decode(const QByteArray &payload)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(payload);
    return utf8.hasError() ? QString() : text;
}

} // namespace PresencePayload
