// Platform services on Linux (and other freedesktop systems).

#include "platform/platform.h"

#include "app_version.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <cxxabi.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <execinfo.h>
#include <pwd.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

QString standardFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Without XDG user folders Qt answers the home folder itself for
    // downloads and documents; that is not a downloads folder.
    if (path.isEmpty() || QDir(path) == QDir::home())
        return QString();
    return path;
}

QMap<QString, QString> osRelease()
{
    QMap<QString, QString> values;
    QFile file(QStringLiteral("/etc/os-release"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    const auto lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq).trimmed(), value);
    }
    return values;
}

QString readFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

class LinuxPlatform final : public Platform
{
public:
    QString downloadsFolder() const override
    {
        return standardFolder(QStandardPaths::DownloadLocation);
    }

    QString documentsFolder() const override
    {
        const QString path = standardFolder(QStandardPaths::DocumentsLocation);
        return path.isEmpty() ? QDir::homePath() : path;
    }

    QString applicationSupportFolder() const override
    {
        // $XDG_DATA_HOME/<company>/<product>, like the roaming application
        // data folder with company and product folders on Windows.
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString path = base + QLatin1Char('/') + QStringLiteral(KESTROVA_COMPANY_NAME)
                             + QLatin1Char('/') + QStringLiteral(KESTROVA_APP_NAME);
        QDir().mkpath(path);
        return QDir::toNativeSeparators(path);
    }

    QString homePath() const override { return QDir::homePath(); }

    AppVersion applicationVersion() const override
    {
        return {QStringLiteral(KESTROVA_APP_NAME), QStringLiteral(KESTROVA_VERSION),
                QStringLiteral(KESTROVA_BUILD_NUMBER)};
    }

    DeviceFacts deviceInfo() const override
    {
        struct utsname uts {};
        uname(&uts);
        const QStringList kernel = QString::fromLocal8Bit(uts.release)
                                       .section(QLatin1Char('-'), 0, 0)
                                       .split(QLatin1Char('.'));
        auto kernelPart = [&](int i) -> qint64 { return i < kernel.size() ? kernel.at(i).toLongLong() : 0; };
        const auto os = osRelease();
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        const qint64 memoryMb = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / (1024 * 1024) : 0;

        QString userName = qEnvironmentVariable("USER");
        if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
            userName = QString::fromLocal8Bit(pw->pw_name);

        return {
            {QStringLiteral("computerName"), QSysInfo::machineHostName()},
            {QStringLiteral("numberOfCores"), qint64(QThread::idealThreadCount())},
            {QStringLiteral("systemMemoryInMegabytes"), memoryMb},
            {QStringLiteral("userName"), userName},
            {QStringLiteral("majorVersion"), kernelPart(0)},
            {QStringLiteral("minorVersion"), kernelPart(1)},
            {QStringLiteral("buildNumber"), kernelPart(2)},
            {QStringLiteral("platformId"), qint64(0)},
            {QStringLiteral("csdVersion"), QString()},
            {QStringLiteral("servicePackMajor"), qint64(0)},
            {QStringLiteral("servicePackMinor"), qint64(0)},
            {QStringLiteral("suitMask"), qint64(0)},
            {QStringLiteral("productType"), qint64(0)},
            {QStringLiteral("reserved"), qint64(0)},
            {QStringLiteral("buildLab"), QString::fromLocal8Bit(uts.release)},
            {QStringLiteral("buildLabEx"), QString::fromLocal8Bit(uts.version)},
            {QStringLiteral("displayVersion"), os.value(QStringLiteral("VERSION_ID"))},
            {QStringLiteral("editionId"), os.value(QStringLiteral("ID"))},
            {QStringLiteral("productId"), QString()},
            {QStringLiteral("productName"), os.value(QStringLiteral("PRETTY_NAME"), QSysInfo::prettyProductName())},
            {QStringLiteral("registeredOwner"), QString()},
            {QStringLiteral("releaseId"), os.value(QStringLiteral("VERSION_CODENAME"))},
            {QStringLiteral("deviceId"), readFirstLine(QStringLiteral("/etc/machine-id"))},
            {QStringLiteral("installDate"), qint64(0)},
            {QStringLiteral("digitalProductId"), QString()},
        };
    }

    bool canLaunchUrl(const QUrl &url) const override
    {
        if (!url.isValid())
            return false;
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
            && scheme != QLatin1String("mailto"))
            return false;
        return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    }

    bool launchUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

    PermissionStatus storagePermissionStatus() const override { return PermissionStatus::granted; }
    PermissionStatus requestStoragePermission() override { return PermissionStatus::granted; }

    void requestLandscapeOrientation() override
    {
        // Desktop Linux has no orientation lock to ask for.
    }

    QStringList currentStackTrace() const override
    {
        void *frames[64];
        const int count = backtrace(frames, 64);
        std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
        QStringList result;
        if (!symbols)
            return result;
        // Frame 0 is this function.
        for (int i = 1; i < count; ++i) {
            QString line = QString::fromLocal8Bit(symbols.get()[i]);
            // "binary(mangled+0x1f) [0x...]": demangle the part in parentheses.
            const qsizetype open = line.indexOf(QLatin1Char('('));
            const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
            if (open >= 0 && plus > open + 1) {
                const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
                int status = 0;
                std::unique_ptr<char, decltype(&std::free)> demangled(
                    abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
                if (status == 0 && demangled)
                    line.replace(open + 1, plus - open - 1, QString::fromLocal8Bit(demangled.get()));
            }
            result << line;
        }
        return result;
    }
};

} // namespace

bool Platform::terminateProcess(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
}

bool Platform::processHasEnded(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
    // "pid (name) S ...": the state follows the last parenthesis (the name
    // may hold any character).
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X' || state == 'x';
}

Platform::FileNameLimit Platform::fileNameLimit(const QString &folder) const
{
    // NAME_MAX of ext4, Btrfs, XFS and tmpfs; paths have room to spare.
    Q_UNUSED(folder);
    return {0, 255};
}

bool Platform::maximisesWindowsThatDoNotFit() const
{
    // The window managers place and, where that is their habit, maximise a
    // large window themselves.
    return false;
}

bool Platform::showInFolder(const QString &filePath)
{
    // The freedesktop way to open a folder is its file:// address; which
    // file manager opens (and whether it can select the file) is the
    // desktop's choice.
    const QString folder = QFileInfo(filePath).absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool Platform::lockAndReleaseFile(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however long the file grows
    bool locked = ::fcntl(fd, F_SETLK, &whole) == 0;
    if (!locked && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    if (locked) {
        whole.l_type = F_UNLCK;
        ::fcntl(fd, F_SETLK, &whole);
    }
    ::close(fd);
    return locked;
}

bool Platform::openForReading(QFile &file, QString *error)
{
    // An open file keeps nobody from renaming or deleting it here.
    if (file.open(QIODevice::ReadOnly))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool Platform::replaceFile(const QString &from, const QString &to, QString *error)
{
    // rename(2) replaces the name `to` itself: a symbolic link there is
    // replaced, not followed.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

Platform &nativePlatform()
{
    static LinuxPlatform platform;
    return platform;
}
