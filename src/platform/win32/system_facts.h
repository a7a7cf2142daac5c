#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace win32 {

// One fact about the computer: its key (ASCII) and its value, a text or a number.
struct SystemFact
{
    std::string key;
    std::variant<std::wstring, std::int64_t> value;
};

// The facts the device information lists, in its order: the computer's and
// the user's names, processor cores, memory, the Windows version as
// RtlGetVersion reports it (regardless of the executable's manifest) and the
// build and product texts from the registry. A fact the system does not
// provide is an empty text or 0; "digitalProductId" is always empty.
std::vector<SystemFact> systemFacts();

// Whether the program runs under Wine (its ntdll exports wine_get_version):
// Windows' interface over Linux, whose drives are Linux folders.
bool underWine();

} // namespace win32
