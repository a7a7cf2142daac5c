#include "core/device/discovery_reply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <exception>

using namespace Qt::StringLiterals;

std::variant<RobotDevice, QString> DiscoveryReply::parse(const QByteArray &payload, const QString &ip)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(payload);
    if (utf8.hasError())
        return u"invalid UTF-8"_s;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError)
        return u"invalid JSON: %1 at offset %2"_s.arg(error.errorString()).arg(error.offset);
    if (!document.isObject())
        return u"not a JSON object"_s;
    try {
        return RobotDevice::fromJson(document.object(), ip);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}
