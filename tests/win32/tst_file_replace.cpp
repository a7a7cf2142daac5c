// win32::replaceFile: how a finished download takes its name. A page that
// saves "manual.lnk" twice must not get its second file written into
// whatever the first one (a shell shortcut) points to; the rename replaces
// the shortcut itself. The shortcut is made as Windows makes them, through
// the shell's IShellLink interface.

#include "platform/win32/file_replace.h"
#include "win32_test.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

using win32test::isFile;
using win32test::readFile;
using win32test::ScratchFolder;

namespace {

// COM for this thread while it lives.
struct ComScope
{
    ComScope() { initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    ~ComScope()
    {
        if (initialised)
            CoUninitialize();
    }
    bool initialised = false;
};

// A shell shortcut at `path` to `target`, saved by the shell's own code.
bool makeShortcut(const std::wstring &path, const std::wstring &target)
{
    IShellLinkW *link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))))
        return false;
    IPersistFile *file = nullptr;
    bool saved = SUCCEEDED(link->SetPath(target.c_str()))
                 && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))
                 && SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file)
        file->Release();
    link->Release();
    return saved;
}

// Where the shortcut at `path` points, as the shell reads it; empty when
// the file is no shortcut.
std::wstring shortcutTarget(const std::wstring &path)
{
    IShellLinkW *link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))))
        return {};
    std::wstring target;
    IPersistFile *file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))
        && SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t buffer[MAX_PATH] = {};
        if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH)))
            target = buffer;
    }
    if (file)
        file->Release();
    link->Release();
    return target;
}

} // namespace

TEST_CASE("file replace: a shell shortcut at the final name is replaced, and what it points to is left alone")
{
    ComScope com;
    REQUIRE(com.initialised);
    ScratchFolder folder;
    REQUIRE(CreateDirectoryW((folder.path() + L"\\Startup").c_str(), nullptr));
    REQUIRE(CreateDirectoryW((folder.path() + L"\\BrontaviDownload").c_str(), nullptr));
    const std::wstring target = folder.writeFile(L"Startup\\run-at-logon.cmd", "the user's own file\r\n");

    // The page's first save: a shortcut to the user's Startup folder.
    const std::wstring shortcut = folder.path() + L"\\BrontaviDownload\\manual.lnk";
    REQUIRE(makeShortcut(shortcut, target));
    REQUIRE(win32test::sameIgnoringCase(shortcutTarget(shortcut), target));

    // Its second save of the same name, complete in its temporary file.
    const std::wstring temporary =
        folder.writeFile(L"BrontaviDownload\\.download-1f2e3d.part", "the page's second file");
    win32::SystemError error;
    REQUIRE(win32::replaceFile(temporary, shortcut, &error));

    CHECK(readFile(target) == "the user's own file\r\n");
    CHECK(readFile(shortcut) == "the page's second file");
    CHECK(shortcutTarget(shortcut).empty());
    CHECK(!isFile(temporary));
}

TEST_CASE("file replace: an earlier file is replaced by a complete one; a missing one is simply taken")
{
    ScratchFolder folder;
    const std::wstring earlier = folder.writeFile(L"backup.brontavi_data", "older backup");
    const std::wstring temporary = folder.writeFile(L".download-a.part", "newer backup");
    REQUIRE(win32::replaceFile(temporary, earlier, nullptr));
    CHECK(readFile(earlier) == "newer backup");
    CHECK(!isFile(temporary));

    const std::wstring fresh = folder.path() + L"\\fresh.traj";
    const std::wstring second = folder.writeFile(L".download-b.part", "fresh");
    REQUIRE(win32::replaceFile(second, fresh, nullptr));
    CHECK(readFile(fresh) == "fresh");
}

TEST_CASE("file replace: a failure says why and leaves the final name as it was")
{
    ScratchFolder folder;
    const std::wstring earlier = folder.writeFile(L"kept.traj", "kept");
    win32::SystemError error;
    CHECK(!win32::replaceFile(folder.path() + L"\\.download-missing.part", earlier, &error));
    CHECK(error.code == ERROR_FILE_NOT_FOUND);
    CHECK(!error.message.empty());
    CHECK(readFile(earlier) == "kept");

    // A file another program holds open without sharing its deletion (an
    // editor showing it) cannot be replaced, and is not half written.
    const std::wstring temporary = folder.writeFile(L".download-c.part", "new");
    HANDLE held = CreateFileW(earlier.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(held != INVALID_HANDLE_VALUE);
    CHECK(!win32::replaceFile(temporary, earlier, &error));
    CHECK(error.code != 0);
    CloseHandle(held);
    CHECK(readFile(earlier) == "kept");
    CHECK(readFile(temporary) == "new");
}
