#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class QFile;

// The operating-system services the client needs, behind one small interface.
//
// One implementation per operating system is compiled in (platform_linux.cpp,
// platform_windows.cpp); tests replace it with setInstanceForTesting().
//
// Thread-safety: every query may be called from any thread (the log writer and
// the download workers ask for folders off the GUI thread). launchUrl() is the
// exception: it must run on the GUI thread.
class Platform
{
public:
    // The application's name, version and build number. On Windows they come
    // from the "ProductVersion" string of the executable's version resource,
    // written as version + "+" + build.
    struct AppVersion
    {
        QString appName;
        QString version;
        QString buildNumber;

        // The version and the build number as one: version + "." + build
        // ("1.0.0.1"), as every version line of the program shows it.
        QString versionWithBuild() const { return version + QLatin1Char('.') + buildNumber; }
    };

    // Facts about the computer, in a fixed order (key, value). Values are
    // QString or qint64; a fact the system does not provide is an empty text
    // or 0.
    using DeviceFacts = QList<QPair<QString, QVariant>>;

    enum class PermissionStatus {
        granted,
        denied,
        permanentlyDenied,
        restricted,
        limited,
        provisional,
    };

    virtual ~Platform();

    // The implementation in use: the test's replacement, or the one of this
    // operating system.
    static Platform &instance();
    // Installs a replacement (not owned); nullptr restores the built-in one.
    static void setInstanceForTesting(Platform *platform);
    // Makes the built-in platform answer the user's folders below `root`
    // ("Downloads", "Documents", "AppData/Roaming") where they come from the
    // system rather than from the environment (Windows known folders); an
    // empty `root` ends this. Where the environment already decides (HOME
    // and XDG_* elsewhere) it changes nothing. Tests only, before any
    // folder is asked for.
    static void redirectUserFoldersForTesting(const QString &root);

    // The user's downloads folder, or an empty text when the system knows none.
    virtual QString downloadsFolder() const = 0;
    // The user's documents folder, or an empty text.
    virtual QString documentsFolder() const = 0;
    // The per-user application-data folder (company and product folders
    // included), created when missing. Native separators.
    virtual QString applicationSupportFolder() const = 0;
    // What HOMEPATH stands for: the HOMEPATH variable on Windows, the home
    // folder elsewhere. Empty when unknown.
    virtual QString homePath() const = 0;

    virtual AppVersion applicationVersion() const = 0;
    virtual DeviceFacts deviceInfo() const = 0;

    // Whether the system has a handler for the address (a browser for http/https).
    virtual bool canLaunchUrl(const QUrl &url) const = 0;
    // Hands the address to the system's default handler. GUI thread only.
    virtual bool launchUrl(const QUrl &url) = 0;

    // The storage permission and the landscape orientation below are mobile
    // notions that both desktop systems always grant; they stay because the
    // downloads and start-up ask for them as steps of their own.
    // Permission to manage external storage.
    virtual PermissionStatus storagePermissionStatus() const = 0;
    virtual PermissionStatus requestStoragePermission() = 0;

    // Restricts the window to the two landscape orientations where the
    // system has a notion of orientation; returns when the request is done.
    virtual void requestLandscapeOrientation() = 0;

    // The current call stack, innermost frame first, one description each.
    virtual QStringList currentStackTrace() const = 0;

    // Ends the process `pid` at once (a web view's renderer that stopped
    // responding). Returns whether the system accepted the request. Defined
    // in each system's file; replacements for tests inherit it.
    virtual bool terminateProcess(qint64 pid);
    // Whether the process `pid` has ended (gone, or ended and not yet
    // collected by its parent); false while it runs or when the system does
    // not say. Defined in each system's file.
    virtual bool processHasEnded(qint64 pid);

    // Whether a program's main window that does not fit its screen opens
    // maximised there, as the system's own programs do (Windows); elsewhere
    // it opens as large as fits. Defined in each system's file.
    virtual bool maximisesWindowsThatDoNotFit() const;

    // Opens the folder that holds `filePath` in the system's file manager,
    // with the file selected where the file manager can do that. Returns
    // whether the request was handed to the system. GUI thread only. Defined
    // in each system's file.
    virtual bool showInFolder(const QString &filePath);

    // Opens the existing file `path` for writing without truncating it,
    // takes an exclusive lock on the whole file without waiting, releases it
    // and closes the file: the file is then known not to be held locked by
    // another process. On failure returns false with the reason in `error`.
    // Defined in each system's file.
    virtual bool lockAndReleaseFile(const QString &path, QString *error);

    // Opens `file` (named by its file name) for reading only, so that the
    // file can still be appended to, renamed or deleted while it is open: a
    // file deleted meanwhile stays readable through `file` and goes once it
    // is closed. Files Qt opens on Windows keep others from deleting them
    // (they do not share deletion); elsewhere no open file does. On Windows
    // the opened `file` no longer reports its name: keep the path. On
    // failure returns false with the reason in `error`. Defined in each
    // system's file.
    virtual bool openForReading(QFile &file, QString *error);

    // Renames the file `from` over `to` (both in one folder) in one step,
    // replacing the directory entry at `to` whatever it holds (a file, a
    // symbolic link, a Windows shortcut) without opening or writing what it
    // points to. On failure returns false with the reason in `error` and
    // leaves `to` as it was. Defined in each system's file.
    virtual bool replaceFile(const QString &from, const QString &to, QString *error);

    // How long the name of a file in `folder` (a full path) may be, in the
    // two units file systems count in; 0 where a unit sets no limit. A name
    // fits when it keeps to both.
    struct FileNameLimit
    {
        qsizetype utf16Units = 0;
        qsizetype utf8Bytes = 0;
    };
    // Linux: 255 bytes of UTF-8. Windows: 255 UTF-16 code units, and the
    // whole path (folder, separator, name) within MAX_PATH; under Wine also
    // 255 bytes of UTF-8, since its drives are Linux folders. Defined in
    // each system's file.
    virtual FileNameLimit fileNameLimit(const QString &folder) const;

    static QString permissionStatusName(PermissionStatus status);

protected:
    Platform() = default;
};
