#pragma once

#include <QMutex>
#include <QtGlobal>

#include <optional>

// How far one download has come, in bytes: written by the thread that
// downloads (DownloadPromise::progress), read from any thread, as numbers.
class DownloadProgress
{
public:
    struct Bytes
    {
        qint64 received = 0;
        qint64 total = -1;  // -1 while unknown
    };

    // Nothing until the first report (a robot that has not answered yet).
    std::optional<Bytes> bytes() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_bytes;
    }

    void report(qint64 received, qint64 total)
    {
        const QMutexLocker lock(&m_mutex);
        m_bytes = Bytes{received, total};
    }

private:
    mutable QMutex m_mutex;
    std::optional<Bytes> m_bytes;
};
