#pragma once

#include <QString>

// A small tmpfs mounted over a folder for the length of a test, to make a
// disk full or read-only for real. Needs root (Linux): otherwise, or when
// mounting fails, isMounted() is false and why() says so, and the test
// skips itself. Always unmounted when the object goes, even if the test
// fails.
class TmpfsMount
{
public:
    TmpfsMount(const QString &folder, qint64 sizeBytes);
    ~TmpfsMount();

    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }

    // Makes the mounted folder read-only or writable again.
    bool setReadOnly(bool readOnly);
    // Bytes the mount can still take.
    qint64 freeBytes() const;

private:
    bool run(const QStringList &arguments);

    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};
