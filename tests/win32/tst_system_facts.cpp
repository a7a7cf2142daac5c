// win32::systemFacts: the device information of the log export's manifest.

#include "platform/win32/system_facts.h"
#include "utf8.h"
#include "win32_test.h"

#include <windows.h>

#include <algorithm>
#include <map>

using win32test::environment;
using win32test::sameIgnoringCase;

namespace {

struct Facts
{
    std::map<std::string, std::wstring> texts;
    std::map<std::string, std::int64_t> numbers;
};

Facts factsByKey()
{
    Facts facts;
    for (const win32::SystemFact &fact : win32::systemFacts()) {
        if (const auto *text = std::get_if<std::wstring>(&fact.value))
            facts.texts[fact.key] = *text;
        else
            facts.numbers[fact.key] = std::get<std::int64_t>(fact.value);
    }
    return facts;
}

const wchar_t *const currentVersion = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

} // namespace

TEST_CASE("system facts: the keys, in the order the device information lists them, texts and numbers as such")
{
    const std::vector<std::string> texts = {"computerName", "userName", "csdVersion", "buildLab", "buildLabEx",
                                            "displayVersion", "editionId", "productId", "productName",
                                            "registeredOwner", "releaseId", "deviceId", "digitalProductId"};
    const std::vector<std::string> expected = {
        "computerName", "numberOfCores", "systemMemoryInMegabytes", "userName", "majorVersion", "minorVersion",
        "buildNumber", "platformId", "csdVersion", "servicePackMajor", "servicePackMinor", "suitMask",
        "productType", "reserved", "buildLab", "buildLabEx", "displayVersion", "editionId", "productId",
        "productName", "registeredOwner", "releaseId", "deviceId", "installDate", "digitalProductId"};
    std::vector<std::string> keys;
    for (const win32::SystemFact &fact : win32::systemFacts()) {
        CAPTURE(fact.key);
        keys.push_back(fact.key);
        const bool text = std::find(texts.begin(), texts.end(), fact.key) != texts.end();
        CHECK(std::holds_alternative<std::wstring>(fact.value) == text);
    }
    CHECK(keys == expected);
}

TEST_CASE("system facts: host name, processors, memory, user name and Windows version are plausible")
{
    const Facts facts = factsByKey();
    CHECK(!facts.texts.at("computerName").empty());
    CHECK(sameIgnoringCase(facts.texts.at("computerName"), environment(L"COMPUTERNAME")));
    CHECK(!facts.texts.at("userName").empty());
    CHECK(sameIgnoringCase(facts.texts.at("userName"), environment(L"USERNAME")));

    CHECK(facts.numbers.at("numberOfCores") >= 1);
    CHECK(facts.numbers.at("numberOfCores") == std::int64_t(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));

    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    REQUIRE(GlobalMemoryStatusEx(&memory));
    const std::int64_t usableMegabytes = std::int64_t(memory.ullTotalPhys / (1024 * 1024));
    const std::int64_t installed = facts.numbers.at("systemMemoryInMegabytes");
    CAPTURE(usableMegabytes);
    CAPTURE(installed);
    if (win32test::underWine()) {
        win32test::wineDiffers("it reports the memory the system can use as the installed memory (it reads no "
                               "firmware table): systemMemoryInMegabytes equals the usable memory");
        CHECK(installed == usableMegabytes);
    } else {
        // Installed memory: at least what the system can use, and not
        // wildly more (firmware and devices reserve a little).
        CHECK(installed >= usableMegabytes);
        CHECK(installed <= 2 * usableMegabytes);
    }

    // The program is built for Windows 10 and later (_WIN32_WINNT 0x0A00).
    CHECK(facts.numbers.at("majorVersion") >= 10);
    CHECK(facts.numbers.at("buildNumber") >= 10240);
    CHECK(facts.numbers.at("platformId") == VER_PLATFORM_WIN32_NT);
    CHECK(facts.numbers.at("productType") >= VER_NT_WORKSTATION);
    CHECK(facts.numbers.at("productType") <= VER_NT_SERVER);
    CHECK(!facts.texts.at("productName").empty());
    // The registry's texts are what the registry holds.
    CHECK(facts.texts.at("productName") == [] {
        wchar_t value[1024];
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_LOCAL_MACHINE, currentVersion, L"ProductName", RRF_RT_REG_SZ, nullptr, value,
                            &size) == ERROR_SUCCESS
                   ? std::wstring(value)
                   : std::wstring();
    }());
}

