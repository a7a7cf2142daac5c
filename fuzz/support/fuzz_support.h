#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets.
namespace Fuzz {

// The fuzzer's bytes as a QByteArray (a copy: the fuzzer's buffer is only
// valid during the call).
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The bytes read as UTF-16 code units (two bytes each, an odd last byte
// dropped), so that every QString, unpaired surrogates included, can occur.
QString utf16(const uint8_t *data, size_t size);

// Stops the run with `what` when `condition` is false: a broken property is
// a finding, reported like a crash with the input saved.
void require(bool condition, const char *what);

} // namespace Fuzz
