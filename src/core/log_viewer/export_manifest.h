#pragma once

#include "platform/platform.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

// The "manifest.json" of a log export: what the application and the
// computer are, written as pretty JSON in a fixed layout.
namespace ExportManifest {

// A JSON object whose members keep their order. Member values are QString,
// integers, bool, or a nested JsonObject (held in the QVariant).
using JsonObject = QList<QPair<QString, QVariant>>;

// JSON text in the manifest's layout: "{" and a line feed, one member per
// line indented two spaces per level as "key": value, a comma after every
// member but the last, "}" on its own line at the object's indentation,
// "{}" for an empty object. Strings escape only the quotation mark, the
// backslash and code points below U+0020 (as \b \t \n \f \r or \u00xx);
// everything else, non-ASCII included, is written as it is, in UTF-8.
// No line feed after the final "}".
QByteArray writeJson(const JsonObject &object);

// The name of the system the program runs on: "windows", "linux", "macos",
// or the kernel type Qt reports elsewhere.
QString currentPlatformName();

// The device facts with the two keys that never leave the computer
// ("installDate" and "digitalProductId") removed, order kept.
Platform::DeviceFacts withoutPrivateFacts(const Platform::DeviceFacts &facts);

// The manifest: {"System Information": {"Platform", "App Version",
// "Device Info"}}. "App Version" is version + "." + build number, "Unknown"
// for each while the version is not known; "Device Info" is an empty object
// while the facts are not known.
QByteArray content(const QString &platform, const std::optional<Platform::AppVersion> &packageInfo,
                   const std::optional<Platform::DeviceFacts> &deviceInfo);

} // namespace ExportManifest

Q_DECLARE_METATYPE(ExportManifest::JsonObject)
