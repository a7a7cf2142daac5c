#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files as the fault tests look at them.
namespace FaultFiles {

// The file's bytes, or "<missing>" when it cannot be read.
QByteArray read(const QString &path);
// Writes `bytes` to `path`, making its folder; false when that fails.
bool write(const QString &path, const QByteArray &bytes);
// Every file in `folder` (hidden ones too), by name: what a failed write
// must not leave behind shows here.
QStringList in(const QString &folder);
// `size` bytes that compression cannot make smaller; the same for a seed.
QByteArray randomBytes(qsizetype size, quint32 seed = 7);

} // namespace FaultFiles
