#include "support/test_main.h"

#include "platform/platform.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#ifdef Q_OS_WIN
#include "platform/win32/registry_override.h"

#include <string>
#endif

namespace {
std::unique_ptr<QTemporaryDir> &home()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

#ifdef Q_OS_WIN
// The preferences store is the registry under HKEY_CURRENT_USER. For the
// run, that root is mapped onto a key of its own (RegOverridePredefKey), so
// the store is real but private; the key is deleted afterwards.
std::wstring &registryKeyName()
{
    static std::wstring name;
    return name;
}

void redirectRegistry()
{
    registryKeyName() = (QStringLiteral("Software\\KestrovaTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
                            .toStdWString();
    switch (win32::overrideCurrentUser(registryKeyName())) {
    case win32::RegistryOverride::done:
        return;
    case win32::RegistryOverride::keyNotCreated:
        qFatal("cannot create a private registry key for the test");
    case win32::RegistryOverride::notRedirected:
        qFatal("cannot redirect HKEY_CURRENT_USER for the test");
    }
}

void restoreRegistry()
{
    win32::restoreCurrentUser(registryKeyName());
}
#endif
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
    qputenv("KESTROVA_TEST_HOME", path.toUtf8());
    qputenv("HOME", path.toUtf8());
    qputenv("XDG_DATA_HOME", (path + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (path + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (path + QStringLiteral("/runtime")).toUtf8());
    // No user-dirs file: the downloads folder is chosen by each test.
    qunsetenv("XDG_DOWNLOAD_DIR");
#ifdef Q_OS_WIN
    // Windows takes the user's folders from the shell and the preferences
    // from the registry, not from HOME: redirect both.
    const QString native = QDir::toNativeSeparators(path);
    qputenv("USERPROFILE", native.toUtf8());
    qputenv("HOMEDRIVE", native.left(2).toUtf8());
    qputenv("HOMEPATH", native.mid(2).toUtf8());
    qputenv("APPDATA", QDir::toNativeSeparators(path + QStringLiteral("/AppData/Roaming")).toUtf8());
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(path + QStringLiteral("/AppData/Local")).toUtf8());
    QDir(path).mkpath(QStringLiteral("AppData/Roaming"));
    QDir(path).mkpath(QStringLiteral("AppData/Local"));
    Platform::redirectUserFoldersForTesting(path);
    redirectRegistry();
#endif
    return path;
}

void adoptTemporaryHome()
{
    const QString path = qEnvironmentVariable("KESTROVA_TEST_HOME");
    if (!path.isEmpty())
        Platform::redirectUserFoldersForTesting(path);
}

void tearDownTemporaryHome()
{
#ifdef Q_OS_WIN
    restoreRegistry();
    Platform::redirectUserFoldersForTesting(QString());
#endif
    home().reset();
}

} // namespace TestSupport
