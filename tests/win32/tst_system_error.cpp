// win32::systemError: a system error code with the system's description.

#include "platform/win32/system_error.h"
#include "win32_test.h"

#include <windows.h>
#include <winsock2.h>

#include <string>

TEST_CASE("system errors: a known code turns into the system's message")
{
    struct Row
    {
        std::string name;
        unsigned long code;
        // Wine 8's message table lacks some Winsock texts that Windows has.
        bool textUnderWine;
    };
    // The codes the helpers and the program report.
    const Row rows[] = {
        {"file not found", ERROR_FILE_NOT_FOUND, true},
        {"access denied", ERROR_ACCESS_DENIED, true},
        {"sharing violation", ERROR_SHARING_VIOLATION, true},
        {"lock violation", ERROR_LOCK_VIOLATION, true},
        {"Winsock: invalid argument", WSAEINVAL, true},
        {"Winsock: not a socket", WSAENOTSOCK, false},
        {"Winsock: address in use", WSAEADDRINUSE, false},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const win32::SystemError error = win32::systemError(row.code);
        CHECK(error.code == row.code);
        if (win32test::underWine() && !row.textUnderWine) {
            win32test::wineDiffers(("its system message table has no text for " + std::string(row.name)
                                    + " (" + std::to_string(row.code) + "): the message is empty, as for any code "
                                    "without text").c_str());
            CHECK(error.message.empty());
            continue;
        }
        REQUIRE(error.message.size() > 2);
        // As FormatMessage gives it: a sentence, line break included.
        CHECK(error.message.back() == L'\n');
        CHECK(error.message.find(L'%') == std::wstring::npos);
    }
}

TEST_CASE("system errors: a code the system has no text for keeps its number and an empty message")
{
    // Bit 29 marks codes defined by applications: the system has no text for them.
    const unsigned long code = 0x20000000UL | 0x1234;
    const win32::SystemError error = win32::systemError(code);
    CHECK(error.code == code);
    CHECK(error.message.empty());
}
