#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

// Writes all of `bytes` to `out`, or gives the system's reason in `error`.
// A short write is retried with the rest: a disk that fills up in the middle
// of a write first takes part of it without any error, and only the next
// write reports why ("No space left on device").
inline bool writeAll(QIODevice &out, QByteArrayView bytes, QString *error)
{
    while (!bytes.isEmpty()) {
        const qint64 written = out.write(bytes.data(), bytes.size());
        if (written <= 0) {
            *error = out.errorString();
            return false;
        }
        bytes = bytes.sliced(written);
    }
    return true;
}
