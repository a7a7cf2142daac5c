#pragma once

#include <QString>

// The rules that turn a name offered by a page or an address into the name
// a download is saved under. Pure functions; thread-safe.
class DownloadFileName
{
public:
    DownloadFileName() = delete;

    // What follows the last "/" or "\", without a leading drive prefix
    // ("C:name" gives "name").
    static QString lastComponent(const QString &name);

    // `name` made safe to create inside one folder on Windows as well as on
    // Linux: control characters and < > : " | ? * become "_", trailing dots
    // and blanks are removed, and a reserved device name (CON, PRN, AUX, NUL,
    // COM0-9, LPT0-9, also with an extension such as "nul.txt") gets a "_" in
    // front. Returns an empty text when nothing is left (".", "..", "").
    static QString cleaned(const QString &name);

    // lastComponent() then cleaned(); when that leaves nothing, `fallback`.
    static QString forSaving(const QString &name, const QString &fallback);
};
