#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// A locale as the application root handles it: a language code with an
// optional script and an optional country code. A country code that is
// present but empty ("en" stored without a country) is kept apart from an
// absent one, because it names the locale differently.
struct AppLocale
{
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    bool operator==(const AppLocale &other) const = default;
};
Q_DECLARE_METATYPE(AppLocale)

// The localized messages of the program, one accessor per message key.
//
// The language is process-wide: S::load() makes a locale current, and every
// accessor of every instance then answers in that language, falling back to
// the English text for a locale without a catalog. Screens read
// S::current() each time they build their texts.
class S
{
public:
    // Makes the messages of `locale` current and returns the new instance.
    // Complete when it returns.
    static S load(const AppLocale &locale);
    // The instance made by the latest load.
    static const S &current();
    // "zh_CN" for Chinese in China, "en" for English with an empty country.
    static QString localeName(const AppLocale &locale);

    // Accessors, one per message key that the program reads.
    QString about() const;
    QString address() const;
    QString allNonLatestLogsCleared() const;
    QString appDescription() const;
    QString back() const;
    QString backToList() const;
    QString cancel() const;
    QString clearHistory() const;
    QString clearOldLogs() const;
    QString close() const;
    QString commonIssues() const;
    QString confirm() const;
    QString connect() const;
    QString connectable() const;
    QString connecting(const QString &value) const;
    QString connectionConfirmation() const;
    QString connectionFailedContent() const;
    QString connectionFailedTitle() const;
    QString connectionHistory() const;
    QString connectionInterruptedError(const QString &value) const;
    QString copied() const;
    QString copy() const;
    QString copyright() const;
    QString deviceNotFoundContent() const;
    QString deviceNotFoundTitle() const;
    QString deviceOccupied() const;
    QString deviceUnavailable() const;
    QString downloadLogFile() const;
    QString downloadNotSupported() const;
    QString enterIpAddress() const;
    QString errorClearingLogs(const QString &value) const;
    QString establishingConnection() const;
    QString faq() const;
    QString faq1Answer() const;
    QString faq1Question() const;
    QString faq2Answer() const;
    QString faq2Question() const;
    QString faq3Answer() const;
    QString faq3Question() const;
    QString fileDownloadComplete(const QString &value) const;
    QString fileDownloadFailed(const QString &value) const;
    QString help() const;
    QString helpOverview() const;
    QString helpOverviewContent() const;
    QString helpOverviewTitle() const;
    QString invalidIpAddress() const;
    QString ipAddress() const;
    QString lastUpdated(const QString &value) const;
    QString loading(double percent) const;
    QString loadingFailed() const;
    QString loadingTimeout() const;
    QString logAnalysisContent() const;
    QString logAnalysisTitle() const;
    QString logDirectoryContent() const;
    QString logDirectoryDescription() const;
    QString logDirectoryTitle() const;
    QString logFileDownloadedTo(const QString &value) const;
    QString logFiles() const;
    QString logManagement() const;
    QString logViewer() const;
    QString logViewerContent() const;
    QString logViewerTitle() const;
    QString manualConnection() const;
    QString manualDevice() const;
    QString more() const;
    QString name() const;
    QString noConnectionRecordsAvailable() const;
    QString noDeviceFound() const;
    QString noLogFilesAvailable() const;
    QString noLogsFound() const;
    QString occupied() const;
    QString pleaseEnterIpAddress() const;
    QString refresh() const;
    QString requestTimeout() const;
    QString selectedLogFileNotFound() const;
    QString status() const;
    QString switchLanguage() const;
    QString thirdPartyDisclaimer() const;
    QString unavailable() const;
    QString version(const QString &value) const;
    QString website() const;
    QString webviewNotLoadingContent() const;
    QString webviewNotLoadingTitle() const;

    // The robot table's context menu.
    QString copyAddress() const;
    QString openInBrowser() const;
    // Log export.
    QString logExportFailed(const QString &value) const;
    QString showInFolder() const;

