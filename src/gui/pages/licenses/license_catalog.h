#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The third-party components the program is built from and their licence
// texts, shipped inside the program (resources under ":/licenses/"; the
// list is assets/licenses/components.json, the texts come from Debian's
// copyright files, gathered by tools/licenses/collect_licenses.sh).
struct LicenseComponent
{
    QString name;
    QString license;     // short licence names, e.g. "LGPL-3.0-only"
    QStringList files;   // the texts, in the order shown
};

class LicenseCatalog
{
public:
    static QList<LicenseComponent> components();
    // All texts of a component, one after another, each under its file name.
    // Empty when a text is missing.
    static QString text(const LicenseComponent &component);
};
