#include "gui/pages/licenses/license_catalog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
QByteArray readResource(const QString &name)
{
    QFile file(u":/licenses/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
} // namespace

QList<LicenseComponent> LicenseCatalog::components()
{
    QList<LicenseComponent> result;
    const QJsonArray list = QJsonDocument::fromJson(readResource(u"components.json"_s))
                                .object()
                                .value(u"components"_s)
                                .toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        LicenseComponent component;
        component.name = entry.value(u"name"_s).toString();
        component.license = entry.value(u"license"_s).toString();
        for (const QJsonValue &file : entry.value(u"texts"_s).toArray())
            component.files.append(file.toString());
        result.append(component);
    }
    return result;
}

QString LicenseCatalog::text(const LicenseComponent &component)
{
    QStringList parts;
    for (const QString &file : component.files) {
        const QByteArray bytes = readResource(file);
        if (bytes.isEmpty())
            return {};
        const QString rule(72, u'=');
        parts.append(rule + u'\n' + file + u'\n' + rule + u"\n\n"_s + QString::fromUtf8(bytes).trimmed());
    }
    return parts.join(u"\n\n\n"_s);
}