// The digital product identifier (the encoded product key) must never be
// collected. Checked against a registry that holds one: HKEY_LOCAL_MACHINE
// is mapped for the test onto a key of its own with the values the facts
// come from, a digital product identifier among them.
TEST_CASE("system facts: the digital product identifier is never read; registry texts are bounded")
{
    const std::wstring planted = L"Software\\KestrovaTestMachine-" + win32test::newGuid();
    const std::wstring versionKey = planted + L"\\" + currentVersion;
    auto plantText = [&](const std::wstring &key, const wchar_t *name, const std::wstring &value) {
        REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                                DWORD((value.size() + 1) * sizeof(wchar_t)))
                == ERROR_SUCCESS);
    };
    const std::string secret = "NEVER-COLLECT-THIS-PRODUCT-KEY";
    plantText(versionKey, L"ProductName", L"Kestrova Test Edition");
    plantText(versionKey, L"ProductId", L"00000-00000-00000-TEST1");
    plantText(versionKey, L"EditionID", L"KestrovaTest");
    // Longer than any fact's text is kept: dropped, not cut.
    plantText(versionKey, L"BuildLabEx", std::wstring(5000, L'x'));
    plantText(planted + L"\\SOFTWARE\\Microsoft\\SQMClient", L"MachineId", L"{KESTROVA-TEST-MACHINE}");
    REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, versionKey.c_str(), L"DigitalProductId", REG_BINARY, secret.data(),
                            DWORD(secret.size()))
            == ERROR_SUCCESS);
    REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, versionKey.c_str(), L"DigitalProductId4", REG_BINARY, secret.data(),
                            DWORD(secret.size()))
            == ERROR_SUCCESS);
    const DWORD installDate = 1700000000;
    REQUIRE(RegSetKeyValueW(HKEY_CURRENT_USER, versionKey.c_str(), L"InstallDate", REG_DWORD, &installDate,
                            sizeof installDate)
            == ERROR_SUCCESS);

    HKEY machine = nullptr;
    REQUIRE(RegOpenKeyExW(HKEY_CURRENT_USER, planted.c_str(), 0, KEY_ALL_ACCESS, &machine) == ERROR_SUCCESS);
    REQUIRE(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine) == ERROR_SUCCESS);
    const Facts facts = factsByKey();
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(machine);
    RegDeleteTreeW(HKEY_CURRENT_USER, planted.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, planted.c_str());

    // Neither as text nor as the raw bytes of one.
    for (const auto &[key, text] : facts.texts) {
        CAPTURE(key);
        CHECK(win32test::utf8(text).find(secret) == std::string::npos);
        const std::string bytes(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(wchar_t));
        CHECK(bytes.find(secret) == std::string::npos);
    }
    // Read from the mapped registry ...
    CHECK(facts.texts.at("productName") == L"Kestrova Test Edition");
    CHECK(facts.texts.at("productId") == L"00000-00000-00000-TEST1");
    CHECK(facts.texts.at("editionId") == L"KestrovaTest");
    CHECK(facts.texts.at("deviceId") == L"{KESTROVA-TEST-MACHINE}");
    CHECK(facts.numbers.at("installDate") == installDate);
    // ... where the digital product identifier was not.
    CHECK(facts.texts.at("digitalProductId").empty());
    CHECK(facts.texts.at("buildLabEx").empty());
}
