// Platform services on Windows. The Win32 calls live in win32/ (plain C++,
// no Qt); this file adapts them to Platform, converting between QString and
// std::wstring.

#include "platform/platform.h"

#include "app_version.h"
#include "platform/win32/file_lock.h"
#include "platform/win32/file_read.h"
#include "platform/win32/file_replace.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/process.h"
#include "platform/win32/shell.h"
#include "platform/win32/system_facts.h"
#include "platform/win32/version_resource.h"
#include "platform/windows_text.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <variant>

QString userFolderRedirectForTesting();

namespace {

QString knownFolder(win32::KnownFolder folder)
{
    const std::wstring testRoot = QDir::toNativeSeparators(userFolderRedirectForTesting()).toStdWString();
    return QDir::fromNativeSeparators(QString::fromStdWString(win32::knownFolderPath(folder, testRoot)));
}

QString versionString(const wchar_t *name)
{
    return QString::fromStdWString(win32::versionResourceString(name)).trimmed();
}

class WindowsPlatform final : public Platform
{
public:
    QString downloadsFolder() const override { return knownFolder(win32::KnownFolder::downloads); }
    QString documentsFolder() const override { return knownFolder(win32::KnownFolder::documents); }

    QString applicationSupportFolder() const override
    {
        // %APPDATA%\<company>\<product>, named from the version resource.
        QString company = versionString(L"CompanyName");
        QString product = versionString(L"ProductName");
        if (company.isEmpty())
            company = QStringLiteral(KESTROVA_COMPANY_NAME);
        if (product.isEmpty())
            product = QStringLiteral(KESTROVA_APP_NAME);
        const QString path = knownFolder(win32::KnownFolder::roamingAppData) + QLatin1Char('/') + company
                             + QLatin1Char('/') + product;
        QDir().mkpath(path);
        return QDir::toNativeSeparators(path);
    }

    QString homePath() const override { return qEnvironmentVariable("HOMEPATH"); }

    AppVersion applicationVersion() const override
    {
        // "ProductVersion" reads version + "+" + build.
        const QString product = versionString(L"ProductVersion");
        if (product.isEmpty())
            return {QStringLiteral(KESTROVA_APP_NAME), QStringLiteral(KESTROVA_VERSION),
                    QStringLiteral(KESTROVA_BUILD_NUMBER)};
        const QStringList parts = product.split(QLatin1Char('+'));
        QString name = versionString(L"ProductName");
        if (name.isEmpty())
            name = QStringLiteral(KESTROVA_APP_NAME);
        return {name, parts.value(0), parts.value(1)};
    }

    DeviceFacts deviceInfo() const override
    {
        DeviceFacts facts;
        for (const win32::SystemFact &fact : win32::systemFacts()) {
            const QVariant value = std::holds_alternative<std::wstring>(fact.value)
                                       ? QVariant(QString::fromStdWString(std::get<std::wstring>(fact.value)))
                                       : QVariant(qint64(std::get<std::int64_t>(fact.value)));
            facts.append({QString::fromStdString(fact.key), value});
        }
        return facts;
    }

    bool canLaunchUrl(const QUrl &url) const override
    {
        if (!url.isValid())
            return false;
        // AssocQueryString would tell the handler; every Windows desktop has
        // one for these schemes.
        const QString scheme = url.scheme().toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https")
               || scheme == QLatin1String("mailto");
    }

    bool launchUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

    PermissionStatus storagePermissionStatus() const override { return PermissionStatus::granted; }
    PermissionStatus requestStoragePermission() override { return PermissionStatus::granted; }

    void requestLandscapeOrientation() override { win32::requestLandscapeOrientation(); }

    QStringList currentStackTrace() const override
    {
        // Leaves this function's own frame out.
        QStringList result;
        for (const std::uintptr_t frame : win32::stackFrames(1))
            result << QStringLiteral("0x%1").arg(quintptr(frame), 0, 16);
        return result;
    }
};

} // namespace

bool Platform::terminateProcess(qint64 pid)
{
    return win32::terminateProcess(pid);
}

bool Platform::processHasEnded(qint64 pid)
{
    return win32::processHasEnded(pid);
}

Platform::FileNameLimit Platform::fileNameLimit(const QString &folder) const
{
    // NTFS and exFAT hold names of 255 UTF-16 code units; a path without the
    // long-path prefix ends within MAX_PATH (260) with its terminating zero.
    // In a folder that leaves no room a name keeps one unit, and saving it
    // fails with the system's reason.
    constexpr qsizetype nameLimit = 255;
    constexpr qsizetype pathLimit = 259;
    const qsizetype room = std::max<qsizetype>(1, pathLimit - QDir::toNativeSeparators(folder).size() - 1);
    // Wine keeps each name as a Linux file name, in UTF-8: a longer one is
    // cut where it happens to end or not found at all.
    static const bool linuxFolders = win32::underWine();
    return {std::min(nameLimit, room), linuxFolders ? 255 : 0};
}

bool Platform::maximisesWindowsThatDoNotFit() const
{
    return true;
}

bool Platform::showInFolder(const QString &filePath)
{
    const QFileInfo info(filePath);
    return win32::showInFolder(QDir::toNativeSeparators(info.absoluteFilePath()).toStdWString(),
                               QDir::toNativeSeparators(info.absolutePath()).toStdWString());
}

bool Platform::lockAndReleaseFile(const QString &path, QString *error)
{
    win32::SystemError failure;
    if (win32::lockAndReleaseFile(QDir::toNativeSeparators(path).toStdWString(), &failure))
        return true;
    if (error)
        *error = systemErrorText(failure, QStringLiteral("error %1"));
    return false;
}

bool Platform::openForReading(QFile &file, QString *error)
{
    win32::SystemError failure;
    const int descriptor = win32::openForReading(QDir::toNativeSeparators(file.fileName()).toStdWString(), &failure);
    if (descriptor >= 0 && file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (descriptor >= 0) {
        if (error)
            *error = file.errorString();
        win32::closeDescriptor(descriptor);
        return false;
    }
    if (error)
        *error = systemErrorText(failure, QStringLiteral("error %1"));
    return false;
}

bool Platform::replaceFile(const QString &from, const QString &to, QString *error)
{
    win32::SystemError failure;
    if (win32::replaceFile(QDir::toNativeSeparators(from).toStdWString(), QDir::toNativeSeparators(to).toStdWString(),
                           &failure))
        return true;
    if (error)
        *error = systemErrorText(failure, QStringLiteral("error %1"));
    return false;
}

Platform &nativePlatform()
{
    static WindowsPlatform platform;
    return platform;
}
