// Platform services on Windows, written against the documented Win32 APIs.

#include "platform/platform.h"

#include "app_version.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winver.h>

#include <vector>

namespace {

QString knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}

QString moduleFileName()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return QString();
        if (n < buffer.size())
            return QString::fromWCharArray(buffer.data(), int(n));
        buffer.resize(buffer.size() * 2);
    }
}

// One string of the executable's version resource (StringFileInfo), in the
// first language the resource lists.
QString versionString(const wchar_t *name)
{
    const std::wstring file = moduleFileName().toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return QString();
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return QString();
    struct Translation { WORD language; WORD codePage; } *translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translations), &length)
        || length < sizeof(Translation))
        return QString();
    wchar_t query[128];
    swprintf_s(query, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
               translations[0].codePage, name);
    wchar_t *value = nullptr;
    UINT valueLength = 0;
    if (!VerQueryValueW(data.data(), query, reinterpret_cast<void **>(&value), &valueLength) || !value)
        return QString();
    return QString::fromWCharArray(value).trimmed();
}

QString registryString(const wchar_t *key, const wchar_t *name)
{
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(buffer);
}

qint64 registryDword(const wchar_t *key, const wchar_t *name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

class WindowsPlatform final : public Platform
{
public:
    QString downloadsFolder() const override { return knownFolder(FOLDERID_Downloads); }
    QString documentsFolder() const override { return knownFolder(FOLDERID_Documents); }

    QString applicationSupportFolder() const override
    {
        // %APPDATA%\<company>\<product>, named from the version resource.
        QString company = versionString(L"CompanyName");
        QString product = versionString(L"ProductName");
        if (company.isEmpty())
            company = QStringLiteral(KESTROVA_COMPANY_NAME);
        if (product.isEmpty())
            product = QStringLiteral(KESTROVA_APP_NAME);
        const QString path = knownFolder(FOLDERID_RoamingAppData) + QLatin1Char('/') + company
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
        wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD computerLength = MAX_COMPUTERNAME_LENGTH + 1;
        const QString computerName = GetComputerNameW(computer, &computerLength)
                                         ? QString::fromWCharArray(computer, int(computerLength))
                                         : QString();
        wchar_t user[257];
        DWORD userLength = 257;
        const QString userName = GetUserNameW(user, &userLength) && userLength > 0
                                     ? QString::fromWCharArray(user, int(userLength - 1))
                                     : QString();
        SYSTEM_INFO systemInfo{};
        GetSystemInfo(&systemInfo);
        ULONGLONG memoryKb = 0;
        GetPhysicallyInstalledSystemMemory(&memoryKb);

        // RtlGetVersion reports the real version regardless of manifests.
        OSVERSIONINFOEXW os{};
        os.dwOSVersionInfoSize = sizeof(os);
        using RtlGetVersionFn = LONG(WINAPI *)(PRTL_OSVERSIONINFOW);
        if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
            if (auto fn = reinterpret_cast<RtlGetVersionFn>(GetProcAddress(ntdll, "RtlGetVersion")))
                fn(reinterpret_cast<PRTL_OSVERSIONINFOW>(&os));
        }
        const wchar_t *cv = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
        return {
            {QStringLiteral("computerName"), computerName},
            {QStringLiteral("numberOfCores"), qint64(systemInfo.dwNumberOfProcessors)},
            {QStringLiteral("systemMemoryInMegabytes"), qint64(memoryKb / 1024)},
            {QStringLiteral("userName"), userName},
            {QStringLiteral("majorVersion"), qint64(os.dwMajorVersion)},
            {QStringLiteral("minorVersion"), qint64(os.dwMinorVersion)},
            {QStringLiteral("buildNumber"), qint64(os.dwBuildNumber)},
            {QStringLiteral("platformId"), qint64(os.dwPlatformId)},
            {QStringLiteral("csdVersion"), QString::fromWCharArray(os.szCSDVersion)},
            {QStringLiteral("servicePackMajor"), qint64(os.wServicePackMajor)},
            {QStringLiteral("servicePackMinor"), qint64(os.wServicePackMinor)},
            {QStringLiteral("suitMask"), qint64(os.wSuiteMask)},
            {QStringLiteral("productType"), qint64(os.wProductType)},
            {QStringLiteral("reserved"), qint64(os.wReserved)},
            {QStringLiteral("buildLab"), registryString(cv, L"BuildLab")},
            {QStringLiteral("buildLabEx"), registryString(cv, L"BuildLabEx")},
            {QStringLiteral("displayVersion"), registryString(cv, L"DisplayVersion")},
            {QStringLiteral("editionId"), registryString(cv, L"EditionID")},
            {QStringLiteral("productId"), registryString(cv, L"ProductId")},
            {QStringLiteral("productName"), registryString(cv, L"ProductName")},
            {QStringLiteral("registeredOwner"), registryString(cv, L"RegisteredOwner")},
            {QStringLiteral("releaseId"), registryString(cv, L"ReleaseId")},
            {QStringLiteral("deviceId"), registryString(L"SOFTWARE\\Microsoft\\SQMClient", L"MachineId")},
            {QStringLiteral("installDate"), registryDword(cv, L"InstallDate")},
            {QStringLiteral("digitalProductId"), QString()},
        };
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

    void requestLandscapeOrientation() override
    {
        // Only tablets honour it; elsewhere the call has no effect.
        SetDisplayAutoRotationPreferences(
            static_cast<ORIENTATION_PREFERENCE>(ORIENTATION_PREFERENCE_LANDSCAPE
                                                | ORIENTATION_PREFERENCE_LANDSCAPE_FLIPPED));
    }

    QStringList currentStackTrace() const override
    {
        void *frames[64];
        const USHORT count = CaptureStackBackTrace(1, 64, frames, nullptr);
        QStringList result;
        for (USHORT i = 0; i < count; ++i)
            result << QStringLiteral("0x%1").arg(quintptr(frames[i]), 0, 16);
        return result;
    }
};

} // namespace

bool Platform::terminateProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool terminated = TerminateProcess(process, 1) != 0;
    CloseHandle(process);
    return terminated;
}

bool Platform::showInFolder(const QString &filePath)
{
    // Explorer opens the folder with the file selected. COM must be usable
    // on this (GUI) thread; Qt initialises it for its own dialogs, and a
    // second initialisation is harmless.
    const std::wstring native = QDir::toNativeSeparators(QFileInfo(filePath).absoluteFilePath()).toStdWString();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool shown = false;
    PIDLIST_ABSOLUTE item = nullptr;
    if (SUCCEEDED(SHParseDisplayName(native.c_str(), nullptr, &item, 0, nullptr)) && item) {
        shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    if (shown)
        return true;
    // The file may have gone: open its folder instead.
    const std::wstring folder = QDir::toNativeSeparators(QFileInfo(filePath).absolutePath()).toStdWString();
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr,
                                                   SW_SHOWNORMAL))
           > 32;
}

bool Platform::lockAndReleaseFile(const QString &path, QString *error)
{
    auto lastError = [] {
        wchar_t *text = nullptr;
        const DWORD code = GetLastError();
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        QString message = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(code);
        LocalFree(text);
        return message;
    };
    // OPEN_EXISTING with write access and no truncation: the content stays.
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error)
            *error = lastError();
        return false;
    }
    OVERLAPPED whole{};
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                                   MAXDWORD, &whole)
                        != 0;
    if (!locked && error)
        *error = lastError();
    if (locked)
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return locked;
}

Platform &nativePlatform()
{
    static WindowsPlatform platform;
    return platform;
}
