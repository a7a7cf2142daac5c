#include "tmpfs_mount.h"

#include <QDir>
#include <QProcess>
#include <QStorageInfo>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

TmpfsMount::TmpfsMount(const QString &folder, qint64 sizeBytes)
    : m_folder(folder)
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0) {
        m_why = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    QDir().mkpath(folder);
    m_mounted = run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1,mode=0755").arg(sizeBytes), QStringLiteral("kestrova-test"), folder});
#else
    Q_UNUSED(sizeBytes);
    m_why = QStringLiteral("tmpfs mounts are made on Linux only");
#endif
}

TmpfsMount::~TmpfsMount()
{
    // Lazy: a file a worker still holds open does not keep the mount.
    if (m_mounted)
        run({QStringLiteral("umount"), QStringLiteral("-l"), m_folder});
}

bool TmpfsMount::setReadOnly(bool readOnly)
{
    return m_mounted
           && run({QStringLiteral("mount"), QStringLiteral("-o"),
                   readOnly ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"), m_folder});
}

qint64 TmpfsMount::freeBytes() const
{
    return QStorageInfo(m_folder).bytesFree();
}

bool TmpfsMount::run(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(arguments.first(), arguments.mid(1));
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_why = arguments.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed()
                + process.errorString();
        return false;
    }
    return true;
}
