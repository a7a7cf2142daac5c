#include "core/device/robot_device.h"

#include "core/outside_text.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace RobotStatusText {

QString value(RobotStatus status)
{
    switch (status) {
    case RobotStatus::unavailable:
        return u"unavailable"_s;
    case RobotStatus::connectable:
        return u"connectable"_s;
    case RobotStatus::occupied:
        return u"occupied"_s;
    }
    return u"unavailable"_s;
}

RobotStatus fromString(const QString &text)
{
    for (RobotStatus status : {RobotStatus::unavailable, RobotStatus::connectable, RobotStatus::occupied}) {
        if (text == value(status))
            return status;
    }
    return RobotStatus::unavailable;
}

} // namespace RobotStatusText

namespace {

const char *typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "undefined";
}

[[noreturn]] void wrongType(const char *member, const char *expected, const QJsonValue &value)
{
    throw RobotDeviceFormatError(std::string("member \"") + member + "\" should be " + expected + " but is "
                                 + typeName(value));
}

// The text of a string member; `fallback` when it is missing or null.
QString textMember(const QJsonObject &json, const char *member, const QString &fallback)
{
    const QJsonValue value = json.value(QLatin1StringView(member));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        wrongType(member, "a string", value);
    return value.toString();
}

} // namespace

const QString RobotDevice::unknownVersion = u"v0.0.0.0"_s;

RobotDevice::RobotDevice(QString name, QString ip, QString version, RobotStatus status)
    : m_name(std::move(name))
    , m_ip(std::move(ip))
    , m_version(std::move(version))
    , m_status(status)
{
}

RobotDevice RobotDevice::fromJson(const QJsonObject &json, const QString &ip)
{
    QString name = OutsideText::elide(textMember(json, "name", u"Unknown"_s), maxNameLength);
    QString version = OutsideText::elide(textMember(json, "version", unknownVersion), maxVersionLength);

    RobotStatus status = RobotStatus::unavailable;
    const QJsonValue statusValue = json.value("status"_L1);
    const QJsonValue linkedValue = json.value("linked"_L1);
    if (!statusValue.isUndefined() && !statusValue.isNull()) {
        if (!statusValue.isString())
            wrongType("status", "a string", statusValue);
        status = RobotStatusText::fromString(statusValue.toString());
    }
    // "linked" is read only when "status" says nothing, but a present member
    // of the wrong type makes the whole record invalid either way.
    if (!linkedValue.isUndefined() && !linkedValue.isNull()) {
        if (!linkedValue.isBool())
            wrongType("linked", "a boolean", linkedValue);
        if (statusValue.isUndefined() || statusValue.isNull())
            status = linkedValue.toBool() ? RobotStatus::occupied : RobotStatus::connectable;
    }
    return RobotDevice(std::move(name), ip, std::move(version), status);
}

bool RobotDevice::isEqual(const RobotDevice &other) const
{
    return this == &other
           || (m_status == other.m_status && m_ip == other.m_ip && m_name == other.m_name
               && m_version == other.m_version);
}
