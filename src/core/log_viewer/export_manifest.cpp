#include "core/log_viewer/export_manifest.h"

#include <QSysInfo>

namespace ExportManifest {

namespace {

void writeString(QString &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(hex[c.unicode() >> 4]);
                out += QLatin1Char(hex[c.unicode() & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
}

void writeObject(QString &out, const JsonObject &object, int level);

void writeValue(QString &out, const QVariant &value, int level)
{
    if (value.metaType() == QMetaType::fromType<JsonObject>()) {
        writeObject(out, value.value<JsonObject>(), level);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        out += QString::number(value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        out += QString::number(value.toULongLong());
        return;
    default:
        writeString(out, value.toString());
    }
}

void writeObject(QString &out, const JsonObject &object, int level)
{
    if (object.isEmpty()) {
        out += QLatin1String("{}");
        return;
    }
    const QString inner(2 * (level + 1), QLatin1Char(' '));
    out += QLatin1String("{\n");
    for (qsizetype i = 0; i < object.size(); ++i) {
        out += inner;
        writeString(out, object.at(i).first);
        out += QLatin1String(": ");
        writeValue(out, object.at(i).second, level + 1);
        out += i + 1 < object.size() ? QLatin1String(",\n") : QLatin1String("\n");
    }
    out += QString(2 * level, QLatin1Char(' '));
    out += QLatin1Char('}');
}

} // namespace

QByteArray writeJson(const JsonObject &object)
{
    QString out;
    writeObject(out, object, 0);
    return out.toUtf8();
}

QString currentPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QSysInfo::kernelType();
#endif
}

Platform::DeviceFacts withoutPrivateFacts(const Platform::DeviceFacts &facts)
{
    Platform::DeviceFacts kept;
    kept.reserve(facts.size());
    for (const auto &fact : facts) {
        if (fact.first != QLatin1String("installDate") && fact.first != QLatin1String("digitalProductId"))
            kept.append(fact);
    }
    return kept;
}

QByteArray content(const QString &platform, const std::optional<Platform::AppVersion> &packageInfo,
                   const std::optional<Platform::DeviceFacts> &deviceInfo)
{
    const QString unknown = QStringLiteral("Unknown");
    const QString appVersion = packageInfo ? packageInfo->versionWithBuild()
                                           : unknown + QLatin1Char('.') + unknown;
    const JsonObject system{
        {QStringLiteral("Platform"), platform},
        {QStringLiteral("App Version"), appVersion},
        {QStringLiteral("Device Info"),
         QVariant::fromValue(deviceInfo ? withoutPrivateFacts(*deviceInfo) : JsonObject())},
    };
    return writeJson({{QStringLiteral("System Information"), QVariant::fromValue(system)}});
}

} // namespace ExportManifest
