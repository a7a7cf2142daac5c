#include "platform/win32/system_facts.h"

#include <windows.h>

namespace win32 {

namespace {

std::wstring registryString(const wchar_t *key, const wchar_t *name)
{
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::wstring();
    return buffer;
}

std::int64_t registryDword(const wchar_t *key, const wchar_t *name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

} // namespace

std::vector<SystemFact> systemFacts()
{
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD computerLength = MAX_COMPUTERNAME_LENGTH + 1;
    const std::wstring computerName =
        GetComputerNameW(computer, &computerLength) ? std::wstring(computer, computerLength) : std::wstring();
    // The length GetUserNameW reports counts the terminating null.
    wchar_t user[257];
    DWORD userLength = 257;
    const std::wstring userName =
        GetUserNameW(user, &userLength) && userLength > 0 ? std::wstring(user, userLength - 1) : std::wstring();
    SYSTEM_INFO systemInfo{};
    GetSystemInfo(&systemInfo);
    ULONGLONG memoryKb = 0;
    GetPhysicallyInstalledSystemMemory(&memoryKb);

    // RtlGetVersion reports the real version regardless of manifests.
    OSVERSIONINFOEXW os{};
    os.dwOSVersionInfoSize = sizeof(os);
    using RtlGetVersionFn = LONG(WINAPI *)(PRTL_OSVERSIONINFOW);
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        // Through the generic function type: GetProcAddress's own type has
        // nothing in common with the function's.
        const auto address = reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion"));
        if (auto fn = reinterpret_cast<RtlGetVersionFn>(address))
            fn(reinterpret_cast<PRTL_OSVERSIONINFOW>(&os));
    }
    const wchar_t *cv = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    return {
        {"computerName", computerName},
        {"numberOfCores", std::int64_t(systemInfo.dwNumberOfProcessors)},
        {"systemMemoryInMegabytes", std::int64_t(memoryKb / 1024)},
        {"userName", userName},
        {"majorVersion", std::int64_t(os.dwMajorVersion)},
        {"minorVersion", std::int64_t(os.dwMinorVersion)},
        {"buildNumber", std::int64_t(os.dwBuildNumber)},
        {"platformId", std::int64_t(os.dwPlatformId)},
        {"csdVersion", std::wstring(os.szCSDVersion)},
        {"servicePackMajor", std::int64_t(os.wServicePackMajor)},
        {"servicePackMinor", std::int64_t(os.wServicePackMinor)},
        {"suitMask", std::int64_t(os.wSuiteMask)},
        {"productType", std::int64_t(os.wProductType)},
        {"reserved", std::int64_t(os.wReserved)},
        {"buildLab", registryString(cv, L"BuildLab")},
        {"buildLabEx", registryString(cv, L"BuildLabEx")},
        {"displayVersion", registryString(cv, L"DisplayVersion")},
        {"editionId", registryString(cv, L"EditionID")},
        {"productId", registryString(cv, L"ProductId")},
        {"productName", registryString(cv, L"ProductName")},
        {"registeredOwner", registryString(cv, L"RegisteredOwner")},
        {"releaseId", registryString(cv, L"ReleaseId")},
        {"deviceId", registryString(L"SOFTWARE\\Microsoft\\SQMClient", L"MachineId")},
        {"installDate", registryDword(cv, L"InstallDate")},
        {"digitalProductId", std::wstring()},
    };
}

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace win32