    // Downloads on the connection page: progress.
    QString downloadProgress(const QString &value) const;
    // Downloads on the connection page: a download the engine saves was cancelled.
    QString downloadCancelled() const;
    // Downloads on the connection page: what failed (the argument says why).
    QString downloadFetchFailed(const QString &value) const;
    QString downloadWriteFailed(const QString &value) const;
    QString downloadContentInvalid(const QString &value) const;
    QString downloadAddressInvalid(const QString &value) const;
    QString downloadEngineStopped(const QString &value) const;
    QString downloadPageReaderFailed() const;
    QString storagePermissionDenied() const;
    QString storagePermissionPermanentlyDenied() const;
    QString storagePermissionUnknown(const QString &value) const;
    QString downloadUnknownError() const;
    // Downloads on the connection page: why it failed.
    QString downloadHttpStatus(const QString &value) const;
    QString downloadConnectionRefused() const;
    QString downloadConnectionClosed() const;
    QString downloadHostNotFound() const;
    QString downloadNoAnswer() const;
    QString downloadDiskFull() const;
    QString downloadNoPermission() const;
    QString downloadReadOnly() const;
    QString downloadFolderNotCreated(const QString &value) const;
    QString downloadNoFolder() const;
    QString downloadNotBase64() const;
    QString downloadNotDataUri() const;
    QString downloadRedirectRefused(const QString &value) const;
    // Downloads on the connection page: the robot asked for a password.
    QString downloadPasswordRequested() const;

    // The connection page: the robot refused this client.
    QString connectionRefusedByRobot() const;

    // Robot networks and the robot table's search.
    QString robotNetworks() const;
    QString robotNetworksHint() const;
    QString robotNetworkPlaceholder() const;
    QString add() const;
    QString save() const;
    QString edit() const;
    QString remove() const;
    QString noRobotNetworks() const;
    QString robotNetworkAddresses(const QString &value) const;
    QString robotNetworkOneAddress() const;
    QString robotNetworkEmpty() const;
    QString robotNetworkInvalid() const;
    QString robotNetworkReversed() const;
    QString robotNetworkTooLarge() const;
    QString robotNetworkReserved() const;
    QString robotNetworkOverlaps(const QString &value) const;
    QString robotNetworkTooMany() const;
    QString searchRobots() const;
    QString noRobotMatches(const QString &value) const;

    // The connection page: its renderer crashed twice within a minute.
    QString pageCrashedError(const QString &value) const;

    // The connection page: the robot page's own dialogs.
    QString leavePageConfirmation() const;
    QString suppressPageDialogs() const;

    // Downloads on the connection page: waiting, cancelling, refusing.
    QString downloadRobotSilent(const QString &value) const;
    QString downloadWaitingForRobot() const;
    QString downloadsWaitingInLine(const QString &value) const;
    QString cancelDownload() const;
    QString cancelDownloadOf(const QString &value) const;
    QString cancelAllDownloads() const;
    QString downloadTooMany() const;
    QString downloadSandboxRefused() const;

    // Shown by Windows while the program departs at the end of the session.
    QString sessionEndReason() const;

    // The robot tabs: one tab per open robot beside the list.
    QString tabsFull(const QString &value) const;
    QString closeRobotTab(const QString &value) const;
    QString closeTab() const;
    QString nextTab() const;
    QString previousTab() const;
    QString robotOpenInTab() const;
    QString robotHealthAnswering() const;
    QString robotHealthNotAnswering() const;
    QString robotHealthOccupied() const;
    QString robotHealthPresenceLost() const;
    // A message bar of a robot whose tab is not shown: its name, then the
    // message.
    QString robotMessage(const QString &name, const QString &message) const;

    // What screen readers say of controls whose look tells it.
    QString robotList() const;
    QString robotListHint() const;
    QString sortedAscending() const;
    QString sortedDescending() const;
    QString sortByColumn() const;
    QString clearSearch() const;
    QString noDeviceFoundHint() const;
    QString toolbar() const;
    QString robotPageToolbar() const;
    QString shortcut(const QString &value) const;

    // The connection page: the health of the robot whose page is open, in
    // its title bar. `since` is a time of day as the locale writes it.
    QString robotNotAnswering(const QString &name, const QString &since) const;
    QString robotAnsweringAgain(const QString &name) const;
    QString robotOccupiedByOther(const QString &name) const;
    QString presenceReconnecting(const QString &name) const;
    QString reload() const;
    QString robotHealth() const;
};

// Connects S to the application root: tells which locales S supports and
// loads S for a locale. The application root lists it first, before the
// toolkit's own translations.
class AppLocalizationDelegate
{
public:
    // English, then Chinese, without countries.
    static const QList<AppLocale> &supportedLocales();

    bool isSupported(const AppLocale &locale) const;
    S load(const AppLocale &locale) const { return S::load(locale); }
    bool shouldReload() const { return false; }
};
