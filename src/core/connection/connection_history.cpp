#include "core/connection/connection_history.h"

#include "core/connection/manual_address.h"
#include "core/outside_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// A text as a JSON string literal, quotation marks and escapes included.
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // "[" + literal + "]"
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The members of `object` in the order their keys first appear in `source`
// (a JSON object keeps no order of its own); keys not found go last. They
// are read by iterating the object: Qt 6.4's QJsonObject::value() misses a
// key that its own parser stored when the key holds U+00C3 followed by 15
// or more characters.
QList<std::pair<QString, QJsonValue>> membersInSourceOrder(const QJsonObject &object, const QString &source)
{
    QList<std::pair<QString, QJsonValue>> members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        members.append({it.key(), it.value()});
    if (source.isEmpty())
        return members;
    const auto position = [&source](const QString &key) {
        const qsizetype at = source.indexOf(jsonString(key));
        return at < 0 ? source.size() : at;
    };
    std::stable_sort(members.begin(), members.end(),
                     [&](const auto &a, const auto &b) { return position(a.first) < position(b.first); });
    return members;
}
} // namespace

namespace RobotDeviceExtension {

QJsonObject toJson(const RobotDevice &device)
{
    return QJsonObject{{u"name"_s, device.name()}, {u"ip"_s, device.ip()}};
}

QString toJsonText(const RobotDevice &device)
{
    // Written by hand: QJsonObject orders its members by key.
    return u"{\"name\":"_s + jsonString(device.name()) + u",\"ip\":"_s + jsonString(device.ip()) + u'}';
}

} // namespace RobotDeviceExtension

namespace ConnectionHistory {

void add(QList<RobotDevice> &history, const RobotDevice &device)
{
    history.removeIf([&device](const RobotDevice &entry) {
        return entry.ip() == device.ip() && entry.name() == device.name();
    });
    history.prepend(device);
    if (history.size() > maxEntries)
        history.resize(maxEntries);
}

QStringList toStored(const QList<RobotDevice> &history)
{
    QStringList stored;
    stored.reserve(history.size());
    for (const RobotDevice &device : history)
        stored.append(RobotDeviceExtension::toJsonText(device));
    return stored;
}

Loaded fromStored(const QStringList &stored)
{
    Loaded loaded;
    const qsizetype count = std::min<qsizetype>(stored.size(), maxEntries);
    qsizetype characters = 0;
    for (qsizetype i = 0; i < count; ++i)
        characters += stored.at(i).size();
    if (characters > maxStoredCharacters) {
        loaded.error = u"%1 characters, more than %2"_s.arg(characters).arg(maxStoredCharacters);
        return loaded;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const QString &text = stored.at(i);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            loaded.problems.append(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                : u"not a JSON object"_s);
            continue;
        }
        const QJsonObject map = document.object();
        loaded.plainMaps.append(plainText(map, text));
        const QJsonValue ip = map.value(u"ip"_s);
        if (!ip.isString()) {
            loaded.problems.append(u"\"ip\" is not a text"_s);
            continue;
        }
        if (!ManualAddress::parse(ip.toString())) {
            loaded.problems.append(u"\"ip\" is not an address: "_s + OutsideText::elide(ip.toString(), 64));
            continue;
        }
        try {
            loaded.entries.append(RobotDevice::fromJson(map, ip.toString()));
        } catch (const RobotDeviceFormatError &e) {
            loaded.problems.append(QString::fromUtf8(e.what()));
        }
    }
    return loaded;
}

QString plainText(const QJsonValue &value, const QString &sourceText)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList members;
        for (const auto &[key, member] : membersInSourceOrder(object, sourceText))
            members.append(key + u": "_s + plainText(member));
        return u'{' + members.join(u", "_s) + u'}';
    }
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items.append(plainText(item));
        return u'[' + items.join(u", "_s) + u']';
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers as integers; the range is checked before the
        // conversion, which is undefined for a number out of its range.
        if (std::abs(number) < 1e15 && number == std::trunc(number))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    default:
        return u"null"_s;
    }
}

} // namespace ConnectionHistory
