#include "support/test_main.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> &home()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

namespace TestSupport {

QString setUpTemporaryHome()
{
    home() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrova-test-XXXXXX"));
    const QString path = home()->path();
    QDir(path).mkpath(QStringLiteral(".local/share"));
    QDir(path).mkpath(QStringLiteral(".config"));
    QDir(path).mkpath(QStringLiteral(".cache"));
    QDir(path).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(path + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_DATA_HOME", (path + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (path + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (path + QStringLiteral("/runtime")).toUtf8());
    // No user-dirs file: the downloads folder is chosen by each test.
    qunsetenv("XDG_DOWNLOAD_DIR");
    return path;
}

void tearDownTemporaryHome()
{
    home().reset();
}

} // namespace TestSupport
