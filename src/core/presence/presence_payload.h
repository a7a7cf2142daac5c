#pragma once

#include <QByteArray>
#include <QString>

// How the presence channel's texts travel as MQTT payloads.
namespace PresencePayload {

// What the client sends: the text's UTF-16 code units in order, a unit of at
// most 255 as one byte, a larger one as two bytes, low byte first. An ASCII
// identifier is therefore its ASCII bytes, without length or terminator.
QByteArray encode(const QString &text);

// What the client receives: the payload read as UTF-8; a payload that is not
// valid UTF-8 reads as the empty text.
QString decode(const QByteArray &payload);

} // namespace PresencePayload
